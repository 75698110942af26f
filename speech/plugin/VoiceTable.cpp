/*
 * Builds a map from folded labels (voice names, language codes, and language names in French,
 * English and the language itself) to espeak-ng voices, and looks labels up in it. The constructor
 * walks the voice list in its given order and passes every derived name to Add with a rank. For
 * each folded key, Add keeps the candidate with the lowest rank and, on a tie, the lowest order.
 * Find folds its label the same way and, on a miss, cuts trailing "-" parts off a code.
 * InstalledVoiceTable builds one table for the process under a mutex at the first call.
 */
#include "VoiceTable.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <mutex>

#include "Synthesis.h"

namespace speech::plugin {

namespace {

std::u16string ToUtf16(std::string_view text) {
    // A UTF-8 text never has fewer bytes than its UTF-16 form has units, so size plus one always
    // has room; any conversion failure gives an empty string.
    std::u16string out(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8Lenient(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                         &length, text.data(), static_cast<int32_t>(text.size()), &error);
    out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    // One UTF-16 unit gives at most three UTF-8 bytes, and a surrogate pair gives four for two
    // units, so three bytes per unit is enough; lone surrogates come out as U+FFFD.
    std::string out(text.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                       reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
    out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
    return out;
}

// The name of the language `code` (and its region or variant) in the
// language `in`; empty where ICU has no name of its own for it.
std::string LanguageName(const std::string& code, const std::string& in) {
    UChar name[256];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(code.c_str(), in.c_str(), name, 256, &error);
    // U_USING_DEFAULT_WARNING counts as no name, so a code ICU does not know adds nothing rather
    // than an echo of itself.
    if (U_FAILURE(error) || error == U_USING_DEFAULT_WARNING || length <= 0) return {};
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name),
                                      static_cast<std::size_t>(length)));
}

// Names that ICU's tables lack for languages espeak-ng speaks: in French,
// then in the language itself.
struct ExtraNames {
    const char* code;
    const char* french;
    const char* native;
};
// Matched against each language code through FoldLabel, so case and "_" against "-" make no
// difference.
constexpr ExtraNames kExtraNames[] = {
    {"an", "aragonais", "aragonés"},
    {"ba", "bachkir", "башҡорт теле"},
    {"cmn", "mandarin", "普通话"},
    {"en-gb-scotland", "anglais (Écosse)", "English (Scotland)"},
    {"grc", "grec ancien", "Ἀρχαία Ἑλληνικὴ"},
    {"hak", "hakka", "客家話"},
    {"hyw", "arménien occidental", "Արեւմտահայերէն"},
    {"io", "ido", "Ido"},
    {"la", "latin", "Latina"},
    {"nci", "nahuatl classique", "nāhuatlahtōlli"},
    {"nog", "nogaï", "ногай тили"},
    {"pap", "papiamento", "Papiamentu"},
    {"piqd", "klingon", "tlhIngan Hol"},
    {"py", "pyash", "Pyash"},
    {"qdb", "belta", "Lang Belta"},
    {"qya", "quenya", "Quenya"},
    {"sjn", "sindarin", "Sindarin"},
    {"tn", "tswana", "Setswana"},
};

// espeak-ng's names stand "_" for blanks: "English_(Great_Britain)".
std::string Spaced(std::string name) {
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return name;
}

// "english (great britain)" is also "english".
std::string BeforeParenthesis(const std::string& folded) {
    const std::size_t open = folded.find(" (");
    // Empty when there is no " (", which callers take as nothing more to add.
    return open == std::string::npos ? std::string() : folded.substr(0, open);
}

// Ranks: a voice's own code and names first, then the languages espeak-ng
// lists for it by their priority, then a name without its region and the
// bare language of a code.
constexpr int kOwn = 0;
// Adding kBare to a rank puts a shortened or bare name behind every full name whose rank is below
// kBare.
constexpr int kBare = 1000;

}  // namespace

