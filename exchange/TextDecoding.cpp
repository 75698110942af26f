#include "TextDecoding.h"

#include <algorithm>
#include <optional>

#include "Cp1252.h"
#include "Utf.h"

namespace exchange {

namespace {

// UTF-16 without a BOM: text files hold no zero bytes, but the ASCII of a
// UTF-16 file (line ends and separators at least) has one in every unit, all
// on the same side. Its line ends are whole units, and its first line holds
// such zeros too: a UTF-8 file whose terms hold U+0000 (an export of a list
// that holds it) has none before its first line end, the header.
bool LooksLikeUtf16(std::string_view bytes, bool& littleEndian) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1 << 16) & ~std::size_t{1};
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        even += bytes[i] == '\0';
        odd += bytes[i + 1] == '\0';
    }
    const std::size_t units = n / 2;
    if (units == 0) return false;
    littleEndian = odd > even;
    const std::size_t on = std::max(even, odd), off = std::min(even, odd);
    if (on * 16 < units || off * 20 > on) return false;
    // The byte of a unit that ASCII fills, and the zero beside it.
    const std::size_t low = littleEndian ? 0 : 1, high = 1 - low;
    bool zeroOnFirstLine = false, lineEnded = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char b = bytes[i];
        if (b == '\0' && i % 2 == high && !lineEnded) zeroOnFirstLine = true;
        if (b != '\n' && b != '\r') continue;
        // Every line end byte ends a line: no character outside Windows-1252
        // holds one in UTF-16, so one that does not is no line end of UTF-16.
        if (i % 2 != low || bytes[i - low + high] != '\0') return false;
        lineEnded = true;
    }
    return zeroOnFirstLine;
}

// A UTF-8 file with some lines in Windows-1252 (pasted from elsewhere): each
// line that is not UTF-8 is read as Windows-1252 and its number kept. Null
// when no line shows UTF-8 of its own: the file is Windows-1252.
std::optional<std::string> DecodeMixed(std::string_view bytes, bool utf8Known,
                                       std::vector<int>& windowsLines) {
    // Each line without its end, in order; a loop of our own, since
    // find_first_of calls memchr for every byte.
    auto forEachLine = [bytes](auto&& visit) {
        std::size_t start = 0;
        for (;;) {
            std::size_t end = start;
            while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
            if (!visit(start, end)) return;
            if (end == bytes.size()) return;
            start =
                end +
                (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
        }
    };
    bool utf8 = utf8Known;
    if (!utf8) {
        forEachLine([&](std::size_t start, std::size_t end) {
            const std::string_view line = bytes.substr(start, end - start);
            utf8 = std::any_of(line.begin(), line.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
                   utf::IsValidUtf8(line);
            return !utf8;
        });
    }
    if (!utf8) return std::nullopt;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    std::size_t copied = 0;
    int number = 0;
    forEachLine([&](std::size_t start, std::size_t end) {
        ++number;
        const std::string_view line = bytes.substr(start, end - start);
        if (!utf::IsValidUtf8(line)) {
            text.append(bytes.substr(copied, start - copied));
            AppendCp1252(text, line);
            copied = end;
            windowsLines.push_back(number);
        }
        return true;
    });
    text.append(bytes.substr(copied));
    return text;
}

}  // namespace

std::string DecodeText(std::string_view bytes, TEncoding& encoding,
                       std::vector<int>& windowsLines) {
    if (bytes.starts_with("\xFF\xFE")) {
        encoding = TEncoding::Utf16LE;
        return utf::FromUtf16(bytes.substr(2), true);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        encoding = TEncoding::Utf16BE;
        return utf::FromUtf16(bytes.substr(2), false);
    }
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom) bytes.remove_prefix(3);
    bool little = true;
    if (!bom && LooksLikeUtf16(bytes, little)) {
        encoding = little ? TEncoding::Utf16LE : TEncoding::Utf16BE;
        return utf::FromUtf16(bytes, little);
    }
    encoding = bom ? TEncoding::Utf8Bom : TEncoding::Utf8;
    if (utf::IsValidUtf8(bytes)) return std::string(bytes);
    if (auto mixed = DecodeMixed(bytes, bom, windowsLines)) return std::move(*mixed);
    encoding = TEncoding::Windows1252;
    return Cp1252ToUtf8(bytes);
}

}  // namespace exchange
