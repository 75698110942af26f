// Fitting the memory model to the learner: the measures against a plain
// answer-by-answer fold, which answers are scored, recovery of a learner
// unlike the average, the keep rule, and the refusals.
#include "Fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "SimulatedAnswers.h"
#include "Zone.h"

namespace {

// First memories a third as strong, slower growth, a steeper curve, and
// lapses that cost less: a learner unlike FSRS's average.
FsrsParams Unlike() {
    FsrsParams p = kDefaultParams;
    for (int i = 0; i < 4; ++i) p.w[i] *= 0.3;
    p.w[8] -= 0.6;
    p.w[9] = 0.3;
    p.w[11] = 2.2;
    p.w[20] = 0.3;
    return p;
}

std::vector<Review> Answers(const FsrsParams& truth, std::size_t n, std::uint64_t seed) {
    SimulatedLearning how;
    how.truth = truth;
    how.answers = n;
    how.seed = seed;
    return SimulatedAnswers(how);
}

Review Answer(const std::string& key, std::int64_t ms, int rating) {
    return {ms, "Mots", key, kAskSecond, rating > 1, rating, 2000, kModeRevision};
}

bool SameParams(const FsrsParams& a, const FsrsParams& b) {
    return std::memcmp(a.w.data(), b.w.data(), sizeof a.w) == 0 &&
           std::memcmp(&a.desiredRetention, &b.desiredRetention, sizeof(double)) == 0;
}

// The measures worked out answer by answer, each card folded as ApplyReview
// folds it, with no merging of histories.
struct Folded {
    std::size_t scored = 0;
    double logLoss = 0, rmseBins = 0;
    std::array<std::size_t, 10> chart{};
};

Folded Fold(const std::vector<Review>& answers, const FsrsParams& p) {
    std::map<std::tuple<std::string, std::string, int>, std::vector<Review>> cards;
    for (const Review& r : answers) cards[{r.list, r.key, r.direction}].push_back(r);
    Folded f;
    double loss = 0;
    std::map<std::tuple<int, int, int>, std::array<double, 3>>
        bins;  // answers, recalled, predicted
    auto bin = [](double x, double base) {
        return static_cast<int>(std::floor(std::log(x) / std::log(base)));
    };
    for (auto& [card, history] : cards) {
        std::stable_sort(history.begin(), history.end(),
                         [](const Review& a, const Review& b) { return a.time_ms < b.time_ms; });
        MemoryState state = InitialState(RatingOf(history[0].rating), p);
        int lapses = 0;
        for (std::size_t i = 1; i < history.size(); ++i) {
            const std::int64_t elapsed = std::max<std::int64_t>(
                LocalDayNumber(history[i].time_ms) - LocalDayNumber(history[i - 1].time_ms), 0);
            const Rating rating = RatingOf(history[i].rating);
            if (elapsed > 0) {
                const double r = Retrievability(static_cast<double>(elapsed), state.stability, p);
                const bool recalled = rating != Rating::Again;
                loss += recalled ? -std::log(r) : -std::log(1.0 - r);
                ++f.scored;
                ++f.chart[static_cast<std::size_t>(std::min(static_cast<int>(r * 10), 9))];
                auto& b = bins[{bin(static_cast<double>(elapsed), 3.62),
                                bin(static_cast<double>(i + 1), 1.89),
                                lapses == 0 ? -1 : bin(lapses, 1.73)}];
                b[0] += 1;
                b[1] += recalled ? 1 : 0;
                b[2] += r;
                if (!recalled) ++lapses;
            }
            state = NextState(state, elapsed, rating, p);
        }
    }
    if (f.scored == 0) return f;
    f.logLoss = loss / static_cast<double>(f.scored);
    double squares = 0;
    for (const auto& [key, b] : bins) squares += b[0] * std::pow((b[1] - b[2]) / b[0], 2);
    f.rmseBins = std::sqrt(squares / static_cast<double>(f.scored));
    return f;
}

TEST(Fit, MeasuresEqualTheAnswerByAnswerFold) {
    UseParisTime();
    const std::vector<Review> answers = Answers(Unlike(), 3000, 3);
    const AnswerHistories histories(answers);
    EXPECT_EQ(histories.Answers(), answers.size());
    // Cards that start alike share their first steps.
    EXPECT_LT(histories.Steps().size(), answers.size());
    for (const FsrsParams& p : {kDefaultParams, Unlike()}) {
        const Folded folded = Fold(answers, p);
        ASSERT_EQ(histories.Scored(), folded.scored);
        const FitMeasures m = Measure(histories, p);
        EXPECT_NEAR(m.logLoss, folded.logLoss, 1e-12);
        EXPECT_NEAR(m.rmseBins, folded.rmseBins, 1e-12);
        const auto chart = Calibration(histories, p);
        for (std::size_t k = 0; k < 10; ++k) {
            EXPECT_EQ(chart[k].count, folded.chart[k]) << "bin " << k;
            if (chart[k].count == 0) continue;
            const double low = static_cast<double>(k) / 10.0;
            EXPECT_GE(chart[k].predicted, low);
            EXPECT_LT(chart[k].predicted, low + 0.1);
            EXPECT_GE(chart[k].recalled, 0.0);
            EXPECT_LE(chart[k].recalled, 1.0);
        }
    }
}

TEST(Fit, ScoresAnswersOnALaterLocalDayThanTheOneBefore) {
    UseParisTime();
    struct Case {
        const char* what;
        std::vector<Review> answers;
        std::size_t scored;
    };
    const std::vector<Case> cases = {
        {"first answers only",
         {Answer("a", LocalMs(2026, 3, 2, 10), 3), Answer("b", LocalMs(2026, 3, 3, 10), 1)},
         0},
        {"23:50 then 00:10",
         {Answer("a", LocalMs(2026, 3, 2, 23, 50), 3), Answer("a", LocalMs(2026, 3, 3, 0, 10), 3)},
         1},
        {"00:10 then 23:50",
         {Answer("a", LocalMs(2026, 3, 2, 0, 10), 3), Answer("a", LocalMs(2026, 3, 2, 23, 50), 1)},
         0},
        {"across the spring clock change",
         {Answer("a", LocalMs(2026, 3, 28, 23), 3), Answer("a", LocalMs(2026, 3, 29, 23), 3)},
         1},
        {"recorded out of time order",
         {Answer("a", LocalMs(2026, 3, 4, 10), 3), Answer("a", LocalMs(2026, 3, 2, 10), 1),
          Answer("a", LocalMs(2026, 3, 2, 11), 3)},
         1},
        {"same card, other direction, other list",
         {Answer("a", LocalMs(2026, 3, 2, 10), 3),
          {LocalMs(2026, 3, 3, 10), "Mots", "a", kAskFirst, true, 3, 2000, kModeRevision},
          {LocalMs(2026, 3, 4, 10), "Verbes", "a", kAskSecond, true, 3, 2000, kModeRevision}},
         0},
    };
    for (const Case& c : cases) {
        const AnswerHistories histories(c.answers);
        EXPECT_EQ(histories.Scored(), c.scored) << c.what;
        EXPECT_EQ(Fold(c.answers, kDefaultParams).scored, c.scored) << c.what;
    }

    // Answers at the same moment are taken in the order given, and a rating
    // outside 1 to 4 as the nearest grade, as the cards take them.
    const std::int64_t t = LocalMs(2026, 3, 2, 10);
    const std::vector<Review> againFirst = {Answer("a", t, 3), Answer("a", t, 0), Answer("a", t, 7),
                                            Answer("a", LocalMs(2026, 3, 5, 10), 1)};
    std::vector<Review> goodFirst = againFirst;
    std::swap(goodFirst[1], goodFirst[2]);
    const double a = Measure(AnswerHistories(againFirst), kDefaultParams).logLoss;
    const double b = Measure(AnswerHistories(goodFirst), kDefaultParams).logLoss;
    EXPECT_NE(a, b);
    EXPECT_NEAR(a, Fold(againFirst, kDefaultParams).logLoss, 1e-12);
    EXPECT_NEAR(b, Fold(goodFirst, kDefaultParams).logLoss, 1e-12);
}

TEST(Fit, RecoversALearnerUnlikeTheAverage) {
    UseParisTime();
    const FsrsParams truth = Unlike();
    const std::vector<Review> answers = Answers(truth, 6000, 1);
    const AnswerHistories histories(answers);
    std::vector<double> shares;
    FitControl control;
    control.progress = [&](double share) { shares.push_back(share); };
    const FitResult r = FitParameters(histories, kDefaultParams, control);
    ASSERT_TRUE(r.Ran()) << r.refusal;
    EXPECT_EQ(r.scored, histories.Scored());
    EXPECT_TRUE(r.kept);
    EXPECT_LT(r.after.logLoss, r.before.logLoss);
    EXPECT_LT(r.after.rmseBins, r.before.rmseBins / 2);
    EXPECT_EQ(r.fitted.desiredRetention, kDefaultParams.desiredRetention);
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);

