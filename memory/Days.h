// The calendar of the learning layer. Days are local calendar days, starting
// at local midnight in the process's time zone; the model itself knows only
// how many of them have passed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The day number counts days from 1970-01-01 on the local calendar.
std::int64_t LocalDayNumber(std::int64_t ms);
// The Unix time of the local midnight that starts that day (the first moment
// of the day when a clock change skips midnight).
std::int64_t LocalMidnightMs(std::int64_t dayNumber);

// A local date as the messages write it: "18/12/2026".
std::string FrenchDate(std::int64_t ms);

// Every offset from UTC is a whole number of quarter-hours, so a quarter-hour
// lies within one local day.
inline constexpr std::int64_t kQuarterHourMs = 15 * 60 * 1000;
// The quarter-hour that holds `ms`, counted from 1970 (rounded down, before
// 1970 too).
constexpr std::int64_t QuarterHourOf(std::int64_t ms) {
    return ms >= 0 ? ms / kQuarterHourMs : (ms - kQuarterHourMs + 1) / kQuarterHourMs;
}

// LocalDayNumber with the answers of the last quarter-hours kept. For one
// pass over many cards; it does not follow a change of time zone made
// meanwhile.
class LocalDays {
public:
    std::int64_t Of(std::int64_t ms) {
        const std::int64_t quarter = QuarterHourOf(ms);
        Entry& e = entries_[static_cast<std::size_t>(quarter) & (entries_.size() - 1)];
        if (!e.valid || e.quarter != quarter) e = {quarter, LocalDayNumber(quarter * kQuarterHourMs), true};
        return e.day;
    }
    // LocalMidnightMs, kept likewise.
    std::int64_t MidnightOf(std::int64_t day) {
        Midnight& m = midnights_[static_cast<std::size_t>(day) & (midnights_.size() - 1)];
        if (!m.valid || m.day != day) m = {day, LocalMidnightMs(day), true};
        return m.ms;
    }

private:
    struct Entry {
        std::int64_t quarter = 0, day = 0;
        bool valid = false;
    };
    struct Midnight {
        std::int64_t day = 0, ms = 0;
        bool valid = false;
    };
    std::array<Entry, 1024> entries_{};
    std::array<Midnight, 256> midnights_{};
};
