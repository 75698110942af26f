// The journal on its own: what a start recovers after a run that ended
// without writing its stores, torn and damaged journals, failing writes, and
// the folder's lock.
#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FailingCalls.h"
#include "IOErrors.h"
#include "Journal.h"
#include "SysFile.h"
#include "TempDir.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// Rewinds first so that a cursor moved by an earlier Next does not hide records, then copies each
// record's five fields in the store's order, which is the same shape Save takes.
Records RecordsOf(TInfos& store) {
    Records records;
    store.Rewind();
    while (store.Next()) {
        const TInfoPtr r = store.Current();
        records.push_back({std::string(r->Key()), std::string(r->Term1()), std::string(r->Term2()),
                           std::string(r->Comment()), std::string(r->Extra())});
    }
    return records;
}

// Reads the file through a new store, so the result is what a later start would load. The cases
// that expect {} rely on this giving no records when the file was never written.
Records OnDisk(const std::string& file) {
    TInfos store(file);
    return RecordsOf(store);
}

// Removes the file first so the store does not start with records of an earlier case. Fields are
// passed in order: key, two terms, comment, extra.
void Save(const std::string& file, const Records& records) {
    std::filesystem::remove(file);
    TInfos store(file);
    for (const auto& r : records) store.Add(r[0], r[1], r[2], r[3], r[4]);
    store.SaveToFile();
}

class JournalTest : public InTempDir {
protected:
    // A run that ends the way a kill ends it: the stores in memory are lost
    // and the journal stays as it was written.
    using Run = std::function<void(TJournal&)>;
    // The stores a run makes are saved only by what the run itself calls. Anything else reaches
    // disk only through the journal written on kJournalFileName, which Recover then reads.
    static void Killed(const Run& run) {
        TJournal journal;
        journal.Open(kJournalFileName);
        run(journal);
    }
    // Matches names made of the journal's name plus a dot. These are the copies a start sets aside
    // and reports in KeptAs; no other file in the folder begins that way.
    static std::vector<std::string> KeptJournals() {
        std::vector<std::string> kept;
        for (const std::string& name : Listing()) {
            if (name.starts_with(std::string(kJournalFileName) + ".")) kept.push_back(name);
        }
        return kept;
    }
};

TEST_F(JournalTest, WithoutAJournalNothingHappens) {
    const TRecovery r = TJournal::Recover(kJournalFileName);
    EXPECT_FALSE(r.Found);
    // A start with no journal creates no file at all, not even an empty list.
    EXPECT_TRUE(Listing().empty());
}

