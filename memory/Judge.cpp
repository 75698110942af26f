#include "Judge.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// Texts are compared as code points once they are in their canonical form.
using Text = std::u32string;

[[noreturn]] void NoNormalization() {
    throw std::runtime_error("ICU : normalisation Unicode indisponible");
}

const icu::Normalizer2& Nfc() {
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode error = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(error);
        if (U_FAILURE(error) || !n) NoNormalization();
        return n;
    }();
    return *nfc;
}

const UNormalizer2* Nfd() {
    static const UNormalizer2* const nfd = [] {
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2* n = unorm2_getNFDInstance(&error);
        if (U_FAILURE(error) || !n) NoNormalization();
        return n;
    }();
    return nfd;
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Ill-formed bytes become U+FFFD, as ICU's normalizer makes them.
Text Decode(std::string_view s) {
    Text out;
    out.reserve(s.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string Encode(const Text& text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        std::uint8_t buffer[4];
        std::int32_t n = 0;
        UBool error = false;
        U8_APPEND(buffer, n, 4, static_cast<UChar32>(c), error);
        if (!error) out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return out;
}

// The text in composed form (NFC): a decomposed "é" is "é".
std::string Composed(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    const icu::Normalizer2& normalizer = Nfc();
    const icu::StringPiece piece(s.data(), static_cast<std::int32_t>(s.size()));
    UErrorCode error = U_ZERO_ERROR;
    if (normalizer.isNormalizedUTF8(piece, error) && U_SUCCESS(error)) return std::string(s);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    error = U_ZERO_ERROR;
    normalizer.normalizeUTF8(0, piece, sink, nullptr, error);
    return U_SUCCESS(error) ? out : std::string(s);
}

Text Composed(const Text& text) { return Decode(Composed(Encode(text))); }

// ---- The pieces of folding, each one code point at a time through ICU.

void AppendUtf16(const UChar* units, std::int32_t length, Text& out) {
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
}

// Full case folding: "ß" and "SS" both fold to "ss".
void AppendCaseFolded(char32_t c, Text& out) {
    UChar source[2];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, static_cast<UChar32>(c));
    UChar folded[16];
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t n = u_strFoldCase(folded, 16, source, length, U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error)) {
        out.push_back(c);
        return;
    }
    AppendUtf16(folded, n, out);
}

void AppendDecomposed(char32_t c, Text& out) {
    UChar decomposition[32];
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t n =
        unorm2_getDecomposition(Nfd(), static_cast<UChar32>(c), decomposition, 32, &error);
    if (n < 0 || U_FAILURE(error)) {
        out.push_back(c);
        return;
    }
    AppendUtf16(decomposition, n, out);
}

// Accents are the non-spacing marks of a canonical decomposition.
bool IsAccent(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK; }

void AppendWithoutAccents(char32_t c, Text& out) {
    Text decomposed;
    AppendDecomposed(c, decomposed);
    for (const char32_t d : decomposed) {
        if (!IsAccent(d)) out.push_back(d);
    }
}

// Case and accents folded away, the form the guard compares.
void AppendFoldedUncached(char32_t c, Text& out) {
    Text decomposed, folded;
    AppendDecomposed(c, decomposed);
    for (const char32_t d : decomposed) AppendCaseFolded(d, folded);
    for (const char32_t f : folded) AppendWithoutAccents(f, out);
}

// Case and accents folded away, through a table for the common letters (below).
void AppendFolded(char32_t c, Text& out);

Text CaseFolded(const Text& text) {
    Text out;
    for (const char32_t c : text) AppendCaseFolded(c, out);
    return Composed(out);
}

Text AccentsRemoved(const Text& text) {
    Text out;
    for (const char32_t c : text) AppendWithoutAccents(c, out);
    return Composed(out);
}

Text Folded(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (const char32_t c : text) AppendFolded(c, out);
    return out;
}

// ---- The canonical form: what right answers share.

bool IsBlank(char32_t c) { return c <= 0x20 || u_isUWhiteSpace(static_cast<UChar32>(c)); }

// Runs of blanks as one blank, none at either end.
void Tidy(Text& text) {
    Text out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c == U' ' && (out.empty() || out.back() == U' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    text = std::move(out);
}

bool IsUpper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }
bool IsLower(char32_t c) { return u_isULowercase(static_cast<UChar32>(c)); }

// What the canonical form makes of one code point, `previous` and `next` its
// neighbours: every blank a space, the typographic variants of quotes and
// dashes the keyboard's, and "œ", "æ", "ß" as keyboards without them write
// them.
void AppendCanonical(char32_t previous, char32_t c, char32_t next, Text& out) {
    if (IsBlank(c)) {
        out.push_back(U' ');
        return;
    }
    switch (c) {
        case U'\u2019':
        case U'\u2018':
        case U'`':
        case U'\u00B4':
            out.push_back(U'\'');
            return;
        case U'\u00AB':
        case U'\u00BB':
        case U'\u201C':
        case U'\u201D':
            out.push_back(U'"');
            return;
        case U'\u2013':
        case U'\u2014':
            out.push_back(U'-');
            return;
        case U'\u0153':
            out += U"oe";
            return;
        case U'\u00E6':
            out += U"ae";
            return;
        case U'\u00DF':
            out += U"ss";
            return;
        case U'\u1E9E':
            out += U"SS";
            return;
        case U'\u0152':
        case U'\u00C6': {
            // "ŒUVRE" is typed "OEUVRE", "Œuvre" "Oeuvre".
            const bool upper = IsUpper(next) || (!IsLower(next) && IsUpper(previous));
            out.push_back(c == U'\u0152' ? U'O' : U'A');
            out.push_back(upper ? U'E' : U'e');
            return;
        }
        default:
            out.push_back(c);
    }
}

// The canonical form of a text, which right answers share: composed (a
// decomposed "é" is "é"), each code point as above, runs of blanks one
// space, none at either end.
Text Canonical(std::string_view raw) {
    const Text in = Decode(Composed(raw));
    Text out;
    out.reserve(in.size() + 4);
    for (std::size_t i = 0; i < in.size(); ++i) {
        AppendCanonical(i > 0 ? in[i - 1] : U'\0', in[i], i + 1 < in.size() ? in[i + 1] : U'\0',
                        out);
    }
    Tidy(out);
    return out;
}

bool IsFinalPunctuation(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026';
}

// One final ".", "!", "?" or "…" does not count.
void DropFinalPunctuation(Text& text) {
    Tidy(text);
    if (!text.empty() && IsFinalPunctuation(text.back())) text.pop_back();
    Tidy(text);
}

// Whether the round brackets of a text pair up, so that they can be read as
// optional parts and as the limits of a separator's reach.
bool BracketsPair(const Text& text) {
    int depth = 0;
    for (const char32_t c : text) {
        if (c == U'(') ++depth;
        if (c == U')' && --depth < 0) return false;
    }
    return depth == 0;
}

// The alternatives of a canonical text: its parts between ";", "," and " / "
// outside brackets, each without its final punctuation; empty parts dropped.
std::vector<Text> Alternatives(const Text& text) {
    std::vector<Text> parts;
    const bool paired = BracketsPair(text);
    int depth = 0;
    Text part;
    auto cut = [&] {
        DropFinalPunctuation(part);
        if (!part.empty()) parts.push_back(std::move(part));
        part.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (paired && c == U'(') ++depth;
        if (paired && c == U')') --depth;
        if (depth == 0 && (c == U';' || c == U',')) {
            cut();
            continue;
        }
        if (depth == 0 && c == U'/' && i > 0 && text[i - 1] == U' ' && i + 1 < text.size() &&
            text[i + 1] == U' ') {
            cut();
            continue;
        }
        part.push_back(c);
    }
    cut();
    return parts;
}

// With more optional parts than this, only all kept and all left out are
// tried besides the text as written, which keeps a long term's judging short.
constexpr std::size_t kOptionalPartsCombined = 4;

// The forms of an alternative that are right: as written, and with each part
// in round brackets kept (without its brackets) or left out.
std::vector<Text> Forms(const Text& part) {
    std::vector<Text> forms{part};
    if (!BracketsPair(part)) return forms;
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // the outer brackets' places
    int depth = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == U'(' && depth++ == 0) groups.emplace_back(i, i);
        if (part[i] == U')' && --depth == 0) groups.back().second = i;
    }
    if (groups.empty()) return forms;
    std::vector<std::uint32_t> masks;  // bit g set: group g left out
    if (groups.size() <= kOptionalPartsCombined) {
        for (std::uint32_t m = 0; m < (1u << groups.size()); ++m) masks.push_back(m);
    } else {
        masks = {0u, ~0u};
    }
    for (const std::uint32_t mask : masks) {
        Text form;
        std::size_t g = 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
            while (g < groups.size() && i > groups[g].second) ++g;
            const bool inGroup = g < groups.size() && i >= groups[g].first && i <= groups[g].second;
            if (inGroup) {
                const bool leftOut = (mask >> std::min<std::size_t>(g, 31)) & 1u;
                if (leftOut || i == groups[g].first || i == groups[g].second) continue;
            }
            form.push_back(part[i]);
        }
        DropFinalPunctuation(form);
        if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(form);
    }
    return forms;
}