    // On fresh answers of the same learner, as good as the truth.
    const AnswerHistories fresh(Answers(truth, 6000, 2));
    const double truthLoss = Measure(fresh, truth).logLoss;
    EXPECT_LE(Measure(fresh, r.fitted).logLoss, 1.01 * truthLoss);
    EXPECT_GT(Measure(fresh, kDefaultParams).logLoss, 1.02 * truthLoss);
    // Good's first stability is found (Again's is not alone: the same day's
    // second answer follows it); those of Hard and Easy, and their own
    // factors, never seen, keep their defaults.
    EXPECT_NEAR(r.fitted.w[2], truth.w[2], 0.25 * truth.w[2]);
    for (const std::size_t i : {1, 3, 15, 16})
        EXPECT_EQ(r.fitted.w[i], kDefaultParams.w[i]) << "w" << i;

    // The first 300 of these answers move the other parameters little: by a
    // tenth of their spread across FSRS's users, where the truth is 0.7 away.
    const FitResult early =
        FitParameters(AnswerHistories(std::vector<Review>(answers.begin(), answers.begin() + 300)),
                      kDefaultParams);
    ASSERT_TRUE(early.Ran()) << early.refusal;
    const double spread[21] = {6.43, 9.66, 17.58, 27.85, 0.57, 0.28, 0.6,  0.12, 0.39, 0.18, 0.33,
                               0.3,  0.09, 0.16,  0.57,  0.25, 1.03, 0.31, 0.32, 0.14, 0.27};
    auto moved = [&](const FsrsParams& p) {
        double squares = 0;
        for (std::size_t i = 4; i < 21; ++i)
            squares += std::pow((p.w[i] - kDefaultParams.w[i]) / spread[i], 2);
        return std::sqrt(squares / 17);
    };
    EXPECT_GT(moved(truth), 0.7);
    EXPECT_LT(moved(early.fitted), 0.1);
}

