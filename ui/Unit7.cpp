/*
 * Shows one list as an editable table, with each entry's memory in both directions beside it, plus
 * search, a hard-words filter, sorting on any column, edits, additions, deletions and undo. Three
 * vectors drive it. rows_ is indexed by list position and holds each entry's offsets into forms_,
 * the string of search and sort forms, along with its memory cells. order_ is the sorted
 * permutation of positions, and shown_ keeps the entries of order_ that pass the filters: grid row
 * r shows shown_[r], with one more row for an entry being typed. Changes go to the list through
 * source_.journal, to the memory database through MemoryWrite, and into history_, where done_
 * counts the changes undo can reverse.
 */
#include "ui/Unit7.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "Clock.h"
#include "Days.h"
#include "Fsrs.h"
#include "Stats.h"

namespace {

// The direction of a memory column: 0 for direction 2 (the second term
// asked), 1 for direction 1, as the progress window puts them.
int DirectionSlot(int direction) { return direction == kAskFirst ? 1 : 0; }

// Index 0 is the direction asked on the second term, matching DirectionSlot and the d of the
// memory columns.
const char* const kDirectionNames[2] = {"sur 2ième mot", "sur 1ier mot"};
// Indexed by the column kind, the same value as (col - kColMemory) % 4 in CellText and Sort.
const char* const kMemoryTitles[4] = {"État", "Prochaine révision", "Rappel", "Oublis"};

}  // namespace

// A card never answered is New; at kHardLapses lapses or more it is Hard, whatever its stability;
// otherwise kKnownStability splits Learning from Known. The enum's order is also the order in
// which the state column sorts.
TStanding StandingOf(const TMemoryCell& cell) {
    if (!cell.known) return TStanding::New;
    if (cell.lapses >= kHardLapses) return TStanding::Hard;
    return cell.stability >= kKnownStability ? TStanding::Known : TStanding::Learning;
}

