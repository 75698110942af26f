#include "Fit.h"

// L-BFGS-B from LBFGS++ (Debian's liblbfgspp-dev) minimizes within FSRS's
// bounds; ceres::Jet (Debian's libceres-dev, its header alone) carries the
// exact gradient through the same formulas that fold the cards. Both are
// headers on Eigen.
#include <LBFGSB.h>
#include <ceres/jet.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

constexpr std::size_t kParams = 21;
using Dual = ceres::Jet<double, kParams>;
using Vector = Eigen::VectorXd;

// FSRS's own bounds on each parameter. w19 keeps the floor of 0.01 that FSRS
// sets when cards come back the same day, as a wrong answer does here; w17
// and w18 the ceiling of 2 (FSRS lowers it for a fixed number of relearning
// steps, which Mnemova does not have: a wrong word comes back until right).
constexpr std::array<std::pair<double, double>, kParams> kBounds = {
    {{0.001, 100.0}, {0.001, 100.0}, {0.001, 100.0}, {0.001, 100.0}, {1.0, 10.0},  {0.001, 4.0},
     {0.001, 4.0},   {0.001, 0.75},  {0.0, 4.5},     {0.0, 0.8},     {0.001, 3.5}, {0.001, 5.0},
     {0.001, 0.25},  {0.001, 0.9},   {0.0, 4.0},     {0.0, 1.0},     {1.0, 6.0},   {0.0, 2.0},
     {0.0, 2.0},     {0.01, 0.8},    {0.1, 0.8}}};

// How far each parameter lies from the defaults across FSRS's users (the
// spreads FSRS's trainer uses). The fit moves each in these units and pulls it
// towards its default by a weight times ((w - default) / spread)^2, against the
// log loss summed over the answers. FSRS's trainer weighs the same penalty by
// 1, but it also stops after five passes from the defaults, which holds it
// back too. Minimized to the end, a weight of 1 let 300 answers (130 scored)
// of an average learner predict fresh answers of that learner up to 4 % worse
// than the defaults (1.4 % on average over ten learners); 20 keeps that to 2 %
// at worst (0.2 % on average). Held at 20, though, it kept a month of answers
// (1,800) of a learner who forgets faster than the average predicting their
// due reviews better than they went, so that they were asked too late. So the
// weight is 20 up to kPullAnswers scored answers and falls in proportion to
// them beyond: 1 at 6,000, as FSRS's own.
constexpr std::array<double, kParams> kSpread = {6.43, 9.66, 17.58, 27.85, 0.57, 0.28, 0.6,
                                                 0.12, 0.39, 0.18,  0.33,  0.3,  0.09, 0.16,
                                                 0.57, 0.25, 1.03,  0.31,  0.32, 0.14, 0.27};
constexpr double kPull = 20.0;
constexpr double kPullAnswers = 300.0;
double PullWeight(std::size_t scored) {
    return kPull * std::min(1.0, kPullAnswers / static_cast<double>(std::max<std::size_t>(scored, 1)));
}

// The first stabilities differ between learners by factors rather than by
// days: FSRS's spreads in days (6.43 for w0, whose default is 0.21) hold them
// back not at all below a day, and 130 answers of an average learner moved w0
// threefold, predicting fresh answers 5 % worse than the defaults. So they
// move in e-folds: within the fit a spread of two e-folds, and in the first
// estimate from the first later-day answers a pull of two nats per e-fold
// away from the default (FSRS's pre-training pulls by 1/16 per day).
constexpr double kFirstStabilityMin = 0.001, kFirstStabilityMax = 100.0;
constexpr double kFirstStabilitySpread = 2.0;
constexpr double kFirstStabilityPull = 2.0;

constexpr int kMaxIterations = 200;