// Decomposes to NFD and drops the non-spacing marks, so accents vanish. Blanks before the first
// kept character and after the last one are dropped, and a run of blanks inside becomes one space.
// Example: " Français  du_Canada " gives "francais du-canada". An ICU failure gives an empty key,
// which Add ignores and Find never matches.
std::string FoldLabel(std::string_view label) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
    if (U_FAILURE(error)) return {};
    const std::u16string text = ToUtf16(label);
    std::u16string decomposed(text.size() * 4 + 16, u'\0');
    const int32_t length = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(text.data()),
                                            static_cast<int32_t>(text.size()),
                                            reinterpret_cast<UChar*>(decomposed.data()),
                                            static_cast<int32_t>(decomposed.size()), &error);
    if (U_FAILURE(error)) return {};
    decomposed.resize(static_cast<std::size_t>(length));
    std::u16string folded;
    bool blank = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(decomposed.data(), i, length, c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        if (u_isUWhiteSpace(c)) {
            // Set only after something has been kept, so leading blanks never produce a space, and
            // a trailing run is never written.
            blank = !folded.empty();
            continue;
        }
        if (blank) folded += u' ';
        blank = false;
        c = c == '_' ? '-' : u_foldCase(c, U_FOLD_CASE_DEFAULT);
        UChar units[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, c);
        folded.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
    }
    return ToUtf8(folded);
}

void TVoiceTable::Add(const std::string& name, int rank, int order, const TVoice& voice) {
    const std::string key = FoldLabel(name);
    // Empty keys, such as a LanguageName with no result, are skipped.
    if (key.empty()) return;
    const auto it = names_.find(key);
    // If two voices claim the same name at the same rank, the voice earlier in espeak-ng's list
    // keeps it.
    if (it == names_.end() || rank < it->second.rank ||
        (rank == it->second.rank && order < it->second.order)) {
        names_[key] = Candidate{rank, order, voice};
    }
}

TVoiceTable::TVoiceTable(const std::vector<TVoiceInfo>& voices) {
    int order = 0;
    for (const TVoiceInfo& info : voices) {
        // Voices that list no language are skipped and take no order number, so order counts from
        // 1 over kept voices only.
        if (info.languages.empty()) continue;
        const TVoice voice{info.identifier, info.languages.front().first};
        ++order;
        // Its own names: espeak-ng's, with and without what is in brackets.
        const std::string name = Spaced(info.name);
        Add(name, kOwn, order, voice);
        if (const std::string bare = BeforeParenthesis(FoldLabel(name)); !bare.empty()) {
            Add(bare, kBare + kOwn, order, voice);
        }
        for (std::size_t i = 0; i < info.languages.size(); ++i) {
            const auto& [code, priority] = info.languages[i];
            // The first listed language is the voice's own and ranks kOwn whatever its priority.
            // For example, with ("en-gb",2),("en",2), "en-gb" ranks 0 and "en" ranks 2.
            const int rank = i == 0 ? kOwn : priority;
            std::vector<std::string> names = {code, LanguageName(code, "fr"),
                                              LanguageName(code, "en"), LanguageName(code, code)};
            for (const ExtraNames& extra : kExtraNames) {
                // Both sides are folded, so the table's codes match espeak-ng's codes whatever
                // their case or separator.
                if (FoldLabel(extra.code) == FoldLabel(code)) {
                    names.push_back(extra.french);
                    names.push_back(extra.native);
                }
            }
            for (const std::string& n : names) {
                Add(n, rank, order, voice);
                // "anglais (Caraïbes)" is some English, not the English.
                if (const std::string bare = BeforeParenthesis(FoldLabel(n)); !bare.empty()) {
                    Add(bare, kBare + rank, order, voice);
                }
            }
            // "fr" for "fr-fr", "vi" for "vi-vn-x-south": the bare language
            // serves where no voice has it as its own.
            const std::size_t dash = code.find('-');
            if (dash != std::string::npos) {
                const std::string language = code.substr(0, dash);
                for (const std::string& n :
                     {language, LanguageName(language, "fr"), LanguageName(language, "en"),
                      LanguageName(language, language)}) {
                    Add(n, kBare + rank, order, voice);
                }
            }
        }
    }
}

// On a miss, each pass cuts the last "-" part: "de-de-1996" tries "de-de" and then "de". Keys with
// a space are names, not codes, and are never cut.
std::optional<TVoice> TVoiceTable::Find(std::string_view label) const {
    std::string key = FoldLabel(label);
    while (!key.empty()) {
        if (const auto it = names_.find(key); it != names_.end()) return it->second.voice;
        // A code with a region or variant no voice has: its language alone.
        const std::size_t dash = key.rfind('-');
        if (dash == std::string::npos || key.find(' ') != std::string::npos) break;
        key.resize(dash);
    }
    return std::nullopt;
}

// If InstalledVoices throws, the optional stays empty, so the next call tries again. Once built,
// the table is never rebuilt and the reference stays valid for the whole process.
const TVoiceTable& InstalledVoiceTable() {
    static std::mutex mutex;
    static std::optional<TVoiceTable> table;
    const std::lock_guard lock(mutex);
    if (!table) table.emplace(InstalledVoices());
    return *table;
}

}  // namespace speech::plugin
