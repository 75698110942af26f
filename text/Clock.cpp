/*
 * Gives the program one clock: NowMs reads a function installed by SetClockForTesting when there
 * is one, else the system clock. LocalTime turns its milliseconds into local calendar time, and
 * DatedName builds from that a free stamped file name.
 */
#include "Clock.h"

#include <chrono>
#include <filesystem>
#include <utility>

namespace {
// The function-local static is created on first use.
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
    // Rounds down before 1970 too: ms = −1 gives −1 / 1000 = 0 with remainder −1, so the result is
    // second −1; ms = −1000 gives exactly −1.
    const auto seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

std::string DatedName(const std::string& path, std::span<const std::string_view> companions) {
    const std::tm local = LocalTime(NowMs());
    char time[32];
    const std::size_t length = std::strftime(time, sizeof time, "%Y-%m-%d-%H%M%S", &local);
    const std::string stamp = path + "." + std::string(time, length);
    const auto taken = [&companions](const std::string& name) {
        if (std::filesystem::exists(name)) return true;
        for (const std::string_view companion : companions) {
            if (std::filesystem::exists(name + std::string(companion))) return true;
        }
        return false;
    };
    std::string name = stamp;
    // The first clash tries "-2", then "-3", until neither the name nor any companion name exists.
    for (int n = 2; taken(name); ++n) name = stamp + "-" + std::to_string(n);
    return name;
}
