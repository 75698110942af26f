// Typical vocabulary for the benchmarks' lists: words of 3 to 14 letters with
// accents here and there, the same in every benchmark for a given seed.
#pragma once

#include <iterator>
#include <random>
#include <string>

inline std::string Word(std::mt19937& rng) {
    static const char* const syllables[] = {"ma",      "ri", "to",  "ch\u00E9", "lu",
                                            "n\u00E8", "ve", "par", "sol",      "qu\u00EA",
                                            "tre",     "on", "ba",  "\u00E7a"};
    std::string w;
    const int n = 2 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) w += syllables[rng() % std::size(syllables)];
    return w;
}
