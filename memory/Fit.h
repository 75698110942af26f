// Fitting the memory model to the learner: the 21 FSRS-6 parameters that best
// predict a folder's own answers (a folder is one learner), how well a set
// predicts them, and the rule that keeps a new set only when it predicts
// better. Plain computation: no threads, no database; the caller runs a fit
// on a thread of its own and may stop it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Cards.h"
#include "Fsrs.h"

// A fit needs at least this many scored answers.
inline constexpr std::size_t kMinScoredAnswers = 100;

// The answers made ready for scoring, once for any number of parameter sets.
// An answer is scored (predicted, and the prediction judged) when it is
// neither its card's first nor on the same local day as the answer before it.
// Cards whose histories start alike share that start, which is computed once.
class AnswerHistories {
public:
    // `answers` of all lists, as recorded (the database's id order): each
    // card's answers are taken in time order, ties in the given order, and
    // local days are counted as ApplyReview counts them.
    explicit AnswerHistories(const std::vector<Review>& answers);

    std::size_t Answers() const { return answers_; }
    std::size_t Scored() const { return scored_; }

    // One answer of the merged histories. Each comes after its card's answer
    // before it, the last of depth - 1 before it.
    struct Step {
        std::int64_t elapsedDays;  // local days since the answer before; 0 for the first
        std::uint32_t depth;       // 1 for a card's first answer
        std::uint32_t cards;       // how many cards share the history up to here
        std::uint32_t rmseBin;     // the calibration error's bin, for a scored answer
        Rating rating;
        bool scored;
    };
    const std::vector<Step>& Steps() const { return steps_; }
    std::uint32_t MaxDepth() const { return maxDepth_; }
    std::uint32_t RmseBins() const { return rmseBins_; }

    // A card's first answer on a later day than its first, as the first
    // stabilities are estimated from: its card's first grade, the days since
    // that first answer, and how many such answers were right, of how many.
    struct FirstInterval {
        Rating firstRating;
        std::int64_t elapsedDays;
        std::size_t recalled, count;
    };
    const std::vector<FirstInterval>& FirstIntervals() const { return firstIntervals_; }

    // Whether a grade was given on a later day than the card's answer before,
    // and whether an answer followed another on the same day: a parameter
    // that no answer acts on keeps its value.
    bool LaterDayGrade(Rating r) const { return laterDayGrades_[static_cast<int>(r) - 1]; }
    bool SameDayAnswers() const { return sameDay_; }

private:
    std::vector<Step> steps_;
    std::vector<FirstInterval> firstIntervals_;
    std::size_t answers_ = 0, scored_ = 0;
    std::uint32_t maxDepth_ = 0, rmseBins_ = 0;
    std::array<bool, 4> laterDayGrades_{};
    bool sameDay_ = false;
};

// How well a parameter set predicts the scored answers. The log loss is the
// mean of -ln(p) over the right answers and -ln(1 - p) over the wrong ones,
// p the predicted recall; the calibration error is the weighted root mean
// square of (share recalled - mean predicted) over bins of answers with
// alike gaps (base-3.62 steps of days), positions in their card (base-1.89
// steps) and earlier later-day lapses (none, then base-1.73 steps), weighted by
// answers, as the srs-benchmark computes its RMSE (bins). Both 0 when nothing
// is scored.
struct FitMeasures {
    double logLoss = 0;
    double rmseBins = 0;
};
FitMeasures Measure(const AnswerHistories& histories, const FsrsParams& params);

// The calibration chart: the scored answers in ten bins of predicted recall
// ([0, 0.1), ..., [0.9, 1]), each with its count, mean predicted recall and
// share recalled (both 0 for an empty bin).
struct CalibrationBin {
    std::size_t count = 0;
    double predicted = 0;
    double recalled = 0;
};
std::array<CalibrationBin, 10> Calibration(const AnswerHistories& histories,
                                           const FsrsParams& params);

struct FitControl {
    // Set from another thread to stop the fit; it then refuses and changes nothing.
    const std::atomic<bool>* cancel = nullptr;
    // The share done, 0 to 1, called on the fitting thread as the fit goes.
    std::function<void(double)> progress;
};

struct FitResult {
    // Why the fit did not run, in French for a status line; empty when it ran.
    std::string refusal;
    std::size_t scored = 0;  // the answers scored
    // The fitted set (the current one when refused), with the current set's
    // desired retention.
    FsrsParams fitted = kDefaultParams;
    FitMeasures before, after;  // of the current set and of the fitted set
    // The keep rule: the fitted set replaces the current one only when its log
    // loss over the answers is lower.
    bool kept = false;
    bool Ran() const { return refusal.empty(); }
};

// Whether each parameter is a number within FSRS's bounds, as every fitted
// set is: a set read from elsewhere is used only then.
bool WithinFitBounds(const FsrsParams& params);

// Fits the parameters to the answers, starting from FSRS's defaults and
// pulled towards them, and judges the result against `current`.
FitResult FitParameters(const AnswerHistories& histories, const FsrsParams& current,
                        const FitControl& control = {});
