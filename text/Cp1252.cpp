#include "Cp1252.h"

#include <cstdint>
#include <cstring>

using namespace cp1252;

namespace {

// The Windows-1252 byte of a code point, or '?' when it has none.
unsigned char ByteOrQuestionMark(char32_t cp) {
    const int b = CodePointToByte(cp);
    return static_cast<unsigned char>(b < 0 ? '?' : b);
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

}  // namespace

std::size_t EncodeCp1252(std::string_view text, char* out, std::size_t cap) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < cap; ++n) {
        out[n] = static_cast<char>(ByteOrQuestionMark(DecodeUtf8(text, i)));
    }
    return n;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    // The decoder reads past its input, so it must see the padded copy: a
    // std::string cut from it would end where the input does.
    std::string padded(bytes);
    padded.append(kDecodeOverread, '\0');
    const std::string_view input = std::string_view(padded).substr(0, bytes.size());
    std::string out(bytes.size() * kMaxUtf8PerByte + kDecodeOverread, '\0');
    out.resize(static_cast<std::size_t>(DecodeCp1252(input, out.data()) - out.data()));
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
        AppendUtf8(out, ByteToCodePoint(ByteOrQuestionMark(DecodeUtf8(text, i))));
    }
    return out;
}
