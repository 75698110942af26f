// The timer, the progress bar, and labels that break their captions into lines.
#include <gtest/gtest.h>

#include <vector>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QProgressBar>
#include <QTest>

#include "Recorder.h"
#include "vcl/Vcl.h"

namespace {

class ExtCtrlsTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        form.SetClientSize(300, 200);
        form.Show();
    }
    TForm form{nullptr};
};

TEST_F(ExtCtrlsTest, AWordWrappedLabelKeepsItsWidthAndTakesTheHeightOfItsLines) {
    TLabel label(&form);
    label.SetWordWrap(true);
    // Width 120, height 13: wrapping keeps the width and sets the height from the lines, one line
    // for "Court", at least three for the long caption.
    label.SetBounds(8, 8, 120, 13);
    const QFontMetrics metrics(label.Handle()->font());
    label.SetCaption("Court");
    EXPECT_EQ(label.Width(), 120);
    EXPECT_EQ(label.Height(), metrics.height());
    label.SetCaption(
        "Mémoire ajustée le 12/01/2027 sur 1 840 réponses, une ligne bien trop longue pour 120 "
        "pixels");
    EXPECT_EQ(label.Width(), 120);
    EXPECT_GE(label.Height(), 3 * metrics.height());
    EXPECT_EQ(label.Top(), 8);
}

TEST_F(ExtCtrlsTest, ATimerTicksWhileEnabledAndStopsWhenDisabled) {
    TTimer once(&form), steady(&form);
    int onceTicks = 0, steadyTicks = 0;
    // A 5 ms interval lets several ticks come well within the wait below.
    for (TTimer* t : {&once, &steady}) t->SetInterval(5);
    // Stopped by its first tick, as the fit's dialog stops its own.
    once.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &once);
        ++onceTicks;
        once.SetEnabled(false);
    };
    steady.OnTimer = [&](TObject*) { ++steadyTicks; };
    EXPECT_FALSE(once.Enabled());
    once.SetEnabled(true);
    steady.SetEnabled(true);
    // Waits up to 5 s for steady's fourth tick; by then `once`, disabled in its first tick, must
    // have ticked exactly once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return steadyTicks >= 4; }, 5000));
    steady.SetEnabled(false);
    EXPECT_EQ(onceTicks, 1);
}

// A delay ("not before half a second") holds: no tick comes early, even by
// the few percent by which timers may be grouped.
TEST_F(ExtCtrlsTest, ATimerNeverTicksBeforeItsInterval) {
    TTimer timer(&form);
    timer.SetInterval(200);
    QElapsedTimer waited;
    std::vector<qint64> waits;
    timer.OnTimer = [&](TObject*) {
        // Time since `waited.start()`, taken just before the timer was enabled, in nanoseconds;
        // 200 ms is 200'000'000 ns.
        waits.push_back(waited.nsecsElapsed());
        timer.SetEnabled(false);
    };
    for (int round = 0; round < 5; ++round) {
        waited.start();
        timer.SetEnabled(true);
        // The handler disables the timer, so the wait ends at the first tick; five rounds repeat
        // the measurement.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.Enabled(); }, 5000));
    }
    for (const qint64 wait : waits) EXPECT_GE(wait, 200'000'000) << "nanoseconds";
}

TEST_F(ExtCtrlsTest, AProgressBarShowsItsPositionWithinItsRange) {
    TProgressBar bar(&form);
    bar.SetBounds(8, 40, 200, 17);
    bar.SetRange(0, 1000);
    bar.SetPosition(250);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 1000);
    EXPECT_EQ(bar.Position(), 250);
    // The QProgressBar itself must hold the same value as Position.
    EXPECT_EQ(static_cast<QProgressBar*>(bar.Handle())->value(), 250);
}

}  // namespace
