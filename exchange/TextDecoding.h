// The bytes of a file from another program as UTF-8: UTF-8 with or without
// BOM, UTF-16 with BOM or told by its zero bytes, lines of Windows-1252 in a
// UTF-8 file, or Windows-1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"

namespace exchange {

// The text as UTF-8, with the encoding it was found in; the numbers of the
// lines read as Windows-1252 in a UTF-8 file go to `windowsLines`.
std::string DecodeText(std::string_view bytes, TEncoding& encoding, std::vector<int>& windowsLines);

}  // namespace exchange
