// Any bytes as a word list file to import. Whatever is accepted is what a list
// can hold: a first and a second term, each field at most 253 characters of
// Windows-1252, no first term twice; every refused line has a reason and a
// line number; and exporting what was accepted, then importing the export,
// gives back exactly the same pairs, in CSV and in tab-separated text.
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
           Cp1252ToUtf8(bytes) == text;
}

std::vector<exchange::TPair> Terms(std::vector<exchange::TPair> pairs) {
    for (auto& p : pairs) p.line = 0;
    return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const exchange::TImport r = exchange::ReadList(bytes);
    std::unordered_set<std::string> keys;
    for (const auto& p : r.pairs) {
        Check(!p.term1.empty() && !p.term2.empty());
        Check(Holdable(p.term1) && Holdable(p.term2) && Holdable(p.comment));
        Check(keys.insert(p.term1).second);
        Check(p.line >= 1);
    }
    for (const auto& refused : r.refused) Check(refused.line >= 1 && !refused.reason.empty());

    // A store that is never saved: its file name only has to be missing.
    TInfos list("/nonexistent/import_fuzzer.vqz");
    exchange::AddPairs(list, r.pairs);
    for (const auto format : {exchange::TExportFormat::Csv, exchange::TExportFormat::Tsv}) {
        const exchange::TImport back =
            exchange::ReadList(exchange::WriteList(list, format, "Français", "Autre langue...."));
        Check(back.refused.empty());
        Check(back.headerSkipped);
        Check(Terms(back.pairs) == Terms(r.pairs));
    }
    return 0;
}
