// The time every part of the learning layer reads: the verdict's time, the
// answer's duration, what is due now, which day it is. A test or the learning
// simulation sets it, so that a run can cross midnight or a month in a second.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

// Unix time in milliseconds, from the clock set for testing when there is one.
std::int64_t NowMs();

// Replaces the clock; an empty function restores the system's. Not thread-safe:
// set it before the code under test runs.
void SetClockForTesting(std::function<std::int64_t()> clock);

// The local calendar time, in the process's time zone, of the second that
// holds the Unix time `ms` (rounded down, before 1970 too).
std::tm LocalTime(std::int64_t ms);
