#include "LearningWorlds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Days.h"

FsrsLearner::FsrsLearner(std::vector<double> u, std::vector<double> v) {
    words_.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        FsrsParams params = kDefaultParams;
        for (int k = 0; k < 4; ++k) params.w[k] *= std::exp(u[i]);
        words_.push_back({params, v[i], std::nullopt, 0});
    }
}

FsrsLearner FsrsLearner::Draw(int words, std::mt19937_64& rng) {
    std::normal_distribution<double> uOf(0.0, 0.5), vOf(0.0, 1.5);
    std::vector<double> u(words), v(words);
    for (int i = 0; i < words; ++i) {
        u[i] = uOf(rng);
        v[i] = vOf(rng);
    }
    return FsrsLearner(std::move(u), std::move(v));
}

double FsrsLearner::Recall(int word, std::int64_t ms) const {
    const Word& w = words_[word];
    if (!w.state) return 0.0;
    const double elapsedDays = static_cast<double>(ms - w.lastMs) / kDayMs;
    return Retrievability(elapsedDays, w.state->stability, w.params);
}

void FsrsLearner::Answer(int word, bool correct, std::int64_t ms) {
    Word& w = words_[word];
    const Rating rating = correct ? Rating::Good : Rating::Again;
    if (!w.state) {
        MemoryState s = InitialState(rating, w.params);
        s.difficulty = std::clamp(s.difficulty + w.difficultyShift, 1.0, 10.0);
        w.state = s;
    } else {
        // The model counts whole local days between answers, as the scheduler does.
        const std::int64_t elapsed = LocalDayNumber(ms) - LocalDayNumber(w.lastMs);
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
    const double theta = -1.0 + 1.0 * w.right - 0.8 * w.wrong + w.delta;
    return std::exp2(-elapsedDays / std::exp2(theta));
}

void HlrLearner::Answer(int word, bool correct, std::int64_t ms) {
    Word& w = words_[word];
    ++(correct ? w.right : w.wrong);
    w.lastMs = ms;
}

namespace {
constexpr int kRestDays[] = {1, 2, 4, 7, 14, 30, 60};  // for grades 1 to 7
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
    for (int w = 0; w < static_cast<int>(grade_.size()); ++w) {
        if (grade_[w] == 0) {
            if (static_cast<int>(fresh.size()) < newPerDay_) fresh.push_back(w);
            continue;
        }
        const std::int64_t overdue = day - (lastDay_[w] + kRestDays[grade_[w] - 1]);
        if (overdue >= 0) due.emplace_back(overdue, w);
    }
    // Most overdue first; among equals, list order.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [overdue, w] : due) queue_.push_back(w);
    queue_.insert(queue_.end(), fresh.begin(), fresh.end());
}

void Leitner::Answer(bool correct) {
    const int word = queue_[next_];
    lastDay_[word] = day_;
    if (correct) {
        grade_[word] = std::min(grade_[word] + 1, kTopGrade);
    } else {
        grade_[word] = 1;
        const std::size_t back = std::min(next_ + 4, queue_.size());
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(back), word);
    }
    ++next_;
}