const char* StandingText(TStanding standing) {
    switch (standing) {
        case TStanding::New:
            return "nouveau";
        case TStanding::Learning:
            return "en apprentissage";
        case TStanding::Known:
            return "connu";
        case TStanding::Hard:
            return "difficile";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

std::string TableCountText(int shown, int total) {
    // Plural only above one: (3, 10) gives "3 sur 10 entrées", (1, 1) gives "1 entrée" and (0, 0)
    // gives "0 entrée".
    const std::string noun = total > 1 ? " entrées" : " entrée";
    if (shown == total) return std::to_string(total) + noun;
    return std::to_string(shown) + " sur " + std::to_string(total) + noun;
}

bool TForm7::Row::Hard() const {
    // One hard direction is enough, both for the row's mark and for the hard-words filter.
    return StandingOf(memory[0]) == TStanding::Hard || StandingOf(memory[1]) == TStanding::Hard;
}

TForm7::TForm7(TComponent* Owner)
    : TForm(Owner),
      SearchLabel(this),
      SearchEdit(this),
      HardOnlyCheck(this),
      SortLabel(this),
      SortList(this),
      DescendingCheck(this),
      Grid(this),
      CountLabel(this),
      KeysLabel(this),
      CloseButton(this),
      UndoAction(this),
      RedoAction(this) {
    SetCaption("Tableau de la liste");
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(800, 460);

    SearchLabel.SetBounds(8, 11, 0, 0);
    SearchLabel.SetCaption("Rechercher :");
    SearchLabel.SetFocusControl(&SearchEdit);
    SearchEdit.SetBounds(80, 8, 300, 21);
    SearchEdit.SetMaxLength(kMaxTermLength);
    SearchEdit.SetTabOrder(0);
    SearchEdit.OnChange = [this](TObject* Sender) { SearchEditChange(Sender); };
    HardOnlyCheck.SetBounds(392, 10, 220, 17);
    HardOnlyCheck.SetCaption("Mots difficiles seulement");
    HardOnlyCheck.SetTabOrder(1);
    HardOnlyCheck.OnClick = [this](TObject* Sender) { HardOnlyCheckClick(Sender); };

    SortLabel.SetBounds(8, 39, 0, 0);
    SortLabel.SetCaption("Trier par :");
    SortLabel.SetFocusControl(&SortList);
    SortList.SetBounds(80, 36, 300, 21);
    SortList.SetTabOrder(2);
    SortList.OnChange = [this](TObject* Sender) { SortListChange(Sender); };
    DescendingCheck.SetBounds(392, 38, 220, 17);
    DescendingCheck.SetCaption("Ordre décroissant");
    DescendingCheck.SetTabOrder(3);
    DescendingCheck.OnClick = [this](TObject* Sender) { DescendingCheckClick(Sender); };

    Grid.SetBounds(8, 64, 784, 356);
    Grid.SetAnchors(akLeft | akTop | akRight | akBottom);
    Grid.SetMaxLength(kMaxTermLength);
    Grid.SetTabOrder(4);
    Grid.SetAccessibleName("Entrées de la liste");
    // The grid holds no text: it asks for each cell by grid row, which is turned into a list
    // position through shown_.
    Grid.OnGetText = [this](int col, int row) { return CellText(col, row); };
    Grid.OnGetMarked = [this](int row) {
        const int index = EntryAt(row);
        // The trailing new row has no entry and is never marked.
        return index >= 0 && rows_[static_cast<std::size_t>(index)].Hard();
    };
    Grid.OnEdited = [this](int col, int row, const std::string& text) {
        GridEdited(col, row, text);
    };
    Grid.OnTitleClick = [this](int col) { GridTitleClick(col); };
    Grid.OnKeyDown = [this](TShortCut key) { return GridKeyDown(key); };

    CountLabel.SetBounds(8, 426, 0, 0);
    CountLabel.SetAnchors(akLeft | akBottom);
    KeysLabel.SetBounds(8, 441, 0, 0);
    KeysLabel.SetAnchors(akLeft | akBottom);
    KeysLabel.SetCaption(
        "F2 : modifier la case    Suppr : supprimer les lignes    Ctrl+Z : annuler    Ctrl+Maj+Z : "
        "rétablir");
    CloseButton.SetBounds(717, 427, 75, 25);
    CloseButton.SetAnchors(akRight | akBottom);
    CloseButton.SetCaption("Fermer");
    CloseButton.SetCancel(true);
    CloseButton.SetTabOrder(5);
    CloseButton.OnClick = [this](TObject* Sender) { CloseButtonClick(Sender); };

    // The undo and redo handlers do nothing while a cell is being edited.
    UndoAction.SetShortCut(ShortCut('Z', scCtrl));
    UndoAction.OnExecute = [this](TObject* Sender) { UndoActionExecute(Sender); };
    RedoAction.SetShortCut(ShortCut('Z', scCtrl | scShift));
    RedoAction.OnExecute = [this](TObject* Sender) { RedoActionExecute(Sender); };

    SetActiveControl(&SearchEdit);
    DoCreate();
}

TForm7::~TForm7() = default;

void TForm7::ShowTable(TSource source) {
    source_ = std::move(source);
    TInfos& list = *source_.list;
    SetCaption("Tableau de la liste : " + source_.listName);

    std::vector<TGridColumn> columns(kColCount);
    columns[kColNumber] = {"N°", 48, true, TAlignment::taRightJustify};
    columns[kColTerm1] = {source_.label1, 140, false};
    columns[kColTerm2] = {source_.label2, 140, false};
    columns[kColComment] = {"Commentaire", 140, false};
    for (int d = 0; d < 2; ++d) {
        const int widths[4] = {96, 110, 92, 92};
        for (int k = 0; k < 4; ++k) {
            // Kind k of direction d is column kColMemory + 4d + k, so the recall column asked on
            // the first term (d = 1, k = 2) is kColMemory + 6.
            columns[static_cast<std::size_t>(kColMemory + 4 * d + k)] = {
                std::string(kMemoryTitles[k]) + "\n" + kDirectionNames[d], widths[k], true,
                k == kMemState || k == kMemDue ? TAlignment::taLeftJustify
                                               : TAlignment::taRightJustify};
        }
    }
    Grid.SetColumns(columns);
    SortList.Clear();
    SortList.Add("N° (ordre de la liste)");
    // Item c of SortList is column c, so SortListChange uses the item index directly as the sort
    // column.
    for (int c = 1; c < kColCount; ++c) {
        std::string title = columns[static_cast<std::size_t>(c)].Title;
        std::replace(title.begin(), title.end(), '\n', ' ');
        SortList.Add(title);
    }
    SortList.SetItemIndex(kColNumber);
    DescendingCheck.SetChecked(false);
    SearchEdit.SetText("");
    HardOnlyCheck.SetChecked(false);
    query_.clear();
    sortCol_ = kColNumber;
    descending_ = false;
    Grid.SetSortMark(kColNumber, false);
    // A new table starts with no half-typed entry and no undo history; changes made before it
    // cannot be undone from here.
    pending_ = {};
    history_.clear();
    done_ = 0;
    changed_ = false;

    const int count = list.Count();
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(count));
    // RowOf appends to forms_, so it must be empty before the rows are rebuilt.
    forms_.clear();
    for (int i = 0; i < count; ++i) rows_.push_back(RowOf(list.At(i)));

    // The memory, read once: each card beside its entries.
    memoryRead_ = false;
    // Recall is computed against the day the table was opened, for every cell, until the next
    // ShowTable.
    today_ = LocalDayNumber(NowMs());
    if (source_.memory != nullptr) {
        std::vector<std::string> keys;
        keys.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) keys.emplace_back(list.At(i).Key());
        try {
            params_ = source_.memory->Parameters();
            // Each card carries its entry's position in `keys`, which is list order, and its
            // direction, so it lands straight in its row and slot.
            for (const PlacedCard& card : source_.memory->PlacedCards(source_.listName, keys)) {
                rows_[static_cast<std::size_t>(card.position)]
                    .memory[static_cast<std::size_t>(DirectionSlot(card.direction))] = {
                    true, card.stability, card.last_ms, card.due_ms, card.lapses};
            }
            // Only a complete read shows the memory columns; after an error CellText leaves them
            // blank.
            memoryRead_ = true;
        } catch (const EMemoryError&) {
            // The table shows the entries without their memory.
        }
    }

    // Filter reads order_ and ResetGrid sizes the grid from shown_, hence this order.
    Sort();
    Filter();
    ResetGrid();
}

