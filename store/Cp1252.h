// Allocation-free forms of the text conversion, for loading and saving.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest UTF-8 form of one Windows-1252 byte.
inline constexpr std::size_t kMaxUtf8PerByte = 3;
// Bytes that DecodeCp1252 may read past the end of its input.
inline constexpr std::size_t kDecodeOverread = 8;
// Writes the UTF-8 form of Windows-1252 `bytes` at `out`, which has room for
// kMaxUtf8PerByte bytes per input byte plus kDecodeOverread; returns the end
// of what was written. The kDecodeOverread bytes after the input must be
// readable (their values do not matter).
char* DecodeCp1252(std::string_view bytes, char* out);
// Writes the Windows-1252 form of `text` to `out`, at most `cap` bytes;
// returns how many were written.
std::size_t EncodeCp1252(std::string_view text, char* out, std::size_t cap);
