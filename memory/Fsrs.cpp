#include "Fsrs.h"

#include <algorithm>
#include <cmath>

namespace {

double Decay(const FsrsParams& p) { return -p.w[20]; }
// The factor that makes the curve pass through 90 % at t = S.
double Factor(const FsrsParams& p) { return std::pow(0.9, 1.0 / Decay(p)) - 1.0; }

double ClampStability(double s) { return std::clamp(s, kMinStability, kMaxStability); }
double ClampDifficulty(double d) { return std::clamp(d, 1.0, 10.0); }

double Grade(Rating r) { return static_cast<double>(static_cast<int>(r)); }

double InitialDifficultyUnclamped(Rating r, const FsrsParams& p) {
    return p.w[4] - std::exp(p.w[5] * (Grade(r) - 1.0)) + 1.0;
}

double NextDifficulty(double d, Rating r, const FsrsParams& p) {
    const double delta = -p.w[6] * (Grade(r) - 3.0);
    const double damped = d + delta * (10.0 - d) / 9.0;
    // Mean reversion towards the initial difficulty of an Easy first answer.
    return ClampDifficulty(p.w[7] * InitialDifficultyUnclamped(Rating::Easy, p) + (1.0 - p.w[7]) * damped);
}

double ShortTermStability(double s, Rating r, const FsrsParams& p) {
    double increase = std::exp(p.w[17] * (Grade(r) - 3.0 + p.w[18])) * std::pow(s, -p.w[19]);
    if (r == Rating::Good || r == Rating::Easy) increase = std::max(increase, 1.0);
    return ClampStability(s * increase);
}

double RecallStability(double s, double d, double retr, Rating r, const FsrsParams& p) {
    const double hardPenalty = r == Rating::Hard ? p.w[15] : 1.0;
    const double easyBonus = r == Rating::Easy ? p.w[16] : 1.0;
    return ClampStability(s * (1.0 + std::exp(p.w[8]) * (11.0 - d) * std::pow(s, -p.w[9]) *
                                         std::expm1((1.0 - retr) * p.w[10]) * hardPenalty * easyBonus));
}

double ForgetStability(double s, double d, double retr, const FsrsParams& p) {
    const double longTerm = p.w[11] * std::pow(d, -p.w[12]) * (std::pow(s + 1.0, p.w[13]) - 1.0) *
                            std::exp((1.0 - retr) * p.w[14]);
    // A lapse never leaves the card more stable than a same-day Again would.
    const double shortTerm = s / std::exp(p.w[17] * p.w[18]);
    return ClampStability(std::min(longTerm, shortTerm));
}

}  // namespace

double Retrievability(double elapsedDays, double stability, const FsrsParams& params) {
    return std::pow(1.0 + Factor(params) * std::max(elapsedDays, 0.0) / stability, Decay(params));
}

double NextIntervalRaw(double stability, double retention, const FsrsParams& params) {
    return stability / Factor(params) * (std::pow(retention, 1.0 / Decay(params)) - 1.0);
}

int NextIntervalDays(double stability, const FsrsParams& params) {
    const double days = std::round(NextIntervalRaw(stability, params.desiredRetention, params));
    return static_cast<int>(std::clamp(days, 1.0, static_cast<double>(kMaxIntervalDays)));
}

MemoryState InitialState(Rating rating, const FsrsParams& params) {
    return {ClampStability(params.w[static_cast<std::size_t>(static_cast<int>(rating) - 1)]),
            ClampDifficulty(InitialDifficultyUnclamped(rating, params))};
}

MemoryState NextState(MemoryState state, std::int64_t elapsedDays, Rating rating, const FsrsParams& params) {
    double stability;
    if (elapsedDays <= 0) {
        stability = ShortTermStability(state.stability, rating, params);
    } else {
        const double retr = Retrievability(static_cast<double>(elapsedDays), state.stability, params);
        stability = rating == Rating::Again ? ForgetStability(state.stability, state.difficulty, retr, params)
                                            : RecallStability(state.stability, state.difficulty, retr, rating, params);
    }
    return {stability, NextDifficulty(state.difficulty, rating, params)};
}