// Appends the collation forms of term 1, term 2 and the comment to forms_, separated by '\1', and
// records where each ends relative to row.form. For forms "abc", "de" and "", end1 = 3, end2 = 6
// and end = 7, and Form(row, 1) takes 2 bytes from offset 4. The offsets are 16-bit, and
// row.memory is not set here.
TForm7::Row TForm7::RowOf(const TInfo& entry) {
    Row row;
    row.form = static_cast<std::uint32_t>(forms_.size());
    AppendCollationForm(forms_, entry.Term1());
    row.end1 = static_cast<std::uint16_t>(forms_.size() - row.form);
    // The separator keeps a search from matching across two fields, as long as the query holds no
    // '\1'.
    forms_ += '\1';
    AppendCollationForm(forms_, entry.Term2());
    row.end2 = static_cast<std::uint16_t>(forms_.size() - row.form);
    forms_ += '\1';
    AppendCollationForm(forms_, entry.Comment());
    row.end = static_cast<std::uint16_t>(forms_.size() - row.form);
    return row;
}

std::string_view TForm7::Forms(const Row& row) const {
    return std::string_view(forms_).substr(row.form, row.end);
}

std::string_view TForm7::Form(const Row& row, int field) const {
    const std::string_view forms = Forms(row);
    if (field == 0) return forms.substr(0, row.end1);
    if (field == 1) return forms.substr(row.end1 + 1u, row.end2 - row.end1 - 1u);
    return forms.substr(row.end2 + 1u);
}

double TForm7::Recall(const TMemoryCell& cell, LocalDays& days) const {
    // Whole local days since the last review, never negative, so a review dated after today_
    // counts as zero days.
    const std::int64_t elapsed = std::max<std::int64_t>(0, today_ - days.Of(cell.last_ms));
    return Retrievability(static_cast<double>(elapsed), cell.stability, params_);
}

int TForm7::EntryAt(int row) const {
    // Also -1 for the new row, which sits at index shown_.size().
    if (row < 0 || row >= static_cast<int>(shown_.size())) return -1;
    return shown_[static_cast<std::size_t>(row)];
}

int TForm7::RowOfEntry(int index) const {
    // A linear search over the shown rows; -1 when the entry is filtered out.
    const auto at = std::find(shown_.begin(), shown_.end(), index);
    return at == shown_.end() ? -1 : static_cast<int>(at - shown_.begin());
}

