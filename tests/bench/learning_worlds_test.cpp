// The simulated learners and the Leitner boxes of the learning simulation,
// against their formulas and rules worked out by hand; the real terms the
// learners type and the near-misses they type them with, as the revision's
// judge sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "Judge.h"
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

TEST_F(LearningWorlds, AForgetfulLearnerStartsWeakerAndGrowsSlower) {
    const FsrsParams forgetful = ForgetfulParams();
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(forgetful.w[k], 0.3 * kDefaultParams.w[k]);
    EXPECT_DOUBLE_EQ(forgetful.w[8], kDefaultParams.w[8] - 0.6);
    // Its own set under the word's spread, as in world A.
    FsrsLearner learner({std::log(2.0)}, {0.0}, forgetful);
    learner.Answer(0, true, kMonday);
    EXPECT_NEAR(learner.State(0)->stability, 2 * 0.3 * kDefaultParams.w[2], 1e-12);
    learner.Answer(0, true, kMonday + 3 * kDayMs);
    FsrsParams spread = forgetful;
    for (int k = 0; k < 4; ++k) spread.w[k] *= 2;
    const MemoryState expected = NextState(InitialState(Rating::Good, spread), 3, Rating::Good, spread);
    EXPECT_NEAR(learner.State(0)->stability, expected.stability, 1e-12);
    EXPECT_LT(expected.stability, NextState(InitialState(Rating::Good, kDefaultParams), 3, Rating::Good,
                                            kDefaultParams).stability);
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

const std::vector<TermPair>& Vocabulary() {
    static const std::vector<TermPair> pairs = LoadVocabulary(MNEMOVA_VOCABULARY);
    return pairs;
}

TEST(Typist, TheVocabularyIsARealListWithAccentsAndCase) {
    const std::vector<TermPair>& pairs = Vocabulary();
    ASSERT_GE(pairs.size(), 1000u);
    std::set<std::string> firsts;
    int accents = 0, sharp = 0, capitals = 0;
    for (const TermPair& p : pairs) {
        EXPECT_TRUE(firsts.insert(p.first).second) << "twice: " << p.first;
        EXPECT_FALSE(p.second.empty()) << p.first;
        accents += WithoutAccents(p.second) != p.second;
        sharp += p.second.find("ß") != std::string::npos;
        capitals += std::any_of(p.second.begin(), p.second.end(),
                                [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
    }
    // German umlauts, ß and capitalised nouns, as in a real list.
    EXPECT_GE(accents, 100);
    EXPECT_GE(sharp, 10);
    EXPECT_GE(capitals, 500);
    const TermPair hund = *std::find_if(pairs.begin(), pairs.end(),
                                        [](const TermPair& p) { return p.first == "le chien"; });
    EXPECT_EQ(hund.second, "der Hund");
    EXPECT_THROW(LoadVocabulary("no such file.tsv"), std::runtime_error);
}

// Every term of the list typed with each slip it allows, judged by the
// revision's judge: never right; case and accents always near of their kind;
// a letter slip near wherever the judge's rule for slips applies to the
// whole term (one alternative, no optional part, four letters or more).
TEST(Typist, EachSlipIsTheNearMissTheJudgeSeesOnEveryTermOfTheList) {
    std::mt19937_64 rng(7);
    int letterSlips = 0, letterNear = 0;
    for (const TermPair& p : Vocabulary()) {
        const std::string& term = p.second;
        for (const Slip kind : SlipsOf(term)) {
            const std::string typed = Slipped(term, kind, rng);
            SCOPED_TRACE(testing::Message() << "\"" << typed << "\" for \"" << term << "\"");
            ASSERT_NE(typed, term);
            const Judgement j = JudgeAnswer(typed, term, {});
            EXPECT_NE(j.verdict, Verdict::Right);
            if (kind == Slip::Case) {
                EXPECT_EQ(j.near, NearMiss{.letterCase = true});
            }
            if (kind == Slip::Accents) {
                EXPECT_EQ(j.near, NearMiss{.accents = true});
            }
            if (kind != Slip::Letter) continue;
            ++letterSlips;
            const bool plain = term.find_first_of(",;()") == std::string::npos &&
                               term.find("ß") == std::string::npos;
            int letters = 0;
            for (const char c : WithoutAccents(term))
                letters += std::isalpha(static_cast<unsigned char>(c)) != 0;
            if (plain && letters >= 4) {
                EXPECT_EQ(j.near, NearMiss{.slip = true});
            }
            letterNear += j.verdict == Verdict::Near;
        }
    }
    EXPECT_GT(letterSlips, 1000);
    // Short words, alternatives and ß leave some letter slips wrong, not many.
    EXPECT_GT(letterNear, letterSlips * 8 / 10);
}

TEST(Typist, RecalledWordsSlipAtTheRateWithEachAllowedKindAlike) {
    Typist typist(11);
    EXPECT_EQ(typist.Type("das Mädchen", false), "");
    // "das Mädchen" allows all three kinds; "vier" case and letters only.
    std::array<int, 3> kinds{};
    int slips = 0;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) {
        const std::string typed = typist.Type("das Mädchen", true);
        if (typed == "das Mädchen") continue;
        ++slips;
        const NearMiss near = JudgeAnswer(typed, "das Mädchen", {}).near;
        ++kinds[near.letterCase ? 0 : near.accents ? 1 : 2];
        EXPECT_EQ(near.letterCase + near.accents + near.slip, 1) << typed;
    }
    // 0.08 of 30,000 is 2,400 with a spread of 47.
    EXPECT_NEAR(slips, 2400, 200);
    for (const int n : kinds) EXPECT_NEAR(n, slips / 3, 150);
    int accentSlips = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string typed = typist.Type("vier", true);
        accentSlips += typed != "vier" && JudgeAnswer(typed, "vier", {}).near.accents;
    }
    EXPECT_EQ(accentSlips, 0);
}

}  // namespace
