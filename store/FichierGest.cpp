/*
 * Implements the record store: the error types with French messages, loading a file of fixed-size
 * records as UTF-8 text, writing it back as Windows-1252, and the list and cursor operations.
 * ReadRecords decodes up to 822 records per read into scratch buffers and copies each batch's
 * texts into one owned chunk. It then hands out TInfoPtrs that all share ownership of one
 * LoadedRecords. A background store keeps its Reader in unread_ until StartReading moves it into a
 * future; Ready, which most accessors call first, leads to Wait, which reads or collects the
 * records and latches any failure. The cursor position_ counts from 1, with 0 meaning before the
 * first record.
 */
#include "FichierGest.h"

#include <algorithm>
#include <cstring>

#include "Cp1252.h"
#include "SysFile.h"

std::string IOErrorMessage(int code) {
    // Codes 2 to 5 come from the operating system; 100 and 101 belong to the store, and any other
    // code gets the generic message.
    switch (code) {
        case 2:
            return "Fichier introuvable";
        case 3:
            return "Nom de fichier incorrect";
        case 4:
            return "Trop de fichiers ouverts";
        case 5:
            return "Accès au fichier refusé";
        case 100:
            return "Lecture au-delà de la fin de fichier";
        case 101:
            return "Disque plein";
        default:
            return "Erreur E/S " + std::to_string(code);
    }
}

EInOutError::EInOutError(int code) : EInOutError(code, IOErrorMessage(code)) {}

EInOutError::EInOutError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

EListError::EListError(int index)
    : std::runtime_error("Indice de liste hors limites (" + std::to_string(index) + ")") {}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

namespace {

// Names longer than this are refused as the file layer of Windows would.
constexpr std::size_t kMaxFileNameChars = 259;
// About 1 MiB of whole records per read or write.
constexpr std::size_t kRecordsPerBlock = 822;

// Bytes of one field on disk; a length byte of 255 reads as the full 254.
std::string_view FieldText(const char* field) {
    // The length byte is clamped to the field's capacity, so a corrupt length never reads into the
    // next field.
    const auto len = std::min<std::size_t>(static_cast<unsigned char>(field[0]), kFieldCapacity);
    return {field + 1, len};
}

}  // namespace

namespace {

// The records of one loaded file and their texts, in a few large blocks
// rather than two allocations per record.
struct LoadedRecords {
    std::vector<TInfo> infos;
    std::vector<std::unique_ptr<char[]>> texts;
};

// A record made by Add, with its own text.
struct AddedRecord {
    TInfo info;
    std::string text;
};


}  // namespace

// Each TInfoPtr aliases one entry of loaded->infos while owning the whole LoadedRecords. infos is
// sized once up front and never resized, so the addresses stay valid. With zero records the loop
// never runs and only the over-read margin is allocated.
std::vector<TInfoPtr> TInfos::ReadRecords(sysfile::Reader& file, std::uint64_t records) {
    auto loaded = std::make_shared<LoadedRecords>();
    loaded->infos.resize(static_cast<std::size_t>(records));
    const std::size_t perBlock = static_cast<std::size_t>(std::min<std::uint64_t>(records, kRecordsPerBlock));
    // Left uninitialised: every byte is written before it is read, but for
    // the over-read of decoding, whose values do not matter.
    const std::unique_ptr<char[]> block(new char[perBlock * kRecordSize + kDecodeOverread]);
    // Worst case for one batch: five full fields per record at three UTF-8 bytes per byte, plus
    // the decoder's over-read. The largest record, 3810 bytes, also fits the uint16_t offsets.
    const std::unique_ptr<char[]> text(new char[perBlock * 5 * kFieldCapacity * kMaxUtf8PerByte + kDecodeOverread]);
    std::vector<std::size_t> starts(perBlock);
    for (std::size_t done = 0; done < records;) {
        const auto batch = static_cast<std::size_t>(std::min<std::uint64_t>(records - done, kRecordsPerBlock));
        file.ReadExact(block.get(), batch * kRecordSize);
        char* end = text.get();
        for (std::size_t r = 0; r < batch; ++r) {
            const char* rec = block.get() + r * kRecordSize;
            TInfo& info = loaded->infos[done + r];
            char* const start = end;
            starts[r] = static_cast<std::size_t>(start - text.get());
            for (int f = 0; f < 5; ++f) {
                end = DecodeCp1252(FieldText(rec + f * kFieldSize), end);
                // The offsets are cumulative from the record's start, so field f spans end_[f-1]
                // to end_[f].
                info.end_[f] = static_cast<std::uint16_t>(end - start);
            }
        }
        const auto used = static_cast<std::size_t>(end - text.get());
        // The used bytes leave the scratch buffer, which the next batch reuses; text_ is set only
        // after this copy so that it points into the kept chunk. The extra byte keeps the
        // allocation non-empty when every field of a batch is empty.
        auto& chunk = loaded->texts.emplace_back(new char[used + 1]);
        std::memcpy(chunk.get(), text.get(), used);
        for (std::size_t r = 0; r < batch; ++r) loaded->infos[done + r].text_ = chunk.get() + starts[r];
        done += batch;
    }
    file.Close();
    std::vector<TInfoPtr> items;
    items.reserve(loaded->infos.size());
    for (const TInfo& info : loaded->infos) items.emplace_back(loaded, &info);
    return items;
}