// The fit's coordinate of parameter i: its value in units of its spread, or
// for a first stability its logarithm in units of kFirstStabilitySpread.
bool LogCoordinate(std::size_t i) { return i < 4; }
double ToCoordinate(std::size_t i, double w) {
    return LogCoordinate(i) ? std::log(w) / kFirstStabilitySpread : w / kSpread[i];
}
double FromCoordinate(std::size_t i, double x) {
    return LogCoordinate(i) ? std::exp(x * kFirstStabilitySpread) : x * kSpread[i];
}

struct Cancelled {};

class Stopper {
public:
    explicit Stopper(const std::atomic<bool>* flag) : flag_(flag) {}
    void Check() const {
        if (flag_ && flag_->load(std::memory_order_relaxed)) throw Cancelled{};
    }

private:
    const std::atomic<bool>* flag_;
};

bool Recalled(Rating r) { return r != Rating::Again; }

// The scored answers' -ln of the probability given to what happened.
template <class T>
T Surprise(const T& recall, Rating r) {
    using std::log, std::log1p;
    return Recalled(r) ? -log(recall) : -log1p(-recall);
}

// Runs the merged histories through the model with `w`, calling
// onScored(step, recall) for each scored answer.
template <class T, class OnScored>
void Walk(const AnswerHistories& h, const fsrs::Weights<T>& w, const Stopper& stopper,
          OnScored&& onScored) {
    std::vector<fsrs::State<T>> states(h.MaxDepth() + 1);
    std::size_t n = 0;
    for (const AnswerHistories::Step& s : h.Steps()) {
        if ((++n & 1023) == 0) stopper.Check();
        if (s.depth == 1) {
            states[1] = fsrs::InitialState(s.rating, w);
        } else if (!s.scored) {
            states[s.depth] = fsrs::SameDayState(states[s.depth - 1], s.rating, w);
        } else {
            const fsrs::State<T>& before = states[s.depth - 1];
            const T recall =
                fsrs::Retrievability(static_cast<double>(s.elapsedDays), before.stability, w);
            onScored(s, recall);
            states[s.depth] = fsrs::LaterDayState(before, recall, s.rating, w);
        }
    }
}

int LogBin(double x, double base) {
    return static_cast<int>(std::floor(std::log(x) / std::log(base)));
}

bool AllFinite(const FsrsParams& p) {
    return std::isfinite(p.desiredRetention) &&
           std::all_of(p.w.begin(), p.w.end(), [](double x) { return std::isfinite(x); });
}

// The first stability after a first answer of grade `g`, from the outcomes of
// the cards' first answers on a later day: the stability whose curve (with
// the default decay) best predicts them, each day's share recalled smoothed
// towards `averageRecall` by one answer (as FSRS's pre-training does), pulled
// towards the default.
double FirstStability(const std::vector<AnswerHistories::FirstInterval>& intervals, Rating g,
                      double averageRecall, const Stopper& stopper) {
    using Dual1 = ceres::Jet<double, 1>;
    const double initial = kDefaultParams.w[static_cast<std::size_t>(static_cast<int>(g) - 1)];
    fsrs::Weights<Dual1> w;
    for (std::size_t i = 0; i < kParams; ++i) w[i] = Dual1(kDefaultParams.w[i]);
    // The pull is |ln(s / default)|: minimized on each side of the default,
    // where it is smooth, the better side kept.
    double best = initial, bestLoss = std::numeric_limits<double>::infinity();
    for (const double side : {-1.0, 1.0}) {
        auto loss = [&](const Vector& x, Vector& grad) {
            stopper.Check();
            const Dual1 s(x[0], 0);
            using std::log;
            Dual1 total = kFirstStabilityPull * side * log(s / initial);
            for (const auto& in : intervals) {
                if (in.firstRating != g) continue;
                const double n = static_cast<double>(in.count);
                const double y = (static_cast<double>(in.recalled) + averageRecall) / (n + 1.0);
                const Dual1 p = fsrs::Retrievability(static_cast<double>(in.elapsedDays), s, w);
                total +=
                    n * (y * Surprise(p, Rating::Good) + (1.0 - y) * Surprise(p, Rating::Again));
            }
            grad[0] = total.v[0];
            return total.a;
        };
        Vector lb(1), ub(1), x(1);
        lb[0] = side < 0 ? kFirstStabilityMin : initial;
        ub[0] = side < 0 ? initial : kFirstStabilityMax;
        x[0] = initial;
        LBFGSpp::LBFGSBParam<double> param;
        param.max_iterations = 100;
        LBFGSpp::LBFGSBSolver<double> solver(param);
        double fx = 0;
        try {
            solver.minimize(loss, x, fx, lb, ub);
        } catch (const std::exception&) {
            // A line search that cannot go on leaves its last point.
            Vector grad(1);
            fx = loss(x, grad);
        }
        if (std::isfinite(fx) && fx < bestLoss) {
            bestLoss = fx;
            best = x[0];
        }
    }
    return best;
}