int Letters(const Text& text) {
    return static_cast<int>(std::count_if(
        text.begin(), text.end(), [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }));
}

// One letter added, missing or wrong, or two neighbours swapped.
bool OneSlip(const Text& a, const Text& b) {
    const Text& longer = a.size() >= b.size() ? a : b;
    const Text& shorter = a.size() >= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1) return false;
    std::size_t i = 0;
    while (i < shorter.size() && longer[i] == shorter[i]) ++i;
    if (longer.size() != shorter.size())
        return std::equal(shorter.begin() + static_cast<std::ptrdiff_t>(i), shorter.end(),
                          longer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    if (i == a.size()) return false;  // the same text
    auto sameFrom = [&](std::size_t k) {
        return std::equal(a.begin() + static_cast<std::ptrdiff_t>(k), a.end(),
                          b.begin() + static_cast<std::ptrdiff_t>(k));
    };
    if (sameFrom(i + 1)) return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && sameFrom(i + 2);
}

struct Hasher {  // FNV-1a over code points
    std::uint64_t value = 1469598103934665603ull;
    void Add(char32_t c) {
        value ^= static_cast<std::uint64_t>(c);
        value *= 1099511628211ull;
    }
};

std::uint64_t HashOf(const Text& text) {
    Hasher h;
    for (const char32_t c : text) h.Add(c);
    return h.value;
}