// Each run changes stores and is killed; the start after it must give back
// what the stores held at the kill, and remove the journal.
TEST_F(JournalTest, AStartGivesBackWhatAKilledRunHeld) {
    // `changes` is the count Recover must report. It is the number of journal entries replayed,
    // not the number of calls the run made.
    struct Case {
        const char* name;
        Records before;  // list.vqz before the run
        Run run;
        Records expected;
        int changes;
    };
    const Records ab = {{"a", "a", "A", "", ""}, {"b", "b", "B", "c", ""}};
    const Case cases[] = {
        {"a pair added to a new list",
         {},
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Add(list, "chat", "chat", "cat", "animal", "");
         },
         {{"chat", "chat", "cat", "animal", ""}},
         1},
        {"pairs added to a list on disk",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Add(list, "x", "x", "X", "", "");
             j.Add(list, "y", "y", "Y", "", "");
         },
         {ab[0], ab[1], {"x", "x", "X", "", ""}, {"y", "y", "Y", "", ""}},
         2},
        {"a correction moves the entry to the end",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             // One Next puts the cursor on the first record, "a", so the correction replaces a and
             // appends a2 after b.
             list.Next();
             j.Replace(list, list.Current(), "a2", "a2", "A2", "", "");
         },
         {ab[1], {"a2", "a2", "A2", "", ""}},
         1},
        {"a deletion and a key replaced",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             // Two Nexts put the cursor on "b". Removing b and replacing a by key count as two
             // changes, and the refused DeleteByKey adds none.
             list.Next();
             list.Next();
             EXPECT_TRUE(j.Remove(list, list.Current()));
             j.Replace(list, "a", "a", "a", "new", "", "");
             EXPECT_FALSE(j.DeleteByKey(list, "absent"));
         },
         {{"a", "a", "new", "", ""}},
         2},
        {"changes before a save are on disk, those after it are recovered",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Add(list, "x", "x", "X", "", "");
             // The journal's own save writes x to the file and marks it as saved, so only the
             // deletion after it is replayed: 1 change.
             j.SaveToFile(list);
             EXPECT_TRUE(j.DeleteByKey(list, "a"));
         },
         {ab[1], {"x", "x", "X", "", ""}},
         1},
        {"a save whose record was lost: the file holds the changes already",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Add(list, "x", "x", "X", "", "");
             // The journal holds the Add, but the file already contains x. Recovery must replay
             // nothing rather than add x twice, so changes is 0.
             list.SaveToFile();  // as if killed between the rename and the journal's record
         },
         {ab[0], ab[1], {"x", "x", "X", "", ""}},
         0},
        {"a correction in place keeps the entry's place",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.ReplaceInPlace(list, 0, "a2", "a2", "A2", "", "x");
         },
         {{"a2", "a2", "A2", "", "x"}, ab[1]},
         1},
        {"many taken out and put back at their places, as one change each",
         ab,
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Add(list, "c", "c", "C", "", "");
             // After adding c the list is a, b, c. Removing places 0 and 2 leaves b, and inserting
             // at 0 and 2 gives x, b, y. The add, the removal and the insertion are one change
             // each: 3.
             j.RemoveMany(list, {0, 2});
             j.InsertMany(list, {{0, TInfos::MakeRecord("x", "x", "X", "", "")},
                                 {2, TInfos::MakeRecord("y", "y", "Y", "", "")}});
         },
         {{"x", "x", "X", "", ""}, ab[1], {"y", "y", "Y", "", ""}},
         3},
        {"a derived change alone is not written",
         {},
         [](TJournal& j) {
             TInfos list("list.vqz");
             // With no change after it, Derive writes nothing. No file appears, so Found is
             // expected false here.
             j.Derive(list, "Base", "Base", "d", "", "");
         },
         {},
         0},
        {"a derived change goes with the next change, before it",
         {},
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Derive(list, "Base", "Base", "d", "", "");
             j.Add(list, "x", "x", "X", "", "");
         },
         {{"Base", "Base", "d", "", ""}, {"x", "x", "X", "", ""}},
         2},
        {"a derived change that a save wrote is dropped",
         {},
         [](TJournal& j) {
             TInfos list("list.vqz");
             j.Derive(list, "Base", "Base", "d", "", "");
             // The save writes Base and drops the derived change. The later Add on other.vqz is
             // then the only change replayed, and list.vqz holds just Base.
             j.SaveToFile(list);
             TInfos other("other.vqz");
             j.Add(other, "o", "o", "O", "", "");
         },
         {{"Base", "Base", "d", "", ""}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder so that neither a list nor a kept journal of the previous case
        // reaches this one.
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        if (!c.before.empty()) Save("list.vqz", c.before);
        Killed(c.run);
        const TRecovery r = TJournal::Recover(kJournalFileName);
        // Found is true once there was anything to recover. For example, the derive-alone case has
        // no file, 0 changes and nothing expected, so Found must be false. The lost-save case has
        // 0 changes but a file, so Found must be true.
        EXPECT_EQ(r.Found, std::filesystem::exists("list.vqz") || c.changes > 0 || !c.expected.empty());
        EXPECT_EQ(r.Changes, c.changes);
        EXPECT_TRUE(r.Failure.empty()) << r.Failure;
        EXPECT_EQ(OnDisk("list.vqz"), c.expected);
        EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
        // None of these journals is damaged, so no copy may be set aside.
        EXPECT_TRUE(KeptJournals().empty());
        // A second start finds nothing more to do.
        EXPECT_FALSE(TJournal::Recover(kJournalFileName).Found);
    }
}

