// Windows-1252 <-> UTF-8: the one table of the program, shared by the record
// files and the edits. The five bytes that Windows-1252 leaves unassigned map
// to the C1 control of the same value, so the mapping covers all 256 bytes
// and a file read and written back keeps every byte.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// Text conversion at the file's edge.
std::string Cp1252ToUtf8(std::string_view bytes);
// Appends the UTF-8 of Windows-1252 `bytes` to `out` (a line of an imported
// file that is not UTF-8).
void AppendCp1252(std::string& out, std::string_view bytes);
// Characters Windows-1252 cannot hold, and malformed UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view text);
// Maps `text` into the Windows-1252 repertoire and cuts it to `maxChars`.
std::string FitText(std::string_view text, std::size_t maxChars);

// Allocation-free forms of the conversion, for loading and saving.

// Longest UTF-8 form of one Windows-1252 byte.
inline constexpr std::size_t kMaxUtf8PerByte = 3;
// Bytes that DecodeCp1252 may read past the end of its input.
inline constexpr std::size_t kDecodeOverread = 16;
// Writes the Windows-1252 form of `text` to `out`, at most `cap` bytes;
// returns how many were written.
std::size_t EncodeCp1252(std::string_view text, char* out, std::size_t cap);

// Decoding runs once per field of every record loaded, so it lives here to be
// inlined into the loader.
namespace cp1252 {

inline constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char32_t ByteToCodePoint(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t{b};
}

// The Windows-1252 byte of a code point, or -1 when the set has none.
constexpr int CodePointToByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
    }
    return -1;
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
            f = {2, static_cast<unsigned char>(0xC0 | (cp >> 6)),
                 static_cast<unsigned char>(0x80 | (cp & 0x3F)), 0};
        } else {
            f = {3, static_cast<unsigned char>(0xE0 | (cp >> 12)),
                 static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)),
                 static_cast<unsigned char>(0x80 | (cp & 0x3F))};
        }
    }
    return forms;
}
inline constexpr auto kUtf8Forms = MakeUtf8Forms();

// Bit i set when byte i of the 16 at `p` is not ASCII.
inline unsigned HighBytes16(const char* p) {
#if defined(__SSE2__) || defined(_M_X64)
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
    unsigned mask = 0;
    for (int i = 0; i < 16; ++i) mask |= (static_cast<unsigned char>(p[i]) >> 7) << i;
    return mask;
#endif
}

}  // namespace cp1252

// Writes the UTF-8 form of Windows-1252 `bytes` at `out`, which has room for
// kMaxUtf8PerByte bytes per input byte plus kDecodeOverread; returns the end
// of what was written. The kDecodeOverread bytes after the input must be
// readable (their values do not matter).
inline char* DecodeCp1252(std::string_view bytes, char* out) {
    using namespace cp1252;
    const char* in = bytes.data();
    const char* const last = in + bytes.size();
    while (in < last) {
        // Sixteen bytes at a time: the ASCII run before the first high byte is
        // copied whole, then that byte is decoded on its own.
        std::memcpy(out, in, 16);
        const auto valid = static_cast<int>(std::min<std::ptrdiff_t>(last - in, 16));
        const unsigned high = HighBytes16(in) & ((1u << valid) - 1);
        if (high == 0) {
            in += valid, out += valid;
            continue;
        }
        const int ascii = std::countr_zero(high);
        in += ascii, out += ascii;
        const auto& form = kUtf8Forms[static_cast<unsigned char>(*in++)];
        std::memcpy(out, form.data() + 1, kMaxUtf8PerByte);
        out += form[0];
    }
    return out;
}