TEST(Fit, FitsHardsOwnFactorOnlyWhereHardAnswersAre) {
    UseParisTime();
    // Some right answers judged near, hence Hard; none of them a first answer.
    std::vector<Review> answers = Answers(kDefaultParams, 2000, 7);
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (seen[answers[i].key]++ > 0 && answers[i].rating == 3 && i % 4 == 0)
            answers[i].rating = 2;
    const FitResult r = FitParameters(AnswerHistories(answers), kDefaultParams);
    ASSERT_TRUE(r.Ran()) << r.refusal;
    EXPECT_NE(r.fitted.w[15], kDefaultParams.w[15]);
    for (const std::size_t i : {1, 3, 16})
        EXPECT_EQ(r.fitted.w[i], kDefaultParams.w[i]) << "w" << i;
}

TEST(Fit, KeepsANewSetOnlyWhenItPredictsBetter) {
    UseParisTime();
    // An average learner.
    const AnswerHistories histories(Answers(kDefaultParams, 2000, 5));
    const FitResult first = FitParameters(histories, kDefaultParams);
    ASSERT_TRUE(first.Ran()) << first.refusal;
    const FsrsParams& inPlace = first.kept ? first.fitted : kDefaultParams;
    EXPECT_EQ(first.before.logLoss, Measure(histories, kDefaultParams).logLoss);
    EXPECT_EQ(first.after.logLoss, Measure(histories, first.fitted).logLoss);
    EXPECT_EQ(first.kept, first.after.logLoss < first.before.logLoss);
    EXPECT_LE(Measure(histories, inPlace).logLoss, Measure(histories, kDefaultParams).logLoss);
    // Nor do fresh answers of that learner find it worse than the defaults.
    const AnswerHistories fresh(Answers(kDefaultParams, 2000, 6));
    EXPECT_LE(Measure(fresh, inPlace).logLoss, 1.005 * Measure(fresh, kDefaultParams).logLoss);

    // Fitting again finds the same set, which is no better than itself.
    const FitResult again = FitParameters(histories, first.fitted);
    ASSERT_TRUE(again.Ran()) << again.refusal;
    EXPECT_TRUE(SameParams(again.fitted, first.fitted));
    EXPECT_FALSE(again.kept);

    // A set made for another learner gives way.
    const FitResult fromUnlike = FitParameters(histories, Unlike());
    EXPECT_TRUE(fromUnlike.kept);
    EXPECT_TRUE(SameParams(fromUnlike.fitted, first.fitted));
}