// Undoing the deletion of thousands of long entries is larger than a start
// reads as one entry: it is written as several changes, and all come back.
TEST_F(JournalTest, ChangesOfManyRecordsComeBackWholeBeyondOneEntry) {
    // Each record carries three fields of about 250 characters and a key led by its number, so
    // 3000 of them make one undo far larger than a single entry.
    const std::string longText(254, 'w');
    Records all;
    std::vector<std::pair<int, TInfoPtr>> records;
    for (int i = 0; i < 3000; ++i) {
        const std::string key = std::to_string(i) + longText.substr(0, 250);
        all.push_back({key, key, longText, longText, ""});
        records.emplace_back(i, TInfos::MakeRecord(key, key, longText, longText, ""));
    }
    Save("list.vqz", all);
    std::vector<int> every(3000);
    // Places 0 to 2999 in order, so the whole list is removed in one call.
    for (int i = 0; i < 3000; ++i) every[static_cast<std::size_t>(i)] = i;
    Killed([&](TJournal& j) {
        TInfos list("list.vqz");
        j.RemoveMany(list, every);
        EXPECT_EQ(list.Count(), 0);
        j.InsertMany(list, records);
        // This runs after all 3000 were put back, so places 1 and 2999 name the second and the
        // last record.
        j.RemoveMany(list, {1, 2999});
    });
    const TRecovery r = TJournal::Recover(kJournalFileName);
    EXPECT_TRUE(r.Failure.empty()) << r.Failure;
    // Only three calls were made after the removal. More than three changes shows the reinsertion
    // was split across several entries.
    EXPECT_GT(r.Changes, 3);
    // Erases 2999 before 1: erasing 1 first would shift the last record down to 2998.
    all.erase(all.begin() + 2999);
    all.erase(all.begin() + 1);
    EXPECT_EQ(OnDisk("list.vqz"), all);
}

TEST_F(JournalTest, PlacesOutsideTheListAreRefusedBeforeAnythingIsJournaled) {
    Save("list.vqz", {{"a", "a", "A", "", ""}});
    TJournal journal;
    journal.Open(kJournalFileName);
    TInfos list("list.vqz");
    const TInfoPtr record = TInfos::MakeRecord("x", "x", "X", "", "");
    // The list holds one record, so place 1 is outside it for a correction in place.
    EXPECT_THROW(journal.ReplaceInPlace(list, 1, "x", "x", "X", "", ""), EListError);
    EXPECT_THROW(journal.RemoveMany(list, {0, 1}), EListError);
    EXPECT_THROW(journal.InsertMany(list, {{2, record}}), EListError);
    EXPECT_THROW(journal.InsertMany(list, {{1, record}, {0, record}}), EListError);
    EXPECT_EQ(list.Count(), 1);
    // Open alone does not create the file, as the Add in the next test shows. Its absence here
    // proves every refusal came before any write.
    EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
}

TEST_F(JournalTest, ANormalEndRemovesTheJournal) {
    TJournal journal;
    journal.Open(kJournalFileName);
    TInfos list("list.vqz");
    journal.Add(list, "x", "x", "X", "", "");
    // The first change is what creates the journal file.
    EXPECT_TRUE(std::filesystem::exists(kJournalFileName));
    journal.SaveToFile(list);
    journal.Close();
    // After the journal's save and Close, only the list remains: the journal is removed.
    EXPECT_EQ(Listing(), std::vector<std::string>{"list.vqz"});
}

TEST_F(JournalTest, AJournalThatIsNotOpenWritesNothing) {
    TJournal journal;
    TInfos list("list.vqz");
    // An unopened journal still changes the store in memory. Add and then Replace of x leave y.
    journal.Add(list, "x", "x", "X", "", "");
    journal.Replace(list, "x", "y", "y", "Y", "", "");
    EXPECT_EQ(RecordsOf(list), (Records{{"y", "y", "Y", "", ""}}));
    EXPECT_TRUE(Listing().empty());
}

// A journal of three pairs added one by one, as the bytes of each prefix.
class TornJournal : public JournalTest {
protected:
    // ends_[i] is the journal's size right after pair i was added, so every byte from ends_[i-1]
    // up to ends_[i] belongs to entry i. whole_ keeps all the bytes, and the file is removed so
    // each test writes its own prefix.
    void SetUp() override {
        Killed([this](TJournal& journal) {
            TInfos list("list.vqz");
            for (const char* word : {"un", "deux", "trois"}) {
                journal.Add(list, word, word, word, "", "");
                ends_.push_back(std::filesystem::file_size(kJournalFileName));
            }
        });
        whole_ = ReadBytes(kJournalFileName);
        std::filesystem::remove(kJournalFileName);
    }
    // Takes the first n words in order. For example, n = 2: un and deux pass the test, then n is 0
    // and trois is left out.
    Records Pairs(int n) {
        Records r;
        for (const char* word : {"un", "deux", "trois"}) {
            if (n-- > 0) r.push_back({word, word, word, "", ""});
        }
        return r;
    }
    std::vector<std::uintmax_t> ends_;
    std::string whole_;
};