// ---- The indexes' quick reading. A session's indexes read every term of a
// list's side once; most terms are one alternative of Latin letters, whose
// canonical form and fold are read here a code point at a time from a table
// that ICU fills once for the process. Anything else takes the full reading.

struct CodePoint {
    // In composed form as it stands and never composed with what precedes it
    // (so a text of such code points is composed), mapped to the canonical
    // form without regard to its neighbours, and no separator or bracket.
    bool plain = false;
    bool blank = false;    // the canonical form makes it a space
    Text canonical;        // what the canonical form makes of it
    Text folded;           // its own fold
    Text canonicalFolded;  // the fold of `canonical`
};

// Latin-1 and Latin Extended-A and B; general punctuation, where the
// typographic quotes, dashes and spaces are.
constexpr char32_t kLatinEnd = 0x250;
constexpr char32_t kPunctuationBegin = 0x2000, kPunctuationEnd = 0x2070;

const CodePoint* Cached(char32_t c) {
    static const std::vector<CodePoint> table = [] {
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
        if (U_FAILURE(error) || !nfc) NoNormalization();
        std::vector<CodePoint> t(kLatinEnd + (kPunctuationEnd - kPunctuationBegin));
        auto fill = [&](char32_t cp, CodePoint& p) {
            AppendCanonical(U'\0', cp, U'\0', p.canonical);
            AppendFoldedUncached(cp, p.folded);
            for (const char32_t m : p.canonical) AppendFoldedUncached(m, p.canonicalFolded);
            p.blank = p.canonical == U" ";
            UChar unit[2];
            std::int32_t length = 0;
            U16_APPEND_UNSAFE(unit, length, static_cast<UChar32>(cp));
            UErrorCode e = U_ZERO_ERROR;
            const bool composed = unorm2_quickCheck(nfc, unit, length, &e) == UNORM_YES &&
                                  U_SUCCESS(e) &&
                                  unorm2_hasBoundaryBefore(nfc, static_cast<UChar32>(cp));
            const bool contextual = cp == U'\u0152' || cp == U'\u00C6';
            const bool structural =
                cp == U';' || cp == U',' || cp == U'/' || cp == U'(' || cp == U')';
            p.plain = composed && !contextual && !structural;
        };
        for (char32_t x = 0; x < kLatinEnd; ++x) fill(x, t[x]);
        for (char32_t x = kPunctuationBegin; x < kPunctuationEnd; ++x)
            fill(x, t[kLatinEnd + x - kPunctuationBegin]);
        return t;
    }();
    if (c < kLatinEnd) return &table[c];
    if (c >= kPunctuationBegin && c < kPunctuationEnd)
        return &table[kLatinEnd + c - kPunctuationBegin];
    return nullptr;
}

