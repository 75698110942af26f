#include "Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <map>

#include "Forms.h"
#include "QtBridge.h"

using vcl::ToQt;

namespace {

// The key sequence of a shortcut: a function key, a letter or digit (whose
// codes Qt shares), Escape or Delete, with its modifiers.
QKeySequence KeysOf(TShortCut shortCut) {
    const int key = shortCut & 0xFF;
    int qtKey = 0;
    if (key >= vkF1 && key <= vkF12) {
        qtKey = Qt::Key_F1 + (key - vkF1);
    } else if (key == vkEscape) {
        qtKey = Qt::Key_Escape;
    } else if (key == vkDelete) {
        qtKey = Qt::Key_Delete;
    } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        qtKey = key;
    } else {
        return {};
    }
    Qt::KeyboardModifiers modifiers;
    if (shortCut & scShift) modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl) modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
}

}  // namespace

struct TMainMenu::Impl {
    QPointer<QMenuBar> bar;
};

TMainMenu::TMainMenu(TForm* form)
    : TComponent(form), impl_(std::make_unique<Impl>()), form_(form) {
    impl_->bar = new QMenuBar(form->Handle());
    form->AttachMenu(this, impl_->bar);
    impl_->bar->show();
}

TMainMenu::~TMainMenu() { delete impl_->bar.data(); }

QWidget* TMainMenu::Handle() const { return impl_->bar.data(); }

struct TMenuItem::Impl {
    QPointer<QMenu> menu;      // top-level items
    QPointer<QAction> action;  // the item as shown
    std::map<int, QActionGroup*> radioGroups;  // of the entries, by GroupIndex
};

TMenuItem::TMenuItem(TMainMenu* menu)
    : TComponent(menu), impl_(std::make_unique<Impl>()), menu_(menu), parent_(nullptr) {
    auto* bar = static_cast<QMenuBar*>(menu->Handle());
    impl_->menu = new QMenu(bar);
    // A drop-down is a window of its own and would take the desktop's menu font.
    impl_->menu->setFont(vcl::ProgramFont());
    impl_->action = bar->addMenu(impl_->menu);
    menu->items_.push_back(this);
}

TMenuItem::TMenuItem(TMenuItem* parent)
    : TComponent(parent), impl_(std::make_unique<Impl>()), menu_(parent->menu_), parent_(parent) {
    impl_->action = new QAction(parent->impl_->menu);
    parent->impl_->menu->addAction(impl_->action);
    // Qt toggles a checkable action before telling us; Chosen puts the marks right.
    QObject::connect(impl_->action, &QAction::triggered, impl_->action, [this] { Chosen(); });
    parent->items_.push_back(this);
}

TMenuItem::~TMenuItem() {
    delete impl_->action.data();
    delete impl_->menu.data();
}

QAction* TMenuItem::Action() const { return impl_->action.data(); }

void TMenuItem::SetCaption(std::string_view caption) {
    caption_ = caption;
    if (impl_->menu) impl_->menu->setTitle(ToQt(caption));
    impl_->action->setText(ToQt(caption));
    if (parent_ != nullptr) impl_->action->setSeparator(caption == "-");
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
    shortCut_ = shortCut;
    impl_->action->setShortcut(KeysOf(shortCut));
    // Active whenever no modal box or dialog shadows the form.
    impl_->action->setShortcutContext(Qt::ApplicationShortcut);
}

bool TMenuItem::Enabled() const { return impl_->action->isEnabled(); }

void TMenuItem::SetEnabled(bool enabled) { impl_->action->setEnabled(enabled); }

void TMenuItem::SetAutoCheck(bool autoCheck) {
    autoCheck_ = autoCheck;
    ShowCheck();
}

void TMenuItem::SetRadioItem(bool radioItem) {
    radioItem_ = radioItem;
    QAction* action = impl_->action;
    if (QActionGroup* old = action->actionGroup()) old->removeAction(action);
    if (radioItem_ && parent_ != nullptr) {
        // A group draws its entries as radio items; it does not enforce the
        // choice, which belongs to SetChecked.
        QActionGroup*& group = parent_->impl_->radioGroups[groupIndex_];
        if (group == nullptr) {
            group = new QActionGroup(parent_->impl_->menu);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        group->addAction(action);
    }
    ShowCheck();
}

std::vector<TMenuItem*> TMenuItem::RadioSiblings() const {
    std::vector<TMenuItem*> siblings;
    if (parent_ == nullptr || !radioItem_) return siblings;
    for (TMenuItem* item : parent_->items_) {
        if (item != this && item->radioItem_ && item->groupIndex_ == groupIndex_) siblings.push_back(item);
    }
    return siblings;
}

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    if (checked) {
        for (TMenuItem* item : RadioSiblings()) item->checked_ = false;
    }
    for (TMenuItem* item : RadioSiblings()) item->ShowCheck();
    ShowCheck();
}

void TMenuItem::ShowCheck() {
    QAction* action = impl_->action;
    if (parent_ == nullptr) return;
    action->setCheckable(autoCheck_ || radioItem_ || checked_);
    action->setChecked(checked_);
}

void TMenuItem::Chosen() {
    if (autoCheck_) checked_ = !checked_;
    for (TMenuItem* item : RadioSiblings()) item->ShowCheck();
    ShowCheck();
    Dispatch(OnClick, this);
}

struct TAction::Impl {
    QPointer<QAction> action;
};

TAction::TAction(TForm* form) : TComponent(form), impl_(std::make_unique<Impl>()) {
    impl_->action = new QAction(form->Handle());
    // Only while the form is the active window: a form shown modally over
    // it, or a message box, takes its keys.
    impl_->action->setShortcutContext(Qt::WindowShortcut);
    form->Handle()->addAction(impl_->action);
    QObject::connect(impl_->action, &QAction::triggered, impl_->action,
                     [this] { Dispatch(OnExecute, this); });
}

TAction::~TAction() { delete impl_->action.data(); }

void TAction::SetShortCut(TShortCut shortCut) {
    shortCut_ = shortCut;
    impl_->action->setShortcut(KeysOf(shortCut));
}

bool TAction::Enabled() const { return impl_->action->isEnabled(); }

void TAction::SetEnabled(bool enabled) { impl_->action->setEnabled(enabled); }
