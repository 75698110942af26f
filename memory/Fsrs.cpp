/*
 * Applies the templated fsrs formulas to plain numbers, with the weights taken from an FsrsParams,
 * and derives intervals by solving the retrievability curve for time.
 */
#include "Fsrs.h"

#include <algorithm>
#include <cmath>

double Retrievability(double elapsedDays, double stability, const FsrsParams& params) {
    return fsrs::Retrievability(elapsedDays, stability, params.w);
}

double NextIntervalRaw(double stability, double retention, const FsrsParams& params) {
    // Solving R = (1 + F t / S)^decay for t gives t = S / F (R^(1 / decay) - 1); at R = 0.9 this
    // is t = S.
    return stability / fsrs::Factor(params.w) *
           (std::pow(retention, 1.0 / fsrs::Decay(params.w)) - 1.0);
}

int NextIntervalDays(double stability, const FsrsParams& params) {
    // Rounded before clamping: a raw 0.4 days rounds to 0 and becomes 1 day.
    const double days = std::round(NextIntervalRaw(stability, params.desiredRetention, params));
    return static_cast<int>(std::clamp(days, 1.0, static_cast<double>(kMaxIntervalDays)));
}

MemoryState InitialState(Rating rating, const FsrsParams& params) {
    return fsrs::InitialState(rating, params.w);
}

MemoryState NextState(MemoryState state, std::int64_t elapsedDays, Rating rating, const FsrsParams& params) {
    // A negative gap takes the same-day formula too, never the retrievability curve.
    if (elapsedDays <= 0) return fsrs::SameDayState(state, rating, params.w);
    const double retr =
        fsrs::Retrievability(static_cast<double>(elapsedDays), state.stability, params.w);
    return fsrs::LaterDayState(state, retr, rating, params.w);
}