std::string TForm7::CellText(int col, int row) const {
    const int index = EntryAt(row);
    if (index < 0) {
        // The new row: what has been typed of an entry to come.
        if (col == kColNumber) return "*";
        if (col >= kColTerm1 && col <= kColComment)
            return pending_[static_cast<std::size_t>(col - kColTerm1)];
        return {};
    }
    const TInfo& entry = source_.list->At(index);
    switch (col) {
        case kColNumber:
            // The number is the list position plus one, whatever the sort or filter.
            return std::to_string(index + 1);
        case kColTerm1:
            return std::string(entry.Term1());
        case kColTerm2:
            return std::string(entry.Term2());
        case kColComment:
            return std::string(entry.Comment());
        default:
            break;
    }
    if (!memoryRead_) return {};
    // Column kColMemory + 4d + k reads slot d, kind k.
    const TMemoryCell& cell = rows_[static_cast<std::size_t>(index)]
                                  .memory[static_cast<std::size_t>((col - kColMemory) / 4)];
    const int kind = (col - kColMemory) % 4;
    if (kind == kMemState) return StandingText(StandingOf(cell));
    // A card never answered shows its state and nothing else.
    if (!cell.known) return {};
    switch (kind) {
        case kMemDue:
            return FrenchDate(cell.due_ms);
        case kMemRecall: {
            LocalDays days;
            // Recall in percent, rounded: 0.876 shows as "88 %".
            return std::to_string(std::lround(Recall(cell, days) * 100)) + " %";
        }
        default:
            return std::to_string(cell.lapses);
    }
}

void TForm7::Sort() {
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    if (sortCol_ == kColNumber) {
        // The number column is list order itself, or its reverse.
        if (descending_) std::reverse(order_.begin(), order_.end());
        return;
    }
    const bool down = descending_;
    const TInfos& list = *source_.list;
    if (sortCol_ <= kColComment) {
        const int field = sortCol_ - kColTerm1;
        // The first bytes of each form decide most comparisons without a
        // look at the forms themselves; then the whole form, the text's own
        // case and accents, and the list's order.
        struct Key {
            std::uint64_t head;
            int index;
        };
        std::vector<Key> keys(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::string_view form = Form(rows_[i], field);
            std::uint64_t head = 0;
            // Packs the first eight bytes big-endian, padded with zeros, so comparing heads as
            // integers agrees with comparing those bytes of the forms: "chat" gets a smaller head
            // than "chateau".
            for (std::size_t b = 0; b < 8; ++b) {
                head = (head << 8) | (b < form.size() ? static_cast<unsigned char>(form[b]) : 0u);
            }
            keys[i] = {head, static_cast<int>(i)};
        }
        const auto text = [&list, field](int i) {
            const TInfo& e = list.At(i);
            return field == 0 ? e.Term1() : field == 1 ? e.Term2() : e.Comment();
        };
        std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            if (a.head != b.head) return down ? b.head < a.head : a.head < b.head;
            const std::string_view fa = Form(rows_[static_cast<std::size_t>(a.index)], field);
            const std::string_view fb = Form(rows_[static_cast<std::size_t>(b.index)], field);
            if (fa != fb) return down ? fb < fa : fa < fb;
            const std::string_view ta = text(a.index), tb = text(b.index);
            if (ta != tb) return down ? tb < ta : ta < tb;
            // The position settles the last ties in ascending order even when descending, so equal
            // texts keep the list's order.
            return a.index < b.index;
        });
        for (std::size_t i = 0; i < keys.size(); ++i) order_[i] = keys[i].index;
        return;
    }
    const std::size_t slot = static_cast<std::size_t>((sortCol_ - kColMemory) / 4);
    const int kind = (sortCol_ - kColMemory) % 4;
    // A word never answered has no date, recall or lapses: it comes last either way.
    LocalDays days;
    const auto value = [&](const TMemoryCell& cell) -> std::optional<double> {
        // The state sorts by the enum's order; the other kinds need an answered card.
        if (kind == kMemState) return static_cast<double>(StandingOf(cell));
        if (!cell.known) return std::nullopt;
        if (kind == kMemDue) return static_cast<double>(cell.due_ms);
        if (kind == kMemRecall) return Recall(cell, days);
        return cell.lapses;
    };
    std::vector<std::optional<double>> values(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) values[i] = value(rows_[i].memory[slot]);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        const std::optional<double>& va = values[static_cast<std::size_t>(a)];
        const std::optional<double>& vb = values[static_cast<std::size_t>(b)];
        // Rows with a value come first in both directions.
        if (va.has_value() != vb.has_value()) return va.has_value();
        if (va && *va != *vb) return down ? *vb < *va : *va < *vb;
        return a < b;
    });
}

void TForm7::Filter(bool narrower) {
    std::vector<int> from;
    // A narrower filter starts from the rows shown so far, which are already in order_'s order,
    // instead of all of order_.
    if (narrower) from.swap(shown_);
    const std::vector<int>& rows = narrower ? from : order_;
    shown_.clear();
    const bool hardOnly = HardOnlyCheck.Checked();
    for (const int i : rows) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        if (hardOnly && !row.Hard()) continue;
        // The query is matched against the three forms together, so it may hit any field.
        if (!query_.empty() && Forms(row).find(query_) == std::string_view::npos) continue;
        shown_.push_back(i);
    }
}

