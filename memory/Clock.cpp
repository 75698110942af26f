/*
 * Gives the current Unix time in milliseconds, from the test clock when one is set and otherwise
 * from the system clock, and turns such a time into local calendar time.
 */
#include "Clock.h"

#include <chrono>
#include <utility>

namespace {
std::function<std::int64_t()>& TestClock() {
    static std::function<std::int64_t()> clock;
    return clock;
}
}  // namespace

std::int64_t NowMs() {
    if (const auto& clock = TestClock()) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetClockForTesting(std::function<std::int64_t()> clock) { TestClock() = std::move(clock); }

std::tm LocalTime(std::int64_t ms) {
    // Rounds toward minus infinity, so ms = -1 gives second -1.
    const auto seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}