TEST_F(TornJournal, ACutInTheLastEntryLosesThatEntryOnly) {
    // Every cut from the end of the second entry up to one byte short of the third keeps exactly
    // two whole entries.
    for (std::size_t cut = ends_[1]; cut < ends_[2]; ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        std::filesystem::remove("list.vqz");
        WriteBytes(kJournalFileName, whole_.substr(0, cut));
        const TRecovery r = TJournal::Recover(kJournalFileName);
        EXPECT_TRUE(r.Found);
        EXPECT_FALSE(r.Damaged);
        EXPECT_EQ(r.Changes, 2);
        EXPECT_EQ(OnDisk("list.vqz"), Pairs(2));
        EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
    }
    // Zeros where the last entry should be, as a power cut can leave them.
    std::filesystem::remove("list.vqz");
    // The zeros have exactly the length of the third entry, so the journal's size is as if it had
    // been written whole.
    WriteBytes(kJournalFileName, whole_.substr(0, ends_[1]) + std::string(ends_[2] - ends_[1], '\0'));
    EXPECT_EQ(TJournal::Recover(kJournalFileName).Changes, 2);
    EXPECT_EQ(OnDisk("list.vqz"), Pairs(2));
}

TEST_F(TornJournal, AJournalCutInItsHeaderHoldsNothing) {
    // Cut 0 writes an empty journal. Each cut keeps none of the first pair's entry whole, so
    // recovery may leave no list behind, report no failure and remove the journal.
    for (std::size_t cut = 0; cut <= ends_[0]; cut += 7) {
        std::filesystem::remove("list.vqz");
        WriteBytes(kJournalFileName, whole_.substr(0, cut));
        const TRecovery r = TJournal::Recover(kJournalFileName);
        EXPECT_TRUE(r.Failure.empty()) << cut;
        EXPECT_TRUE(OnDisk("list.vqz").empty()) << cut;
        EXPECT_FALSE(std::filesystem::exists(kJournalFileName)) << cut;
    }
}

TEST_F(TornJournal, AFlippedByteLosesWhatFollowsItAndNothingBefore) {
    // In the last entry: as a torn write, that entry is lost. In the middle
    // one: the first is recovered, the journal is kept and reported.
    for (const int entry : {2, 1}) {
        // Each byte of the chosen entry is flipped in turn: entry 2 first as the last one, then
        // entry 1 with a whole entry behind it.
        for (std::size_t at = ends_[entry - 1]; at < ends_[entry]; ++at) {
            SCOPED_TRACE("byte " + std::to_string(at) + " of entry " + std::to_string(entry));
            for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
            std::string bytes = whole_;
            // Flips one bit, so the byte always differs from the one written.
            bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
            WriteBytes(kJournalFileName, bytes);
            const TRecovery r = TJournal::Recover(kJournalFileName);
            const Records got = OnDisk("list.vqz");
            // Damage followed by whole bytes is reported; at the very end it reads as a torn write.
            if (entry == 1 && at >= ends_[0] + 8) {
                EXPECT_TRUE(r.Damaged);
            }
            // A length made longer reads as a cut: what follows cannot be told from a torn write.
            ASSERT_EQ(got, Pairs(entry)) << "claims more than came before the damage";
            EXPECT_EQ(r.Changes, entry);
            if (r.Damaged) {
                EXPECT_EQ(KeptJournals().size(), 1u);
                // The kept copy must hold the damaged bytes exactly as they were read.
                EXPECT_EQ(ReadBytes(r.KeptAs), bytes) << "kept as it was";
            } else {
                EXPECT_TRUE(KeptJournals().empty());
            }
            EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
        }
    }
}

TEST_F(JournalTest, AJournalThatCannotBeReadOrAppliedIsKeptAndTheFilesLeftAsTheyAre) {
    const Records ab = {{"a", "a", "A", "", ""}, {"b", "b", "B", "", ""}};
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"not a journal", [] { WriteBytes(kJournalFileName, "quelque chose d'autre, qui n'est pas un journal"); }},
        {"a deletion the file cannot take",
         [&] {
             Killed([](TJournal& j) {
                 TInfos list("list.vqz");
                 j.DeleteByKey(list, "b");
             });
             // Cut in place behind the program's back: the same file, one record short.
             std::filesystem::resize_file("list.vqz", kRecordSize);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        Save("list.vqz", ab);
        c.make();
        // Both are read before Recover, to check afterwards that the list is untouched and that
        // the kept copy matches the journal byte for byte.
        const std::string before = ReadBytes("list.vqz");
        const std::string journal = ReadBytes(kJournalFileName);
        const TRecovery r = TJournal::Recover(kJournalFileName);
        EXPECT_TRUE(r.Found);
        EXPECT_EQ(ReadBytes("list.vqz"), before);
        EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
        EXPECT_FALSE(r.Failure.empty());
        ASSERT_EQ(KeptJournals(), std::vector<std::string>{r.KeptAs});
        EXPECT_EQ(ReadBytes(r.KeptAs), journal);
    }
}

