#include "StdCtrls.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>

#include "QtBridge.h"

using vcl::FromQt;
using vcl::ToQt;

namespace {
QCheckBox* AsCheck(QWidget* w) { return static_cast<QCheckBox*>(w); }
QListWidget* AsList(QWidget* w) { return static_cast<QListWidget*>(w); }
QSpinBox* AsSpin(QWidget* w) { return static_cast<QSpinBox*>(w); }
}  // namespace

TCheckBox::TCheckBox(TWinControl* parent)
    : TControl(parent, parent, new QCheckBox(parent->ClientWidget())) {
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
    AsList(Handle())->setSelectionMode(QAbstractItemView::SingleSelection);
}

int TListBox::Count() const { return static_cast<int>(AsList(Handle())->count()); }
std::string TListBox::Item(int index) const {
    return FromQt(AsList(Handle())->item(index)->text());
}
void TListBox::Add(std::string_view item) { AsList(Handle())->addItem(ToQt(item)); }
void TListBox::Clear() { AsList(Handle())->clear(); }

TSpinEdit::TSpinEdit(TWinControl* parent)
    : TControl(parent, parent, new QSpinBox(parent->ClientWidget())) {
    QObject::connect(AsSpin(Handle()), &QSpinBox::valueChanged, Handle(),
                     [this] { Dispatch(OnChange, this); });
}

int TSpinEdit::MinValue() const { return AsSpin(Handle())->minimum(); }
int TSpinEdit::MaxValue() const { return AsSpin(Handle())->maximum(); }

void TSpinEdit::SetRange(int minValue, int maxValue) {
    const QSignalBlocker quiet(Handle());
    AsSpin(Handle())->setRange(minValue, maxValue);
}

int TSpinEdit::Value() const { return AsSpin(Handle())->value(); }

void TSpinEdit::SetValue(int value) {
    const QSignalBlocker quiet(Handle());
    AsSpin(Handle())->setValue(value);
}
