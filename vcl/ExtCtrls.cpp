#include "ExtCtrls.h"

#include <QProgressBar>
#include <QTimer>

namespace {
QProgressBar* AsBar(QWidget* w) { return static_cast<QProgressBar*>(w); }
}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(interval_);
    // Qt's default timers may tick up to 5% early so that they can be
    // grouped; a tick here never comes before its interval, which a delay
    // such as "not before half a second" relies on.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Dispatch(OnTimer, this); });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    timer_->setInterval(ms);
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) {
        timer_->start();
    } else {
        timer_->stop();
    }
}

TProgressBar::TProgressBar(TWinControl* parent)
    : TControl(parent, parent, new QProgressBar(parent->ClientWidget())) {
    AsBar(Handle())->setTextVisible(false);
}

int TProgressBar::Min() const { return AsBar(Handle())->minimum(); }
int TProgressBar::Max() const { return AsBar(Handle())->maximum(); }
void TProgressBar::SetRange(int min, int max) { AsBar(Handle())->setRange(min, max); }
int TProgressBar::Position() const { return AsBar(Handle())->value(); }
void TProgressBar::SetPosition(int position) { AsBar(Handle())->setValue(position); }
