// More of the framework's standard controls: the check box, the list box, the
// drop-down list, the string grid and the spin edit.
#pragma once

#include <string>
#include <string_view>

#include "Controls.h"

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
    bool Checked() const;
    // Sets the mark without running OnClick.
    void SetChecked(bool checked);

    // The user toggled the mark.
    TNotifyEvent OnClick;
};

// A list of text lines, read-only, one line per item, in the order added.
class TListBox : public TControl {
public:
    explicit TListBox(TWinControl* parent);

    int Count() const;
    std::string Item(int index) const;
    void Add(std::string_view item);
    void Clear();
};

// A drop-down list of fixed items: the user picks one, and types nothing.
class TDropDownList : public TControl {
public:
    explicit TDropDownList(TWinControl* parent);

    int Count() const;
    std::string Item(int index) const;
    void Add(std::string_view item);
    void Clear();
    int ItemIndex() const;
    // Selects without running OnChange; -1 selects nothing.
    void SetItemIndex(int index);

    // The user picked an item.
    TNotifyEvent OnChange;
};

// A read-only table of texts, its columns and rows titled.
class TStringGrid : public TControl {
public:
    explicit TStringGrid(TWinControl* parent);

    int ColCount() const;
    int RowCount() const;
    // Empties the table and gives it this many columns and rows.
    void SetSize(int cols, int rows);
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view text);
    std::string ColumnTitle(int col) const;
    void SetColumnTitle(int col, std::string_view title);
    std::string RowTitle(int row) const;
    void SetRowTitle(int row, std::string_view title);
};

// A whole number typed or stepped with the arrows, kept between MinValue and
// MaxValue.
class TSpinEdit : public TControl {
public:
    explicit TSpinEdit(TWinControl* parent);

    int MinValue() const;
    int MaxValue() const;
    void SetRange(int minValue, int maxValue);
    int Value() const;
    // Sets the number without running OnChange.
    void SetValue(int value);

    // The user changed the number.
    TNotifyEvent OnChange;
};