TInfos::TInfos(std::string fileName, TLoading loading) : fileName_(std::move(fileName)) {
    // A NUL would cut the name short at the operating system and name another file.
    if (fileName_.empty() || fileName_.find('\0') != std::string::npos ||
        Utf8ToCp1252(fileName_).size() > kMaxFileNameChars) {
        throw EInOutError(3);
    }
    // A name with no file behind it gives an empty store, and nothing is opened.
    if (!sysfile::IsFile(fileName_)) return;
    // Opened here in either case, so that a file that cannot be opened is
    // refused as the store is made.
    auto file = std::make_shared<sysfile::Reader>(fileName_);
    // A trailing partial record is left out of the count and never read.
    const std::uint64_t records = file->Size() / kRecordSize;
    if (loading == TLoading::Now) {
        items_ = ReadRecords(*file, records);
        return;
    }
    pendingCount_ = static_cast<int>(records);
    unread_ = std::move(file);
}

void TInfos::StartReading() {
    if (!unread_) return;
    // Moving the Reader out empties unread_, but reading_.valid() keeps Pending true, so a second
    // call does nothing.
    reading_ = std::async(std::launch::async, [file = std::move(unread_), records = pendingCount_] {
        return ReadRecords(*file, static_cast<std::uint64_t>(records));
    });
}

