// How a benchmark reports a figure it judges against its target: one line
// for the reader, and, where MNEMOVA_FIGURES names a file (bench/all.sh sets
// it), the same figure appended to that file as one line of tab-separated
// fields, which bench/all.sh gathers into one table:
//   program  figure  measured  unit  comparison  target  met|MISSED
#pragma once

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string>

enum class TAim { AtMost, Below, AtLeast };

// Prints the figure and returns whether it meets its target. `unit` is empty
// for a ratio.
inline bool Figure(const std::string& what, double measured, TAim aim, double target,
                   const std::string& unit = "") {
    const bool met = aim == TAim::AtMost  ? measured <= target
                     : aim == TAim::Below ? measured < target
                                          : measured >= target;
    const char* comparison = aim == TAim::AtMost ? "<=" : aim == TAim::Below ? "<" : ">=";
    const char* verdict = met ? "met" : "MISSED";
    const std::string withUnit = unit.empty() ? "" : " " + unit;
    std::printf("%-48s %8.2f%-3s (target %s %.2f%s)  %s\n", what.c_str(), measured,
                withUnit.c_str(), comparison, target, withUnit.c_str(), verdict);
    std::fflush(stdout);
    if (const char* file = std::getenv("MNEMOVA_FIGURES"); file != nullptr && *file != '\0') {
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%s\t%s\t%.4g\t%s\t%s\t%.4g\t%s\n", program_invocation_short_name,
                         what.c_str(), measured, unit.c_str(), comparison, target, verdict);
            std::fclose(out);
        }
    }
    return met;
}
