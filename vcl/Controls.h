// Controls: labels, edits, buttons, group boxes, radio buttons and the combo
// box. Each wraps one Qt widget. Positions and sizes are given in pixels at
// 96 dpi, as designed; they are laid out at the forms' scale, which is larger
// than 1 only where the desktop asks for a larger font, and read back as laid out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core.h"

class QEvent;
class QObject;
class QWidget;
class TWinControl;

// The edges of its parent that a control keeps its distance to when the
// parent is resized: with both edges of a side it grows and shrinks with it.
enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;

class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    // Set after the bounds, while the parent has its designed size.
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);

    // The control's own flag: a control inside a hidden window is still Visible.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Tab moves through the controls of a parent in TabOrder, entering
    // containers, and skips those without TabStop.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool stop);
    // Puts the keyboard on the control.
    void SetFocus();

    // What assistive technology tells of the control besides its name, such as
    // a state that the screen shows only by colour. Nothing visible changes.
    std::string AccessibleDescription() const;
    void SetAccessibleDescription(std::string_view description);
    // The name assistive technology announces for a control that no label
    // names and that has no caption of its own, such as a frame without a
    // title. Nothing visible changes.
    std::string AccessibleName() const;
    void SetAccessibleName(std::string_view name);

    // The Qt widget behind the control, for tests that drive it as a user would.
    QWidget* Handle() const;

protected:
    // `parent` is null only for forms. The control owns `widget`.
    TControl(TComponent* owner, TWinControl* parent, QWidget* widget);
    virtual void BoundsChanged() {}

private:
    friend class TWinControl;
    struct Life;
    void FollowParent();
    std::unique_ptr<Life> life_;
    TWinControl* parent_;
    TAnchors anchors_ = akLeft | akTop;
    int rightMargin_ = 0;
    int bottomMargin_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = true;
    int tabOrder_ = -1;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    const std::vector<TControl*>& Controls() const { return controls_; }
    // Where children's widgets go: the client area below a form's menu bar.
    virtual QWidget* ClientWidget() const;

    // Puts Qt's focus chain in the order of TabOrder, depth first.
    void ApplyTabOrder();

protected:
    using TControl::TControl;

private:
    friend class TControl;
    void CollectTabChain(std::vector<QWidget*>& chain) const;
    std::vector<TControl*> controls_;
};

// A font of its own for one control. Height is the character height in pixels.
struct TFont {
    std::string Name = "Tahoma";
    int Height = 11;
    bool Bold = false;
    TColor Color = clWindowText;
};

class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
    // An auto-sized label grows and shrinks with its caption, from its left edge.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    // A word-wrapped label breaks its caption into lines within its width;
    // auto-sized, it keeps its width and takes the height of its lines.
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    void SetFont(const TFont& font);
    const TFont& Font() const { return font_; }
    // The control this label names; screen readers announce it by this
    // caption, wherever the two sit on the form. Buttons, group boxes, radio
    // buttons and menu items are announced by their own captions.
    TControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TControl* control);

protected:
    void BoundsChanged() override;

private:
    void Fit();
    void Recolour();
    bool autoSize_ = true;
    bool wordWrap_ = false;
    QObject* recolour_ = nullptr;  // owned by the label's widget
    bool fitting_ = false;
    TFont font_;
    TControl* focusControl_ = nullptr;
};

// A single-line edit. The user cannot type or paste more than MaxLength
// characters (0: no limit), and any character that Windows-1252 cannot hold becomes "?" on
// the way in. Texts the program sets are taken whole.
class TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);

    std::string Text() const;
    void SetText(std::string_view text);
    int MaxLength() const;
    void SetMaxLength(int maxLength);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The user changed the text (typing, pasting, deleting).
    TNotifyEvent OnChange;
    // The user pressed Return (or Enter) in the field.
    TNotifyEvent OnReturn;

private:
    TColor color_ = clWindow;
};

class TButton : public TControl {
public:
    explicit TButton(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
    // A cancel button is clicked by Escape anywhere in its form, unless the
    // focused control takes Escape itself (an edit in a table, say).
    bool Cancel() const { return cancel_ != nullptr; }
    void SetCancel(bool cancel);

    TNotifyEvent OnClick;

private:
    QObject* cancel_ = nullptr;  // the Escape key's action, owned by the button's widget
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
};

// A radio group drawn as a frame only, with radio buttons laid over it as its
// siblings; the buttons form their group through their common parent.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TWinControl* parent) : TGroupBox(parent) {}
};

// Radio buttons with the same parent form one group: checking one unchecks the others.
class TRadioButton : public TControl {
public:
    explicit TRadioButton(TWinControl* parent);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
    bool Checked() const;
    void SetChecked(bool checked);

    TNotifyEvent OnClick;
};

class TComboBox;

// The items of a combo box. A sorted box puts each added item in its place.
class TComboBoxItems {
public:
    int Count() const;
    std::string operator[](int index) const;
    // Returns the index the item went to.
    int Add(std::string_view item);
    void Clear();
    // Exact comparison; -1 when absent.
    int IndexOf(std::string_view item) const;

private:
    friend class TComboBox;
    explicit TComboBoxItems(TComboBox& box) : box_(box) {}
    TComboBox& box_;
};

// A combo box with an edit field and a drop-down list. Its items are sorted
// without regard to letter case. With AutoComplete, a typed character that
// makes the text the start of an item completes it to the first such item and
// selects it. OnChange runs for the user's changes only: picking an item, or
// editing the text (which leaves no item selected).
class TComboBox : public TControl {
public:
    explicit TComboBox(TWinControl* parent);
    ~TComboBox() override;

    std::string Text() const;
    void SetText(std::string_view text);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    TComboBoxItems& Items() { return items_; }
    const TComboBoxItems& Items() const { return items_; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool autoComplete) { autoComplete_ = autoComplete; }
    void SetItemHeight(int height);

    TNotifyEvent OnChange;

private:
    friend class TComboBoxItems;
    struct Impl;
    void Wire();
    bool HandleKey(QEvent* event);
    void UserPicked(int index);
    void UserEdited();
    // Changes Qt's current item without touching the edit text.
    void SelectQuietly(int index);
    int InsertionPoint(std::string_view item) const;

    TComboBoxItems items_;
    std::unique_ptr<Impl> impl_;
    int itemIndex_ = -1;
    bool sorted_ = false;
    bool autoComplete_ = true;
};
