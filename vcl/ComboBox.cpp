/*
 * Wraps an editable QComboBox so that the selected item changes only when the user picks one or
 * types. Typing completes to the first item that starts with the typed text and leaves the untyped
 * rest selected. itemIndex_ mirrors the box's current index. The quiet flag keeps the box's own
 * text changes from reaching UserEdited. SelectQuietly moves the index while keeping the edit's
 * text and caret. TComboBoxItems inserts items in collated order when the box is sorted, keeping
 * both the selection and the text.
 */
#include <QCollator>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include "Controls.h"
#include "QtBridge.h"

using vcl::FromQt;
using vcl::ToQt;

namespace {

// Case-insensitive order for sorted boxes, the same on every machine.
const QCollator& ItemOrder() {
    // A fixed French locale makes the order the same whatever locale the machine runs under.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::French, QLocale::France)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Keeps the width the style asks for but gives every row the same height.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    FixedRowDelegate(QObject* parent, int height) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

}  // namespace

struct TComboBox::Impl {
    QComboBox* box = nullptr;
    QLineEdit* edit = nullptr;
    vcl::EditFilter* filter = nullptr;
    bool quiet = false;  // our own change to the edit is under way

    // Both flags return to their previous values when the call returns, so nested calls leave them
    // as they found them.
    void SetEditText(const QString& text) {
        const QScopedValueRollback keepQuiet(quiet, true);
        const QScopedValueRollback keepProgrammatic(filter->programmatic, true);
        edit->setText(text);
    }
};

TComboBox::TComboBox(TWinControl* parent)
    : TControl(parent, parent, new QComboBox(parent->ClientWidget())),
      items_(*this),
      impl_(std::make_unique<Impl>()) {
    auto* box = static_cast<QComboBox*>(Handle());
    // NoInsert stops Enter from adding the typed text as an item, and removing Qt's completer
    // leaves completion to HandleKey alone.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    impl_->box = box;
    impl_->edit = box->lineEdit();
    impl_->filter = new vcl::EditFilter(impl_->edit);
    impl_->edit->setValidator(impl_->filter);
    Wire();
}

TComboBox::~TComboBox() = default;

void TComboBox::Wire() {
    QComboBox* box = impl_->box;
    QLineEdit* edit = impl_->edit;
    vcl::EditFilter* filter = impl_->filter;
    QObject::connect(edit, &QLineEdit::textChanged, filter,
                     [filter](const QString& text) { filter->last = text; });
    // activated comes only from the user's choice in the list, never from setCurrentIndex.
    QObject::connect(box, &QComboBox::activated, box, [this](int index) { UserPicked(index); });
    QObject::connect(edit, &QLineEdit::textEdited, box, [this] {
        if (!impl_->quiet) UserEdited();
    });
    // Qt would pick an item whose text equals the typed one when the box loses
    // focus; here only the user picks.
    QObject::disconnect(edit, SIGNAL(editingFinished()), box, SLOT(_q_editingFinished()));
    // Keys reach the box when it has the focus and the edit when sent to it.
    auto hook = [this](QEvent* event) { return HandleKey(event); };
    box->installEventFilter(new vcl::KeyHook(box, hook));
    edit->installEventFilter(new vcl::KeyHook(edit, hook));
}

std::string TComboBox::Text() const { return FromQt(impl_->edit->text()); }

void TComboBox::SetText(std::string_view text) { impl_->SetEditText(ToQt(text)); }

void TComboBox::SetItemIndex(int index) {
    {
        const QScopedValueRollback keepQuiet(impl_->quiet, true);
        // Any index outside 0 to count-1 becomes -1, meaning no item.
        impl_->box->setCurrentIndex(index >= 0 && index < impl_->box->count() ? index : -1);
    }
    itemIndex_ = impl_->box->currentIndex();
    // Qt leaves a stale text when the index goes to -1 from -1.
    if (itemIndex_ < 0) impl_->SetEditText(QString());
}

void TComboBox::SetItemHeight(int height) {
    impl_->box->setItemDelegate(new FixedRowDelegate(impl_->box, vcl::Scaled(height)));
}

// setCurrentIndex replaces the edit's text with the item's, so the text, caret and selection are
// saved first and put back only if they changed.
void TComboBox::SelectQuietly(int index) {
    QLineEdit* edit = impl_->edit;
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selStart = edit->selectionStart();
    const int selLength = static_cast<int>(edit->selectedText().size());
    {
        const QScopedValueRollback keepQuiet(impl_->quiet, true);
        impl_->box->setCurrentIndex(index);
    }
    itemIndex_ = impl_->box->currentIndex();
    if (edit->text() != text) {
        impl_->SetEditText(text);
        if (selStart >= 0) {
            edit->setSelection(selStart, selLength);
        } else {
            edit->setCursorPosition(cursor);
        }
    }
}

int TComboBox::InsertionPoint(std::string_view item) const {
    if (!sorted_) return impl_->box->count();
    const QString text = ToQt(item);
    int i = 0;
    // After the items that sort the same, so equal items keep the order they came in.
    while (i < impl_->box->count() && ItemOrder().compare(impl_->box->itemText(i), text) <= 0) ++i;
    return i;
}

bool TComboBox::HandleKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!autoComplete_) return false;
    // Shift alone does not count as a chord; combinations with Ctrl, Alt or Meta go on to Qt's own
    // handling.
    const auto chords = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chords != Qt::NoModifier) return false;
    QLineEdit* edit = impl_->edit;

    if (key->key() == Qt::Key_Backspace) {
        {
            const QScopedValueRollback keepQuiet(impl_->quiet, true);
            edit->backspace();  // the selection, else the character before the caret
        }
        // The shortened text no longer stands for an item, so the selection drops to -1; returning
        // true keeps Qt from deleting a second time.
        SelectQuietly(-1);
        Dispatch(OnChange, this);
        return true;
    }

    const QString typed = vcl::ToCp1252Repertoire(key->text());
    // Keys with no printable text, such as arrows, Tab or Enter, fall through to Qt.
    if (typed.isEmpty() || !typed.front().isPrint()) return false;
    QString text = edit->text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int removed = static_cast<int>(edit->selectedText().size());
    // This is the text as it would read once the key is typed: the selection is replaced, or the
    // key is inserted at the caret.
    text.replace(start, removed, typed);

    int match = -1;
    for (int i = 0; i < impl_->box->count() && match < 0; ++i) {
        // Finds the first item in box order whose text starts with the typed text, ignoring case.
        if (impl_->box->itemText(i).startsWith(text, Qt::CaseInsensitive)) match = i;
    }
    const int before = itemIndex_;
    if (match >= 0) {
        // Completed: the item's own text, with what was not typed selected.
        SelectQuietly(match);
        const QString item = impl_->box->itemText(match);
        impl_->SetEditText(item);
        // With "pa" typed and item "Paris", the edit shows "Paris" with "ris" (from 2, length 3)
        // selected, so the next key replaces it.
        edit->setSelection(static_cast<int>(text.size()), static_cast<int>(item.size() - text.size()));
        if (match != before) Dispatch(OnChange, this);
    } else {
        SelectQuietly(-1);
        impl_->SetEditText(text);
        // The caret goes just after the typed characters, since setText leaves it at the end.
        edit->setCursorPosition(start + static_cast<int>(typed.size()));
        Dispatch(OnChange, this);
    }
    return true;
}

