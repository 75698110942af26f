// The simulated learners and the Leitner boxes of the learning simulation,
// against their formulas and rules worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "LearningWorlds.h"

namespace {

// 2026-01-05 00:00 UTC.
constexpr std::int64_t kMonday = 20458 * kDayMs;
constexpr std::int64_t kHourMs = 3'600'000;

class LearningWorlds : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_F(LearningWorlds, FsrsLearnerStartsFromItsOwnStabilityAndDifficulty) {
    const auto& w = kDefaultParams.w;
    const double goodD0 = w[4] - std::exp(2 * w[5]) + 1;  // 2.1178
    struct Case {
        double u, v;
        bool right;
        double stability, difficulty;
    };
    const Case cases[] = {
        {0.0, 0.0, false, w[0], w[4]},
        {std::log(2.0), 0.0, false, 2 * w[0], w[4]},
        {std::log(0.5), 1.0, true, 0.5 * w[2], goodD0 + 1.0},
        {0.0, 5.0, false, w[0], 10.0},  // shifted past the top
        {0.0, -6.0, true, w[2], 1.0},   // and below the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v << " right " << c.right);
        FsrsLearner learner({c.u}, {c.v});
        EXPECT_EQ(learner.Recall(0, kMonday), 0.0);
        learner.Answer(0, c.right, kMonday);
        ASSERT_TRUE(learner.State(0));
        EXPECT_NEAR(learner.State(0)->stability, c.stability, 1e-9);
        EXPECT_NEAR(learner.State(0)->difficulty, c.difficulty, 1e-9);
        // The power curve, at the true elapsed time.
        const double factor = std::pow(0.9, -1 / w[20]) - 1;
        const double elapsed = 3.25;
        EXPECT_NEAR(learner.Recall(0, kMonday + static_cast<std::int64_t>(elapsed * kDayMs)),
                    std::pow(1 + factor * elapsed / c.stability, -w[20]), 1e-12);
    }
}

TEST_F(LearningWorlds, FsrsLearnerCountsLocalDaysBetweenAnswers) {
    const MemoryState first = InitialState(Rating::Again, kDefaultParams);
    // 23:00, then 01:00 the next day: one day later for the model.
    FsrsLearner acrossMidnight({0.0}, {0.0});
    acrossMidnight.Answer(0, false, kMonday + 23 * kHourMs);
    acrossMidnight.Answer(0, true, kMonday + 25 * kHourMs);
    const MemoryState nextDay = NextState(first, 1, Rating::Good, kDefaultParams);
    EXPECT_NEAR(acrossMidnight.State(0)->stability, nextDay.stability, 1e-12);
    // 01:00, then 23:00 the same day: the same-day formula.
    FsrsLearner sameDay({0.0}, {0.0});
    sameDay.Answer(0, false, kMonday + 1 * kHourMs);
    sameDay.Answer(0, true, kMonday + 23 * kHourMs);
    const MemoryState shortTerm = NextState(first, 0, Rating::Good, kDefaultParams);
    EXPECT_NEAR(sameDay.State(0)->stability, shortTerm.stability, 1e-12);
    EXPECT_NE(nextDay.stability, shortTerm.stability);
}

TEST_F(LearningWorlds, HlrLearnerHalvesRecallEachHalfLifeOfItsCounts) {
    const double delta = 0.3;
    HlrLearner learner({delta});
    EXPECT_EQ(learner.Recall(0, kMonday), 0.0);
    struct Step {
        bool right;
        int right_, wrong;  // counts after the answer
    };
    const Step steps[] = {{false, 0, 1}, {true, 1, 1}, {true, 2, 1}, {false, 2, 2}, {true, 3, 2}};
    std::int64_t t = kMonday;
    for (const Step& s : steps) {
        learner.Answer(0, s.right, t);
        const double h = std::exp2(-1 + 1.0 * s.right_ - 0.8 * s.wrong + delta);
        SCOPED_TRACE(testing::Message() << "right " << s.right_ << " wrong " << s.wrong);
        EXPECT_DOUBLE_EQ(learner.Recall(0, t), 1.0);
        EXPECT_NEAR(learner.Recall(0, t + kDayMs / 2), std::exp2(-0.5 / h), 1e-12);
        EXPECT_NEAR(learner.Recall(0, t + 3 * kDayMs), std::exp2(-3.0 / h), 1e-12);
        t += 2 * kDayMs;
    }
}

// Answers the day's questions with `verdicts` in turn; returns the words asked.
std::vector<int> Work(Leitner& boxes, const std::vector<bool>& verdicts) {
    std::vector<int> asked;
    for (const bool right : verdicts) {
        if (boxes.Done()) break;
        asked.push_back(boxes.Current());
        boxes.Answer(right);
    }
    return asked;
}

TEST_F(LearningWorlds, LeitnerAsksDueWordsMostOverdueFirstThenNewOnes) {
    Leitner boxes(10, 5);
    boxes.StartDay(100);
    // Five new words; a wrong one comes back after three others, or last.
    EXPECT_EQ(Work(boxes, {false, true, true, true, true, false, true}),
              (std::vector<int>{0, 1, 2, 3, 0, 4, 4}));
    EXPECT_TRUE(boxes.Done());
    EXPECT_EQ(boxes.Grade(0), 2);  // wrong, then right
    EXPECT_EQ(boxes.Grade(1), 1);
    EXPECT_EQ(boxes.Grade(4), 2);

    // Grade 1 rests one day, grade 2 two: on day 101 only words 1 to 3 are due.
    boxes.StartDay(101);
    EXPECT_EQ(Work(boxes, std::vector<bool>(20, true)), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));

    // Skipping a day: on day 103 words 0 and 4 (grade 2 since day 100) and 5
    // to 9 (grade 1 since day 101) are one day overdue, words 1 to 3 (grade 2
    // since day 101) due today, and no new word is left.
    boxes.StartDay(103);
    EXPECT_EQ(Work(boxes, std::vector<bool>(20, true)),
              (std::vector<int>{0, 4, 5, 6, 7, 8, 9, 1, 2, 3}));
    EXPECT_EQ(boxes.Grade(0), 3);

    // Grade 7 is the top: twelve right answers at each due day stay at 7.
    Leitner one(1, 1);
    std::int64_t day = 0;
    for (int i = 0; i < 12; ++i) {
        one.StartDay(day);
        Work(one, {true});
        day += 60;
    }
    EXPECT_EQ(one.Grade(0), 7);
}

}  // namespace
