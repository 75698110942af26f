// The memory model: FSRS-6 with its published default parameters, written
// from its equations. A card's memory is a stability (the days until recall
// falls to 90 %) and a difficulty (1 to 10); each answer moves both. There is
// no fuzz on intervals, so that a replay of the answers gives the same cards.
#pragma once

#include <array>
#include <cstdint>

struct FsrsParams {
    std::array<double, 21> w;
    double desiredRetention = 0.9;
};

inline constexpr FsrsParams kDefaultParams{
    {0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, 0.1666, 0.796, 1.4835, 0.0614, 0.2629,
     1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542},
    0.9};

// The program grades a typed answer as Again (wrong) or Good (right); the
// model knows the four grades.
enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct MemoryState {
    double stability;
    double difficulty;
};

// The bounds the model keeps its state within.
inline constexpr double kMinStability = 0.001;
inline constexpr double kMaxStability = 36500.0;
inline constexpr int kMaxIntervalDays = 36500;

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
