// The KDE trainers' .kvtml (version 2), read with expat.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct TKvtmlEntry {
    int line = 0;  // where the entry's element starts
    std::string term1, term2, comment;
};

struct TKvtml {
    std::string title;
    std::vector<TKvtmlEntry> entries;
    // Why reading stopped early, in French, and on which line; empty when
    // the whole file was read.
    std::string error;
    int errorLine = 0;
};

// The first two translations of each entry (those of the first two
// identifiers) and the first comment among them.
TKvtml ParseKvtml(std::string_view bytes);

}  // namespace exchange
