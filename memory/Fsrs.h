// The memory model: FSRS-6 with its published default parameters, written
// from its equations. A card's memory is a stability (the days until recall
// falls to 90 %) and a difficulty (1 to 10); each answer moves both. There is
// no fuzz on intervals, so that a replay of the answers gives the same cards.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

struct FsrsParams {
    std::array<double, 21> w;
    double desiredRetention = 0.9;
};

inline constexpr FsrsParams kDefaultParams{
    {0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, 0.1666, 0.796, 1.4835, 0.0614, 0.2629,
     1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542},
    0.9};

// The program grades a typed answer as Again (wrong), Hard (near, in a
// revision) or Good (right); the model knows the four grades.
enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

namespace fsrs {
template <class T>
struct State {
    T stability;
    T difficulty;
};
}  // namespace fsrs
using MemoryState = fsrs::State<double>;

// The bounds the model keeps its state within.
inline constexpr double kMinStability = 0.001;
inline constexpr double kMaxStability = 36500.0;
inline constexpr int kMaxIntervalDays = 36500;

// The formulas, one copy for plain numbers and for the fit's numbers, which
// carry their derivatives along: T is double or such a number.
namespace fsrs {

template <class T>
using Weights = std::array<T, 21>;

template <class T>
T Decay(const Weights<T>& w) {
    return -w[20];
}

// The factor that makes the curve pass through 90 % at t = S.
template <class T>
T Factor(const Weights<T>& w) {
    using std::pow;
    return pow(0.9, 1.0 / Decay(w)) - 1.0;
}

// Decides as std::clamp does, for any T.
template <class T>
T Clamp(const T& v, double lo, double hi) {
    return v < lo ? T(lo) : hi < v ? T(hi) : v;
}

template <class T>
T ClampStability(const T& s) {
    return Clamp(s, kMinStability, kMaxStability);
}

template <class T>
T ClampDifficulty(const T& d) {
    return Clamp(d, 1.0, 10.0);
}

inline double Grade(Rating r) { return static_cast<double>(static_cast<int>(r)); }

template <class T>
T Retrievability(double elapsedDays, const T& stability, const Weights<T>& w) {
    using std::pow;
    return pow(1.0 + Factor(w) * std::max(elapsedDays, 0.0) / stability, Decay(w));
}

template <class T>
T InitialDifficultyUnclamped(Rating r, const Weights<T>& w) {
    using std::exp;
    return w[4] - exp(w[5] * (Grade(r) - 1.0)) + 1.0;
}

template <class T>
T NextDifficulty(const T& d, Rating r, const Weights<T>& w) {
    const T delta = -w[6] * (Grade(r) - 3.0);
    const T damped = d + delta * (10.0 - d) / 9.0;
    // Mean reversion towards the initial difficulty of an Easy first answer.
    return ClampDifficulty(w[7] * InitialDifficultyUnclamped(Rating::Easy, w) +
                           (1.0 - w[7]) * damped);
}

template <class T>
T ShortTermStability(const T& s, Rating r, const Weights<T>& w) {
    using std::exp, std::pow;
    T increase = exp(w[17] * (Grade(r) - 3.0 + w[18])) * pow(s, -w[19]);
    if ((r == Rating::Good || r == Rating::Easy) && increase < 1.0) increase = T(1.0);
    return ClampStability(s * increase);
}

template <class T>
T RecallStability(const T& s, const T& d, const T& retr, Rating r, const Weights<T>& w) {
    using std::exp, std::expm1, std::pow;
    const T hardPenalty = r == Rating::Hard ? w[15] : T(1.0);
    const T easyBonus = r == Rating::Easy ? w[16] : T(1.0);
    return ClampStability(s * (1.0 + exp(w[8]) * (11.0 - d) * pow(s, -w[9]) *
                                         expm1((1.0 - retr) * w[10]) * hardPenalty * easyBonus));
}

template <class T>
T ForgetStability(const T& s, const T& d, const T& retr, const Weights<T>& w) {
    using std::exp, std::pow;
    const T longTerm =
        w[11] * pow(d, -w[12]) * (pow(s + 1.0, w[13]) - 1.0) * exp((1.0 - retr) * w[14]);
    // A lapse never leaves the card more stable than a same-day Again would.
    const T shortTerm = s / exp(w[17] * w[18]);
    return ClampStability(shortTerm < longTerm ? shortTerm : longTerm);
}

template <class T>
State<T> InitialState(Rating r, const Weights<T>& w) {
    return {ClampStability(w[static_cast<std::size_t>(static_cast<int>(r) - 1)]),
            ClampDifficulty(InitialDifficultyUnclamped(r, w))};
}

// After an answer on the same local day as the last one.
template <class T>
State<T> SameDayState(const State<T>& state, Rating r, const Weights<T>& w) {
    return {ShortTermStability(state.stability, r, w), NextDifficulty(state.difficulty, r, w)};
}

// After an answer on a later day, given at recall `retr`.
template <class T>
State<T> LaterDayState(const State<T>& state, const T& retr, Rating r, const Weights<T>& w) {
    return {r == Rating::Again ? ForgetStability(state.stability, state.difficulty, retr, w)
                               : RecallStability(state.stability, state.difficulty, retr, r, w),
            NextDifficulty(state.difficulty, r, w)};
}

}  // namespace fsrs

// The probability of recall `elapsedDays` after the last review (FSRS-6's
// power curve, whose decay is w20).
double Retrievability(double elapsedDays, double stability, const FsrsParams& params);

// The days until recall falls to `retention`, before rounding and clamping.
double NextIntervalRaw(double stability, double retention, const FsrsParams& params);
// The interval at the desired retention, in whole days within [1, 36500].
int NextIntervalDays(double stability, const FsrsParams& params);

// The state after a card's first answer.
MemoryState InitialState(Rating rating, const FsrsParams& params);
// The state after an answer `elapsedDays` whole days after the last one: 0
// uses the model's same-day formula, more the recall or forget formula at the
// retrievability of that moment.
MemoryState NextState(MemoryState state, std::int64_t elapsedDays, Rating rating, const FsrsParams& params);