void TInfos::Wait() const {
    try {
        if (unread_) {
            // unread_ is emptied before the read, so a failed read is not tried again; its error
            // is latched instead.
            const std::shared_ptr<sysfile::Reader> file = std::move(unread_);
            items_ = ReadRecords(*file, static_cast<std::uint64_t>(pendingCount_));
        } else if (reading_.valid()) {
            items_ = reading_.get();
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    // failure_ is never cleared, so every later Ready rethrows the same error.
    if (failure_) std::rethrow_exception(failure_);
}

void TInfos::SaveToFile() const {
    // A pending or failed read is settled first, so a partly read list is never written over its
    // file.
    Ready();
    sysfile::Replacer file(fileName_);
    std::string block(std::min(items_.size(), kRecordsPerBlock) * kRecordSize, '\0');
    for (std::size_t done = 0; done < items_.size();) {
        const std::size_t batch = std::min(items_.size() - done, kRecordsPerBlock);
        // Bytes past each field's text are zeroed on every batch, so no text is left over from the
        // previous batch.
        std::memset(block.data(), 0, batch * kRecordSize);
        for (std::size_t r = 0; r < batch; ++r) {
            const TInfo& info = *items_[done + r];
            char* rec = block.data() + r * kRecordSize;
            const std::string_view fields[5] = {info.Key(), info.Term1(), info.Term2(),
                                                info.Comment(), info.Extra()};
            for (int f = 0; f < 5; ++f) {
                char* field = rec + f * kFieldSize;
                field[0] = static_cast<char>(EncodeCp1252(fields[f], field + 1, kFieldCapacity));
            }
        }
        file.Write(block.data(), batch * kRecordSize);
        done += batch;
    }
    // Commit comes only after every batch has been written.
    file.Commit();
}

bool TInfos::Next() {
    // Starting from 0, the first Next moves to record 1; the cursor never goes past Count.
    if (Count() <= position_) return false;
    ++position_;
    return true;
}

bool TInfos::Previous() {
    // Stops at 1, so Previous never moves back to before the first record.
    if (position_ <= 1) return false;
    --position_;
    return true;
}

TInfoPtr TInfos::Current() const {
    Ready();
    // With the cursor before the first record, this throws EListError(-1). A cursor left past the
    // end by removals returns null instead.
    if (position_ <= 0) throw EListError(position_ - 1);
    if (position_ > Count()) return nullptr;
    return items_[static_cast<std::size_t>(position_ - 1)];
}

bool TInfos::Exists(std::string_view key) const { return Find(key) != nullptr; }

TInfoPtr TInfos::Find(std::string_view key) const {
    Ready();
    for (const auto& item : items_) {
        if (item->Key() == key) return item;
    }
    return nullptr;
}

int TInfos::IndexOf(const TInfoPtr& record) const {
    Ready();
    // Compares pointers, not contents, so an equal copy of a record is not found.
    const auto it = std::find(items_.begin(), items_.end(), record);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TInfos::IndexOf(std::string_view key) const {
    Ready();
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [key](const TInfoPtr& item) { return item->Key() == key; });
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TInfos::RemoveAt(int index) {
    Ready();
    // The index is not checked. The cursor moves back one for any removal while it is on a record,
    // whichever record was removed.
    items_.erase(items_.begin() + index);
    if (position_ >= 1) --position_;
}

bool TInfos::DeleteByKey(std::string_view key) {
    const int index = IndexOf(key);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
}

bool TInfos::Remove(const TInfoPtr& record) {
    const int index = IndexOf(record);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
}

TInfoPtr TInfos::MakeRecord(std::string_view key, std::string_view term1, std::string_view term2,
                            std::string_view comment, std::string_view extra) {
    auto added = std::make_shared<AddedRecord>();
    const std::string_view fields[5] = {key, term1, term2, comment, extra};
    for (int f = 0; f < 5; ++f) {
        // FitText cuts each text to 254 characters that Windows-1252 can hold, one byte each, so
        // SaveToFile never cuts it further.
        added->text += FitText(fields[f], kFieldCapacity);
        added->info.end_[f] = static_cast<std::uint16_t>(added->text.size());
    }
    added->info.text_ = added->text.data();
    // The pointer aliases the info but owns the AddedRecord, keeping text alive; text is never
    // changed after text_ is taken.
    return TInfoPtr(added, &added->info);
}

void TInfos::Add(std::string_view key, std::string_view term1, std::string_view term2,
                 std::string_view comment, std::string_view extra) {
    Ready();
    items_.push_back(MakeRecord(key, term1, term2, comment, extra));
}

void TInfos::Insert(int index, std::string_view key, std::string_view term1, std::string_view term2,
                    std::string_view comment, std::string_view extra) {
    Ready();
    if (index < 0 || index > Count()) throw EListError(index);
    items_.insert(items_.begin() + index, MakeRecord(key, term1, term2, comment, extra));
    // With the cursor at 3, an insert at index 2 moves it to 4, still on the same record; an
    // insert at index 3 leaves it at 3.
    if (position_ > index) ++position_;
}

void TInfos::RemoveAll(const std::vector<int>& indexes) {
    Ready();
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        // All indexes are checked before any change, so a throw leaves the list as it was; they
        // must be strictly ascending.
        if (indexes[i] < 0 || indexes[i] >= Count() || (i > 0 && indexes[i] <= indexes[i - 1])) {
            throw EListError(indexes[i]);
        }
    }
    std::size_t next = 0, kept = 0;
    for (std::size_t at = 0; at < items_.size(); ++at) {
        if (next < indexes.size() && indexes[next] == static_cast<int>(at)) {
            ++next;
            continue;
        }
        if (kept != at) items_[kept] = std::move(items_[at]);
        ++kept;
    }
    items_.resize(kept);
    // Moves the cursor back once per removed index, as RemoveAt does, and never below 0.
    position_ = std::max(0, position_ - static_cast<int>(indexes.size()));
}

void TInfos::InsertAll(const std::vector<std::pair<int, TInfoPtr>>& records) {
    Ready();
    // Indexes are places in the merged list, so each must be below the combined count.
    const int total = Count() + static_cast<int>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int index = records[i].first;
        if (index < 0 || index >= total || (i > 0 && index <= records[i - 1].first))
            throw EListError(index);
    }
    std::vector<TInfoPtr> merged;
    merged.reserve(static_cast<std::size_t>(total));
    std::size_t from = 0;
    int before = 0;  // records put in before the one under the cursor
    for (const auto& [index, record] : records) {
        while (static_cast<int>(merged.size()) < index) merged.push_back(std::move(items_[from++]));
        // from below position_ means the record under the cursor has not been copied yet, so the
        // new record lands before it. With the cursor at 2, an insert at 0 moves it to 3; an
        // insert at 2 leaves it at 2.
        if (static_cast<int>(from) < position_) ++before;
        merged.push_back(record);
    }
    while (from < items_.size()) merged.push_back(std::move(items_[from++]));
    items_ = std::move(merged);
    position_ += before;
}
