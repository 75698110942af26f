// The list as a table: every entry in a row beside its memory in both
// directions, searched as the user types, sorted by any column, corrected,
// added and deleted in place, each change journaled and taken back in order
// with Ctrl+Z while the window is open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Days.h"
#include "FichierGest.h"
#include "Journal.h"
#include "MemoryDb.h"
#include "vcl/Vcl.h"

// How well an entry is known in one direction, as its card tells.
enum class TStanding { New, Learning, Known, Hard };

// What the table keeps of an entry's card in one direction.
struct TMemoryCell {
    bool known = false;  // has a card
    double stability = 0;
    std::int64_t last_ms = 0, due_ms = 0;
    int lapses = 0;
};

// New without a card; hard after 8 wrong answers since the word was first
// learnt; known from 21 days of stability; else being learnt.
TStanding StandingOf(const TMemoryCell& cell);
// "nouveau", "en apprentissage", "connu", "difficile".
const char* StandingText(TStanding standing);
// "400 entrées", or "12 sur 400 entrées" while a search or a filter hides some.
std::string TableCountText(int shown, int total);

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* Owner);
    ~TForm7() override;

    // Columns of the table.
    static constexpr int kColNumber = 0;
    static constexpr int kColTerm1 = 1;
    static constexpr int kColTerm2 = 2;
    static constexpr int kColComment = 3;
    static constexpr int kColMemory = 4;  // four for direction 2, then four for direction 1
    static constexpr int kColCount = kColMemory + 8;
    // The memory columns of a direction, from its first.
    static constexpr int kMemState = 0;
    static constexpr int kMemDue = 1;
    static constexpr int kMemRecall = 2;
    static constexpr int kMemLapses = 3;

    // Controls, in the order of creation.
    TLabel SearchLabel;
    TEdit SearchEdit;
    TCheckBox HardOnlyCheck;
    TLabel SortLabel;
    TDropDownList SortList;
    TCheckBox DescendingCheck;
    TVirtualGrid Grid;
    TLabel CountLabel;
    TLabel KeysLabel;
    TButton CloseButton;
    TAction UndoAction;
    TAction RedoAction;

    // What the window works on while it is shown; none is owned. `memory`
    // may be absent (no database); `memoryWrite` runs a change of it, and
    // tells the user once when the database cannot take it.
    struct TSource {
        TInfos* list = nullptr;
        std::string listName;
        std::string label1, label2;
        TJournal* journal = nullptr;
        TMemoryDb* memory = nullptr;
        std::function<void(const std::function<void(TMemoryDb&)>&)> memoryWrite;
    };
    // Fills the window for `source`: the entries in list order, their
    // memory read once from the database, nothing searched.
    void ShowTable(TSource source);
    // Whether the list changed since ShowTable.
    bool Changed() const { return changed_; }

    // The list index of a row shown, or -1 for the new row at the end.
    int EntryAt(int row) const;
    int ShownCount() const { return static_cast<int>(shown_.size()); }

    void SearchEditChange(TObject* Sender);
    void HardOnlyCheckClick(TObject* Sender);
    void SortListChange(TObject* Sender);
    void DescendingCheckClick(TObject* Sender);
    void GridTitleClick(int col);
    void GridEdited(int col, int row, const std::string& text);
    bool GridKeyDown(TShortCut key);
    void UndoActionExecute(TObject* Sender);
    void RedoActionExecute(TObject* Sender);
    void CloseButtonClick(TObject* Sender);

private:
    // What the table keeps of each entry, in list order: where the
    // collation forms of its three texts lie in forms_, parted by 1, and its
    // cards.
    struct Row {
        std::uint32_t form = 0;
        std::uint16_t end1 = 0, end2 = 0, end = 0;  // from `form`
        std::array<TMemoryCell, 2> memory{};        // direction 2, direction 1
        bool Hard() const;
    };
    // One change of the window, as undo and redo replay it.
    struct Change {
        enum Kind { Edit, Add, Delete } kind = Edit;
        // Edit: the entry at `index` before and after; Add: the entry added
        // at `index`.
        int index = 0;
        TInfoPtr before, after;
        bool cardsMoved = false;
        std::array<TMemoryCell, 2> memory{};  // the entry's before an edit
        // Delete: the entries taken out at their places, their rows, and
        // the keys whose cards went with them.
        std::vector<std::pair<int, TInfoPtr>> removed;
        std::vector<Row> rows;
        std::vector<std::string> keysForgotten;
    };

    // The entry's forms, put at the end of forms_.
    Row RowOf(const TInfo& entry);
    std::string CellText(int col, int row) const;
    std::string_view Forms(const Row& row) const;
    std::string_view Form(const Row& row, int field) const;
    double Recall(const TMemoryCell& cell, LocalDays& days) const;
    void Sort();
    // Only among the rows shown when `narrower`: a longer search.
    void Filter(bool narrower = false);
    void ShowCount();
    // The grid's rows again: the shown entries, then the new row.
    void ResetGrid();
    int RowOfEntry(int index) const;
    void SelectEntries(const std::vector<int>& indexes, int col);

    void EditEntry(int index, int col, const std::string& text, int row);
    void EditNewRow(int col, const std::string& text, int row);
    void DeleteRows();
    // The steps of each change, done, undone and done again.
    void ReplaceEntry(int index, const TInfoPtr& to);
    bool FollowCards(int index, std::string_view oldKey, std::string_view newKey);
    void AddEntry(const TInfoPtr& entry);
    void RemoveEntries(Change& change);
    void RestoreEntries(const Change& change);
    void MemoryWrite(const std::function<void(TMemoryDb&)>& write);
    // Entries left out of the table's order after a removal, the others renumbered.
    void Renumber(const std::vector<int>& removed);

    TSource source_;
    std::string forms_;  // edits add forms at the end, leaving the old ones
    std::vector<Row> rows_;
    std::vector<int> order_;  // list indexes in the order of the sort
    std::vector<int> shown_;  // of those, the ones the search and the filter let through
    std::string query_;       // the search's collation form
    int sortCol_ = kColNumber;
    bool descending_ = false;
    // The new row: its texts typed so far.
    std::array<std::string, 3> pending_;
    std::vector<Change> history_;
    std::size_t done_ = 0;  // changes of history_ in force
    bool changed_ = false;
    bool memoryRead_ = false;
    std::int64_t today_ = 0;  // the local day the window opened on
    FsrsParams params_ = kDefaultParams;  // the folder's set in use, read with the cards
};
