#include "Fsrs.h"

#include "Clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

double Retrievability(double elapsedDays, double stability, const FsrsParams& params) {
    return fsrs::Retrievability(elapsedDays, stability, params.w);
}

double NextIntervalRaw(double stability, double retention, const FsrsParams& params) {
    return stability / fsrs::Factor(params.w) *
           (std::pow(retention, 1.0 / fsrs::Decay(params.w)) - 1.0);
}

int NextIntervalDays(double stability, const FsrsParams& params) {
    const double days = std::round(NextIntervalRaw(stability, params.desiredRetention, params));
    return static_cast<int>(std::clamp(days, 1.0, static_cast<double>(kMaxIntervalDays)));
}

MemoryState InitialState(Rating rating, const FsrsParams& params) {
    return fsrs::InitialState(rating, params.w);
}

MemoryState NextState(MemoryState state, std::int64_t elapsedDays, Rating rating, const FsrsParams& params) {
    if (elapsedDays <= 0) return fsrs::SameDayState(state, rating, params.w);
    const double retr =
        fsrs::Retrievability(static_cast<double>(elapsedDays), state.stability, params.w);
    return fsrs::LaterDayState(state, retr, rating, params.w);
}

std::int64_t LocalDayNumber(std::int64_t ms) {
    const std::tm local = LocalTime(ms);
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

std::int64_t LocalMidnightMs(std::int64_t dayNumber) {
    int y, m, d;
    CivilFromDays(dayNumber, y, m, d);
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = m - 1;
    local.tm_mday = d;
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    // Where a clock change skips midnight, mktime may land on the day before
    // or after; the day starts at the first local time that belongs to it.
    if (LocalDayNumber(static_cast<std::int64_t>(t) * 1000) < dayNumber) {
        while (LocalDayNumber(static_cast<std::int64_t>(t) * 1000) < dayNumber) t += 900;
    } else {
        while (LocalDayNumber(static_cast<std::int64_t>(t - 900) * 1000) >= dayNumber) t -= 900;
    }
    return static_cast<std::int64_t>(t) * 1000;
}
