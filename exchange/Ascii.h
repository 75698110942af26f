// ASCII case for the keywords of the files read and written: Anki's header
// keys, file extensions, column titles.
#pragma once

#include <string>
#include <string_view>

namespace exchange {

inline std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace exchange