// A lower grade's first stability above a higher one's is levelled, the
// grade with more answers deciding, as FSRS's pre-training does.
void OrderFirstStabilities(std::array<double, kParams>& w,
                           const std::array<std::size_t, 4>& counts) {
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t lo = 0; lo < 4; ++lo)
            for (std::size_t hi = lo + 1; hi < 4; ++hi) {
                if (counts[lo] == 0 || counts[hi] == 0 || w[lo] <= w[hi]) continue;
                if (counts[lo] > counts[hi])
                    w[hi] = w[lo];
                else
                    w[lo] = w[hi];
                changed = true;
            }
    }
}

// The penalized log loss of the free parameters, in units of their spreads,
// with its gradient; remembers the best point it was asked about.
class Objective {
public:
    Objective(const AnswerHistories& h, const std::array<double, kParams>& centre,
              std::vector<std::size_t> free, const Stopper& stopper, std::function<void()> tick)
        : h_(h),
          centre_(centre),
          free_(std::move(free)),
          stopper_(stopper),
          tick_(std::move(tick)),
          pull_(PullWeight(h.Scored())) {}

    double operator()(const Vector& x, Vector& grad) {
        fsrs::Weights<Dual> w;
        for (std::size_t i = 0; i < kParams; ++i) w[i] = Dual(centre_[i]);
        for (std::size_t k = 0; k < free_.size(); ++k) {
            const std::size_t i = free_[k];
            w[i] = Dual(FromCoordinate(i, x[static_cast<Eigen::Index>(k)]));
            w[i].v[static_cast<Eigen::Index>(k)] =
                LogCoordinate(i) ? w[i].a * kFirstStabilitySpread : kSpread[i];
        }
        Dual loss(0.0);
        Walk(h_, w, stopper_, [&](const AnswerHistories::Step& s, const Dual& recall) {
            loss += static_cast<double>(s.cards) * Surprise(recall, s.rating);
        });
        double f = loss.a;
        for (std::size_t k = 0; k < free_.size(); ++k) {
            const auto e = static_cast<Eigen::Index>(k);
            const double d = x[e] - ToCoordinate(free_[k], centre_[free_[k]]);
            f += pull_ * d * d;
            grad[e] = loss.v[e] + 2.0 * pull_ * d;
        }
        if (!std::isfinite(f) || !grad.allFinite()) {
            // Steers the line search back; such a point is never kept.
            grad.setZero();
            return std::numeric_limits<double>::max();
        }
        if (f < bestF_) {
            bestF_ = f;
            best_ = x;
        }
        tick_();
        return f;
    }

    const Vector& Best() const { return best_; }
    bool Found() const { return std::isfinite(bestF_); }

private:
    const AnswerHistories& h_;
    const std::array<double, kParams>& centre_;
    std::vector<std::size_t> free_;
    const Stopper& stopper_;
    std::function<void()> tick_;
    double pull_;
    double bestF_ = std::numeric_limits<double>::infinity();
    Vector best_;
};

}  // namespace

