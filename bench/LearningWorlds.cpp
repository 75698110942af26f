/*
 * Implements the simulated learners, the Leitner boxes and the typist. Each learner keeps one
 * record per word, made by its constructor or Draw and changed only by Answer; Recall reads that
 * record and gives 0 before the first answer, then a probability from the time since the last one.
 * Leitner needs StartDay before Current and Answer on each day, and Answer moves past the current
 * question and may queue it again. The typist makes slips with SlipsOf and Slipped, which work on
 * code points decoded with ICU and encoded back to UTF-8.
 */
#include "LearningWorlds.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "Days.h"
#include "Judge.h"

FsrsLearner::FsrsLearner(std::vector<double> u, std::vector<double> v, const FsrsParams& base) {
    words_.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        FsrsParams params = base;
        for (int k = 0; k < 4; ++k) params.w[k] *= std::exp(u[i]);
        words_.push_back({params, v[i], std::nullopt, 0});
    }
}

FsrsParams ForgetfulParams() {
    FsrsParams params = kDefaultParams;
    for (int k = 0; k < 4; ++k) params.w[k] *= 0.3;
    params.w[8] -= 0.6;
    return params;
}

FsrsLearner FsrsLearner::Draw(int words, std::mt19937_64& rng, const FsrsParams& base) {
    // u and v are drawn in turn for each word from the one generator, so a seed fixes the whole
    // learner.
    std::normal_distribution<double> uOf(0.0, 0.5), vOf(0.0, 1.5);
    std::vector<double> u(words), v(words);
    for (int i = 0; i < words; ++i) {
        u[i] = uOf(rng);
        v[i] = vOf(rng);
    }
    return FsrsLearner(std::move(u), std::move(v), base);
}

double FsrsLearner::Recall(int word, std::int64_t ms) const {
    const Word& w = words_[word];
    if (!w.state) return 0.0;
    // Elapsed time is fractional here, so recall falls within a day: 36 hours give 1.5 days.
    const double elapsedDays = static_cast<double>(ms - w.lastMs) / kDayMs;
    return Retrievability(elapsedDays, w.state->stability, w.params);
}

void FsrsLearner::Answer(int word, bool correct, std::int64_t ms) {
    Word& w = words_[word];
    const Rating rating = correct ? Rating::Good : Rating::Again;
    if (!w.state) {
        MemoryState s = InitialState(rating, w.params);
        // Only the first answer applies the word's shift, clamped to 1..10: a difficulty of 5
        // shifted by v = 6 becomes 10.
        s.difficulty = std::clamp(s.difficulty + w.difficultyShift, 1.0, 10.0);
        w.state = s;
    } else {
        // The model counts whole local days between answers, as the scheduler does.
        const std::int64_t elapsed = LocalDayNumber(ms) - LocalDayNumber(w.lastMs);
        // Answers at 23:00 and at 01:00 on the next local day count as one day apart; answers at
        // 08:00 and 20:00 on the same day count as zero.
        w.state = NextState(*w.state, elapsed, rating, w.params);
    }
    w.lastMs = ms;
}

HlrLearner::HlrLearner(std::vector<double> delta) {
    words_.reserve(delta.size());
    for (const double d : delta) words_.push_back({d});
}

HlrLearner HlrLearner::Draw(int words, std::mt19937_64& rng) {
    std::normal_distribution<double> deltaOf(0.0, 0.7);
    std::vector<double> delta(words);
    for (double& d : delta) d = deltaOf(rng);
    return HlrLearner(std::move(delta));
}

double HlrLearner::Recall(int word, std::int64_t ms) const {
    const Word& w = words_[word];
    if (w.lastMs < 0) return 0.0;
    const double elapsedDays = static_cast<double>(ms - w.lastMs) / kDayMs;
    // Worked: with delta 0, one right answer gives theta 0 and h = 1 day, so recall is 0.5 a day
    // later; two right and one wrong give theta 0.2 and h ≈ 1.15 days.
    const double theta = -1.0 + 1.0 * w.right - 0.8 * w.wrong + w.delta;
    return std::exp2(-elapsedDays / std::exp2(theta));
}

void HlrLearner::Answer(int word, bool correct, std::int64_t ms) {
    Word& w = words_[word];
    // Only the counts and the time change, so the order of earlier answers does not matter to
    // theta.
    ++(correct ? w.right : w.wrong);
    w.lastMs = ms;
}

namespace {
constexpr int kRestDays[] = {1, 2, 4, 7, 14, 30, 60};  // for grades 1 to 7
// The top grade equals the number of rest periods, so grade - 1 always indexes kRestDays.
constexpr int kTopGrade = 7;
}  // namespace

Leitner::Leitner(int words, int newPerDay)
    : newPerDay_(newPerDay), grade_(words, 0), lastDay_(words, 0) {}

void Leitner::StartDay(std::int64_t day) {
    day_ = day;
    queue_.clear();
    next_ = 0;
    std::vector<std::pair<std::int64_t, int>> due;  // (days overdue, word)
    std::vector<int> fresh;
    // New words are taken in index order until newPerDay are found; the others wait for later
    // days.
    for (int w = 0; w < static_cast<int>(grade_.size()); ++w) {
        if (grade_[w] == 0) {
            if (static_cast<int>(fresh.size()) < newPerDay_) fresh.push_back(w);
            continue;
        }
        // A word is due once its rest has passed. A word of grade 3 (4 days) last answered on day
        // 100 is due from day 104 and is 2 days overdue on day 106; a negative value leaves it
        // out.
        const std::int64_t overdue = day - (lastDay_[w] + kRestDays[grade_[w] - 1]);
        if (overdue >= 0) due.emplace_back(overdue, w);
    }
    // Most overdue first; among equals, list order.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [overdue, w] : due) queue_.push_back(w);
    // New words come after every due word, however many are due.
    queue_.insert(queue_.end(), fresh.begin(), fresh.end());
}

