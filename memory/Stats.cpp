#include "Stats.h"

#include <algorithm>
#include <cmath>

#include "Lookup.h"

namespace {
// The list's entries: its keys, each counted once.
int EntryCount(const std::vector<std::string>& keys, const KeyPositions& index) {
    int count = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) count += index.IsFirst(i);
    return count;
}
}  // namespace

DirectionStats ComputeStats(const std::vector<std::string>& keysInListOrder, const std::vector<Card>& cards,
                            int direction, std::int64_t now_ms, const FsrsParams& params) {
    DirectionStats stats;
    const KeyPositions keys(keysInListOrder);
    LocalDays days;
    stats.entries = EntryCount(keysInListOrder, keys);
    const std::int64_t today = LocalDayNumber(now_ms);
    double recall = 0;
    int answered = 0;
    for (const Card& card : cards) {
        if (card.direction != direction || keys.Find(card.key) < 0) continue;
        ++answered;
        if (card.stability < kKnownStability)
            ++stats.learning;
        else
            ++stats.known;
        if (card.due_ms <= now_ms) ++stats.due;
        recall += Retrievability(static_cast<double>(today - days.Of(card.last_ms)), card.stability, params);
    }
    stats.fresh = stats.entries - answered;
    stats.recallNow = static_cast<int>(std::lround(recall));
    return stats;
}

std::vector<int> DueForecast(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                             int direction, std::int64_t now_ms, int days) {
    std::vector<int> forecast(static_cast<std::size_t>(std::max(days, 0)), 0);
    if (forecast.empty()) return forecast;
    const KeyPositions keys(keysInListOrder);
    LocalDays localDays;
    const std::int64_t today = LocalDayNumber(now_ms);
    const std::int64_t end = LocalMidnightMs(today + days);
    for (const Card& card : cards) {
        if (card.direction != direction || card.due_ms >= end || keys.Find(card.key) < 0) continue;
        const std::int64_t day = card.due_ms <= now_ms ? 0 : localDays.Of(card.due_ms) - today;
        if (day >= 0 && day < days) ++forecast[static_cast<std::size_t>(day)];
    }
    return forecast;
}

std::vector<DayAnswers> AnswerHistory(const std::vector<Review>& reviews, int direction, std::int64_t now_ms,
                                      int days) {
    std::vector<DayAnswers> history;
    if (days <= 0) return history;
    const std::int64_t today = LocalDayNumber(now_ms);
    const std::int64_t first = today - days + 1;
    history.reserve(static_cast<std::size_t>(days));
    for (std::int64_t day = first; day <= today; ++day) history.push_back({LocalMidnightMs(day), 0, 0});
    const std::int64_t from = history.front().day_ms;
    LocalDays localDays;
    for (const Review& review : reviews) {
        if (review.direction != direction || review.time_ms < from) continue;
        const std::int64_t day = localDays.Of(review.time_ms);
        if (day > today) continue;
        auto& slot = history[static_cast<std::size_t>(day - first)];
        (review.correct ? slot.right : slot.wrong) += 1;
    }
    return history;
}
