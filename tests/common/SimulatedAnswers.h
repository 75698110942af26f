// The answers of a simulated learner whose memory follows FSRS-6 with a
// parameter set of the test's choosing, asked as Mnemova asks: each day the
// words due by the program's own schedule, a few others in a quiz, and new
// words, a wrong answer asked again the same day until right. The learner
// skips some days, so reviews come late too. For the fit's tests and
// benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "Cards.h"
#include "Fsrs.h"

struct SimulatedLearning {
    FsrsParams truth = kDefaultParams;     // the learner's memory
    FsrsParams schedule = kDefaultParams;  // the program's model, which picks the due words
    std::size_t answers = 1000;            // stops at this many
    int newPerDay = 20;
    std::uint64_t seed = 1;
};

inline std::vector<Review> SimulatedAnswers(const SimulatedLearning& how) {
    struct Word {
        MemoryState truth, model;
        std::int64_t lastDay, dueDay;
        int direction;
    };
    std::mt19937_64 rng(how.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Word> words;
    std::vector<Review> out;
    out.reserve(how.answers);
    // Local 19:00 of each day from 2025-01-06, and one second per answer.
    auto timeOf = [](std::int64_t day, std::size_t nth) {
        std::tm t{};
        t.tm_year = 2025 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 6 + static_cast<int>(day);
        t.tm_hour = 19;
        t.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&t)) * 1000 +
               static_cast<std::int64_t>(nth) * 1000;
    };
    auto ask = [&](std::size_t w, std::int64_t day, std::size_t& nth) {
        Word& word = words[w];
        const bool fresh = word.lastDay < 0;
        const std::int64_t elapsed = fresh ? 0 : day - word.lastDay;
        bool correct = fresh ? unit(rng) < 0.3
                             : unit(rng) < Retrievability(static_cast<double>(elapsed),
                                                          word.truth.stability, how.truth);
        for (int attempt = 0;; ++attempt) {
            if (out.size() == how.answers) return;
            const Rating rating = correct ? Rating::Good : Rating::Again;
            out.push_back({timeOf(day, nth++), "Mots", "mot" + std::to_string(w), word.direction,
                           correct, static_cast<int>(rating), 3000, kModeRevision});
            if (fresh && attempt == 0) {
                word.truth = InitialState(rating, how.truth);
                word.model = InitialState(rating, how.schedule);
            } else {
                const std::int64_t gap = attempt == 0 ? elapsed : 0;
                word.truth = NextState(word.truth, gap, rating, how.truth);
                word.model = NextState(word.model, gap, rating, how.schedule);
            }
            word.lastDay = day;
            word.dueDay = day + NextIntervalDays(word.model.stability, how.schedule);
            if (correct || attempt == 4) return;
            // Asked again after a few other words: recalled most of the time.
            correct = unit(rng) < 0.85;
        }
    };
    for (std::int64_t day = 0; out.size() < how.answers; ++day) {
        if (unit(rng) < 0.2) continue;  // a day off
        std::size_t nth = 0;
        std::vector<std::size_t> today;
        for (std::size_t w = 0; w < words.size(); ++w)
            if (words[w].dueDay <= day || unit(rng) < 0.01) today.push_back(w);
        std::shuffle(today.begin(), today.end(), rng);
        for (int k = 0; k < how.newPerDay; ++k) {
            words.push_back({{0, 0}, {0, 0}, -1, 0, words.size() % 2 ? kAskFirst : kAskSecond});
            today.push_back(words.size() - 1);
        }
        for (const std::size_t w : today) ask(w, day, nth);
    }
    return out;
}
