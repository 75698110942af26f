// UTF-8 and UTF-16 at the edge of the files that come from other programs.
#pragma once

#include <string>
#include <string_view>

namespace utf {

// What Decode gives for a byte that starts no valid UTF-8 sequence.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

void Append(std::string& out, char32_t cp);
// The code point at `i`, moving `i` past it; kInvalid (one byte consumed)
// for a malformed, overlong or surrogate sequence.
char32_t Decode(std::string_view s, std::size_t& i);
bool IsValidUtf8(std::string_view s);
// UTF-16 without its BOM; an unpaired surrogate or a last odd byte becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool littleEndian);

}  // namespace utf