void TForm7::ShowCount() {
    CountLabel.SetCaption(TableCountText(static_cast<int>(shown_.size()), source_.list->Count()));
}

void TForm7::ResetGrid() {
    // One row more than the shown entries, for the new entry.
    Grid.SetRowCount(static_cast<int>(shown_.size()) + 1);
    ShowCount();
}

void TForm7::SelectEntries(const std::vector<int>& indexes, int col) {
    std::vector<int> rows;
    for (const int index : indexes) {
        const int row = RowOfEntry(index);
        // Entries that are no longer shown drop out of the selection.
        if (row >= 0) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    Grid.SelectRows(rows, col);
}

// Searching, filtering and sorting keep the rows that were selected, where
// they are still shown.
void TForm7::SearchEditChange(TObject*) {
    const std::string query = CollationForm(SearchEdit.Text());
    // Text that leaves the collation form unchanged changes nothing, the selection included.
    if (query == query_) return;
    std::vector<int> selected;
    for (const int row : Grid.SelectedRows()) {
        if (EntryAt(row) >= 0) selected.push_back(EntryAt(row));
    }
    // A search that grows looks only among the rows it showed.
    const bool narrower = !query_.empty() && query.starts_with(query_);
    query_ = query;
    Filter(narrower);
    ResetGrid();
    // The cursor is kept on column kColTerm1 or further right.
    SelectEntries(selected, std::max(Grid.Col(), kColTerm1));
}

void TForm7::HardOnlyCheckClick(TObject*) {
    std::vector<int> selected;
    for (const int row : Grid.SelectedRows()) {
        if (EntryAt(row) >= 0) selected.push_back(EntryAt(row));
    }
    Filter();
    ResetGrid();
    SelectEntries(selected, kColTerm1);
}

void TForm7::GridTitleClick(int col) {
    if (col == sortCol_) {
        // A second click on the sorted column flips the direction; another column starts
        // ascending.
        descending_ = !descending_;
    } else {
        sortCol_ = col;
        descending_ = false;
    }
    SortList.SetItemIndex(sortCol_);
    DescendingCheck.SetChecked(descending_);
    // The dropdown and the check box are set first, because SortListChange reads the sort back
    // from them.
    SortListChange(nullptr);
}

void TForm7::DescendingCheckClick(TObject* Sender) { SortListChange(Sender); }

void TForm7::SortListChange(TObject*) {
    // No item chosen (-1) means the number column.
    sortCol_ = std::max(SortList.ItemIndex(), 0);
    descending_ = DescendingCheck.Checked();
    std::vector<int> selected;
    for (const int row : Grid.SelectedRows()) {
        if (EntryAt(row) >= 0) selected.push_back(EntryAt(row));
    }
    // The column is read before the grid is rebuilt, so the cursor can stay in it.
    const int col = Grid.Col();
    Sort();
    Filter();
    ResetGrid();
    Grid.SetSortMark(sortCol_, descending_);
    SelectEntries(selected, std::max(col, kColTerm1));
}

void TForm7::GridEdited(int col, int row, const std::string& text) {
    // Only the two terms and the comment are edited; other columns are ignored.
    if (col < kColTerm1 || col > kColComment) return;
    const int index = EntryAt(row);
    if (index < 0) {
        EditNewRow(col, text, row);
    } else {
        EditEntry(index, col, text, row);
    }
}

// The rules of "Modifier": both terms are needed, and the first term may not
// be another entry's. The entry keeps its place in the list.
void TForm7::EditEntry(int index, int col, const std::string& text, int row) {
    TInfos& list = *source_.list;
    const TInfo& entry = list.At(index);
    // An emptied term is refused: redrawing the row brings the old text back.
    if ((col == kColTerm1 || col == kColTerm2) && text.empty()) {
        Grid.RowsChanged(row, row);
        return;
    }
    if (col == kColTerm1 && entry.Key() != text) {
        // Find may return this same entry when only its key differs from the typed text; only
        // another entry counts as a clash.
        const TInfoPtr same = list.Find(text);
        if (same && same.get() != &entry) {
            ShowMessage(text + " : existe déjà dans le fichier");
            // The editor opens again with the typed text, so it can be corrected.
            Grid.EditCell(col, row, &text);
            return;
        }
    }
    std::string texts[3] = {std::string(entry.Term1()), std::string(entry.Term2()),
                            std::string(entry.Comment())};
    texts[col - kColTerm1] = text;
    Change change;
    change.kind = Change::Edit;
    change.index = index;
    // Both records keep Extra; the key changes only when term 1 is edited.
    change.before = TInfos::MakeRecord(entry.Key(), entry.Term1(), entry.Term2(), entry.Comment(),
                                       entry.Extra());
    change.after = TInfos::MakeRecord(col == kColTerm1 ? std::string_view(text) : entry.Key(),
                                      texts[0], texts[1], texts[2], entry.Extra());
    // The memory is saved before FollowCards, which may clear it, so undo can put it back.
    change.memory = rows_[static_cast<std::size_t>(index)].memory;
    ReplaceEntry(index, change.after);
    // Runs after ReplaceEntry, so the Exists check in FollowCards sees only other entries' keys.
    change.cardsMoved = FollowCards(index, change.before->Key(), change.after->Key());
    // A new change drops any changes that were undone and not redone.
    history_.resize(done_);
    history_.push_back(std::move(change));
    ++done_;
}

// An entry is added once both its terms are typed; its first term may not be
// another entry's, as in entry mode.
void TForm7::EditNewRow(int col, const std::string& text, int row) {
    // Only term 1 is checked, as it becomes the key; a duplicate keeps the editor open on the
    // typed text.
    if (col == kColTerm1 && !text.empty() && source_.list->Exists(text)) {
        ShowMessage(text + " : existe déjà dans le fichier");
        Grid.EditCell(col, row, &text);
        return;
    }
    pending_[static_cast<std::size_t>(col - kColTerm1)] = text;
    // The entry waits until both terms are typed, in either order; the comment may come before
    // them or never.
    if (pending_[0].empty() || pending_[1].empty()) {
        Grid.RowsChanged(row, row);
        return;
    }
    Change change;
    change.kind = Change::Add;
    // The count before the addition is the new entry's position at the end of the list.
    change.index = source_.list->Count();
    change.after = TInfos::MakeRecord(pending_[0], pending_[0], pending_[1], pending_[2], "");
    AddEntry(change.after);
    // The new row starts empty again for the next entry.
    pending_ = {};
    history_.resize(done_);
    history_.push_back(std::move(change));
    ++done_;
}

void TForm7::ReplaceEntry(int index, const TInfoPtr& to) {
    // The entry keeps its position; its memory in rows_ is left as it was.
    source_.journal->ReplaceInPlace(*source_.list, index, to->Key(), to->Term1(), to->Term2(),
                                    to->Comment(), to->Extra());
    changed_ = true;
    Row& row = rows_[static_cast<std::size_t>(index)];
    // New forms are appended to forms_; the old ones stay there unused until the next ShowTable.
    const Row forms = RowOf(*to);
    row.form = forms.form;
    row.end1 = forms.end1;
    row.end2 = forms.end2;
    row.end = forms.end;
    const int shownRow = RowOfEntry(index);
    // The row is redrawn but neither sorted nor filtered again, so an edited entry stays where it
    // is shown.
    if (shownRow >= 0) Grid.RowsChanged(shownRow, shownRow);
}

// A correction's cards follow a new first term, unless another entry still
// has the old one; then the entry starts anew under its new term.
bool TForm7::FollowCards(int index, std::string_view oldKey, std::string_view newKey) {
    // Returns true only when the cards were renamed, and undo and redo read this as cardsMoved. An
    // unchanged key moves nothing.
    if (oldKey == newKey) return false;
    // Exists runs after the entry was replaced, so it finds only other entries that still have the
    // old key.
    if (!source_.list->Exists(oldKey)) {
        MemoryWrite([&](TMemoryDb& db) {
            db.RenameKey(source_.listName, std::string(oldKey), std::string(newKey));
        });
        return true;
    }
    // The old cards stay with the other entry; this entry's cells are cleared, so it shows as new.
    rows_[static_cast<std::size_t>(index)].memory = {};
    return false;
}

void TForm7::AddEntry(const TInfoPtr& entry) {
    TInfos& list = *source_.list;
    source_.journal->Add(list, entry->Key(), entry->Term1(), entry->Term2(), entry->Comment(),
                         entry->Extra());
    changed_ = true;
    const int index = list.Count() - 1;
    rows_.push_back(RowOf(*entry));
    // The new entry goes at the end of order_ and shown_, whatever the sort or search, until they
    // are next rebuilt.
    order_.push_back(index);
    shown_.push_back(index);
    // The new row becomes the entry's, and a new one follows it.
    const int row = static_cast<int>(shown_.size()) - 1;
    Grid.RowsChanged(row, row);
    // The former new row now shows the entry, and a fresh new row is inserted below it.
    Grid.RowsInserted(row + 1, 1);
    ShowCount();
}

bool TForm7::GridKeyDown(TShortCut key) {
    // Only Delete is handled; returning true tells the grid the key was used.
    if (key != vkDelete) return false;
    DeleteRows();
    return true;
}

void TForm7::DeleteRows() {
    std::vector<int> rows = Grid.SelectedRows();
    // With no selection the current row is deleted; the new row is never an entry and is left out.
    if (rows.empty() && Grid.Row() >= 0) rows.push_back(Grid.Row());
    std::vector<int> indexes;
    for (const int row : rows) {
        if (EntryAt(row) >= 0) indexes.push_back(EntryAt(row));
    }
    if (indexes.empty()) return;
    // Sorted ascending, as the compaction in RemoveEntries and Renumber both require.
    std::sort(indexes.begin(), indexes.end());
    const std::size_t n = indexes.size();
    const std::string question =
        n == 1 ? "Supprimer 1 entrée ?" : "Supprimer " + std::to_string(n) + " entrées ?";
    if (MessageDlgYesNo(question) != mrYes) return;
    const TInfos& list = *source_.list;
    Change change;
    change.kind = Change::Delete;
    for (const int index : indexes) {
        const TInfo& e = list.At(index);
        change.removed.emplace_back(
            index, TInfos::MakeRecord(e.Key(), e.Term1(), e.Term2(), e.Comment(), e.Extra()));
        // The whole Row, forms offsets and memory included, is kept for RestoreEntries; the
        // offsets stay valid because forms_ is only ever appended to.
        change.rows.push_back(rows_[static_cast<std::size_t>(index)]);
    }
    const int firstRow = rows.front();
    RemoveEntries(change);
    history_.resize(done_);
    history_.push_back(std::move(change));
    ++done_;
    // The cursor goes to the grid row where the first of `rows` was, or to the new row when fewer
    // rows remain.
    Grid.SetCurrent(std::max(Grid.Col(), kColTerm1),
                    std::min(firstRow, static_cast<int>(shown_.size())));
}

void TForm7::RemoveEntries(Change& change) {
    TInfos& list = *source_.list;
    std::vector<int> indexes;
    for (const auto& [index, record] : change.removed) indexes.push_back(index);
    source_.journal->RemoveMany(list, indexes);
    changed_ = true;
    // The cards of the keys that no entry has any more go with them.
    std::unordered_set<std::string_view> keys;
    for (const auto& [index, record] : change.removed) keys.insert(record->Key());
    // Keys still held by a remaining entry are struck out; the scan stops once no key is left.
    for (int i = 0; i < list.Count() && !keys.empty(); ++i) keys.erase(list.At(i).Key());
    change.keysForgotten.clear();
    for (const auto& [index, record] : change.removed) {
        // Walking the removed entries in order keeps keysForgotten in list order, with each key
        // once: two removed entries sharing "x", which no other entry has, give a single "x".
        if (keys.erase(record->Key()) > 0) change.keysForgotten.emplace_back(record->Key());
    }
    if (!change.keysForgotten.empty()) {
        MemoryWrite([&](TMemoryDb& db) { db.DeleteKeys(source_.listName, change.keysForgotten); });
    }
    // Compacts rows_ in place, skipping the ascending removed positions, so the kept rows keep
    // their relative order.
    std::size_t next = 0, kept = 0;
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        if (next < indexes.size() && indexes[next] == static_cast<int>(at)) {
            ++next;
            continue;
        }
        if (kept != at) rows_[kept] = std::move(rows_[at]);
        ++kept;
    }
    rows_.resize(kept);
    Renumber(indexes);
    ResetGrid();
}

