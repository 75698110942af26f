// Any bytes at the text edge. Taken as UTF-8, as the program's texts are,
// they go to Windows-1252 in at most 254 bytes and come back as well-formed
// UTF-8 that converts to the same bytes; taken as Windows-1252, as a record
// file's bytes are, every byte value comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Cp1252.h"

namespace {

constexpr std::size_t kCapacity = 254;

// Well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsWellFormed(std::string_view s, std::size_t& codePoints) {
    codePoints = 0;
    for (std::size_t i = 0; i < s.size(); ++codePoints) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        char32_t cp = b;
        if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F;
        } else if (b >= 0x80) {
            return false;
        }
        if (s.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // As UTF-8 typed or pasted by the user.
    char field[kCapacity];
    const std::size_t n = EncodeCp1252(input, field, kCapacity);
    Check(n <= kCapacity);
    const std::string_view bytes(field, n);
    Check(Utf8ToCp1252(input).substr(0, n) == bytes);
    const std::string text = FitText(input, kCapacity);
    std::size_t chars = 0;
    Check(IsWellFormed(text, chars));
    Check(chars == n);
    Check(Cp1252ToUtf8(bytes) == text);
    Check(Utf8ToCp1252(text) == bytes);

    // As Windows-1252 read from a file.
    const std::string_view raw = input.substr(0, kCapacity);
    const std::string decoded = Cp1252ToUtf8(raw);
    Check(IsWellFormed(decoded, chars));
    Check(chars == raw.size());
    Check(Utf8ToCp1252(decoded) == raw);
    Check(FitText(decoded, kCapacity) == decoded);
    return 0;
}
