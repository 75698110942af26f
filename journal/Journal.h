// The recovery journal: every change made to a store is appended to a file in
// the folder and on the disk before the change is made, so that a program
// that is killed, or a machine that loses power, loses nothing that the user
// was told was done. A start that finds a journal left behind applies what
// its stores' files do not hold yet.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FichierGest.h"

namespace sysfile {
class Appender;
}

// The files beside the record files: the lock that keeps a second program out
// of the folder, and the journal.
inline constexpr const char* kLockFileName = "mnemova.lock";
inline constexpr const char* kJournalFileName = "mnemova.journal";

// What a start made of a journal left behind.
struct TRecovery {
    bool Found = false;  // there was one: the last run did not end normally
    int Changes = 0;     // changes applied and written to their files
    bool Damaged = false;  // it broke off before its end; what came before was applied
    std::string KeptAs;    // where it was kept, when it could not be read or applied whole
    std::string Failure;   // why it could not be applied, when that is the reason
};

class TJournal {
public:
    TJournal();
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Applies the changes of the journal `path` that their files do not hold,
    // writes those files and removes the journal; one that cannot be read or
    // applied whole is kept under a dated name. Stores' files are bare names,
    // as the journal recorded them.
    static TRecovery Recover(const std::string& path);

    // From now on each change is journaled in `path`, created at the first
    // change. Until then, changes are made in memory only.
    void Open(std::string path);
    bool IsOpen() const { return !path_.empty(); }
    // The end of a run whose stores were all written: the journal goes.
    void Close();

    // The store's own operations, each journaled first: when the journal
    // cannot be written, the failure is thrown and the store is unchanged.
    void Add(TInfos& store, std::string_view key, std::string_view term1, std::string_view term2,
             std::string_view comment, std::string_view extra);
    bool Remove(TInfos& store, const TInfoPtr& record);
    bool DeleteByKey(TInfos& store, std::string_view key);
    // Remove, or DeleteByKey, then Add, as one change: after a kill the store
    // has both or neither.
    void Replace(TInfos& store, const TInfoPtr& record, std::string_view key, std::string_view term1,
                 std::string_view term2, std::string_view comment, std::string_view extra);
    void Replace(TInfos& store, std::string_view oldKey, std::string_view key, std::string_view term1,
                 std::string_view term2, std::string_view comment, std::string_view extra);
    // A record changed where it stands: the one at `index` (from 0) is
    // replaced, as one change, and the list keeps its order.
    void ReplaceInPlace(TInfos& store, int index, std::string_view key, std::string_view term1,
                        std::string_view term2, std::string_view comment, std::string_view extra);
    // Many records taken out, at `indexes` (ascending), or put in, each at its
    // place in the list that results (ascending), as one change: a store's
    // RemoveAll and InsertAll. After a kill the store has all of them or, for
    // a change too large for one entry of the journal, the first ones.
    // Places outside the list throw EListError, journaling nothing.
    void RemoveMany(TInfos& store, const std::vector<int>& indexes);
    void InsertMany(TInfos& store, const std::vector<std::pair<int, TInfoPtr>>& records);
    // An Add that start-up derives from the files alone: it goes to the disk
    // with the next change, since a new start would derive it again.
    void Derive(TInfos& store, std::string_view key, std::string_view term1, std::string_view term2,
                std::string_view comment, std::string_view extra);
    // Saves the store and records that its file holds every change so far.
    void SaveToFile(TInfos& store);

private:
    struct Deferred {
        std::string file;
        std::string bytes;
    };
    void Write(const TInfos& store, const std::string& change);
    // The record at `index` (none when -1) taken out and the new one appended.
    void ReplaceAt(TInfos& store, int index, std::string_view key, std::string_view term1, std::string_view term2,
                   std::string_view comment, std::string_view extra);

    std::string path_;
    std::unique_ptr<sysfile::Appender> file_;
    bool started_ = false;  // the header is on the disk
    // Files whose state on disk the journal recorded, so that changes to them
    // can be told apart from what the file holds.
    std::set<std::string> recorded_;
    std::vector<Deferred> deferred_;
};
