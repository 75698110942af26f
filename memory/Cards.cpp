#include "Cards.h"

#include <algorithm>

Rating RatingOf(int rating) { return static_cast<Rating>(std::clamp(rating, 1, 4)); }

Card ApplyReview(const std::optional<Card>& before, const Review& review, const FsrsParams& params) {
    Card card;
    card.list = review.list;
    card.key = review.key;
    card.direction = review.direction;
    const Rating rating = RatingOf(review.rating);
    MemoryState state;
    if (!before) {
        state = InitialState(rating, params);
    } else {
        card.reps = before->reps;
        card.lapses = before->lapses + (rating == Rating::Again ? 1 : 0);
        const std::int64_t elapsed = LocalDayNumber(review.time_ms) - LocalDayNumber(before->last_ms);
        state = NextState({before->stability, before->difficulty}, std::max<std::int64_t>(elapsed, 0), rating, params);
    }
    card.reps += 1;
    card.stability = state.stability;
    card.difficulty = state.difficulty;
    card.last_ms = review.time_ms;
    card.due_ms = LocalMidnightMs(LocalDayNumber(review.time_ms) + NextIntervalDays(state.stability, params));
    return card;
}
