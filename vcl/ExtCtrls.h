// The timer and the progress bar: for work that runs a while, shown as it goes.
#pragma once

#include <memory>

#include "Controls.h"

class QTimer;

// Raises OnTimer every Interval milliseconds while Enabled, on the window's
// thread, as an event handler runs; never before the interval has passed.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    // Enabling starts the wait for the first OnTimer afresh.
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    std::unique_ptr<QTimer> timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

// How far a piece of work has come: Position within Min and Max.
class TProgressBar : public TControl {
public:
    explicit TProgressBar(TWinControl* parent);

    int Min() const;
    int Max() const;
    void SetRange(int min, int max);
    int Position() const;
    void SetPosition(int position);
};
