// A card is one entry of a list asked in one direction; its row is a pure
// function of its answers in time order, so that the cards can always be
// rebuilt from the answers, which are the history that is never rewritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Days.h"
#include "Fsrs.h"

// Direction 2 asks the second term (the quiz on the second word), 1 the first.
inline constexpr int kAskSecond = 2;
inline constexpr int kAskFirst = 1;
// Where a count takes a direction: the answers of both.
inline constexpr int kBothDirections = 0;

// The modes an answer is given in: the two quiz modes and the revision.
inline constexpr int kModeQuizSecond = 2;
inline constexpr int kModeQuizFirst = 3;
inline constexpr int kModeRevision = 4;

struct Card {
    std::string list, key;
    int direction = kAskSecond;
    double stability = 0, difficulty = 0;
    std::int64_t last_ms = 0, due_ms = 0;  // the last answer; the local midnight it is due from
    int reps = 0, lapses = 0;              // answers; wrong answers after the first
    bool operator==(const Card&) const = default;
};

// What a card's row holds of its memory, at the position of its entry in
// the list (from 0).
struct PlacedCard {
    int position = 0;
    int direction = kAskSecond;
    double stability = 0;
    std::int64_t last_ms = 0, due_ms = 0;
    int lapses = 0;
    bool operator==(const PlacedCard&) const = default;
};

struct Review {
    std::int64_t time_ms = 0;  // the verdict's Unix time
    std::string list, key;
    int direction = kAskSecond;
    bool correct = false;
    int rating = 1;  // 1 (Again), 2 (Hard: a near-miss in a revision) or 3 (Good)
    std::int64_t duration_ms = 0;
    int mode = kModeRevision;
    bool operator==(const Review&) const = default;
};

// The grade of a verdict: wrong is Again, right is Good.
inline int RatingFor(bool correct) { return correct ? static_cast<int>(Rating::Good) : static_cast<int>(Rating::Again); }

// The grade the model takes from a stored rating: one outside 1 to 4 as the
// nearest grade.
Rating RatingOf(int rating);

// The card after `review`, from the card before it (none for a first answer).
// A review dated before the card's last one counts as the same day.
Card ApplyReview(const std::optional<Card>& before, const Review& review, const FsrsParams& params = kDefaultParams);
// The same, its days found through `days`: for folding many answers.
Card ApplyReview(const std::optional<Card>& before, const Review& review, const FsrsParams& params, LocalDays& days);
