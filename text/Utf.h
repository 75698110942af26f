// UTF-8 and UTF-16: the one UTF-8 codec of the program, used by the
// Windows-1252 conversion and by the files that come from other programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf {

// What Decode gives for a byte that starts no valid UTF-8 sequence.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Encoding and decoding one code point are inline: saving a list decodes
// every character it holds, and fitting a text re-encodes each.

// Appends the UTF-8 form of `cp`.
inline void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point at `i`, moving `i` past it; kInvalid (one byte consumed)
// for a malformed, overlong or surrogate sequence.
inline char32_t Decode(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    if (i + static_cast<std::size_t>(n) >= s.size()) {
        ++i;
        return kInvalid;
    }
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

bool IsValidUtf8(std::string_view s);
// UTF-16 without its BOM; an unpaired surrogate or a last odd byte becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool littleEndian);

}  // namespace utf
