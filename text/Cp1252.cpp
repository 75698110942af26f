#include "Cp1252.h"

#include <cstdint>
#include <cstring>

#include "Utf.h"

using namespace cp1252;

namespace {

// The Windows-1252 byte of a code point, or '?' when it has none (also for
// utf::kInvalid, a malformed byte).
unsigned char ByteOrQuestionMark(char32_t cp) {
    const int b = CodePointToByte(cp);
    return static_cast<unsigned char>(b < 0 ? '?' : b);
}

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::size_t Cp1252Utf8Size(std::string_view bytes) {
    std::size_t size = 0;
    for (const char b : bytes) size += kUtf8Forms[static_cast<unsigned char>(b)][0];
    return size;
}

// Writes the UTF-8 of Windows-1252 `bytes` at `out`; returns its end.
char* PutCp1252(char* out, std::string_view bytes) {
    for (const char b : bytes) {
        const auto& form = kUtf8Forms[static_cast<unsigned char>(b)];
        for (int k = 0; k < form[0]; ++k)
            *out++ = static_cast<char>(form[static_cast<std::size_t>(k) + 1]);
    }
    return out;
}

}  // namespace

std::size_t EncodeCp1252(std::string_view text, char* out, std::size_t cap) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < cap; ++n) {
        out[n] = static_cast<char>(ByteOrQuestionMark(utf::Decode(text, i)));
    }
    return n;
}

void AppendCp1252(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    out.resize(at + Cp1252Utf8Size(bytes));
    PutCp1252(out.data() + at, bytes);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    // Sized exactly from the table before decoding: a spreadsheet of some
    // megabytes would otherwise take three times its size in memory first.
    std::string text(Cp1252Utf8Size(bytes), '\0');
    PutCp1252(text.data(), bytes);
    return text;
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
        utf::Append(out, ByteToCodePoint(ByteOrQuestionMark(utf::Decode(text, i))));
    }
    return out;
}