void TForm7::Renumber(const std::vector<int>& removed) {
    // rows_ has already lost the removed rows, so the count before removal is rebuilt by adding
    // them back.
    const std::size_t before = rows_.size() + removed.size();
    std::vector<int> renumbered(before, -1);
    std::size_t next = 0;
    int kept = 0;
    for (std::size_t i = 0; i < before; ++i) {
        if (next < removed.size() && removed[next] == static_cast<int>(i)) {
            ++next;
            continue;
        }
        // Maps each old position to its new one, or -1 when removed: removing {1, 3} of 5 gives
        // {0, -1, 1, -1, 2}, and order_ {4, 3, 2, 1, 0} becomes {2, 1, 0}.
        renumbered[i] = kept++;
    }
    // Both vectors keep their order; only the removed entries drop out.
    for (std::vector<int>* indexes : {&order_, &shown_}) {
        std::size_t out = 0;
        for (const int i : *indexes) {
            if (renumbered[static_cast<std::size_t>(i)] >= 0)
                (*indexes)[out++] = renumbered[static_cast<std::size_t>(i)];
        }
        indexes->resize(out);
    }
}

// The entries come back at their places, with the memory they had: their
// cards are folded again from their answers, which stayed.
void TForm7::RestoreEntries(const Change& change) {
    TInfos& list = *source_.list;
    // `removed` is in ascending position order, each position being where its entry stands once
    // all of them are back.
    source_.journal->InsertMany(list, change.removed);
    changed_ = true;
    if (!change.keysForgotten.empty()) {
        MemoryWrite([&](TMemoryDb& db) { db.RestoreKeys(source_.listName, change.keysForgotten); });
    }
    std::vector<Row> merged;
    merged.reserve(rows_.size() + change.rows.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k < change.removed.size(); ++k) {
        // Kept rows fill in until the next restored row reaches its position: kept A, B, C with
        // rows restored at 1 and 3 give A, r1, B, r3, C.
        while (static_cast<int>(merged.size()) < change.removed[k].first)
            merged.push_back(std::move(rows_[from++]));
        merged.push_back(change.rows[k]);
    }
    while (from < rows_.size()) merged.push_back(std::move(rows_[from++]));
    rows_ = std::move(merged);
    // The restored entries may belong anywhere in the sort and search, so all three steps run
    // again.
    Sort();
    Filter();
    ResetGrid();
    std::vector<int> indexes;
    for (const auto& [index, record] : change.removed) indexes.push_back(index);
    SelectEntries(indexes, kColTerm1);
}