AnswerHistories::AnswerHistories(const std::vector<Review>& answers) : answers_(answers.size()) {
    // Each card's answers together, in time order, ties as given.
    std::vector<std::size_t> order(answers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Review& x = answers[a];
        const Review& y = answers[b];
        return std::tie(x.list, x.key, x.direction, x.time_ms) <
               std::tie(y.list, y.key, y.direction, y.time_ms);
    });
    struct Event {
        std::int64_t elapsedDays;
        Rating rating;
        auto operator<=>(const Event&) const = default;
    };
    std::vector<std::vector<Event>> cards;
    std::int64_t lastDay = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Review& r = answers[order[k]];
        const bool first = k == 0 || r.list != answers[order[k - 1]].list ||
                           r.key != answers[order[k - 1]].key ||
                           r.direction != answers[order[k - 1]].direction;
        const std::int64_t day = LocalDayNumber(r.time_ms);
        if (first) cards.emplace_back();
        cards.back().push_back(
            {first ? 0 : std::max<std::int64_t>(day - lastDay, 0), RatingOf(r.rating)});
        lastDay = day;
    }

    // The first later-day answers, by first grade and days.
    std::map<std::pair<Rating, std::int64_t>, std::pair<std::size_t, std::size_t>> firsts;
    for (const auto& events : cards) {
        const auto later = std::find_if(events.begin() + 1, events.end(),
                                        [](const Event& e) { return e.elapsedDays > 0; });
        if (later == events.end()) continue;
        auto& [recalled, count] = firsts[{events[0].rating, later->elapsedDays}];
        recalled += Recalled(later->rating) ? 1 : 0;
        count += 1;
    }
    for (const auto& [key, value] : firsts)
        firstIntervals_.push_back({key.first, key.second, value.first, value.second});

    // Sorted, cards that start alike follow each other and share those steps;
    // the steps come out parent before child.
    std::vector<std::size_t> byHistory(cards.size());
    std::iota(byHistory.begin(), byHistory.end(), std::size_t{0});
    std::sort(byHistory.begin(), byHistory.end(),
              [&](std::size_t a, std::size_t b) { return cards[a] < cards[b]; });
    std::map<std::tuple<int, int, int>, std::uint32_t> bins;
    std::vector<std::size_t> path;  // the previous card's steps
    std::vector<int> lapsesAfter;   // later-day lapses up to each of them
    const std::vector<Event>* previous = nullptr;
    for (const std::size_t c : byHistory) {
        const std::vector<Event>& events = cards[c];
        std::size_t shared = 0;
        if (previous) {
            const std::size_t n = std::min(previous->size(), events.size());
            while (shared < n && (*previous)[shared] == events[shared]) ++shared;
        }
        for (std::size_t d = 0; d < shared; ++d) ++steps_[path[d]].cards;
        path.resize(shared);
        lapsesAfter.resize(shared);
        for (std::size_t d = shared; d < events.size(); ++d) {
            const Event& e = events[d];
            Step step{e.elapsedDays, static_cast<std::uint32_t>(d + 1), 1, 0,
                      e.rating,      d > 0 && e.elapsedDays > 0};
            const int lapses = d == 0 ? 0 : lapsesAfter[d - 1];
            if (step.scored) {
                const auto key = std::make_tuple(LogBin(static_cast<double>(e.elapsedDays), 3.62),
                                                 LogBin(static_cast<double>(d + 1), 1.89),
                                                 lapses == 0 ? -1 : LogBin(lapses, 1.73));
                step.rmseBin =
                    bins.emplace(key, static_cast<std::uint32_t>(bins.size())).first->second;
                laterDayGrades_[static_cast<std::size_t>(static_cast<int>(e.rating) - 1)] = true;
            } else if (d > 0) {
                sameDay_ = true;
            }
            path.push_back(steps_.size());
            lapsesAfter.push_back(lapses + (step.scored && e.rating == Rating::Again ? 1 : 0));
            steps_.push_back(step);
        }
        maxDepth_ = std::max(maxDepth_, static_cast<std::uint32_t>(events.size()));
        previous = &events;
    }
    for (const Step& s : steps_)
        if (s.scored) scored_ += s.cards;
    rmseBins_ = static_cast<std::uint32_t>(bins.size());
}

