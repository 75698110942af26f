// Saves whose file calls fail, one call at a time, in each way a disk fails:
// the old file must stay as it was, the store must keep its records and
// cursor, and no temporary file may be left.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "FichierGest.h"
#include "IOErrors.h"
#include "SysFile.h"
#include "TempDir.h"

namespace {

enum class Step { Create, Write, Flush, Close, Rename };

const char* Name(Step step) {
    static const char* const names[] = {"create", "write", "flush", "close", "rename"};
    return names[static_cast<int>(step)];
}

// How the chosen call fails; `error` 0 is a short write: the call writes half
// of what it was given, and every later write nothing, as on a disk that
// fills up meanwhile.
struct Fault {
    const char* name;
    int error;
    int code;
    const char* message;
};

#ifdef _WIN32
// Windows codes are the record-file codes themselves, but for a full disk.
const Fault kFaults[] = {
    {"denied access", ERROR_ACCESS_DENIED, 5, "Accès au fichier refusé"},
    {"sharing violation", ERROR_SHARING_VIOLATION, 32, "Erreur E/S 32"},
    {"full disk", ERROR_DISK_FULL, 101, "Disque plein"},
    {"full disk, by handle", ERROR_HANDLE_DISK_FULL, 101, "Disque plein"},
    {"device not ready", ERROR_NOT_READY, 21, "Erreur E/S 21"},
    {"short write", 0, 101, "Disque plein"},
};
#else
static_assert(EIO == 5);
const Fault kFaults[] = {
    {"denied access", EACCES, 5, "Accès au fichier refusé"},
    {"read-only file system", EROFS, 5, "Accès au fichier refusé"},
    {"full disk", ENOSPC, 101, "Disque plein"},
    {"file too large", EFBIG, 101, "Disque plein"},
    // EIO is 5 on Linux, the code of "access denied" in the table: it keeps
    // its number with the generic message all the same.
    {"I/O error", EIO, 5, "Erreur E/S 5"},
    {"short write", 0, 101, "Disque plein"},
};
#endif

// Puts itself in place of the system's file calls for its lifetime: records
// each call and makes call number `failAt` (from 1) fail with `fault`.
class FaultyCalls {
public:
    explicit FaultyCalls(int failAt = 0, const Fault* fault = nullptr)
        : failAt_(failAt), fault_(fault), previous_(sysfile::UseReplaceCalls(kTable)) {
        current_ = this;
    }
    ~FaultyCalls() {
        sysfile::UseReplaceCalls(previous_);
        current_ = nullptr;
    }
    FaultyCalls(const FaultyCalls&) = delete;
    FaultyCalls& operator=(const FaultyCalls&) = delete;

    const std::vector<Step>& Steps() const { return steps_; }

private:
    static const sysfile::ReplaceCalls& System() { return sysfile::SystemReplaceCalls(); }

    // The error to report instead of making call `step`, or 0 to make it.
    int Injected(Step step) {
        steps_.push_back(step);
        if (static_cast<int>(steps_.size()) != failAt_) return 0;
        return fault_->error;
    }

    static int Create(const std::string& path, std::intptr_t& handle) {
        if (const int err = current_->Injected(Step::Create)) return err;
        return System().create(path, handle);
    }
    static int Write(std::intptr_t h, const char* data, std::size_t n, std::size_t& written) {
        FaultyCalls& self = *current_;
        if (const int err = self.Injected(Step::Write)) return err;
        if (self.fault_ != nullptr && self.fault_->error == 0 &&
            static_cast<int>(self.steps_.size()) >= self.failAt_) {
            if (static_cast<int>(self.steps_.size()) > self.failAt_) {
                written = 0;
                return 0;
            }
            n /= 2;
        }
        return System().write(h, data, n, written);
    }
    static int Flush(std::intptr_t h) {
        if (const int err = current_->Injected(Step::Flush)) return err;
        return System().flush(h);
    }
    static int Close(std::intptr_t h) {
        // A failing close releases the handle all the same.
        const int err = current_->Injected(Step::Close);
        const int real = System().close(h);
        return err != 0 ? err : real;
    }
    static int Rename(const std::string& from, const std::string& to) {
        if (const int err = current_->Injected(Step::Rename)) return err;
        return System().rename(from, to);
    }

    static constexpr sysfile::ReplaceCalls kTable = {Create, Write, Flush, Close, Rename};
    static inline FaultyCalls* current_ = nullptr;