void TComboBox::UserPicked(int index) {
    const int before = itemIndex_;
    itemIndex_ = index;
    // Picking the item already selected raises no OnChange.
    if (index != before) Dispatch(OnChange, this);
}

void TComboBox::UserEdited() {
    SelectQuietly(-1);
    Dispatch(OnChange, this);
}

// Items ----------------------------------------------------------------------

int TComboBoxItems::Count() const { return box_.impl_->box->count(); }

std::string TComboBoxItems::operator[](int index) const {
    return FromQt(box_.impl_->box->itemText(index));
}

int TComboBoxItems::Add(std::string_view item) {
    TComboBox::Impl& impl = *box_.impl_;
    const QString text = impl.edit->text();
    const int at = box_.InsertionPoint(item);
    int selected = box_.itemIndex_;
    // An item inserted at or before the selection shifts it: with selection 3 and insertion at 1,
    // it becomes 4, while -1 stays -1.
    if (selected >= at) ++selected;
    {
        const QScopedValueRollback keepQuiet(impl.quiet, true);
        impl.box->insertItem(at, ToQt(item));
        // Qt selects the first item put into an empty box; the selection stays ours.
        impl.box->setCurrentIndex(selected);
    }
    box_.itemIndex_ = selected;
    if (impl.edit->text() != text) impl.SetEditText(text);
    return at;
}

void TComboBoxItems::Clear() {
    TComboBox::Impl& impl = *box_.impl_;
    const QString text = impl.edit->text();
    {
        const QScopedValueRollback keepQuiet(impl.quiet, true);
        // itemIndex_ becomes -1 below, but the typed text is kept.
        impl.box->clear();
    }
    box_.itemIndex_ = -1;
    if (impl.edit->text() != text) impl.SetEditText(text);
}

int TComboBoxItems::IndexOf(std::string_view item) const {
    const QString text = ToQt(item);
    for (int i = 0; i < Count(); ++i) {
        // Unlike the sorted order and the completion, this match is exact and case-sensitive.
        if (box_.impl_->box->itemText(i) == text) return i;
    }
    return -1;
}
