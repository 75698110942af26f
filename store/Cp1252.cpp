// Windows-1252 <-> UTF-8. The five bytes that Windows-1252 leaves unassigned
// map to the C1 control of the same value, so the mapping covers all 256 bytes
// and a file read and written back keeps every byte.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Cp1252.h"
#include "FichierGest.h"

namespace {

constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char32_t ByteToCodePoint(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t{b};
}

// The Windows-1252 byte of a code point, or '?' when it has none.
unsigned char CodePointToByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at `i` and advances past it. A malformed sequence
// yields U+FFFD for one byte, which then maps to '?'.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The UTF-8 form of each byte: its length, then up to three bytes.
constexpr std::array<std::array<unsigned char, 4>, 256> MakeUtf8Forms() {
    std::array<std::array<unsigned char, 4>, 256> forms{};
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = ByteToCodePoint(static_cast<unsigned char>(b));
        auto& f = forms[static_cast<std::size_t>(b)];
        if (cp < 0x80) {
            f = {1, static_cast<unsigned char>(cp), 0, 0};
        } else if (cp < 0x800) {
            f = {2, static_cast<unsigned char>(0xC0 | (cp >> 6)), static_cast<unsigned char>(0x80 | (cp & 0x3F)), 0};
        } else {
            f = {3, static_cast<unsigned char>(0xE0 | (cp >> 12)),
                 static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<unsigned char>(0x80 | (cp & 0x3F))};
        }
    }
    return forms;
}
constexpr auto kUtf8Forms = MakeUtf8Forms();

}  // namespace

char* DecodeCp1252(std::string_view bytes, char* out) {
    const char* in = bytes.data();
    const char* const last = in + bytes.size();
    while (in < last) {
        // Eight bytes at a time: the ASCII run before the first high byte is
        // copied whole, then that byte is decoded on its own.
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        std::memcpy(out, &word, 8);
        const auto valid = static_cast<int>(std::min<std::ptrdiff_t>(last - in, 8));
        std::uint64_t high = word & 0x8080808080808080u;
        if (valid < 8) high &= (std::uint64_t{1} << (valid * 8)) - 1;
        if constexpr (std::endian::native != std::endian::little) high = high ? 1 : 0;
        if (high == 0) {
            in += valid, out += valid;
            continue;
        }
        const int ascii = std::countr_zero(high) / 8;
        in += ascii, out += ascii;
        const auto& form = kUtf8Forms[static_cast<unsigned char>(*in++)];
        std::memcpy(out, form.data() + 1, kMaxUtf8PerByte);
        out += form[0];
    }
    return out;
}

std::size_t EncodeCp1252(std::string_view text, char* out, std::size_t cap) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < cap; ++n) {
        out[n] = static_cast<char>(CodePointToByte(DecodeUtf8(text, i)));
    }
    return n;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string padded(bytes);
    padded.append(kDecodeOverread, '\0');
    std::string out(bytes.size() * kMaxUtf8PerByte + kDecodeOverread, '\0');
    out.resize(static_cast<std::size_t>(DecodeCp1252(padded.substr(0, bytes.size()), out.data()) - out.data()));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out(text.size(), '\0');
    out.resize(EncodeCp1252(text, out.data(), out.size()));
    return out;
}

std::string FitText(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars && IsAscii(text)) return std::string(text);
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < maxChars; ++chars) {
        AppendUtf8(out, ByteToCodePoint(CodePointToByte(DecodeUtf8(text, i))));
    }
    return out;
}
