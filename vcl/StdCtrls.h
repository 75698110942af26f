// Two more of the framework's standard controls: the check box and the list box.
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
