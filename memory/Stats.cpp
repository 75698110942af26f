/*
 * Turns a list's cards and answers into progress figures: counts per direction, a summed recall, a
 * due forecast and daily answer tallies. A ProgressCounter is built from the list's keys, the
 * current time and a forecast length. It is then fed one card at a time, by key or by position,
 * and read one direction at a time. It keeps references to the keys and the parameters, so both
 * must outlive it. ComputeStats and DueForecast feed it one direction's cards, while AnswerHistory
 * works on reviews alone.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>

namespace {
// The list's entries: its keys, each counted once.
int EntryCount(const std::vector<std::string>& keys, const KeyPositions& index) {
    int count = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) count += index.IsFirst(i);
    return count;
}
}  // namespace

// end_ is the midnight that closes the forecast window: with days 30 it starts day today+30, so
// slots 0..29 fall before it. A negative days acts as 0.
ProgressCounter::ProgressCounter(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms, int days,
                                 const FsrsParams& params)
    : index_(keysInListOrder),
      now_(now_ms),
      today_(LocalDayNumber(now_ms)),
      end_(LocalMidnightMs(today_ + std::max(days, 0))),
      entries_(EntryCount(keysInListOrder, index_)),
      params_(params),
      keys_(keysInListOrder) {
    for (PerDirection* d : {&first_, &second_}) d->forecast.assign(static_cast<std::size_t>(std::max(days, 0)), 0);
}

void ProgressCounter::Note(std::string_view key, int direction, double stability, std::int64_t last_ms,
                           std::int64_t due_ms, int lapses) {
    // Both directions of an entry come one after the other from the file.
    if (lastPosition_ < 0 || keys_[static_cast<std::size_t>(lastPosition_)] != key) lastPosition_ = index_.Find(key);
    NoteAt(lastPosition_, direction, stability, last_ms, due_ms, lapses);
}

void ProgressCounter::NoteAt(int position, int direction, double stability, std::int64_t last_ms,
                             std::int64_t due_ms, int lapses) {
    if (position < 0) return;
    PerDirection& d = Of(direction);
    // Stability 20.9 counts as learning and 21.0 as known. An entry with no card reaches neither,
    // and Stats shows it as fresh.
    ++(stability < kKnownStability ? d.stats.learning : d.stats.known);
    if (lapses >= kHardLapses) ++d.stats.hard;
    if (due_ms <= now_) ++d.stats.due;
    // Elapsed time is counted in whole local days: a card last answered yesterday adds its
    // retrievability after 1 day.
    d.recall += Retrievability(static_cast<double>(today_ - days_.Of(last_ms)), stability, params_);
    if (due_ms < end_) {
        // Overdue cards land on day 0 and one due tomorrow on day 1. The size check drops later
        // days, and with days 0 nothing is counted.
        const std::int64_t day = due_ms <= now_ ? 0 : days_.Of(due_ms) - today_;
        if (day >= 0 && day < static_cast<std::int64_t>(d.forecast.size())) ++d.forecast[static_cast<std::size_t>(day)];
    }
}

DirectionStats ProgressCounter::Stats(int direction) const {
    const PerDirection& d = Of(direction);
    DirectionStats stats = d.stats;
    stats.entries = entries_;
    // For example, 100 entries with 30 learning and 20 known leave 50 fresh.
    stats.fresh = entries_ - stats.learning - stats.known;
    stats.recallNow = static_cast<int>(std::lround(d.recall));
    return stats;
}

std::vector<int> ProgressCounter::Forecast(int direction) const { return Of(direction).forecast; }

DirectionStats ComputeStats(const std::vector<std::string>& keysInListOrder, const std::vector<Card>& cards,
                            int direction, std::int64_t now_ms, const FsrsParams& params) {
    ProgressCounter counter(keysInListOrder, now_ms, 0, params);
    for (const Card& card : cards)
        if (card.direction == direction)
            counter.Note(card.key, card.direction, card.stability, card.last_ms, card.due_ms, card.lapses);
    return counter.Stats(direction);
}

std::vector<int> DueForecast(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                             int direction, std::int64_t now_ms, int days) {
    ProgressCounter counter(keysInListOrder, now_ms, days, kDefaultParams);
    for (const Card& card : cards)
        if (card.direction == direction)
            counter.Note(card.key, card.direction, card.stability, card.last_ms, card.due_ms, card.lapses);
    return counter.Forecast(direction);
}

std::vector<DayAnswers> AnswerHistory(const std::vector<Review>& reviews, int direction, std::int64_t now_ms,
                                      int days) {
    std::vector<DayAnswers> history;
    if (days <= 0) return history;
    const std::int64_t today = LocalDayNumber(now_ms);
    // With days 90, slots run from today-89 to today. Reviews before the first midnight or after
    // today are skipped; the rest go to slot day-first.
    const std::int64_t first = today - days + 1;
    history.reserve(static_cast<std::size_t>(days));
    for (std::int64_t day = first; day <= today; ++day) history.push_back({LocalMidnightMs(day), 0, 0});
    const std::int64_t from = history.front().day_ms;
    LocalDays localDays;
    for (const Review& review : reviews) {
        if ((direction != kBothDirections && review.direction != direction) || review.time_ms < from) continue;
        const std::int64_t day = localDays.Of(review.time_ms);
        if (day > today) continue;
        auto& slot = history[static_cast<std::size_t>(day - first)];
        (review.correct ? slot.right : slot.wrong) += 1;
    }
    return history;
}
