// The time the program reads: the verdict's time, the answer's duration, what
// is due now, which day it is, the stamp of a file set aside. A test or the
// learning simulation sets it, so that a run can cross midnight or a month in
// a second. It sits at the bottom so that the journal and the learning layer
// read the same clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Unix time in milliseconds, from the clock set for testing when there is one.
std::int64_t NowMs();

// Replaces the clock; an empty function restores the system's. Not thread-safe:
// set it before the code under test runs.
void SetClockForTesting(std::function<std::int64_t()> clock);

// The local calendar time, in the process's time zone, of the second that
// holds the Unix time `ms` (rounded down, before 1970 too).
std::tm LocalTime(std::int64_t ms);

// Where a file that is set aside goes: "path.YYYY-MM-DD-HHMMSS" at the time
// now, with "-2", "-3"... when that name, or that name with one of
// `companions` appended (the files that go with it), is taken.
std::string DatedName(const std::string& path, std::span<const std::string_view> companions = {});