    std::vector<Step> steps_;
    int failAt_;
    const Fault* fault_;
    const sysfile::ReplaceCalls& previous_;
};

// More records than one block of writes, so that a save writes twice.
constexpr int kRecords = 900;

class FaultTest : public InTempDir {
protected:
    // A store over `list.vqz` holding kRecords new records, its cursor on the 7th.
    static TInfos NewList() {
        TInfos store("list.vqz");
        store.Clear();
        for (int i = 0; i < kRecords; ++i) {
            const std::string n = std::to_string(i);
            store.Add("k" + n, "new " + n, "\u00E9" + n, "", "");
        }
        for (int i = 0; i < 7; ++i) store.Next();
        return store;
    }
    // The store's records in order; the cursor is put back where it was.
    static std::vector<TInfoPtr> Records(TInfos& store) {
        const int position = store.Position();
        std::vector<TInfoPtr> records;
        store.Rewind();
        while (store.Next()) records.push_back(store.Current());
        store.Rewind();
        while (store.Position() < position && store.Next()) {
        }
        return records;
    }
};

TEST_F(FaultTest, ASaveMakesTheseCallsInThisOrder) {
    TInfos store = NewList();
    FaultyCalls calls;
    store.SaveToFile();
    const std::vector<Step> expected = {Step::Create, Step::Write, Step::Write,
                                        Step::Flush,  Step::Close, Step::Rename};
    EXPECT_EQ(calls.Steps(), expected);
}

TEST_F(FaultTest, EachCallFailingInEachWayLeavesEverythingAsItWas) {
    std::vector<Step> steps;
    {
        TInfos store = NewList();
        FaultyCalls recorder;
        store.SaveToFile();
        steps = recorder.Steps();
    }
    std::string oldBytes;
    {
        std::filesystem::remove("list.vqz");
        TInfos old("list.vqz");
        for (int i = 0; i < 5; ++i) old.Add("old" + std::to_string(i), "x", "", "", "");
        old.SaveToFile();
        oldBytes = ReadBytes("list.vqz");
    }
    for (const bool existing : {true, false}) {
        for (std::size_t k = 1; k <= steps.size(); ++k) {
            for (const Fault& fault : kFaults) {
                if (fault.error == 0 && steps[k - 1] != Step::Write) continue;
                SCOPED_TRACE(std::string(existing ? "over a file, " : "new file, ") +
                             Name(steps[k - 1]) + " (call " + std::to_string(k) + "), " +
                             fault.name);
                std::filesystem::remove("list.vqz");
                if (existing) WriteBytes("list.vqz", oldBytes);
                TInfos store = NewList();
                const std::vector<TInfoPtr> before = Records(store);
                {
                    FaultyCalls calls(static_cast<int>(k), &fault);
                    const EInOutError e = CaughtIOError([&] { store.SaveToFile(); });
                    EXPECT_EQ(e.ErrorCode(), fault.code);
                    EXPECT_STREQ(e.what(), fault.message);
                }
                EXPECT_EQ(Listing(), existing ? std::vector<std::string>{"list.vqz"}
                                              : std::vector<std::string>{});
                if (existing) {
                    EXPECT_EQ(ReadBytes("list.vqz"), oldBytes);
                }
                EXPECT_EQ(store.Position(), 7);
                EXPECT_EQ(Records(store), before);
                // Nothing is left in the way of the next save.
                store.SaveToFile();
                EXPECT_EQ(ReadBytes("list.vqz").size(), std::size_t{kRecords} * kRecordSize);
                EXPECT_EQ(Listing(), std::vector<std::string>{"list.vqz"});
            }
        }
    }
}

// Only the second write is cut short; the disk then takes the rest.
int writes = 0;
int SecondWriteCutShort(std::intptr_t h, const char* data, std::size_t n, std::size_t& written) {
    return sysfile::SystemReplaceCalls().write(h, data, ++writes == 2 ? n / 3 : n, written);
}

TEST_F(FaultTest, AShortWriteIsFollowedByTheRest) {
    TInfos store = NewList();
    TInfos reference("reference.vqz");
    for (const TInfoPtr& r : Records(store)) {
        reference.Add(r->Key(), r->Term1(), r->Term2(), r->Comment(), r->Extra());
    }
    reference.SaveToFile();
    sysfile::ReplaceCalls table = sysfile::SystemReplaceCalls();
    table.write = SecondWriteCutShort;
    const sysfile::ReplaceCalls& previous = sysfile::UseReplaceCalls(table);
    store.SaveToFile();
    sysfile::UseReplaceCalls(previous);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(ReadBytes("list.vqz"), ReadBytes("reference.vqz"));
}

// Another save into the same folder, made while ours waits before one of its
// calls: it must take our temporary file for one in use, not for a leftover.
Step interruptBefore;

void SaveAnotherList(Step step) {
    if (step != interruptBefore) return;
    const sysfile::ReplaceCalls& ours = sysfile::UseReplaceCalls(sysfile::SystemReplaceCalls());
    TInfos other("other.vqz");
    other.Add("x", "y", "", "", "");
    other.SaveToFile();
    sysfile::UseReplaceCalls(ours);
}

constexpr sysfile::ReplaceCalls kInterrupted = {
    [](const std::string& path, std::intptr_t& handle) {
        return sysfile::SystemReplaceCalls().create(path, handle);
    },
    [](std::intptr_t h, const char* data, std::size_t n, std::size_t& written) {
        SaveAnotherList(Step::Write);
        return sysfile::SystemReplaceCalls().write(h, data, n, written);
    },
    [](std::intptr_t h) {
        SaveAnotherList(Step::Flush);
        return sysfile::SystemReplaceCalls().flush(h);
    },
    [](std::intptr_t h) {
        SaveAnotherList(Step::Close);
        return sysfile::SystemReplaceCalls().close(h);
    },
    [](const std::string& from, const std::string& to) {
        SaveAnotherList(Step::Rename);
        return sysfile::SystemReplaceCalls().rename(from, to);
    },
};

TEST_F(FaultTest, AnotherSaveMidwayLeavesOursAlone) {
    for (const Step step : {Step::Write, Step::Flush, Step::Close, Step::Rename}) {
        SCOPED_TRACE(Name(step));
        ScratchDir dir;
        interruptBefore = step;
        TInfos store = NewList();
        const sysfile::ReplaceCalls& previous = sysfile::UseReplaceCalls(kInterrupted);
        EXPECT_NO_THROW(store.SaveToFile());
        sysfile::UseReplaceCalls(previous);
        EXPECT_EQ(ReadBytes("list.vqz").size(), std::size_t{kRecords} * kRecordSize);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"list.vqz", "other.vqz"}));
    }
}

}  // namespace