void Leitner::Answer(bool correct) {
    // Precondition: Done() is false, and StartDay has run for this day.
    const int word = queue_[next_];
    lastDay_[word] = day_;
    if (correct) {
        // A word never asked goes from grade 0 to 1 when right; the cap keeps a grade-7 word at 60
        // days.
        grade_[word] = std::min(grade_[word] + 1, kTopGrade);
    } else {
        grade_[word] = 1;
        // Inserting at next_ + 4 puts the word after the three questions that follow this one:
        // with next_ 5 in a queue of 20 it lands at 9, and near the end it is appended. Each wrong
        // answer queues the word again the same day.
        const std::size_t back = std::min(next_ + 4, queue_.size());
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(back), word);
    }
    ++next_;
}

std::vector<TermPair> LoadVocabulary(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the vocabulary " + path);
    std::vector<TermPair> pairs;
    std::string line;
    // Numbers count every line, skipped ones included, so an error names the file's own line.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        // A pair needs exactly one tab; a line with none or with two throws.
        if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": not a pair");
        }
        pairs.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return pairs;
}

namespace {

std::u32string Decode(std::string_view s) {
    std::u32string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past one sequence and gives a negative value for ill-formed bytes, which
        // becomes U+FFFD.
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string Encode(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        std::uint8_t buffer[4];
        std::int32_t n = 0;
        UBool error = false;
        // A code point that U8_APPEND cannot encode sets `error` and is left out of the result.
        U8_APPEND(buffer, n, 4, static_cast<UChar32>(c), error);
        if (!error) out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return out;
}

bool IsLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool IsCased(char32_t c) {
    // Cased means the two case mappings differ, so digits are not cased.
    return u_toupper(static_cast<UChar32>(c)) != u_tolower(static_cast<UChar32>(c));
}

// A letter's base, lower case and without accents, to tell a slip from a
// change of case or accent.
char32_t BaseOf(char32_t c) {
    const std::u32string base = Decode(WithoutAccents(Encode(std::u32string(1, c))));
    // An empty result keeps the letter as it is.
    return base.empty() ? c : static_cast<char32_t>(u_tolower(static_cast<UChar32>(base[0])));
}

std::size_t Pick(std::size_t n, std::mt19937_64& rng) {
    // n must be at least 1; each caller passes 26, 3, 4 or the size of a list it has checked is
    // not empty.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

// A letter a to z other than the base of `unlike`.
char32_t OtherLetter(char32_t unlike, std::mt19937_64& rng) {
    char32_t c;
    // At most one letter can equal the base, so the loop ends after a few draws on average.
    do {
        c = static_cast<char32_t>(U'a' + Pick(26, rng));
    } while (c == BaseOf(unlike));
    return c;
}

}  // namespace

std::vector<Slip> SlipsOf(std::string_view term) {
    const std::u32string text = Decode(term);
    std::vector<Slip> kinds;
    if (std::any_of(text.begin(), text.end(), IsCased)) kinds.push_back(Slip::Case);
    // Accents are detected by whether stripping them changes the term.
    if (WithoutAccents(term) != term) kinds.push_back(Slip::Accents);
    if (std::any_of(text.begin(), text.end(), IsLetter)) kinds.push_back(Slip::Letter);
    return kinds;
}

std::string Slipped(std::string_view term, Slip kind, std::mt19937_64& rng) {
    // This slip takes every accent off, not just one.
    if (kind == Slip::Accents) return WithoutAccents(term);
    std::u32string text = Decode(term);
    if (kind == Slip::Case) {
        // The first cased letter in the other case: "Der Hund", "deutschland".
        for (char32_t& c : text) {
            if (!IsCased(c)) continue;
            const auto upper = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
            c = c == upper ? static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))) : upper;
            break;
        }
        return Encode(text);
    }
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsLetter(text[i])) letters.push_back(i);
    }
    // A term without letters comes back unchanged.
    if (letters.empty()) return std::string(term);
    // Neighbouring letters that a swap changes.
    std::vector<std::size_t> swaps;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // Pairs with the same base are left out, so a swap in "ll", which would change nothing, is
        // never chosen.
        if (IsLetter(text[i]) && IsLetter(text[i + 1]) && BaseOf(text[i]) != BaseOf(text[i + 1])) {
            swaps.push_back(i);
        }
    }
    const std::size_t at = letters[Pick(letters.size(), rng)];
    // The swap is drawn only when some pair qualifies; otherwise adding, dropping and replacing a
    // letter each have a chance of one in three.
    switch (Pick(swaps.empty() ? 3 : 4, rng)) {
        case 0:  // a letter added after this one
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                        OtherLetter(text[at], rng));
            break;
        case 1:  // missing
            text.erase(text.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 2:  // wrong
            text[at] = OtherLetter(text[at], rng);
            break;
        default: {  // two neighbours swapped
            const std::size_t i = swaps[Pick(swaps.size(), rng)];
            std::swap(text[i], text[i + 1]);
        }
    }
    return Encode(text);
}

std::string Typist::Type(std::string_view term, bool recalled) {
    if (!recalled) return {};
    // A uniform draw at or above 0.08 types the term exactly, 92 times in 100.
    if (std::uniform_real_distribution<double>(0.0, 1.0)(rng_) >= kSlipRate)
        return std::string(term);
    const std::vector<Slip> kinds = SlipsOf(term);
    // A term that allows no slip is typed as it is.
    if (kinds.empty()) return std::string(term);
    return Slipped(term, kinds[Pick(kinds.size(), rng_)], rng_);
}
