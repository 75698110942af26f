// More of the framework's standard controls: the check box, the list box and
// the spin edit.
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