bool WithinFitBounds(const FsrsParams& params) {
    for (std::size_t i = 0; i < kParams; ++i)
        if (!(params.w[i] >= kBounds[i].first && params.w[i] <= kBounds[i].second)) return false;
    return params.desiredRetention > 0 && params.desiredRetention < 1;
}

FitMeasures Measure(const AnswerHistories& histories, const FsrsParams& params) {
    FitMeasures m;
    if (histories.Scored() == 0) return m;
    struct Bin {
        double n = 0, recalled = 0, predicted = 0;
    };
    std::vector<Bin> bins(histories.RmseBins());
    double loss = 0;
    Walk(histories, params.w, Stopper(nullptr), [&](const AnswerHistories::Step& s, double recall) {
        const double n = static_cast<double>(s.cards);
        loss += n * Surprise(recall, s.rating);
        Bin& b = bins[s.rmseBin];
        b.n += n;
        b.recalled += Recalled(s.rating) ? n : 0.0;
        b.predicted += n * recall;
    });
    const double total = static_cast<double>(histories.Scored());
    m.logLoss = loss / total;
    double squares = 0;
    for (const Bin& b : bins) {
        const double gap = (b.recalled - b.predicted) / b.n;
        squares += b.n * gap * gap;
    }
    m.rmseBins = std::sqrt(squares / total);
    return m;
}

std::array<CalibrationBin, 10> Calibration(const AnswerHistories& histories,
                                           const FsrsParams& params) {
    std::array<CalibrationBin, 10> bins{};
    Walk(histories, params.w, Stopper(nullptr), [&](const AnswerHistories::Step& s, double recall) {
        const auto k = static_cast<std::size_t>(std::clamp(static_cast<int>(recall * 10.0), 0, 9));
        bins[k].count += s.cards;
        bins[k].predicted += static_cast<double>(s.cards) * recall;
        bins[k].recalled += Recalled(s.rating) ? static_cast<double>(s.cards) : 0.0;
    });
    for (CalibrationBin& b : bins) {
        if (b.count == 0) continue;
        b.predicted /= static_cast<double>(b.count);
        b.recalled /= static_cast<double>(b.count);
    }
    return bins;
}