void TForm7::UndoActionExecute(TObject*) {
    // With no change to undo, or a cell editor open, nothing happens.
    if (done_ == 0 || Grid.Editing()) return;
    Change& change = history_[done_ - 1];
    switch (change.kind) {
        case Change::Edit: {
            ReplaceEntry(change.index, change.before);
            // Cards the edit renamed are renamed back to the old key.
            if (change.cardsMoved) {
                const std::string from(change.after->Key()), to(change.before->Key());
                MemoryWrite([&](TMemoryDb& db) { db.RenameKey(source_.listName, from, to); });
            }
            Row& row = rows_[static_cast<std::size_t>(change.index)];
            // Puts back the memory that FollowCards may have cleared.
            row.memory = change.memory;
            SelectEntries({change.index}, kColTerm1);
            break;
        }
        case Change::Add: {
            Change removal;
            removal.removed = {{change.index, change.after}};
            removal.rows = {rows_.back()};
            // The added entry is still the last in the list and in rows_, since later changes are
            // undone first.
            source_.journal->RemoveMany(*source_.list, {change.index});
            changed_ = true;
            rows_.pop_back();
            Renumber({change.index});
            ResetGrid();
            // The cursor goes to the new row.
            Grid.SetCurrent(kColTerm1, static_cast<int>(shown_.size()));
            break;
        }
        case Change::Delete:
            RestoreEntries(change);
            break;
    }
    --done_;
}

