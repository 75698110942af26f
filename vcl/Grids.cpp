/*
 * Turns text into a French first-level collation form, and backs TVirtualGrid with a Qt table
 * view. A table is built once from ICU. It maps each Windows-1252 character to none, one or two
 * letter places, and AppendCollationForm decodes UTF-8 and writes those places. The grid holds
 * only its columns and row count. Cells come from OnGetText each time the view draws or edits
 * them. An edit the user makes is stored by the model's setData and passed to OnEdited by
 * RunPending only after the view has closed the editor. Callers report row changes through
 * SetRowCount, RowsInserted, RowsRemoved and RowsChanged, so that the model's signals match
 * rowCount_.
 */
#include "Grids.h"

#include <unicode/ucol.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "Cp1252.h"
#include "QtBridge.h"

using vcl::FromQt;
using vcl::ToQt;

// The collation form --------------------------------------------------------

namespace {

// Each Windows-1252 character's form: up to three bytes, each the place of a
// letter in the collation's first level, from 2 on.
struct CollationTable {
    // Bytes written per character; 0 means the character counts for nothing and vanishes from the
    // form.
    std::array<std::uint8_t, 256> length{};
    // Only the first `length` entries of a character's form are written out.
    std::array<std::array<char, 3>, 256> form{};
};

// Bytes 0 and 1 keep length 0 and vanish; 'A' (65) becomes 97, the same as 'a'; every byte from
// 0x80 keeps its own value, so é sorts after z.
CollationTable FallbackTable() {
    // Without the collation's data: ASCII letters without case, the rest as is.
    CollationTable table;
    for (int b = 2; b < 256; ++b) {
        table.length[b] = 1;
        table.form[b][0] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    return table;
}

// ICU's French collation at its first level decides which characters are one
// letter, which are two (æ is a then e) and which count for nothing, and in
// what order the letters come; the table is made from it once, over the 256
// characters that a list can hold.
CollationTable MakeCollationTable() {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("fr", &status);
    // Without a French collator from ICU, the plain table above is used instead.
    if (U_FAILURE(status)) return FallbackTable();
    // At primary strength accents and case are ignored, so é, E and e compare equal.
    ucol_setStrength(collator, UCOL_PRIMARY);
    const auto compare = [collator](std::u16string_view a, std::u16string_view b) {
        return ucol_strcoll(
            collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
            reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
    };
    std::array<std::u16string, 256> text;
    for (int b = 0; b < 256; ++b)
        text[b] = std::u16string(
            1, static_cast<char16_t>(cp1252::ByteToCodePoint(static_cast<unsigned char>(b))));

    // The characters that count, in collation order; equal ones form a class.
    std::vector<int> counted;
    for (int b = 0; b < 256; ++b) {
        // A character that compares equal to the empty string is ignorable; it stays out of
        // `counted` and keeps length 0.
        if (compare(text[b], u"") != UCOL_EQUAL) counted.push_back(b);
    }
    // Stable, so equal characters keep byte order within their class, and each class's front is
    // its lowest byte.
    std::stable_sort(counted.begin(), counted.end(),
                     [&](int a, int b) { return compare(text[a], text[b]) == UCOL_LESS; });
    std::vector<std::vector<int>> classes;
    for (const int b : counted) {
        // After sorting, equal characters are adjacent, so comparing with the current class's
        // first member is enough to start a new one.
        if (classes.empty() || compare(text[classes.back().front()], text[b]) != UCOL_EQUAL)
            classes.emplace_back();
        classes.back().push_back(b);
    }
    // A class without an ASCII character may be two letters in one (æ, œ, ß).
    std::vector<std::optional<std::u16string>> pairOf(classes.size());
    for (std::size_t c = 0; c < classes.size(); ++c) {
        // A class that holds an ASCII character is one letter of its own.
        if (std::any_of(classes[c].begin(), classes[c].end(), [](int b) { return b < 0x80; }))
            continue;
        // Tries each pair "aa" to "zz" and keeps the first that compares equal; the outer
        // condition stops once one is found.
        for (char16_t x = u'a'; x <= u'z' && !pairOf[c]; ++x) {
            for (char16_t y = u'a'; y <= u'z'; ++y) {
                const std::u16string pair{x, y};
                if (compare(text[classes[c].front()], pair) == UCOL_EQUAL) {
                    pairOf[c] = pair;
                    break;
                }
            }
        }
    }
    ucol_close(collator);

    CollationTable table;
    // Places start at 2 and rise by one per single-letter class; past 255 they all stay at 255.
    // Pair classes take no place of their own.
    int place = 2;
    for (std::size_t c = 0; c < classes.size(); ++c) {
        if (pairOf[c]) continue;
        for (const int b : classes[c]) {
            table.length[b] = 1;
            table.form[b][0] = static_cast<char>(std::min(place, 255));
        }
        ++place;
    }
    // A second pass, because a pair needs the places of its two letters. These are ASCII, so the
    // first pass has already set them. Example: if a has place p and e has place q, æ gives [p,
    // q], the same as "ae".
    for (std::size_t c = 0; c < classes.size(); ++c) {
        if (!pairOf[c]) continue;
        const int x = (*pairOf[c])[0];
        const int y = (*pairOf[c])[1];
        for (const int b : classes[c]) {
            table.length[b] = 2;
            table.form[b][0] = table.form[x][0];
            table.form[b][1] = table.form[y][0];
        }
    }
    return table;
}

const CollationTable& Collation() {
    // A function-local static is built on first use only, and C++ makes that first build happen
    // once even across threads.
    static const CollationTable table = MakeCollationTable();
    return table;
}

}  // namespace

// Appends the form of UTF-8 `text` to `out`. It grows `out` to the worst case, writes through a
// raw pointer, and cuts back to what was written. Sequences of up to three bytes are decoded,
// which covers every character Windows-1252 can hold.
void AppendCollationForm(std::string& out, std::string_view text) {
    const CollationTable& table = Collation();
    // No character gives more bytes than it takes in UTF-8: an ASCII one
    // gives at most one, any other at most two.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        int byte;
        if (*p < 0x80) {
            byte = *p++;
        } else if ((*p & 0xE0) == 0xC0 && end - p >= 2) {
            byte = cp1252::CodePointToByte((static_cast<char32_t>(*p & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((*p & 0xF0) == 0xE0 && end - p >= 3) {
            byte =
                cp1252::CodePointToByte((static_cast<char32_t>(*p & 0x0F) << 12) |
                                        (static_cast<char32_t>(p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            // Nothing a list holds; counted as one unknown character.
            byte = -1;
            ++p;
            while (p < end && (*p & 0xC0) == 0x80) ++p;
        }
        // Any negative value is looked up as '?'.
        const std::size_t b = byte < 0 ? '?' : static_cast<std::size_t>(byte);
        const std::uint8_t length = table.length[b];
        to[0] = table.form[b][0];
        if (length == 2) to[1] = table.form[b][1];
        to += length;
    }
    // Shrinks `out` to the bytes actually written; ignorable characters make it shorter than
    // `text`.
    out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string CollationForm(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendCollationForm(out, text);
    return out;
}

// The grid --------------------------------------------------------------------

namespace {

// Maps a Qt key press to a TShortCut. Only F1–F12, Delete, Escape, digits and letters map; every
// other key gives scNone, whatever its modifiers. Qt's codes for 0–9 and A–Z equal their ASCII
// values, so they pass through unchanged. Example: Ctrl+Shift+S gives 'S' | scShift | scCtrl.
TShortCut ShortCutOf(const QKeyEvent* event) {
    const int key = event->key();
    int code = scNone;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        code = vkF1 + (key - Qt::Key_F1);
    } else if (key == Qt::Key_Delete) {
        code = vkDelete;
    } else if (key == Qt::Key_Escape) {
        code = vkEscape;
    } else if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        code = key;
    } else {
        return scNone;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ShiftModifier) code |= scShift;
    if (modifiers & Qt::ControlModifier) code |= scCtrl;
    if (modifiers & Qt::AltModifier) code |= scAlt;
    return code;
}

}  // namespace

// State shared by the grid, its model, delegate and view; each of the three holds a reference to
// it.
struct TVirtualGrid::Impl {
    class Model;
    class Delegate;
    class View;

    TVirtualGrid* grid = nullptr;
    Model* model = nullptr;
    Delegate* delegate = nullptr;
    std::vector<TGridColumn> columns;
    // The edit that the editor gave back, run once it has closed.
    struct Edit {
        int col, row;
        std::string text;
    };
    // Set by the model's setData, taken by RunPending, and dropped by SetRowCount, whose reset may
    // give its row another meaning.
    std::optional<Edit> pending;
    // The text an editor opens with instead of the cell's.
    std::optional<QString> editText;

    std::string Text(int col, int row) const {
        // Rows outside the count, or a grid without OnGetText, give an empty cell.
        if (!grid->OnGetText || row < 0 || row >= grid->rowCount_) return {};
        // Asked while drawing, where no exception may go on.
        try {
            return grid->OnGetText(col, row);
        } catch (const std::exception&) {
            return {};
        }
    }
    void RunPending();
};

class TVirtualGrid::Impl::Model final : public QAbstractTableModel {
public:
    explicit Model(Impl& impl, QObject* parent) : QAbstractTableModel(parent), impl_(impl) {}

    int rowCount(const QModelIndex& parent) const override {
        // A flat table: only the invisible root has rows or columns.
        return parent.isValid() ? 0 : impl_.grid->rowCount_;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(impl_.columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const TGridColumn& column = impl_.columns[static_cast<std::size_t>(index.column())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return ToQt(impl_.Text(index.column(), index.row()));
            case Qt::TextAlignmentRole:
                // Right-justified columns align right; every other alignment draws left.
                return QVariant::fromValue(Qt::AlignVCenter |
                                           (column.Alignment == TAlignment::taRightJustify
                                                ? Qt::AlignRight
                                                : Qt::AlignLeft));
            case Qt::FontRole:
                // OnGetMarked is asked for each cell the view paints; a marked row is drawn in the
                // bold program font.
                if (impl_.grid->OnGetMarked && impl_.grid->OnGetMarked(index.row())) {
                    QFont bold = vcl::ProgramFont();
                    bold.setBold(true);
                    return bold;
                }
                return {};
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(impl_.columns.size())) {
            // The hidden vertical header and out-of-range sections fall back to Qt's default.
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        if (role == Qt::DisplayRole)
            return ToQt(impl_.columns[static_cast<std::size_t>(section)].Title);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        // Cells are editable unless their column is ReadOnly.
        if (index.isValid() && !impl_.columns[static_cast<std::size_t>(index.column())].ReadOnly) {
            flags |= Qt::ItemIsEditable;
        }
        return flags;
    }
    // The editor's text, kept until the editor has closed.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid()) return false;
        std::string text = FromQt(value.toString());
        // Text the same as the cell's gives no pending edit, so OnEdited is never called for an
        // unchanged cell.
        if (text == impl_.Text(index.column(), index.row())) return false;
        impl_.pending = Edit{index.column(), index.row(), std::move(text)};
        return true;
    }

    // Each helper runs `change` between Qt's begin and end calls, so the view never reads a row
    // count that disagrees with the signal.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void Insert(int row, int count, const std::function<void()>& change) {
        // Rows are inclusive: row 5 with count 3 announces rows 5 to 7.
        beginInsertRows({}, row, row + count - 1);
        change();
        endInsertRows();
    }
    void Remove(int row, int count, const std::function<void()>& change) {
        beginRemoveRows({}, row, row + count - 1);
        change();
        endRemoveRows();
    }
    void Changed(int first, int last) {
        // Marks every column of rows first to last as changed.
        emit dataChanged(index(first, 0), index(last, columnCount({}) - 1));
    }
    void TitlesChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount({}) - 1); }

private:
    Impl& impl_;
};

class TVirtualGrid::Impl::Delegate final : public QStyledItemDelegate {
public:
    Delegate(Impl& impl, QObject* parent) : QStyledItemDelegate(parent), impl_(impl) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // The editor is a frameless QLineEdit whose EditFilter gets the grid's maxLength_ as its
        // limit; the filter's `last` follows every text change.
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        auto* filter = new vcl::EditFilter(edit);
        filter->limit = impl_.grid->maxLength_;
        edit->setValidator(filter);
        QObject::connect(edit, &QLineEdit::textChanged, filter,
                         [filter](const QString& text) { filter->last = text; });
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        auto* filter = static_cast<vcl::EditFilter*>(const_cast<QValidator*>(edit->validator()));
        // The filter's programmatic flag is true only while the text is set here;
        // QScopedValueRollback restores it when the scope ends.
        const QScopedValueRollback programmatic(filter->programmatic, true);
        // Text from EditCell is used once, then cleared, so the next editor opens with the cell's
        // text.
        if (impl_.editText) {
            edit->setText(*impl_.editText);
            impl_.editText.reset();
        } else {
            edit->setText(index.data(Qt::EditRole).toString());
        }
    }

protected:
    // The view makes the delegate watch its editors. Escape takes the edit
    // back; it does not reach the form's own Escape, which closes it.
    // Enter ends the edit at once, as Tab does, rather than at the next turn
    // of the event loop.
    bool eventFilter(QObject* object, QEvent* event) override {
        const auto* key =
            event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress
                ? static_cast<QKeyEvent*>(event)
                : nullptr;
        // Accepting ShortcutOverride for Escape keeps the key from any shortcut. The key press
        // that follows goes to the base filter, which closes the editor without committing.
        if (key != nullptr && event->type() == QEvent::ShortcutOverride &&
            key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (key != nullptr && event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            auto* editor = static_cast<QWidget*>(object);
            // Commit first, so setData stores the pending edit before the view's closeEditor runs
            // RunPending.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    Impl& impl_;
};

class TVirtualGrid::Impl::View final : public QTableView {
public:
    View(Impl& impl, QWidget* parent) : QTableView(parent), impl_(impl) {}
    bool Editing() const { return state() == EditingState; }

protected:
    // Tab in the editor ends the edit on the next cell, without opening its
    // editor: the user's edit is handed over before anything else moves.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // The Tab hints become NoHint, so the base class closes the editor without opening the
        // next cell's editor.
        const bool next = hint == QAbstractItemDelegate::EditNextItem;
        const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
        QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
        // Runs after the editor is closed and before the current cell moves, so OnEdited sees the
        // cell the user edited.
        impl_.RunPending();
        if ((next || previous) && currentIndex().isValid()) {
            const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
            if (to.isValid()) {
                selectionModel()->setCurrentIndex(
                    to, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        const TShortCut key = ShortCutOf(event);
        // Keys reach OnKeyDown only outside an edit; a handler that returns true swallows the key,
        // otherwise the table's own navigation runs.
        if (key != scNone && impl_.grid->OnKeyDown && state() != EditingState) {
            bool handled = false;
            Dispatch([&](TObject*) { handled = impl_.grid->OnKeyDown(key); }, impl_.grid);
            if (handled) return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    Impl& impl_;
};

void TVirtualGrid::Impl::RunPending() {
    if (!pending) return;
    // Taken and cleared before the handler runs, so a handler that closes another editor or resets
    // the rows cannot report the same edit twice.
    const Edit edit = std::move(*pending);
    pending.reset();
    if (grid->OnEdited)
        Dispatch([&](TObject*) { grid->OnEdited(edit.col, edit.row, edit.text); }, grid);
}

namespace {
// Handle() is taken to be the View that the constructor passes to TControl.
QTableView* AsView(QWidget* w) { return static_cast<QTableView*>(w); }
}  // namespace

TVirtualGrid::TVirtualGrid(TWinControl* parent) : TVirtualGrid(parent, std::make_unique<Impl>()) {}

// The impl comes as a parameter because the View is built from it in the base initializer, before
// the impl_ member exists. Model and delegate are parented to the view, so Qt deletes them with
// it.
TVirtualGrid::TVirtualGrid(TWinControl* parent, std::unique_ptr<Impl> impl)
    : TControl(parent, parent, new Impl::View(*impl, parent->ClientWidget())),
      impl_(std::move(impl)) {
    impl_->grid = this;
    QTableView* view = AsView(Handle());
    impl_->model = new Impl::Model(*impl_, view);
    impl_->delegate = new Impl::Delegate(*impl_, view);
    view->setModel(impl_->model);
    view->setItemDelegate(impl_->delegate);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts on a double click, on the platform edit key, or on typing.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // Tab goes on to the next control, so that the keyboard can leave the table.
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // Rows of one height, which the view then never measures: a long list
    // scrolls and resets without a pass over its rows.
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets the font-based height take effect however small it is; 4 scaled pixels
    // of padding are added.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(QFontMetrics(vcl::ProgramFont()).height() + vcl::Scaled(4));
    QHeaderView* titles = view->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    // Section -1: no sort mark until SetSortMark sets one.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    // A title click only tells OnTitleClick; any sort and its mark are left to the handler.
    QObject::connect(titles, &QHeaderView::sectionClicked, view, [this](int section) {
        if (OnTitleClick) Dispatch([&](TObject*) { OnTitleClick(section); }, this);
    });
}

TVirtualGrid::~TVirtualGrid() = default;

void TVirtualGrid::SetColumns(const std::vector<TGridColumn>& columns) {
    // A reset, because the column count may change; widths are set afterwards, in design units
    // scaled to the forms.
    impl_->model->Reset([&] { impl_->columns = columns; });
    QHeaderView* titles = AsView(Handle())->horizontalHeader();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        titles->resizeSection(static_cast<int>(c), vcl::Scaled(columns[c].Width));
    }
}

int TVirtualGrid::ColCount() const { return static_cast<int>(impl_->columns.size()); }

std::string TVirtualGrid::ColumnTitle(int col) const {
    return impl_->columns.at(static_cast<std::size_t>(col)).Title;
}

void TVirtualGrid::SetColumnTitle(int col, std::string_view title) {
    // at() throws std::out_of_range for a column that does not exist.
    impl_->columns.at(static_cast<std::size_t>(col)).Title = title;
    impl_->model->TitlesChanged();
}

void TVirtualGrid::SetRowCount(int rows) {
    impl_->pending.reset();
    // A negative count becomes 0.
    impl_->model->Reset([&] { rowCount_ = std::max(0, rows); });
}

void TVirtualGrid::RowsInserted(int row, int count) {
    // A count of zero or less announces nothing.
    if (count <= 0) return;
    impl_->model->Insert(row, count, [&] { rowCount_ += count; });
}

void TVirtualGrid::RowsRemoved(int row, int count) {
    if (count <= 0) return;
    impl_->model->Remove(row, count, [&] { rowCount_ -= count; });
}

void TVirtualGrid::RowsChanged(int first, int last) {
    // Bounds are clamped to existing rows: RowsChanged(-3, 100) with 10 rows marks rows 0 to 9.
    if (first > last || rowCount_ == 0) return;
    impl_->model->Changed(std::max(first, 0), std::min(last, rowCount_ - 1));
}

// -1 when there is no current cell.
int TVirtualGrid::Col() const { return AsView(Handle())->currentIndex().column(); }

int TVirtualGrid::Row() const { return AsView(Handle())->currentIndex().row(); }

// Ranges may overlap, so rows are sorted and duplicates removed.
std::vector<int> TVirtualGrid::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : AsView(Handle())->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TVirtualGrid::SetCurrent(int col, int row) { SelectRows({row}, col); }

void TVirtualGrid::SelectRows(const std::vector<int>& rows, int col) {
    QTableView* view = AsView(Handle());
    QItemSelection selection;
    const int last = ColCount() - 1;
    // Runs of consecutive ascending rows become one range: {3, 4, 5, 9} gives 3–5 and 9–9. A run
    // that reaches outside the rows is left out whole.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        if (rows[i] >= 0 && rows[j] < rowCount_) {
            selection.select(impl_->model->index(rows[i], 0), impl_->model->index(rows[j], last));
        }
        i = j + 1;
    }
    // An empty list, or a first row outside the rows, clears the selection. Otherwise the first
    // row becomes current, at `col` clamped to the columns.
    if (rows.empty() || rows.front() < 0 || rows.front() >= rowCount_) {
        view->selectionModel()->clear();
        return;
    }
    const QModelIndex current = impl_->model->index(rows.front(), std::clamp(col, 0, last));
    // NoUpdate moves the current cell without touching the selection, which the next line then
    // replaces.
    view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(current);
}

void TVirtualGrid::EditCell(int col, int row, const std::string* text) {
    if (row < 0 || row >= rowCount_) return;
    QTableView* view = AsView(Handle());
    const QModelIndex index = impl_->model->index(row, col);
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    // The given text replaces the cell's in the editor. It is cleared after edit(), so an editor
    // that did not open leaves nothing for a later one.
    if (text != nullptr) impl_->editText = ToQt(*text);
    view->edit(index);
    impl_->editText.reset();
}

bool TVirtualGrid::Editing() const { return static_cast<const Impl::View*>(Handle())->Editing(); }

void TVirtualGrid::SetSortMark(int col, bool descending) {
    // Shows the mark only; the rows are not reordered.
    AsView(Handle())->horizontalHeader()->setSortIndicator(
        col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
