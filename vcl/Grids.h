// A table of many rows, a model and a view behind one control: the program
// says how many rows there are and gives the texts of the rows on screen when
// they are drawn, so a list of 100,000 entries costs no widget and no copy.
// Also the collation form of a text, by which such a table is searched and sorted.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "Menus.h"

// A text as a search and a sort compare it: each character replaced by its
// place in the French collation at its first level, which ignores case and
// accents and writes ligatures out (É, e and ê are one letter; œ is o then e),
// with what the collation ignores left out. Two texts have equal forms when
// the collation holds them equal at that level, and their forms' byte order
// is the collation's. Bytes 0 and 1 never occur in a form, so a 1 can part
// texts joined in one string.
void AppendCollationForm(std::string& out, std::string_view text);
std::string CollationForm(std::string_view text);

enum class TAlignment { taLeftJustify, taRightJustify };

struct TGridColumn {
    std::string Title;  // may take two lines, parted by "\n"
    int Width = 64;     // designed pixels
    bool ReadOnly = true;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

// Whole rows are selected, one or several (Shift and Ctrl with a click or the
// arrows, Ctrl+A); one cell is current. A cell of a column that is not read-only
// is edited in place after a double click, F2 or a typed character; Enter or
// leaving the cell ends the edit, Escape takes it back. Tab leaves the table.
// The edit keeps to MaxLength characters and puts "?" for a character outside
// Windows-1252, as TEdit does. A click on a column's title raises
// OnTitleClick; the table sorts nothing itself, it shows the sort the program
// reports with SetSortMark.
class TVirtualGrid : public TControl {
public:
    explicit TVirtualGrid(TWinControl* parent);
    ~TVirtualGrid() override;

    void SetColumns(const std::vector<TGridColumn>& columns);
    int ColCount() const;
    std::string ColumnTitle(int col) const;
    void SetColumnTitle(int col, std::string_view title);

    int RowCount() const { return rowCount_; }
    // A new set of rows: nothing is selected, no cell is current.
    void SetRowCount(int rows);
    // Rows put in before `row`, or taken out from it, the others keeping their
    // selection and the current cell.
    void RowsInserted(int row, int count);
    void RowsRemoved(int row, int count);
    // The texts of these rows changed: they are asked again.
    void RowsChanged(int first, int last);

    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength) { maxLength_ = maxLength; }

    // The current cell (-1 when none) and the selected rows, in ascending order.
    int Col() const;
    int Row() const;
    std::vector<int> SelectedRows() const;
    // Makes the cell current, selects its row alone and scrolls it into view.
    void SetCurrent(int col, int row);
    // Selects these rows, the first of them current in column `col`, shown.
    void SelectRows(const std::vector<int>& rows, int col);
    // Opens the editor of a cell, with `text` in it when given, all selected.
    void EditCell(int col, int row, const std::string* text = nullptr);
    bool Editing() const;

    // The column shown as sorted, with the direction of its mark; -1: none.
    void SetSortMark(int col, bool descending);

    // The text of a cell, asked when it is drawn or read by a screen reader.
    std::function<std::string(int col, int row)> OnGetText;
    // Whether a row is drawn in bold.
    std::function<bool(int row)> OnGetMarked;
    // The user's edit of a cell, once the editor has closed; only a text
    // that differs from the cell's.
    std::function<void(int col, int row, const std::string& text)> OnEdited;
    std::function<void(int col)> OnTitleClick;
    // A key pressed in the table while no cell is edited; true when handled.
    std::function<bool(TShortCut key)> OnKeyDown;

private:
    struct Impl;
    friend struct Impl;
    TVirtualGrid(TWinControl* parent, std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    int rowCount_ = 0;
    int maxLength_ = 0;
};
