/*
 * Wraps Qt widgets as the framework's check box, list box, drop-down list, string grid and spin
 * edit. Each constructor creates its Qt widget inside the parent's client widget and hands it to
 * TControl, and every member then reaches that widget through Handle(). The user's actions come
 * back as the framework's events through a Qt signal connected to Dispatch, with the widget as the
 * connection's context, so the connection ends with the widget. Setters the program calls hold a
 * QSignalBlocker while they run, so a value set in code raises no OnClick or OnChange.
 */
#include "StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QSignalBlocker>
#include <QSpinBox>

#include "QtBridge.h"

using vcl::FromQt;
using vcl::ToQt;

namespace {
// Each cast is sound only on the Handle() of the control whose constructor created that widget
// type; none of them checks it.
QCheckBox* AsCheck(QWidget* w) { return static_cast<QCheckBox*>(w); }
QListWidget* AsList(QWidget* w) { return static_cast<QListWidget*>(w); }
QComboBox* AsDropDown(QWidget* w) { return static_cast<QComboBox*>(w); }
QTableWidget* AsGrid(QWidget* w) { return static_cast<QTableWidget*>(w); }
QSpinBox* AsSpin(QWidget* w) { return static_cast<QSpinBox*>(w); }
}  // namespace

TCheckBox::TCheckBox(TWinControl* parent)
    : TControl(parent, parent, new QCheckBox(parent->ClientWidget())) {
    // Qt emits clicked for the user's click or key press and not for setChecked, so only the
    // user's toggles reach OnClick.
    QObject::connect(AsCheck(Handle()), &QCheckBox::clicked, Handle(),
                     [this] { Dispatch(OnClick, this); });
}

std::string TCheckBox::Caption() const { return FromQt(AsCheck(Handle())->text()); }
void TCheckBox::SetCaption(std::string_view caption) { AsCheck(Handle())->setText(ToQt(caption)); }
bool TCheckBox::Checked() const { return AsCheck(Handle())->isChecked(); }

void TCheckBox::SetChecked(bool checked) {
    const QSignalBlocker quiet(Handle());
    AsCheck(Handle())->setChecked(checked);
}

TListBox::TListBox(TWinControl* parent)
    : TControl(parent, parent, new QListWidget(parent->ClientWidget())) {
    // At most one line is selected at a time.
    AsList(Handle())->setSelectionMode(QAbstractItemView::SingleSelection);
}

int TListBox::Count() const { return static_cast<int>(AsList(Handle())->count()); }
std::string TListBox::Item(int index) const {
    return FromQt(AsList(Handle())->item(index)->text());
}
void TListBox::Add(std::string_view item) { AsList(Handle())->addItem(ToQt(item)); }
void TListBox::Clear() { AsList(Handle())->clear(); }

TDropDownList::TDropDownList(TWinControl* parent)
    : TControl(parent, parent, new QComboBox(parent->ClientWidget())) {
    // activated comes only from the user's pick, even a pick of the item already shown; indexes
    // set in code do not raise OnChange.
    QObject::connect(AsDropDown(Handle()), &QComboBox::activated, Handle(),
                     [this] { Dispatch(OnChange, this); });
}

int TDropDownList::Count() const { return static_cast<int>(AsDropDown(Handle())->count()); }
std::string TDropDownList::Item(int index) const {
    return FromQt(AsDropDown(Handle())->itemText(index));
}
void TDropDownList::Add(std::string_view item) { AsDropDown(Handle())->addItem(ToQt(item)); }
void TDropDownList::Clear() {
    const QSignalBlocker quiet(Handle());
    AsDropDown(Handle())->clear();
}
int TDropDownList::ItemIndex() const { return AsDropDown(Handle())->currentIndex(); }
void TDropDownList::SetItemIndex(int index) {
    const QSignalBlocker quiet(Handle());
    // An index outside 0..Count()-1 becomes -1, which leaves no item shown. With 3 items, both 3
    // and -2 select nothing.
    AsDropDown(Handle())->setCurrentIndex(index >= 0 && index < Count() ? index : -1);
}

TStringGrid::TStringGrid(TWinControl* parent)
    : TControl(parent, parent, new QTableWidget(parent->ClientWidget())) {
    QTableWidget* grid = AsGrid(Handle());
    // With no edit triggers and no selection, the user can neither change nor highlight a cell.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setWordWrap(false);
    // Each row takes the height of its tallest cell. With word wrap off, a cell's text keeps to
    // one line.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

int TStringGrid::ColCount() const { return AsGrid(Handle())->columnCount(); }
int TStringGrid::RowCount() const { return AsGrid(Handle())->rowCount(); }

void TStringGrid::SetSize(int cols, int rows) {
    QTableWidget* grid = AsGrid(Handle());
    // clear() deletes the items and header items but keeps the counts, so setting the counts
    // afterwards leaves an empty table of the new size.
    grid->clear();
    grid->setColumnCount(cols);
    grid->setRowCount(rows);
}

std::string TStringGrid::Cell(int col, int row) const {
    const QTableWidgetItem* item = AsGrid(Handle())->item(row, col);
    // A cell never set has no item and reads as an empty string; the titles below behave the same.
    return item != nullptr ? FromQt(item->text()) : std::string();
}

void TStringGrid::SetCell(int col, int row, std::string_view text) {
    // The table owns the new item and deletes any item it replaces.
    AsGrid(Handle())->setItem(row, col, new QTableWidgetItem(ToQt(text)));
}

std::string TStringGrid::ColumnTitle(int col) const {
    const QTableWidgetItem* item = AsGrid(Handle())->horizontalHeaderItem(col);
    return item != nullptr ? FromQt(item->text()) : std::string();
}

void TStringGrid::SetColumnTitle(int col, std::string_view title) {
    AsGrid(Handle())->setHorizontalHeaderItem(col, new QTableWidgetItem(ToQt(title)));
}

std::string TStringGrid::RowTitle(int row) const {
    const QTableWidgetItem* item = AsGrid(Handle())->verticalHeaderItem(row);
    return item != nullptr ? FromQt(item->text()) : std::string();
}

void TStringGrid::SetRowTitle(int row, std::string_view title) {
    AsGrid(Handle())->setVerticalHeaderItem(row, new QTableWidgetItem(ToQt(title)));
}

TSpinEdit::TSpinEdit(TWinControl* parent)
    : TControl(parent, parent, new QSpinBox(parent->ClientWidget())) {
    // valueChanged fires for values set in code as well, which is why SetRange and SetValue block
    // signals; only the user's typing and arrow steps reach OnChange.
    QObject::connect(AsSpin(Handle()), &QSpinBox::valueChanged, Handle(),
                     [this] { Dispatch(OnChange, this); });
}

int TSpinEdit::MinValue() const { return AsSpin(Handle())->minimum(); }
int TSpinEdit::MaxValue() const { return AsSpin(Handle())->maximum(); }

void TSpinEdit::SetRange(int minValue, int maxValue) {
    const QSignalBlocker quiet(Handle());
    // A new range can pull the current value into it, and the block keeps that change from
    // reaching OnChange.
    AsSpin(Handle())->setRange(minValue, maxValue);
}

int TSpinEdit::Value() const { return AsSpin(Handle())->value(); }

void TSpinEdit::SetValue(int value) {
    const QSignalBlocker quiet(Handle());
    AsSpin(Handle())->setValue(value);
}