void AppendFolded(char32_t c, Text& out) {
    if (const CodePoint* p = Cached(c)) {
        out += p->folded;
    } else {
        AppendFoldedUncached(c, out);
    }
}

// The hash of a text's canonical form, or of its fold, then `terminator`
// (none when 0), as HashOf gives it, for a text that is one alternative with
// no optional part and no final punctuation; nothing for any other text.
std::optional<std::uint64_t> QuickHash(std::string_view s, bool fold, char32_t terminator) {
    Hasher h;
    bool started = false, space = false;
    char32_t last = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        const CodePoint* p = c < 0 ? nullptr : Cached(static_cast<char32_t>(c));
        if (!p || !p->plain) return std::nullopt;
        if (p->blank) {
            space = started;
            continue;
        }
        if (space) h.Add(U' ');  // a space folds to itself
        for (const char32_t m : fold ? p->canonicalFolded : p->canonical) h.Add(m);
        space = false;
        started = true;
        last = p->canonical.back();
    }
    if (!started || IsFinalPunctuation(last)) return std::nullopt;
    if (terminator) h.Add(terminator);
    return h.value;
}

// Ends each alternative of a question's key.
constexpr char32_t kPartEnd = U'\u001F';

// Entries by the hash of a text of theirs, in buckets by the hash's top
// bits: a session fills one from a whole list at once, and two passes over
// the pairs (count, then place) do that faster than sorting them or a table
// probed at random. A match is only a candidate; the caller compares texts.
class HashIndex {
public:
    void Add(std::uint64_t hash, std::uint32_t entry) { items_.push_back({Bits(hash), entry}); }
    void Build() {
        shift_ = 32;
        while (shift_ > 16 && (std::size_t{1} << (32 - shift_)) < items_.size()) --shift_;
        const std::size_t buckets = std::size_t{1} << (32 - shift_);
        start_.assign(buckets + 1, 0);
        for (const Item& item : items_) ++start_[Bucket(item.bits) + 1];
        for (std::size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
        std::vector<Item> placed(items_.size());
        std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
        for (const Item& item : items_) placed[next[Bucket(item.bits)]++] = item;
        items_ = std::move(placed);
    }
    std::vector<std::uint32_t> Find(std::uint64_t hash) const {
        std::vector<std::uint32_t> entries;
        if (start_.empty()) return entries;
        const std::uint32_t bits = Bits(hash);
        const std::size_t b = Bucket(bits);
        for (std::size_t i = start_[b]; i < start_[b + 1]; ++i) {
            if (items_[i].bits == bits) entries.push_back(items_[i].entry);
        }
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        return entries;
    }
    void Reserve(std::size_t n) { items_.reserve(n); }

private:
    struct Item {
        std::uint32_t bits, entry;
    };
    static std::uint32_t Bits(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    std::size_t Bucket(std::uint32_t bits) const { return shift_ >= 32 ? 0 : bits >> shift_; }
    std::vector<Item> items_;
    std::vector<std::uint32_t> start_;  // each bucket's first item, and the end
    unsigned shift_ = 32;
};

// An alternative of the expected term, ready to be compared with.
struct Expected {
    std::vector<Text> forms;
    std::vector<Text> folded;  // of each form
};

struct Grade {
    Verdict verdict = Verdict::Wrong;
    NearMiss near;
};

bool Allowed(Tolerance t) { return t == Tolerance::Near; }

// A bipartite matching of typed parts to expected parts that uses every one
// of both, through edges that `usable` accepts (Kuhn's augmenting paths).
template <class Usable>
bool PerfectMatching(std::size_t n, Usable usable, std::vector<std::size_t>& partOf) {
    std::vector<std::size_t> owner(n, n);  // expected part -> typed part
    for (std::size_t t = 0; t < n; ++t) {
        std::vector<bool> seen(n, false);
        auto augment = [&](auto& self, std::size_t from) -> bool {
            for (std::size_t e = 0; e < n; ++e) {
                if (seen[e] || !usable(from, e)) continue;
                seen[e] = true;
                if (owner[e] == n || self(self, owner[e])) {
                    owner[e] = from;
                    return true;
                }
            }
            return false;
        };
        if (!augment(augment, t)) return false;
    }
    partOf.assign(n, n);
    for (std::size_t e = 0; e < n; ++e) partOf[owner[e]] = e;
    return true;
}

}  // namespace

Rating RatingOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::Right:
            return Rating::Good;
        case Verdict::Near:
            return Rating::Hard;
        case Verdict::Wrong:
            break;
    }
    return Rating::Again;
}