FitResult FitParameters(const AnswerHistories& histories, const FsrsParams& current,
                        const FitControl& control) {
    FitResult result;
    result.fitted = current;
    result.scored = histories.Scored();
    auto progress = [&](double share) {
        if (control.progress) control.progress(share);
    };
    if (!AllFinite(current)) {
        result.refusal =
            "Ajustement impossible : les paramètres actuels ne sont pas tous des nombres.";
        return result;
    }
    if (histories.Scored() < kMinScoredAnswers) {
        result.refusal = "Pas encore assez de réponses pour ajuster la mémoire : " +
                         std::to_string(histories.Scored()) + " sur les " +
                         std::to_string(kMinScoredAnswers) +
                         " nécessaires (réponses données un autre jour que la précédente).";
        return result;
    }
    const Stopper stopper(control.cancel);
    try {
        progress(0.0);
        stopper.Check();
        result.before = Measure(histories, current);
        if (!std::isfinite(result.before.logLoss) || !std::isfinite(result.before.rmseBins)) {
            result.refusal =
                "Ajustement impossible : les paramètres actuels ne donnent pas de prédiction.";
            return result;
        }

        // The first stabilities of the grades that came first, estimated
        // first; the rest start from the defaults.
        std::array<double, kParams> centre = kDefaultParams.w;
        std::array<std::size_t, 4> firstCounts{};
        std::size_t recalled = 0;
        for (const auto& in : histories.FirstIntervals())
            firstCounts[static_cast<std::size_t>(static_cast<int>(in.firstRating) - 1)] += in.count;
        for (const AnswerHistories::Step& s : histories.Steps())
            if (s.scored && Recalled(s.rating)) recalled += s.cards;
        const double averageRecall =
            static_cast<double>(recalled) / static_cast<double>(histories.Scored());
        for (int g = 1; g <= 4; ++g)
            if (firstCounts[static_cast<std::size_t>(g - 1)] > 0)
                centre[static_cast<std::size_t>(g - 1)] = FirstStability(
                    histories.FirstIntervals(), static_cast<Rating>(g), averageRecall, stopper);
        OrderFirstStabilities(centre, firstCounts);

        // What the answers act on moves; a grade never seen keeps its values:
        // its first stability, w15 for Hard, w16 for Easy.
        std::vector<std::size_t> free;
        for (std::size_t i = 0; i < kParams; ++i) {
            const bool acts = i < 4     ? firstCounts[i] > 0
                              : i == 15 ? histories.LaterDayGrade(Rating::Hard)
                              : i == 16 ? histories.LaterDayGrade(Rating::Easy)
                              : i == 19 ? histories.SameDayAnswers()
                                        : true;
            if (acts) free.push_back(i);
        }
        const auto n = static_cast<Eigen::Index>(free.size());
        Vector x(n), lb(n), ub(n);
        for (Eigen::Index k = 0; k < n; ++k) {
            const std::size_t i = free[static_cast<std::size_t>(k)];
            x[k] = ToCoordinate(i, centre[i]);
            lb[k] = ToCoordinate(i, kBounds[i].first);
            ub[k] = ToCoordinate(i, kBounds[i].second);
        }
        int evaluations = 0;
        Objective objective(histories, centre, free, stopper, [&] {
            ++evaluations;
            // A fit takes some twenty to thirty evaluations, whatever the
            // answers: a share that grows quickly at first, never quite 1.
            progress(evaluations / (evaluations + 10.0));
        });
        LBFGSpp::LBFGSBParam<double> param;
        param.max_iterations = kMaxIterations;
        // Done when three iterations together gain less than a millionth.
        param.past = 3;
        param.delta = 1e-6;
        param.epsilon = 1e-6;
        param.epsilon_rel = 0;
        LBFGSpp::LBFGSBSolver<double> solver(param);
        double fx = 0;
        try {
            solver.minimize(objective, x, fx, lb, ub);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // A line search that cannot gain any more: the best point seen.
        }
        if (!objective.Found()) {
            result.refusal =
                "L'ajustement n'a pas abouti : aucun jeu de paramètres ne donne de prédiction.";
            return result;
        }
        FsrsParams fitted = current;
        fitted.w = centre;
        for (std::size_t k = 0; k < free.size(); ++k)
            fitted.w[free[k]] =
                std::clamp(FromCoordinate(free[k], objective.Best()[static_cast<Eigen::Index>(k)]),
                           kBounds[free[k]].first, kBounds[free[k]].second);
        OrderFirstStabilities(fitted.w, firstCounts);
        const FitMeasures after = Measure(histories, fitted);
        if (!AllFinite(fitted) || !std::isfinite(after.logLoss) || !std::isfinite(after.rmseBins)) {
            result.refusal =
                "L'ajustement n'a pas abouti : les paramètres trouvés ne donnent pas de "
                "prédiction.";
            return result;
        }
        result.fitted = fitted;
        result.after = after;
        result.kept = after.logLoss < result.before.logLoss;
        progress(1.0);
    } catch (const Cancelled&) {
        result = FitResult{};
        result.fitted = current;
        result.scored = histories.Scored();
        result.refusal = "Ajustement interrompu.";
    }
    return result;
}
