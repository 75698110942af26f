#include "Controls.h"

#include <qdrawutil.h>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>
#include <climits>

#include "QtBridge.h"

using vcl::FromQt;
using vcl::ToQt;

// The widget may go first when Qt deletes a parent window; the pointer notices.
struct TControl::Life {
    QPointer<QWidget> widget;
    QPointer<QObject> parentResized;  // follows the parent's size, for anchors
};

TControl::TControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TComponent(owner), life_(std::make_unique<Life>()), parent_(parent) {
    life_->widget = widget;
    if (parent_ != nullptr) {
        parent_->controls_.push_back(this);
        // Visible unless hidden, also when made after its window is on screen.
        widget->show();
    }
}

TControl::~TControl() {
    delete life_->parentResized.data();
    if (parent_ != nullptr) {
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    delete life_->widget.data();
}

QWidget* TControl::Handle() const { return life_->widget.data(); }

std::string TControl::AccessibleDescription() const {
    return FromQt(Handle()->accessibleDescription());
}

// Qt tells assistive technology of the change, so the new text is announced.
void TControl::SetAccessibleDescription(std::string_view description) {
    Handle()->setAccessibleDescription(ToQt(description));
}

std::string TControl::AccessibleName() const { return FromQt(Handle()->accessibleName()); }

static void NameForScreenReaders(TControl* control, const QString& name);

void TControl::SetAccessibleName(std::string_view name) { NameForScreenReaders(this, ToQt(name)); }

int TControl::Left() const { return Handle()->x(); }
int TControl::Top() const { return Handle()->y(); }
int TControl::Width() const { return Handle()->width(); }
int TControl::Height() const { return Handle()->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
    // Edges are scaled, not sizes, so that controls that meet in the design
    // meet at every scale, and none comes to overlap its neighbour by rounding.
    const int x = vcl::Scaled(left);
    const int y = vcl::Scaled(top);
    Handle()->setGeometry(x, y, vcl::Scaled(left + width) - x, vcl::Scaled(top + height) - y);
    if (anchors_ != (akLeft | akTop)) SetAnchors(anchors_);
    BoundsChanged();
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    if (parent_ == nullptr) return;
    const QWidget* parent = parent_->ClientWidget();
    const QRect bounds = Handle()->geometry();
    rightMargin_ = parent->width() - bounds.right() - 1;
    bottomMargin_ = parent->height() - bounds.bottom() - 1;
    if (!life_->parentResized && (anchors & (akRight | akBottom)) != 0) {
        life_->parentResized =
            new vcl::EventHook(parent_->ClientWidget(), QEvent::Resize, [this] { FollowParent(); });
    }
}

void TControl::FollowParent() {
    const QWidget* parent = parent_->ClientWidget();
    QRect bounds = Handle()->geometry();
    if (anchors_ & akRight) {
        const int right = parent->width() - rightMargin_;
        if (anchors_ & akLeft) {
            bounds.setRight(right - 1);
        } else {
            bounds.moveRight(right - 1);
        }
    }
    if (anchors_ & akBottom) {
        const int bottom = parent->height() - bottomMargin_;
        if (anchors_ & akTop) {
            bounds.setBottom(bottom - 1);
        } else {
            bounds.moveBottom(bottom - 1);
        }
    }
    Handle()->setGeometry(bounds);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    Handle()->setVisible(visible);
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Handle()->setEnabled(enabled);
}

void TControl::SetTabOrder(int order) { tabOrder_ = order; }

void TControl::SetFocus() { Handle()->setFocus(Qt::OtherFocusReason); }

void TControl::SetTabStop(bool stop) {
    tabStop_ = stop;
    Handle()->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

TWinControl::~TWinControl() {
    for (TControl* child : controls_) child->parent_ = nullptr;
}

QWidget* TWinControl::ClientWidget() const { return Handle(); }

void TWinControl::CollectTabChain(std::vector<QWidget*>& chain) const {
    std::vector<TControl*> ordered = controls_;
    // Controls without an order of their own follow, in creation order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        const int ka = a->TabOrder() < 0 ? INT_MAX : a->TabOrder();
        const int kb = b->TabOrder() < 0 ? INT_MAX : b->TabOrder();
        return ka < kb;
    });
    for (const TControl* control : ordered) {
        if (const auto* container = dynamic_cast<const TWinControl*>(control)) {
            container->CollectTabChain(chain);
        } else if (control->Handle()->focusPolicy() != Qt::NoFocus) {
            chain.push_back(control->Handle());
        }
    }
}