std::string WithoutAccents(std::string_view text) {
    return Encode(AccentsRemoved(Decode(Composed(text))));
}

struct TAnswerJudge::Impl {
    std::vector<std::string_view> answers, questions;
    JudgeOptions options;
    bool guardBuilt = false, sharingBuilt = false;
    HashIndex guard;    // the folded forms of every entry's alternatives
    HashIndex sharing;  // the entries' questions

    std::vector<Expected> ExpectedOf(std::size_t entry) const {
        std::vector<Expected> expected;
        for (Text& part : Alternatives(Canonical(answers[entry]))) {
            Expected e;
            e.forms = Forms(part);
            for (const Text& form : e.forms) e.folded.push_back(Folded(form));
            expected.push_back(std::move(e));
        }
        return expected;
    }

    // A question as the judge reads it: its alternatives, in any order.
    Text QuestionKey(std::size_t entry) const {
        std::vector<Text> parts = Alternatives(Canonical(questions[entry]));
        std::sort(parts.begin(), parts.end());
        Text key;
        for (const Text& part : parts) key += part + kPartEnd;
        return key;
    }

    void BuildSharing() {
        sharingBuilt = true;
        sharing.Reserve(questions.size());
        for (std::size_t i = 0; i < questions.size(); ++i) {
            if (const auto quick = QuickHash(questions[i], false, kPartEnd)) {
                sharing.Add(*quick, static_cast<std::uint32_t>(i));
                continue;
            }
            const Text key = QuestionKey(i);
            if (!key.empty()) sharing.Add(HashOf(key), static_cast<std::uint32_t>(i));
        }
        sharing.Build();
    }

    std::vector<std::size_t> Sharing(std::size_t entry) {
        if (entry >= questions.size()) return {};
        if (!sharingBuilt) BuildSharing();
        const Text key = QuestionKey(entry);
        std::vector<std::size_t> others;
        if (key.empty()) return others;
        for (const std::uint32_t other : sharing.Find(HashOf(key))) {
            if (other != entry && QuestionKey(other) == key) others.push_back(other);
        }
        return others;
    }

    void BuildGuard() {
        guardBuilt = true;
        guard.Reserve(answers.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (const auto quick = QuickHash(answers[i], true, 0)) {
                guard.Add(*quick, static_cast<std::uint32_t>(i));
                continue;
            }
            for (const Text& part : Alternatives(Canonical(answers[i]))) {
                for (const Text& form : Forms(part))
                    guard.Add(HashOf(Folded(form)), static_cast<std::uint32_t>(i));
            }
        }
        guard.Build();
    }

