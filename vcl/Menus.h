// The main menu of a form: top-level items with their entries.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core.h"

class QAction;
class QWidget;
class TForm;
class TMenuItem;

// A shortcut is a Windows virtual-key code, with the modifier keys added as
// the framework adds them: ShortCut('T', scCtrl) is Ctrl+T.
using TShortCut = int;
inline constexpr TShortCut scNone = 0;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut ShortCut(int key, TShortCut modifiers) { return key | modifiers; }
inline constexpr TShortCut vkEscape = 0x1B;
inline constexpr TShortCut vkDelete = 0x2E;
inline constexpr TShortCut vkF1 = 0x70;
inline constexpr TShortCut vkF2 = 0x71;
inline constexpr TShortCut vkF3 = 0x72;
inline constexpr TShortCut vkF4 = 0x73;
inline constexpr TShortCut vkF5 = 0x74;
inline constexpr TShortCut vkF6 = 0x75;
inline constexpr TShortCut vkF7 = 0x76;
inline constexpr TShortCut vkF8 = 0x77;
inline constexpr TShortCut vkF9 = 0x78;
inline constexpr TShortCut vkF10 = 0x79;
inline constexpr TShortCut vkF11 = 0x7A;
inline constexpr TShortCut vkF12 = 0x7B;

class TMainMenu : public TComponent {
public:
    // The menu bar goes above the form's client area.
    explicit TMainMenu(TForm* form);
    ~TMainMenu() override;

    TForm* Form() const { return form_; }
    const std::vector<TMenuItem*>& Items() const { return items_; }
    QWidget* Handle() const;

private:
    friend class TMenuItem;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    TForm* form_;
    std::vector<TMenuItem*> items_;
};

// A top-level item opens a drop-down menu; an entry of it is a command, or a
// separating line when its caption is "-".
// An AutoCheck item toggles its own check mark when chosen. Radio items with
// the same GroupIndex under one parent form a group: checking one unchecks the
// others. A radio item does not check itself when chosen; its handler does.
class TMenuItem : public TComponent {
public:
    TMenuItem(TMainMenu* menu);
    TMenuItem(TMenuItem* parent);
    ~TMenuItem() override;

    std::string Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool autoCheck);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool radioItem);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int groupIndex) {
        groupIndex_ = groupIndex;
        SetRadioItem(radioItem_);
    }
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TMenuItem* Parent() const { return parent_; }
    const std::vector<TMenuItem*>& Items() const { return items_; }
    // The Qt action behind the item (for a top-level item, its menu's action).
    QAction* Action() const;

    TNotifyEvent OnClick;

private:
    struct Impl;
    void Chosen();
    void ShowCheck();
    std::vector<TMenuItem*> RadioSiblings() const;

    std::unique_ptr<Impl> impl_;
    TMainMenu* menu_;
    TMenuItem* parent_;
    std::vector<TMenuItem*> items_;
    std::string caption_;
    TShortCut shortCut_ = scNone;
    bool checked_ = false;
    bool autoCheck_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
};

// A command of a form reached by its shortcut alone, from wherever the focus
// is in the form, except where the focused control uses that key itself (a
// text field's own Ctrl+Z, say). A disabled action does nothing.
class TAction : public TComponent {
public:
    explicit TAction(TForm* form);
    ~TAction() override;

    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TNotifyEvent OnExecute;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    TShortCut shortCut_ = scNone;
};