void TWinControl::ApplyTabOrder() {
    std::vector<QWidget*> chain;
    CollectTabChain(chain);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    if (chain.size() > 1) QWidget::setTabOrder(chain.back(), chain.front());
}

// Labels -------------------------------------------------------------------

static QLabel* AsLabel(QWidget* w) { return static_cast<QLabel*>(w); }

// Qt finds a label's text for its buddy only when the two share a parent; an
// explicit name also covers a label outside the control's group box. An
// editable combo box is announced through its edit, which has the focus.
static void NameForScreenReaders(TControl* control, const QString& name) {
    QWidget* widget = control->Handle();
    widget->setAccessibleName(name);
    if (auto* box = qobject_cast<QComboBox*>(widget);
        box != nullptr && box->lineEdit() != nullptr) {
        box->lineEdit()->setAccessibleName(name);
    }
}

TLabel::TLabel(TWinControl* parent)
    : TControl(parent, parent, new QLabel(parent->ClientWidget())) {
    QLabel* label = AsLabel(Handle());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Fit();
}

std::string TLabel::Caption() const { return FromQt(AsLabel(Handle())->text()); }

void TLabel::SetCaption(std::string_view caption) {
    AsLabel(Handle())->setText(ToQt(caption));
    if (focusControl_ != nullptr) NameForScreenReaders(focusControl_, AsLabel(Handle())->text());
    Fit();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Fit();
}

void TLabel::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    AsLabel(Handle())->setWordWrap(wordWrap);
    Fit();
}

void TLabel::SetFont(const TFont& font) {
    font_ = font;
    QLabel* label = AsLabel(Handle());
    QFont qfont(ToQt(font.Name));
    qfont.setPixelSize(vcl::Scaled(font.Height));
    qfont.setBold(font.Bold);
    label->setFont(qfont);
    if (!recolour_) {
        // The colour behind the label is the palette's, which the desktop may
        // change while the program runs.
        recolour_ = new vcl::EventHook(label, QEvent::PaletteChange, [this] { Recolour(); });
    }
    Recolour();
    Fit();
}

void TLabel::Recolour() {
    QLabel* label = AsLabel(Handle());
    if (vcl::IsSystemColor(font_.Color)) {
        if (label->testAttribute(Qt::WA_SetPalette)) label->setPalette(QPalette());
        return;
    }
    // Our colour as designed where it reads on the window, else as near to it as reads.
    const QColor shown = vcl::ReadableOn(vcl::ToQColor(font_.Color), label->palette().color(QPalette::Window));
    if (label->palette().color(QPalette::WindowText) != shown) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, shown);
        label->setPalette(palette);  // sends a palette change, which finds it done
    }
}

void TLabel::SetFocusControl(TControl* control) {
    if (focusControl_ != nullptr && focusControl_ != control) {
        NameForScreenReaders(focusControl_, {});
    }
    focusControl_ = control;
    AsLabel(Handle())->setBuddy(control != nullptr ? control->Handle() : nullptr);
    if (control != nullptr) NameForScreenReaders(control, AsLabel(Handle())->text());
}

void TLabel::BoundsChanged() { Fit(); }

void TLabel::Fit() {
    if (!autoSize_ || fitting_) return;
    fitting_ = true;
    QLabel* label = AsLabel(Handle());
    const QFontMetrics metrics(label->font());
    if (wordWrap_) {
        label->resize(label->width(), label->heightForWidth(label->width()));
    } else {
        label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
    }
    fitting_ = false;
}

// Edits --------------------------------------------------------------------

static QLineEdit* AsEdit(QWidget* w) { return static_cast<QLineEdit*>(w); }
static vcl::EditFilter* FilterOf(QWidget* w) {
    return static_cast<vcl::EditFilter*>(const_cast<QValidator*>(AsEdit(w)->validator()));
}

TEdit::TEdit(TWinControl* parent)
    : TControl(parent, parent, new QLineEdit(parent->ClientWidget())) {
    QLineEdit* edit = AsEdit(Handle());
    auto* filter = new vcl::EditFilter(edit);
    edit->setValidator(filter);
    QObject::connect(edit, &QLineEdit::textChanged, filter,
                     [filter](const QString& text) { filter->last = text; });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { Dispatch(OnChange, this); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] { Dispatch(OnReturn, this); });
}

