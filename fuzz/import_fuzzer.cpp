// Any bytes as a word list file to import, with the columns, and whether the
// first line is a header, taken from the first byte. Whatever is accepted is
// what a list can hold: a first and a second term, each field at most 253
// characters of Windows-1252 on one line (no line break, no tab), no first
// term twice; every refused or changed line has a reason and a line number;
// and exporting what was accepted, then importing the export as it comes,
// gives back exactly the same pairs, in CSV and in tab-separated text, with
// nothing refused or changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "Cp1252.h"
#include "Exchange.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Fits a list field: Windows-1252 only (so the store keeps it as it is) and
// at most 253 characters.
bool Holdable(const std::string& text) {
    const std::string bytes = Utf8ToCp1252(text);
    return bytes.size() <= static_cast<std::size_t>(exchange::kMaxTermLength) &&
           Cp1252ToUtf8(bytes) == text && text.find_first_of("\r\n\t") == std::string::npos;
}

std::vector<exchange::TPair> Terms(std::vector<exchange::TPair> pairs) {
    for (auto& p : pairs) p.line = 0;
    return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    exchange::TImportOptions options;
    if (size > 0 && (data[0] & 0x80) != 0) {
        // Columns 0 to 3 each, the comment also none.
        options.columns =
            exchange::TColumns{data[0] & 3, (data[0] >> 2) & 3, ((data[0] >> 4) & 3) - 1};
        options.header =
            (data[0] & 0x40) != 0 ? exchange::THeaderRule::Skip : exchange::THeaderRule::Keep;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const exchange::TImport r = exchange::ReadList(bytes, options);
    std::unordered_set<std::string> keys;
    for (const auto& p : r.pairs) {
        Check(!p.term1.empty() && !p.term2.empty());
        Check(Holdable(p.term1) && Holdable(p.term2) && Holdable(p.comment));
        Check(keys.insert(p.term1).second);
        Check(p.line >= 1);
    }
    for (const auto* notes : {&r.refused, &r.reports}) {
        for (const auto& note : *notes) Check(note.line >= 1 && !note.reason.empty());
    }

    // A store that is never saved: its file name only has to be missing.
    TInfos list("/nonexistent/import_fuzzer.vqz");
    exchange::AddPairs(list, r.pairs);
    for (const auto format : {exchange::TExportFormat::Csv, exchange::TExportFormat::Tsv}) {
        const exchange::TImport back =
            exchange::ReadList(exchange::WriteList(list, format, "Français", "Autre langue...."));
        Check(back.refused.empty() && back.reports.empty());
        Check(back.headerSkipped);
        Check(Terms(back.pairs) == Terms(r.pairs));
    }
    return 0;
}
