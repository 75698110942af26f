// Tests of local days run in a fixed time zone with summer time, so that
// midnight and the clock changes fall where the test says.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "Clock.h"

inline void UseParisTime() {
    ::setenv("TZ", "Europe/Paris", 1);
    ::tzset();
}

// Unix ms of a local date and time in the zone in use.
inline std::int64_t LocalMs(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t)) * 1000;
}

// Sets the clock for the life of the object.
class FixedClock {
public:
    explicit FixedClock(std::int64_t ms) : now_(ms) {
        SetClockForTesting([this] { return now_; });
    }
    ~FixedClock() { SetClockForTesting({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    void Set(std::int64_t ms) { now_ = ms; }

private:
    std::int64_t now_;
};