std::string TEdit::Text() const { return FromQt(AsEdit(Handle())->text()); }

void TEdit::SetText(std::string_view text) {
    const QScopedValueRollback programmatic(FilterOf(Handle())->programmatic, true);
    AsEdit(Handle())->setText(ToQt(text));
}

int TEdit::MaxLength() const { return FilterOf(Handle())->limit; }

void TEdit::SetMaxLength(int maxLength) { FilterOf(Handle())->limit = std::max(0, maxLength); }

void TEdit::SetColor(TColor color) {
    color_ = color;
    // A background of our own brings its own text colour: the desktop's may
    // be white on a dark palette, and would vanish on our white.
    QPalette palette;
    if (!vcl::IsSystemColor(color)) {
        const QColor background = vcl::ToQColor(color);
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Text, vcl::TextOn(background));
    }
    AsEdit(Handle())->setPalette(palette);
}

// Buttons and frames ---------------------------------------------------------

TButton::TButton(TWinControl* parent)
    : TControl(parent, parent, new QPushButton(parent->ClientWidget())) {
    QObject::connect(static_cast<QPushButton*>(Handle()), &QPushButton::clicked, Handle(),
                     [this] { Dispatch(OnClick, this); });
}

std::string TButton::Caption() const { return FromQt(static_cast<QPushButton*>(Handle())->text()); }

void TButton::SetCaption(std::string_view caption) {
    static_cast<QPushButton*>(Handle())->setText(ToQt(caption));
}

void TButton::SetCancel(bool cancel) {
    if (cancel == Cancel()) return;
    if (!cancel) {
        delete cancel_;
        cancel_ = nullptr;
        return;
    }
    auto* button = static_cast<QPushButton*>(Handle());
    auto* escape = new QAction(button);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    button->addAction(escape);
    QObject::connect(escape, &QAction::triggered, button, [button] {
        if (button->isVisible() && button->isEnabled()) button->click();
    });
    cancel_ = escape;
}

namespace {

// Qt's own styles put a group box's title above its frame and start the
// frame below it, onto the controls laid out at their designed places near
// its top; some do so whatever rectangle they are given. The window was
// designed with an etched frame whose top line runs through the middle of the
// title, which sits near the left on a clear strip of the line; this draws it
// so on every style.
class FrameBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    static constexpr int kTitleLeft = 8;
    static constexpr int kTitleGap = 2;  // clear line on either side of the title

protected:
    void paintEvent(QPaintEvent*) override {
        const int titleLeft = vcl::Scaled(kTitleLeft);
        const int titleGap = vcl::Scaled(kTitleGap);
        QPainter painter(this);
        const QFontMetrics metrics(font());
        qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(),
                       /*sunken=*/true);

        if (title().isEmpty()) return;
        const int advance = metrics.horizontalAdvance(title());
        painter.fillRect(titleLeft - titleGap, 0, advance + 2 * titleGap, metrics.height(),
                         palette().window());
        style()->drawItemText(&painter, QRect(titleLeft, 0, advance, metrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
};

}  // namespace

TGroupBox::TGroupBox(TWinControl* parent)
    : TWinControl(parent, parent, new FrameBox(parent->ClientWidget())) {}

std::string TGroupBox::Caption() const { return FromQt(static_cast<QGroupBox*>(Handle())->title()); }

void TGroupBox::SetCaption(std::string_view caption) {
    static_cast<QGroupBox*>(Handle())->setTitle(ToQt(caption));
}

static QRadioButton* AsRadio(QWidget* w) { return static_cast<QRadioButton*>(w); }

TRadioButton::TRadioButton(TWinControl* parent)
    : TControl(parent, parent, new QRadioButton(parent->ClientWidget())) {
    QObject::connect(AsRadio(Handle()), &QRadioButton::clicked, Handle(),
                     [this] { Dispatch(OnClick, this); });
}

std::string TRadioButton::Caption() const { return FromQt(AsRadio(Handle())->text()); }

void TRadioButton::SetCaption(std::string_view caption) { AsRadio(Handle())->setText(ToQt(caption)); }

bool TRadioButton::Checked() const { return AsRadio(Handle())->isChecked(); }

void TRadioButton::SetChecked(bool checked) { AsRadio(Handle())->setChecked(checked); }
