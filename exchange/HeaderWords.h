// Whether a file's first line is a header: the two language labels, the
// export's own header, or languages' names and usual column titles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"

namespace exchange {

// Lower case for ASCII and the Latin-1 capitals (U+00C0 to U+00DE), enough
// for the names of the header words and of id columns.
std::string LowerLatin(std::string_view s);

bool IsHeader(const std::vector<std::string>& fields, const TImportOptions& options);

}  // namespace exchange
