// What a list can hold: each pair offered is taken, taken with a change, or
// refused, with its line's number and the reason.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"

namespace exchange {

// One pair's fields as read, with whether each held only an image or a sound.
struct TFields {
    std::array<std::string, 3> text;
    std::array<bool, 3> media{};
};

class TChecker {
public:
    // At most `records` pairs will be offered.
    TChecker(TImport& result, const TImportOptions& options, std::size_t records)
        : r_(result), o_(options), slots_(std::bit_ceil(2 * records + 2)) {
        r_.pairs.reserve(records);
    }

    void Offer(int line, TFields f);

    void Refuse(int line, std::string reason, TReason kind) {
        r_.refused.push_back({line, std::move(reason), kind});
    }
    void Report(int line, std::string text, TReason kind) {
        r_.reports.push_back({line, std::move(text), kind});
    }

private:
    TImport& r_;
    const TImportOptions& o_;
    // The first terms accepted so far: 1 + the index of their pair, 0 for a free slot.
    std::vector<std::uint32_t> slots_;
};

// "U+010D « č »"; a control character is not shown.
std::string CharacterText(char32_t cp);

// The first character of `text` outside Windows-1252 (utf::kInvalid for a
// malformed byte), or 0 when there is none.
char32_t FirstOutside(std::string_view text);

}  // namespace exchange
