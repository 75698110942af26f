/*
 * Decides, pair by pair, what goes into an import's result. TChecker::Offer runs its checks in a
 * fixed order and stops at the first refusal: line breaks are blanked, then empty terms, each
 * term's characters and length through FieldFault, the existing list through inList, and finally
 * earlier pairs of the same file through a hash table of first terms. A comment that fails
 * FieldFault is dropped with a report instead of refusing its pair. CharacterText and FirstOutside
 * build messages about characters outside Windows-1252.
 */
#include "ListChecks.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "Cp1252.h"
#include "Utf.h"

namespace exchange {

namespace {

// Indexed by field: 0 and 1 are the terms, 2 is the comment.
const char* const kFieldNames[3] = {"premier mot", "deuxième mot", "commentaire"};

std::string CodePointText(char32_t cp) {
    char buf[16];
    // At least four hex digits, as in U+00E9 or U+1F600.
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

struct TFault {
    TReason kind = TReason::TooLong;
    std::string text;  // without the field's name
    // Set for a character fault; TermFaultText then puts a colon after the field's name.
    bool charset = false;
};

// Why a field cannot go into a list as it is.
std::optional<TFault> FieldFault(std::string_view text) {
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII, most of most lists, needs no decoding.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i, ++chars;
            continue;
        }
        const char32_t cp = utf::Decode(text, i);
        // A malformed byte is refused in the same way as a character that Windows-1252 lacks,
        // since neither can be stored.
        if (cp == utf::kInvalid || cp1252::CodePointToByte(cp) < 0) {
            return TFault{TReason::OutsideCharset,
                          "caractère " + CharacterText(cp) +
                              " hors de Windows-1252, il serait enregistré comme « ? »",
                          true};
        }
        ++chars;
    }
    // Length is counted in characters, not bytes: "é" takes two bytes and counts as one.
    if (chars > static_cast<std::size_t>(kMaxTermLength)) {
        return TFault{
            TReason::TooLong,
            "de plus de " + std::string(kMaxTermLengthText) + " (" + std::to_string(chars) + ")",
            false};
    }
    return std::nullopt;
}

std::string TermFaultText(int field, const TFault& fault) {
    // The length text continues the field's name ("premier mot de plus de ..."), while the
    // character text follows a colon.
    return std::string(kFieldNames[field]) + (fault.charset ? " : " : " ") + fault.text;
}

// A term is one line in every edit: each line break (CRLF, CR or LF) and each
// tab becomes one blank. True when there was one.
bool BlankBreaks(std::string& text) {
    // A loop of our own: find_first_of calls memchr for every byte.
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return c == '\r' || c == '\n' || c == '\t'; })) {
        return false;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR followed by an LF is skipped, so CRLF gives a single blank: "a\r\nb\tc" becomes "a
        // b c".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    text = std::move(out);
    return true;
}

}  // namespace

std::string CharacterText(char32_t cp) {
    std::string text = CodePointText(cp == utf::kInvalid ? 0xFFFD : cp);
    // C0 controls, DEL and the C1 range get only their number; an invalid character shows U+FFFD
    // with no glyph.
    if (cp != utf::kInvalid && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
        text += " « ";
        utf::Append(text, cp);
        text += " »";
    }
    return text;
}

char32_t FirstOutside(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const char32_t cp = utf::Decode(text, i);
        if (cp == utf::kInvalid || cp1252::CodePointToByte(cp) < 0) return cp;
    }
    return 0;
}

void TChecker::Offer(int line, TFields f) {
    bool blanked = false;
    // All three fields are blanked, the comment included. Putting the call before || keeps
    // BlankBreaks running on every field after the first change.
    for (auto& t : f.text) blanked = BlankBreaks(t) || blanked;
    for (int k = 0; k < 2; ++k) {
        // The first empty term refuses the line, so an empty second term is only reported when the
        // first term is not empty.
        if (!f.text[k].empty()) continue;
        if (f.media[k]) {
            return Refuse(line, std::string(kFieldNames[k]) + " : seulement une image ou un son",
                          TReason::MediaOnly);
        }
        return Refuse(line, std::string(kFieldNames[k]) + " vide",
                      k == 0 ? TReason::EmptyFirst : TReason::EmptySecond);
    }
    for (int k = 0; k < 2; ++k) {
        if (auto fault = FieldFault(f.text[k]))
            return Refuse(line, TermFaultText(k, *fault), fault->kind);
    }
    std::string& term1 = f.text[0];
    // inList may be empty, and then no check against the list is made.
    if (o_.inList && o_.inList(term1)) {
        return Refuse(line, term1 + " : existe déjà dans la liste", TReason::InList);
    }
    // Open addressing over the pairs' own first terms: no allocation per pair.
    std::size_t slot = std::hash<std::string_view>()(term1) & (slots_.size() - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
        const TPair& earlier = r_.pairs[slots_[slot] - 1];
        // First terms are compared exactly after blanking, so "Chat" and "chat" are different
        // terms.
        if (earlier.term1 == term1) {
            return Refuse(line, term1 + " : déjà à la ligne " + std::to_string(earlier.line),
                          TReason::Duplicate);
        }
    }
    // A comment the list cannot hold does not sink its pair.
    if (auto fault = FieldFault(f.text[2])) {
        Report(line, "commentaire non importé : " + fault->text, TReason::CommentLeftOut);
        f.text[2].clear();
    }
    if (blanked) {
        Report(line, "saut de ligne ou tabulation remplacé par un blanc", TReason::BlankForBreak);
    }
    r_.pairs.push_back({line, std::move(term1), std::move(f.text[1]), std::move(f.text[2])});
    // slot is the free slot where probing stopped, since nothing has changed slots_ in between.
    // Storing size, which is the new index plus 1, keeps 0 meaning free.
    slots_[slot] = static_cast<std::uint32_t>(r_.pairs.size());
}

}  // namespace exchange
