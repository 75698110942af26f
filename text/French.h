// French numbers as the program's texts write them.
#pragma once

#include <string>
#include <string_view>

// "1 mot", "3 mots": a count and its noun, with what agrees with it; 0 and 1
// take the singular, as in French.
inline std::string CountOf(long long count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + ' ' + std::string(count < 2 ? singular : plural);
}
