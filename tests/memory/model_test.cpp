// The memory model against published reference values and states worked out
// by hand from its equations; local days; a card as the fold of its answers.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "Cards.h"
#include "Fsrs.h"
#include "Judge.h"
#include "Zone.h"

namespace {

const FsrsParams& P = kDefaultParams;

TEST(Model, IntervalsAtEachRetentionMatchTheReference) {
    // Stability 1 at retention 0.1 .. 1.0, rounded and at least one day, not
    // yet clamped to 36500. The reference computes in single precision and
    // gets 3116766 for the first; in double it is 3116769.
    const std::vector<double> expected = {3116769, 34793, 2508, 387, 90, 27, 9, 3, 1, 1};
    for (int i = 1; i <= 10; ++i) {
        const double raw = NextIntervalRaw(1.0, i / 10.0, P);
        EXPECT_EQ(std::max(1.0, std::round(raw)), expected[i - 1]) << "retention " << i / 10.0;
    }
    EXPECT_EQ(NextIntervalDays(1.0, P), 1);
    EXPECT_EQ(NextIntervalDays(1e9, P), 36500);
    EXPECT_EQ(NextIntervalDays(0.001, P), 1);
    // The curve passes through the desired retention at t = S, whatever S.
    EXPECT_NEAR(Retrievability(10.0, 10.0, P), 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(Retrievability(0.0, 3.0, P), 1.0);
}

// States after sequences of grades, each worked from the equations:
//   decay = -w20 = -0.1542, factor = 0.9^(1/decay) - 1 = 0.980346494
//   R(t, S) = (1 + factor t / S)^decay
//   D0(G) = w4 - e^(w5 (G-1)) + 1; D0(Good) = 6.4133 - e^1.6668 + 1 = 2.118104, D0(Again) = 6.4133,
//   D0(Easy) = 6.4133 - e^2.5002 + 1 = -4.771631 (the mean-reversion target, unclamped)
//   D' = w7 D0(Easy) + (1-w7) (D - w6 (G-3) (10-D)/9), within [1, 10]
//   recall: S' = S (1 + e^w8 (11-D) S^-w9 (e^(w10 (1-R)) - 1))
//   lapse:  S' = min(w11 D^-w12 ((S+1)^w13 - 1) e^(w14 (1-R)), S / e^(w17 w18))
//   same day: S' = S e^(w17 (G-3+w18)) S^-w19, at least S for Good
struct Step {
    int elapsedDays;
    Rating rating;
};
struct Sequence {
    const char* name;
    std::vector<Step> steps;  // the first step's days are ignored
    double stability, difficulty;
    int interval;
};

const std::vector<Sequence> kSequences = {
    // S = w2 = 2.3065, D = D0(Good) = 2.118104; interval = round(S/factor (0.9^(1/decay)-1)) = round(S) = 2.
    {"Good", {{0, Rating::Good}}, 2.3065, 2.118104, 2},
    // S = w0 = 0.212, D = D0(Again) = 6.4133; interval 0.212 rounds to 0, at least 1.
    {"Again", {{0, Rating::Again}}, 0.212, 6.4133, 1},
    // R(2, 2.3065) = (1 + 0.980346 * 2 / 2.3065)^-0.1542 = 0.909493;
    // S' = 2.3065 (1 + e^1.8722 (11 - 2.118104) 2.3065^-0.1666 (e^(0.796 * 0.090507) - 1))
    //    = 2.3065 (1 + 6.502 * 8.881896 * 0.869800 * 0.074707) = 10.964332;
    // D' = 0.001 (-4.771631) + 0.999 * 2.118104 = 2.111214; interval round(10.964) = 11.
    {"Good, Good two days later", {{0, Rating::Good}, {2, Rating::Good}}, 10.964332, 2.111214, 11},
    // R(3, 2.3065) = 0.880948;
    // long term = 1.4835 * 2.118104^-0.0614 * (3.3065^0.2629 - 1) * e^(1.6483 * 0.119052) = 0.636851;
    // short term = 2.3065 / e^(0.5425 * 0.0912) = 2.195161; S' = 0.636851;
    // D' = 0.001 (-4.771631) + 0.999 (2.118104 + 6.0388 (10 - 2.118104)/9) = 7.394503.
    {"Good, Again three days later", {{0, Rating::Good}, {3, Rating::Again}}, 0.636851, 7.394503, 1},
    // Same day: increase = e^(0.5425 * 0.0912) * 0.212^-0.0658 = 1.163628 (over 1);
    // S' = 0.212 * 1.163628 = 0.246689; D' = 0.001 (-4.771631) + 0.999 * 6.4133 = 6.402115.
    {"Again, Good the same day", {{0, Rating::Again}, {0, Rating::Good}}, 0.246689, 6.402115, 1},
    // Same day: S' = 0.212 e^(0.5425 (-2 + 0.0912)) 0.212^-0.0658 = 0.083357;
    // D' = 0.001 (-4.771631) + 0.999 (6.4133 + 6.0388 * 3.5867 / 9) = 8.806304.
    {"Again, Again the same day", {{0, Rating::Again}, {0, Rating::Again}}, 0.083357, 8.806304, 1},
    // A near-miss is Hard. First answer: S = w1 = 1.2931, D0(Hard) = 6.4133 - e^0.8334 + 1 = 5.112171;
    // interval round(1.2931) = 1.
    {"Hard", {{0, Rating::Hard}}, 1.2931, 5.112171, 1},
    // R(2, 2.3065) = 0.909493 as above; the recall formula with the Hard penalty w15:
    // S' = 2.3065 (1 + 6.502586 * 8.881896 * 0.870025 * 0.074702 * 0.6014) = 2.3065 * 3.257455 = 7.513320;
    // D' = 0.001 (-4.771631) + 0.999 (2.118104 + 3.0194 * 7.881896 / 9) = 4.752858; interval round(7.513) = 8.
    {"Good, Hard two days later", {{0, Rating::Good}, {2, Rating::Hard}}, 7.513320, 4.752858, 8},
    // Same day: S' = 0.212 e^(0.5425 (-1 + 0.0912)) 0.212^-0.0658 = 0.212 * 0.610777 * 1.107458 = 0.143399,
    // not held at S as Good is; D' = 0.001 (-4.771631) + 0.999 (6.4133 + 3.0194 * 3.5867 / 9) = 7.604210.
    {"Again, Hard the same day", {{0, Rating::Again}, {0, Rating::Hard}}, 0.143399, 7.604210, 1},
};

TEST(Model, StatesAfterSequencesOfGradesMatchTheHandWorkedTable) {
    for (const Sequence& seq : kSequences) {
        MemoryState state = InitialState(seq.steps[0].rating, P);
        for (std::size_t i = 1; i < seq.steps.size(); ++i)
            state = NextState(state, seq.steps[i].elapsedDays, seq.steps[i].rating, P);
        EXPECT_NEAR(state.stability, seq.stability, 5e-6) << seq.name;
        EXPECT_NEAR(state.difficulty, seq.difficulty, 5e-6) << seq.name;
        EXPECT_EQ(NextIntervalDays(state.stability, P), seq.interval) << seq.name;
    }
}

TEST(Model, StateStaysWithinItsBounds) {
    // Many right answers far apart reach the stability ceiling and the lowest
    // difficulty; many wrong ones the floor and the highest, never beyond.
    MemoryState up = InitialState(Rating::Good, P);
    for (int i = 0; i < 60; ++i) up = NextState(up, 36500, Rating::Good, P);
    EXPECT_EQ(up.stability, kMaxStability);
    EXPECT_GE(up.difficulty, 1.0);
    MemoryState down = InitialState(Rating::Again, P);
    for (int i = 0; i < 60; ++i) down = NextState(down, 0, Rating::Again, P);
    EXPECT_EQ(down.stability, kMinStability);
    // Mean reversion holds the difficulty just under 10 (its fixed point).
    EXPECT_GT(down.difficulty, 9.9);
    EXPECT_LE(down.difficulty, 10.0);
}

class LocalDays : public ::testing::Test {
protected:
    void SetUp() override { UseParisTime(); }
};

TEST_F(LocalDays, DaysStartAtLocalMidnightAcrossClockChanges) {
    // 2026-03-29 has 23 hours in Paris, 2026-10-25 has 25.
    for (auto [y, m, d] : {std::tuple{2026, 3, 29}, std::tuple{2026, 10, 25}, std::tuple{2026, 12, 31}}) {
        const std::int64_t midnight = LocalMs(y, m, d);
        const std::int64_t day = LocalDayNumber(midnight);
        EXPECT_EQ(LocalMidnightMs(day), midnight);
        EXPECT_EQ(LocalDayNumber(midnight - 1), day - 1);
        EXPECT_EQ(LocalDayNumber(LocalMs(y, m, d, 23, 59)), day);
        EXPECT_EQ(LocalMidnightMs(day + 1), LocalMs(y, m, d) + (m == 3 ? 23 : m == 10 ? 25 : 24) * 3600000LL);
    }
    // 23:30 in Paris is already the next day in UTC+0 terms; the day is local.
    EXPECT_EQ(LocalDayNumber(LocalMs(2026, 12, 17, 0, 30)) - LocalDayNumber(LocalMs(2026, 12, 16, 23, 30)), 1);
}

TEST_F(LocalDays, ACardIsTheFoldOfItsAnswersAndIsDueAtALocalMidnight) {
    Review r;
    r.list = "anglais";
    r.key = "chat";
    r.direction = kAskSecond;
    // A right first answer late in the evening: interval 2 days from that day.
    r.time_ms = LocalMs(2026, 12, 17, 23, 30);
    r.rating = RatingFor(true);
    r.correct = true;
    const Card first = ApplyReview(std::nullopt, r);
    EXPECT_EQ(first.reps, 1);
    EXPECT_EQ(first.lapses, 0);
    EXPECT_EQ(first.last_ms, r.time_ms);
    EXPECT_EQ(first.due_ms, LocalMs(2026, 12, 19));
    EXPECT_EQ(first.key, "chat");
    EXPECT_EQ(first.direction, kAskSecond);

    // Half an hour later is the next local day: the recall formula, one day
    // elapsed, not the same-day one.
    r.time_ms = LocalMs(2026, 12, 18, 0, 0);
    const Card second = ApplyReview(first, r);
    const MemoryState expected = NextState(InitialState(Rating::Good, P), 1, Rating::Good, P);
    EXPECT_DOUBLE_EQ(second.stability, expected.stability);
    EXPECT_EQ(second.reps, 2);

    // A wrong answer counts a lapse; answers in the past count as the same day.
    r.correct = false;
    r.rating = RatingFor(false);
    r.time_ms = LocalMs(2026, 12, 17, 8, 0);
    const Card third = ApplyReview(second, r);
    EXPECT_EQ(third.lapses, 1);
    EXPECT_DOUBLE_EQ(third.stability,
                     NextState({second.stability, second.difficulty}, 0, Rating::Again, P).stability);
    // Due from the answer's own day.
    EXPECT_EQ(third.due_ms, LocalMs(2026, 12, 17 + NextIntervalDays(third.stability, P)));
}

TEST_F(LocalDays, ANearMissFoldsAsHardAndCountsNoLapse) {
    Review r;
    r.list = "allemand";
    r.key = "Haus";
    r.time_ms = LocalMs(2026, 12, 17, 10);
    r.correct = true;
    r.rating = RatingFor(true);
    const Card first = ApplyReview(std::nullopt, r);
    // Two local days later, "haus" for "Haus": near, Hard, counted right.
    r.time_ms = LocalMs(2026, 12, 19, 10);
    r.rating = static_cast<int>(RatingOf(JudgeAnswer("haus", "Haus", {}).verdict));
    EXPECT_EQ(r.rating, 2);
    const Card second = ApplyReview(first, r);
    EXPECT_NEAR(second.stability, 7.513320, 5e-6);  // the table's "Good, Hard two days later"
    EXPECT_NEAR(second.difficulty, 4.752858, 5e-6);
    EXPECT_EQ(second.lapses, 0);
    EXPECT_EQ(second.due_ms, LocalMs(2026, 12, 27));
}

}  // namespace