    // Whether `folded`, a near-miss of `form`, is another entry's term: then
    // it is another word, not a slip. Entries that share the question are
    // right answers of their own and do not count.
    bool AnotherWord(std::size_t entry, const std::vector<std::size_t>& sharers, const Text& folded,
                     const Text& form) {
        if (!guardBuilt) BuildGuard();
        for (const std::uint32_t other : guard.Find(HashOf(folded))) {
            if (other == entry || std::find(sharers.begin(), sharers.end(), other) != sharers.end())
                continue;
            for (const Expected& e : ExpectedOf(other)) {
                for (std::size_t f = 0; f < e.forms.size(); ++f) {
                    if (e.folded[f] == folded && e.forms[f] != form) return true;
                }
            }
        }
        return false;
    }

    // What `typed` is to one expected alternative. Near-misses that are
    // another word are wrong.
    Grade GradePart(const Text& typed, const Text& typedFolded, const Expected& expected,
                    bool nearToo, std::size_t entry, const std::vector<std::size_t>& sharers) {
        for (const Text& form : expected.forms) {
            if (typed == form) return {Verdict::Right, {}};
        }
        if (!nearToo) return {};
        std::optional<Grade> best;
        auto consider = [&](NearMiss near, const Text& form) {
            if (best && (best->near.letterCase + best->near.accents + best->near.slip) <=
                            (near.letterCase + near.accents + near.slip))
                return;
            if (AnotherWord(entry, sharers, typedFolded, form)) return;
            best = Grade{Verdict::Near, near};
        };
        for (std::size_t f = 0; f < expected.forms.size(); ++f) {
            const Text& form = expected.forms[f];
            if (typedFolded == expected.folded[f]) {
                // Case, accents or both: never also a slip.
                NearMiss near;
                if (CaseFolded(typed) == CaseFolded(form)) {
                    near.letterCase = true;
                } else if (AccentsRemoved(typed) == AccentsRemoved(form)) {
                    near.accents = true;
                } else {
                    near.letterCase = near.accents = true;
                }
                if ((!near.letterCase || Allowed(options.letterCase)) &&
                    (!near.accents || Allowed(options.accents))) {
                    consider(near, form);
                }
                continue;
            }
            if (!Allowed(options.slips) || Letters(form) < 4) continue;
            // The slip alone, or with the case or the accents or both, in that order.
            const struct {
                bool letterCase, accents;
            } levels[] = {{false, false}, {true, false}, {false, true}, {true, true}};
            for (const auto& level : levels) {
                if (level.letterCase && !Allowed(options.letterCase)) continue;
                if (level.accents && !Allowed(options.accents)) continue;
                bool slip;
                if (level.letterCase && level.accents) {
                    slip = OneSlip(typedFolded, expected.folded[f]);
                } else if (level.letterCase) {
                    slip = OneSlip(CaseFolded(typed), CaseFolded(form));
                } else if (level.accents) {
                    slip = OneSlip(AccentsRemoved(typed), AccentsRemoved(form));
                } else {
                    slip = OneSlip(typed, form);
                }
                if (slip) {
                    consider(NearMiss{level.letterCase, level.accents, true, false}, form);
                    break;
                }
            }
        }
        return best ? *best : Grade{};
    }