TEST(Fit, RefusesAndChangesNothingWhenItCannotRun) {
    UseParisTime();
    // n cards answered on two days each: n scored answers.
    auto twoDays = [](int n) {
        std::vector<Review> answers;
        for (int i = 0; i < n; ++i) {
            answers.push_back(Answer("m" + std::to_string(i), LocalMs(2026, 3, 2, 10), 3));
            answers.push_back(
                Answer("m" + std::to_string(i), LocalMs(2026, 3, 4, 10), i % 5 ? 3 : 1));
        }
        return answers;
    };
    const std::vector<Review> enough = twoDays(100);
    FsrsParams notANumber = kDefaultParams;
    notANumber.w[8] = std::nan("");
    FsrsParams infinite = kDefaultParams;
    infinite.desiredRetention = INFINITY;
    FsrsParams noDecay = kDefaultParams;
    noDecay.w[20] = 0;
    const std::atomic<bool> cancelled{true};
    const char* tooFew =
        "Pas encore assez de réponses pour ajuster la mémoire : 99 sur les 100 nécessaires "
        "(réponses données un autre jour que la précédente).";
    const char* notNumbers =
        "Ajustement impossible : les paramètres actuels ne sont pas tous des nombres.";
    struct Case {
        const char* what;
        std::vector<Review> answers;
        FsrsParams current;
        const std::atomic<bool>* cancel;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"no answers",
         {},
         kDefaultParams,
         nullptr,
         "Pas encore assez de réponses pour ajuster la mémoire : 0 sur les 100 nécessaires "
         "(réponses données un "
         "autre jour que la précédente)."},
        {"99 scored", twoDays(99), kDefaultParams, nullptr, tooFew},
        {"a parameter not a number", enough, notANumber, nullptr, notNumbers},
        {"an infinite retention", enough, infinite, nullptr, notNumbers},
        {"no prediction from the current set", enough, noDecay, nullptr,
         "Ajustement impossible : les paramètres actuels ne donnent pas de prédiction."},
        {"cancelled", enough, Unlike(), &cancelled, "Ajustement interrompu."},
    };
    for (const Case& c : cases) {
        FitControl control;
        control.cancel = c.cancel;
        const FitResult r = FitParameters(AnswerHistories(c.answers), c.current, control);
        EXPECT_EQ(r.refusal, c.refusal) << c.what;
        EXPECT_FALSE(r.kept) << c.what;
        EXPECT_TRUE(SameParams(r.fitted, c.current)) << c.what;
    }
    EXPECT_TRUE(FitParameters(AnswerHistories(enough), kDefaultParams).Ran());

    // Stopped while it runs.
    std::atomic<bool> stop{false};
    int calls = 0;
    FitControl control;
    control.cancel = &stop;
    control.progress = [&](double) {
        if (++calls == 3) stop = true;
    };
    const FitResult r =
        FitParameters(AnswerHistories(Answers(Unlike(), 3000, 4)), Unlike(), control);
    EXPECT_EQ(r.refusal, "Ajustement interrompu.");
    EXPECT_FALSE(r.kept);
    EXPECT_TRUE(SameParams(r.fitted, Unlike()));
}

}  // namespace
