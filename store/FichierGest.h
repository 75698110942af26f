// Record store: ordered in-memory lists of five-text records, each bound to
// one fixed-size record file that is read whole on creation and rewritten
// whole on request.
#pragma once

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sysfile {
class Reader;
}

// Bytes of one record on disk: five fields of a length byte and 254 text bytes.
inline constexpr int kFieldSize = 255;
inline constexpr int kFieldCapacity = 254;
inline constexpr int kRecordSize = 5 * kFieldSize;
// The longest text an edit takes, one less than a field holds, and so the
// longest an import gives a list.
inline constexpr int kMaxTermLength = kFieldCapacity - 1;

// A record-file failure: the operating system's code (or 100 for a short
// read, 101 for a full disk) and its French message.
class EInOutError : public std::runtime_error {
public:
    // The message that the record-file codes carry (see IOErrorMessage).
    explicit EInOutError(int code);
    EInOutError(int code, const std::string& message);
    int ErrorCode() const { return code_; }

private:
    int code_;
};

// `Current` asked with the cursor before the first record.
class EListError : public std::runtime_error {
public:
    explicit EListError(int index);
};

// The French message that goes with a record-file error code.
std::string IOErrorMessage(int code);

// One record. Immutable once made. Its five UTF-8 texts lie one after the
// other in memory held by whoever made it (the store's loader keeps a whole
// file's records in one block); a TInfoPtr keeps that memory alive.
class TInfo {
public:
    TInfo() = default;  // the empty record

    std::string_view Key() const { return Field(0); }
    std::string_view Term1() const { return Field(1); }
    std::string_view Term2() const { return Field(2); }
    std::string_view Comment() const { return Field(3); }
    std::string_view Extra() const { return Field(4); }

private:
    friend class TInfos;
    // Inline: an export reads three fields of every record.
    std::string_view Field(int i) const {
        const std::size_t begin = i == 0 ? 0 : end_[i - 1];
        return {text_ + begin, static_cast<std::size_t>(end_[i] - begin)};
    }

    const char* text_ = nullptr;
    std::uint16_t end_[5] = {};
};

using TInfoPtr = std::shared_ptr<const TInfo>;

// When a store reads its file: at once, or on a thread of its own, for a
// large list that a window opens while it builds itself. In the background,
// the store knows its count at once (from the file's size); the reading's
// thread starts at StartReading, which the window calls once it has shown
// itself, so that the reading takes no processor from the first paint. Any
// other first use waits for the reading, or reads the file there and then if
// it has not started; a reading that fails throws its error at that use and
// at every one after, so that a store read in part is never taken for the
// list, nor written over its file.
enum class TLoading { Now, Background };

class TInfos {
public:
    // Loads `fileName` when it exists; throws EInOutError when it cannot be
    // opened, or (at once) read.
    explicit TInfos(std::string fileName, TLoading loading = TLoading::Now);

    const std::string& FileName() const { return fileName_; }
    int Position() const { return position_; }

    void SaveToFile() const;

    int Count() const { return Pending() ? pendingCount_ : static_cast<int>(items_.size()); }
    // Starts the reading of a store made with TLoading::Background on its
    // thread; does nothing for any other, or once started.
    void StartReading();
    void Rewind() { position_ = 0; }
    bool Next();
    bool Previous();
    TInfoPtr Current() const;
    // The record at `index` (from 0), for a walk that moves no cursor and
    // shares no record.
    const TInfo& At(int index) const {
        Ready();
        return *items_[static_cast<std::size_t>(index)];
    }

    bool Exists(std::string_view key) const;
    TInfoPtr Find(std::string_view key) const;
    bool DeleteByKey(std::string_view key);
    bool Remove(const TInfoPtr& record);
    // Where `record`, or the first record with `key`, stands in the list,
    // counting from 0; -1 when it is not there.
    int IndexOf(const TInfoPtr& record) const;
    int IndexOf(std::string_view key) const;
    // Unlinks the record at `index` (from 0), moving the cursor as Remove does.
    void RemoveAt(int index);
    void Clear() {
        Ready();
        items_.clear();
    }
    void Add(std::string_view key, std::string_view term1, std::string_view term2,
             std::string_view comment, std::string_view extra);
    // Puts a new record at `index` (from 0; Count appends), before the record
    // that was there; the cursor stays on the record it was on. Throws
    // EListError for an index outside the list.
    void Insert(int index, std::string_view key, std::string_view term1, std::string_view term2,
                std::string_view comment, std::string_view extra);
    // Many records at once, in one pass over the list, for a table's
    // deletion of many rows and its undoing. RemoveAll unlinks the records at
    // `indexes` (from 0, ascending, each once), moving the cursor as
    // RemoveAt does for each. InsertAll puts each record at its place in the
    // list that results (ascending); the cursor stays on the record it was
    // on. Both throw EListError, changing nothing, for a place outside the list.
    void RemoveAll(const std::vector<int>& indexes);
    void InsertAll(const std::vector<std::pair<int, TInfoPtr>>& records);
    // A record that belongs to no store yet, each text cut as Add cuts it.
    static TInfoPtr MakeRecord(std::string_view key, std::string_view term1, std::string_view term2,
                               std::string_view comment, std::string_view extra);

private:
    bool Pending() const { return unread_ || reading_.valid(); }
    // Takes in a reading in the background; rethrows its failure.
    void Ready() const {
        if (Pending() || failure_) Wait();
    }
    void Wait() const;
    // Every whole record of `file`, `records` of them, from where it stands.
    static std::vector<TInfoPtr> ReadRecords(sysfile::Reader& file, std::uint64_t records);

    std::string fileName_;
    // Filled by Ready from a reading in the background, hence mutable.
    mutable std::vector<TInfoPtr> items_;
    // The file of a background reading that has not started.
    mutable std::shared_ptr<sysfile::Reader> unread_;
    mutable std::future<std::vector<TInfoPtr>> reading_;
    mutable std::exception_ptr failure_;
    int pendingCount_ = 0;
    int position_ = 0;
};
