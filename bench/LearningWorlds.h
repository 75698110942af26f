// The simulated learners of the learning simulation, and the Leitner boxes it
// compares the revision with. A learner holds the true memory of every word:
// it answers right with its true recall probability and then sees the right
// term, which is a review of that memory whatever the answer was. The
// learners are fixed; the ways of choosing questions are what is compared.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Fsrs.h"

inline constexpr std::int64_t kDayMs = 86'400'000;

class Learner {
public:
    virtual ~Learner() = default;
    virtual int Words() const = 0;
    // The true probability of recalling `word` at `ms`; 0 for a word never seen.
    virtual double Recall(int word, std::int64_t ms) const = 0;
    // The learner answered `word` at `ms` and was shown the right term.
    virtual void Answer(int word, bool correct, std::int64_t ms) = 0;
};

// World A: each word's memory follows the model's own equations with the
// default parameters, except that the first four (the initial stabilities)
// are scaled by e^u for that word and its initial difficulty is shifted by v
// (kept within 1 to 10). Right answers feed Good, wrong ones Again.
class FsrsLearner : public Learner {
public:
    // u[i] and v[i] for word i; `base` in place of the defaults for a world
    // of learners unlike FSRS's average.
    FsrsLearner(std::vector<double> u, std::vector<double> v, const FsrsParams& base = kDefaultParams);
    // u ~ N(0, 0.5^2), v ~ N(0, 1.5^2) for each of `words` words.
    static FsrsLearner Draw(int words, std::mt19937_64& rng, const FsrsParams& base = kDefaultParams);

    int Words() const override { return static_cast<int>(words_.size()); }
    double Recall(int word, std::int64_t ms) const override;
    void Answer(int word, bool correct, std::int64_t ms) override;
    std::optional<MemoryState> State(int word) const { return words_[word].state; }

private:
    struct Word {
        FsrsParams params;
        double difficultyShift;
        std::optional<MemoryState> state;
        std::int64_t lastMs = 0;
    };
    std::vector<Word> words_;
};

// World C: learners who forget faster than FSRS's average, first memories a
// third as strong (w0..w3 x 0.3) and slower growth (w8 - 0.6), with world A's
// spread from word to word.
FsrsParams ForgetfulParams();

// World B, half-life regression: p = 2^(-elapsed / h), elapsed in days since
// the word's last answer, h = 2^theta days, theta = -1 + 1.0 right - 0.8 wrong
// + delta, right and wrong the counts of the word's earlier answers.
class HlrLearner : public Learner {
public:
    explicit HlrLearner(std::vector<double> delta);
    // delta ~ N(0, 0.7^2) for each of `words` words.
    static HlrLearner Draw(int words, std::mt19937_64& rng);

    int Words() const override { return static_cast<int>(words_.size()); }
    double Recall(int word, std::int64_t ms) const override;
    void Answer(int word, bool correct, std::int64_t ms) override;

private:
    struct Word {
        double delta;
        int right = 0, wrong = 0;
        std::int64_t lastMs = -1;  // never answered
    };
    std::vector<Word> words_;
};

// Leitner boxes as the common desktop trainers keep them: grades 1 to 7, a
// word of grade g resting 1, 2, 4, 7, 14, 30 or 60 days after its last answer;
// right raises the grade by one, wrong sets grade 1 and asks the word again
// after three other questions. A day asks the due words, most overdue first,
// then new words in list order, up to 20 new words a day.
class Leitner {
public:
    explicit Leitner(int words, int newPerDay = 20);
    // The day's questions on local day `day`, before any is answered.
    void StartDay(std::int64_t day);
    bool Done() const { return next_ >= queue_.size(); }
    int Current() const { return queue_[next_]; }
    void Answer(bool correct);
    int Grade(int word) const { return grade_[word]; }

private:
    int newPerDay_;
    std::int64_t day_ = 0;
    std::vector<int> grade_;             // 0: never asked
    std::vector<std::int64_t> lastDay_;  // local day of the last answer
    std::vector<int> queue_;
    std::size_t next_ = 0;
};

// The simulated words' real terms: a vocabulary list kept as a fixture file,
// one pair a line, the first term, a tab, the second; "#" starts a comment.
struct TermPair {
    std::string first, second;
};
// Throws std::runtime_error when the file cannot be read or a line is not a pair.
std::vector<TermPair> LoadVocabulary(const std::string& path);

// A learner who recalled a word may still type it with a near-miss: the case
// of a letter, the accents left out, or one letter added, missing, wrong or
// swapped with its neighbour.
enum class Slip { Case, Accents, Letter };
// The kinds of slip a term allows: case where it has a cased letter, accents
// where it has any, a letter slip where it has a letter.
std::vector<Slip> SlipsOf(std::string_view term);
// `term` typed with a slip of `kind`, which it must allow.
std::string Slipped(std::string_view term, Slip kind, std::mt19937_64& rng);

// What a learner types: nothing for a word not recalled; a recalled word as it
// is, or with probability kSlipRate with a near-miss whose kind is drawn, each
// equally likely, among those the term allows.
class Typist {
public:
    static constexpr double kSlipRate = 0.08;
    explicit Typist(std::uint64_t seed) : rng_(seed) {}
    std::string Type(std::string_view term, bool recalled);

private:
    std::mt19937_64 rng_;
};
