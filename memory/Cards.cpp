/*
 * Folds one review into a card: a first answer takes the model's initial state, and a later one
 * advances the earlier stability and difficulty by the local days since the last answer. Both
 * ApplyReview overloads share Fold, which needs only Of and MidnightOf from its day source.
 */
#include "Cards.h"

#include <algorithm>

Rating RatingOf(int rating) { return static_cast<Rating>(std::clamp(rating, 1, 4)); }

namespace {

struct PlainDays {
    std::int64_t Of(std::int64_t ms) const { return LocalDayNumber(ms); }
    std::int64_t MidnightOf(std::int64_t day) const { return LocalMidnightMs(day); }
};

template <class Days>
Card Fold(const std::optional<Card>& before, const Review& review, const FsrsParams& params, Days& days) {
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
        // Only answers after the first can add a lapse.
        card.lapses = before->lapses + (rating == Rating::Again ? 1 : 0);
        const std::int64_t elapsed = days.Of(review.time_ms) - days.Of(before->last_ms);
        state = NextState({before->stability, before->difficulty}, std::max<std::int64_t>(elapsed, 0), rating, params);
    }
    card.reps += 1;
    card.stability = state.stability;
    card.difficulty = state.difficulty;
    card.last_ms = review.time_ms;
    // The card is due from the midnight that starts the interval's day: answered on day 100 with a
    // 5-day interval, it is due at day 105's midnight.
    card.due_ms = days.MidnightOf(days.Of(review.time_ms) + NextIntervalDays(state.stability, params));
    return card;
}

}  // namespace

Card ApplyReview(const std::optional<Card>& before, const Review& review, const FsrsParams& params) {
    PlainDays days;
    return Fold(before, review, params, days);
}

Card ApplyReview(const std::optional<Card>& before, const Review& review, const FsrsParams& params, LocalDays& days) {
    return Fold(before, review, params, days);
}