// The journal's own writes fail through the table of file calls that every
// save uses, which a test replaces.
TEST_F(JournalTest, AFailingWriteOrFlushThrowsTheRecordFileFailureAndChangesNothing) {
    // `write` chooses whether the write call or the flush call fails, and `error` is the platform
    // error it reports. `code` and `message` are what the thrown EInOutError must carry.
    struct Fault {
        const char* name;
        bool write;
        int error;
        int code;
        const char* message;
    };
#ifdef _WIN32
    // Windows codes are the record-file codes themselves, but for a full disk.
    const Fault faults[] = {
        {"write, full disk", true, ERROR_DISK_FULL, 101, "Disque plein"},
        {"write, device not ready", true, ERROR_NOT_READY, 21, "Erreur E/S 21"},
        {"flush, denied access", false, ERROR_ACCESS_DENIED, 5, "Accès au fichier refusé"},
        {"flush, full disk by handle", false, ERROR_HANDLE_DISK_FULL, 101, "Disque plein"},
    };
#else
    const Fault faults[] = {
        {"write, full disk", true, ENOSPC, 101, "Disque plein"},
        {"write, I/O error", true, EIO, 5, "Erreur E/S 5"},
        {"flush, I/O error", false, EIO, 5, "Erreur E/S 5"},
        {"flush, full disk", false, ENOSPC, 101, "Disque plein"},
    };
#endif
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        {
            TJournal journal;
            journal.Open(kJournalFileName);
            TInfos list("list.vqz");
            // Added before the failing calls are in place, so the journal already holds one good
            // entry when the failures begin.
            journal.Add(list, "un", "un", "1", "", "");
            {
                FailingCalls failing(f.write, f.error);
                const EInOutError e = CaughtIOError([&] { journal.Add(list, "deux", "deux", "2", "", ""); });
                EXPECT_EQ(e.ErrorCode(), f.code);
                EXPECT_STREQ(e.what(), f.message);
                // A second failure in a row, here a replacement, must throw as well and leave the
                // list as it was.
                CaughtIOError([&] { journal.Replace(list, "un", "un", "un", "changé", "", ""); });
            }
            EXPECT_EQ(RecordsOf(list), (Records{{"un", "un", "1", "", ""}})) << "a failed change is not made";
            // Once the failing calls are gone, the journal must still take entries after the ones
            // that failed.
            journal.Add(list, "trois", "trois", "3", "", "");
        }
        // Killed here: the failed changes left nothing that a start would take.
        EXPECT_EQ(TJournal::Recover(kJournalFileName).Changes, 2);
        EXPECT_EQ(OnDisk("list.vqz"), (Records{{"un", "un", "1", "", ""}, {"trois", "trois", "3", "", ""}}));
    }
}

TEST_F(JournalTest, OneLockPerFolderReleasedWithItsHolder) {
    {
        sysfile::FolderLock first(kLockFileName);
        // A second lock on the same file in the same process is refused while the first is held.
        EXPECT_EQ(first.Lock(), sysfile::FolderLock::State::Taken);
        sysfile::FolderLock second(kLockFileName);
        EXPECT_EQ(second.Lock(), sysfile::FolderLock::State::HeldElsewhere);
    }
    // Both locks above were destroyed at the end of their scope, so the lock can be taken again.
    sysfile::FolderLock again(kLockFileName);
    EXPECT_EQ(again.Lock(), sysfile::FolderLock::State::Taken);
    // A lock file that cannot be opened: no lock at all, with the reason.
    sysfile::FolderLock none("missing/folder/mnemova.lock");
    EXPECT_EQ(none.Lock(), sysfile::FolderLock::State::Unavailable);
#ifdef _WIN32
    // 3 is Windows' path-not-found error, as opposed to 2 for a missing file.
    EXPECT_EQ(sysfile::ErrorOf(none.Error()).ErrorCode(), 3);  // the path, not the file, is missing
#else
    // 2 is ENOENT, which POSIX reports for a missing folder as well as a missing file.
    EXPECT_EQ(sysfile::ErrorOf(none.Error()).ErrorCode(), 2);
#endif
}

}  // namespace