void TForm7::RedoActionExecute(TObject*) {
    // With nothing to redo, or a cell editor open, nothing happens.
    if (done_ == history_.size() || Grid.Editing()) return;
    Change& change = history_[done_];
    switch (change.kind) {
        case Change::Edit:
            ReplaceEntry(change.index, change.after);
            // FollowCards decides again from the list as it is now.
            change.cardsMoved =
                FollowCards(change.index, change.before->Key(), change.after->Key());
            SelectEntries({change.index}, kColTerm1);
            break;
        case Change::Add:
            AddEntry(change.after);
            // The cursor goes to the re-added entry, just above the new row.
            Grid.SetCurrent(kColTerm1, static_cast<int>(shown_.size()) - 1);
            break;
        case Change::Delete: {
            // Read before the removal; -1 when that entry is not shown, which the clamp turns into
            // the first row.
            const int firstRow = RowOfEntry(change.removed.front().first);
            RemoveEntries(change);
            Grid.SetCurrent(kColTerm1, std::clamp(firstRow, 0, static_cast<int>(shown_.size())));
            break;
        }
    }
    ++done_;
}

void TForm7::MemoryWrite(const std::function<void(TMemoryDb&)>& write) {
    // Memory writes happen only when the table has both a memory database and a writer; the list
    // changes go ahead either way.
    if (source_.memory != nullptr && source_.memoryWrite) source_.memoryWrite(write);
}

void TForm7::CloseButtonClick(TObject*) { Close(); }