    // `typed` against an entry's alternatives: the whole text against any
    // one of them, or its own alternatives against all of them in any order.
    Grade Match(const Text& whole, const std::vector<Text>& typedParts,
                const std::vector<Expected>& expected, bool nearToo, std::size_t entry,
                const std::vector<std::size_t>& sharers) {
        Grade best;
        const Text wholeFolded = nearToo ? Folded(whole) : Text{};
        for (const Expected& e : expected) {
            const Grade g = GradePart(whole, wholeFolded, e, nearToo, entry, sharers);
            if (g.verdict == Verdict::Right) return g;
            if (g.verdict == Verdict::Near && best.verdict == Verdict::Wrong) best = g;
        }
        const std::size_t n = expected.size();
        if (typedParts.size() < 2 || typedParts.size() != n) return best;
        std::vector<std::vector<Grade>> grades(n, std::vector<Grade>(n));
        for (std::size_t t = 0; t < n; ++t) {
            const Text typedFolded = nearToo ? Folded(typedParts[t]) : Text{};
            for (std::size_t e = 0; e < n; ++e) {
                grades[t][e] =
                    GradePart(typedParts[t], typedFolded, expected[e], nearToo, entry, sharers);
            }
        }
        std::vector<std::size_t> partOf;
        if (PerfectMatching(
                n,
                [&](std::size_t t, std::size_t e) {
                    return grades[t][e].verdict == Verdict::Right;
                },
                partOf)) {
            return {Verdict::Right, {}};
        }
        if (best.verdict == Verdict::Wrong && PerfectMatching(
                                                  n,
                                                  [&](std::size_t t, std::size_t e) {
                                                      return grades[t][e].verdict != Verdict::Wrong;
                                                  },
                                                  partOf)) {
            best.verdict = Verdict::Near;
            for (std::size_t t = 0; t < n; ++t) {
                const NearMiss& near = grades[t][partOf[t]].near;
                best.near.letterCase |= near.letterCase;
                best.near.accents |= near.accents;
                best.near.slip |= near.slip;
            }
        }
        return best;
    }

    Judgement Judge(std::size_t entry, std::string_view typedText) {
        if (entry >= answers.size()) throw std::out_of_range("TAnswerJudge::Judge");
        const Text canonical = Canonical(typedText);
        Text whole = canonical;
        DropFinalPunctuation(whole);
        if (whole.empty()) return {};
        const std::vector<Text> typedParts = Alternatives(canonical);
        const std::vector<Expected> expected = ExpectedOf(entry);
        if (expected.empty()) return {};
        if (Match(whole, typedParts, expected, false, entry, {}).verdict == Verdict::Right)
            return {Verdict::Right, {}, {}};
        const std::vector<std::size_t> sharers = Sharing(entry);
        for (const std::size_t other : sharers) {
            if (Match(whole, typedParts, ExpectedOf(other), false, other, {}).verdict ==
                Verdict::Right) {
                return {Verdict::Near, NearMiss{.shared = true}, other};
            }
        }
        const Grade g = Match(whole, typedParts, expected, true, entry, sharers);
        if (g.verdict == Verdict::Near) return {Verdict::Near, g.near, {}};
        return {};
    }
};

TAnswerJudge::TAnswerJudge(std::vector<std::string_view> answers,
                           std::vector<std::string_view> questions, JudgeOptions options)
    : impl_(std::make_unique<Impl>()) {
    if (!questions.empty() && questions.size() != answers.size()) {
        throw std::invalid_argument("TAnswerJudge: a question for each entry, or none");
    }
    impl_->answers = std::move(answers);
    impl_->questions = std::move(questions);
    impl_->options = options;
}

TAnswerJudge::~TAnswerJudge() = default;
TAnswerJudge::TAnswerJudge(TAnswerJudge&&) noexcept = default;
TAnswerJudge& TAnswerJudge::operator=(TAnswerJudge&&) noexcept = default;

Judgement TAnswerJudge::Judge(std::size_t entry, std::string_view typed) {
    return impl_->Judge(entry, typed);
}
std::vector<std::size_t> TAnswerJudge::SharingQuestion(std::size_t entry) {
    return impl_->Sharing(entry);
}
const JudgeOptions& TAnswerJudge::Options() const { return impl_->options; }
void TAnswerJudge::SetOptions(const JudgeOptions& options) { impl_->options = options; }
std::size_t TAnswerJudge::Entries() const { return impl_->answers.size(); }

Judgement JudgeAnswer(std::string_view typed, std::string_view expected,
                      const std::vector<std::string_view>& otherTerms,
                      const JudgeOptions& options) {
    std::vector<std::string_view> answers{expected};
    answers.insert(answers.end(), otherTerms.begin(), otherTerms.end());
    return TAnswerJudge(std::move(answers), {}, options).Judge(0, typed);
}
