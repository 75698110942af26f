// What the progress window and `mnemova-lists stats` show of a list, as
// plain functions of its cards and answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Cards.h"
#include "Days.h"
#include "KeyPositions.h"

// Stability from which a card counts as known, in days.
inline constexpr double kKnownStability = 21.0;
// Wrong answers after the first from which a word is hard: the learner
// decides in the list's table what to do with it.
inline constexpr int kHardLapses = 8;

struct DirectionStats {
    int entries = 0;
    int fresh = 0;     // never answered
    int learning = 0;  // stability under 21 days
    int known = 0;     // 21 days or more
    int due = 0;       // due now
    int recallNow = 0; // the sum of the recall probabilities now, rounded
    int hard = 0;      // kHardLapses wrong answers or more after the first
    bool operator==(const DirectionStats&) const = default;
};

DirectionStats ComputeStats(const std::vector<std::string>& keysInListOrder, const std::vector<Card>& cards,
                            int direction, std::int64_t now_ms, const FsrsParams& params = kDefaultParams);

// Due reviews on each of the next `days` local days; day 0 is today and
// counts the overdue ones too.
std::vector<int> DueForecast(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                             int direction, std::int64_t now_ms, int days = 30);

// Both directions' counts and forecasts, as TMemoryDb::Progress reads them.
struct ListProgress {
    DirectionStats second, first;  // direction 2, direction 1
    std::vector<int> dueSecond, dueFirst;
    bool operator==(const ListProgress&) const = default;
};

struct DayAnswers {
    std::int64_t day_ms;  // the local midnight starting the day
    int right, wrong;
    bool operator==(const DayAnswers&) const = default;
};
// Answers in `direction` (or kBothDirections) on each of the last `days`
// local days, oldest first, today last.
std::vector<DayAnswers> AnswerHistory(const std::vector<Review>& reviews, int direction, std::int64_t now_ms,
                                      int days = 90);

// The counts and the due forecast of ComputeStats and DueForecast, fed card
// by card, for both directions at once: the progress window's figures, read
// from the database without making every card.
class ProgressCounter {
public:
    ProgressCounter(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms, int days,
                    const FsrsParams& params);
    void Note(std::string_view key, int direction, double stability, std::int64_t last_ms, std::int64_t due_ms,
              int lapses);
    // A card at a known position of the list (FindMany's), or none for -1.
    void NoteAt(int position, int direction, double stability, std::int64_t last_ms, std::int64_t due_ms,
                int lapses);
    const KeyPositions& Index() const { return index_; }
    DirectionStats Stats(int direction) const;
    std::vector<int> Forecast(int direction) const;

private:
    struct PerDirection {
        DirectionStats stats;
        double recall = 0;
        std::vector<int> forecast;
    };
    PerDirection& Of(int direction) { return direction == kAskFirst ? first_ : second_; }
    const PerDirection& Of(int direction) const { return direction == kAskFirst ? first_ : second_; }

    KeyPositions index_;
    LocalDays days_;
    std::int64_t now_, today_, end_;
    int entries_ = 0;
    const FsrsParams& params_;
    PerDirection first_, second_;
    int lastPosition_ = -1;
    const std::vector<std::string>& keys_;
};
