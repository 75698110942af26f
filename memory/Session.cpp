/*
 * Turns a list's keys and its cards into a session's questions, runs the session, and finds the
 * day cards next come due. SessionPlanner keeps one flag byte per list entry (which directions
 * have a card, answered today, planned) and the due cards with their recall. DuePart pops due
 * questions from a heap, then Plan adds the missing direction of begun words and new words.
 * PlanSession feeds every card to a planner, TRevision walks the planned queue, and NextReview
 * feeds each card's day to NextDueCounter.
 */
#include "Session.h"

#include <algorithm>
#include <string_view>

// keys_ keeps a reference to keysInListOrder, so that vector must outlive the planner; every flag
// starts at zero.
SessionPlanner::SessionPlanner(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms,
                               const FsrsParams& params)
    : keys_(keysInListOrder),
      index_(keysInListOrder),
      flags_(keysInListOrder.size(), 0),
      today_(LocalDayNumber(now_ms)),
      params_(params) {}

int SessionPlanner::NoteCard(std::string_view key, int direction) {
    // Reuses the previous position while the key there matches, so both directions of an entry,
    // arriving one after the other, cost one Find.
    if (lastPosition_ < 0 || keys_[static_cast<std::size_t>(lastPosition_)] != key) lastPosition_ = index_.Find(key);
    NoteAt(lastPosition_, direction);
    return lastPosition_;
}

bool SessionPlanner::NoteDue(std::string_view key, int direction, double stability, std::int64_t last_ms) {
    const int position = NoteCard(key, direction);
    if (position < 0) return false;
    // Whole local days since the last answer: a card last answered three days before today gives
    // 3.0, which with its stability yields the recall the heap orders by.
    const double elapsed = static_cast<double>(today_ - days_.Of(last_ms));
    due_.push_back({Retrievability(elapsed, stability, params_), position, direction});
    return true;
}

void SessionPlanner::NoteAnsweredToday(std::string_view key) {
    const int position = index_.Find(key);
    if (position >= 0) flags_[static_cast<std::size_t>(position)] |= kAnsweredToday;
}

const std::vector<Question>& SessionPlanner::DuePart(std::size_t limit) {
    // Cached per limit; for a new limit the kPlanned marks of the old due part are cleared first,
    // or its words would be skipped as already planned.
    if (duePartMade_ && duePartLimit_ == limit) return duePart_;
    for (const Question& q : duePart_)
        flags_[static_cast<std::size_t>(index_.Find(q.key))] &= ~kPlanned;
    duePart_.clear();
    // Lowest recall first; ties in list order, the second term asked first.
    // A heap, since only the first few are ever taken.
    const auto after = [](const Due& a, const Due& b) {
        // True when a is asked after b, so the heap's top is the lowest recall, e.g. 0.4 before
        // 0.7.
        if (a.recall != b.recall) return a.recall > b.recall;
        if (a.position != b.position) return a.position > b.position;
        return a.direction < b.direction;
    };
    std::make_heap(due_.begin(), due_.end(), after);
    // Each pop moves the top to end - 1 and shrinks the heap by one; a skipped card uses up the
    // heap but not the limit.
    for (auto end = due_.end(); end != due_.begin() && duePart_.size() < limit; --end) {
        std::pop_heap(due_.begin(), end, after);
        const Due& d = *(end - 1);
        unsigned char& flags = flags_[static_cast<std::size_t>(d.position)];
        // One direction of a word a day: the other waits for tomorrow.
        if (flags & (kAnsweredToday | kPlanned)) continue;
        flags |= kPlanned;
        duePart_.push_back({keys_[static_cast<std::size_t>(d.position)], d.direction});
    }
    duePartMade_ = true;
    duePartLimit_ = limit;
    return duePart_;
}

int SessionPlanner::DueAsked(int maxQuestions) {
    return static_cast<int>(DuePart(static_cast<std::size_t>(std::max(maxQuestions, 0))).size());
}

std::vector<Question> SessionPlanner::Plan(int newWordsLeft, int maxQuestions) {
    const auto limit = static_cast<std::size_t>(std::max(maxQuestions, 0));
    // A copy of the cached due part, which stays intact for a later DueAsked or Plan.
    std::vector<Question> plan = DuePart(limit);
    // The other direction of a word begun on an earlier day, outside the
    // allowance: the word is no longer new.
    for (std::size_t i = 0; i < keys_.size() && plan.size() < limit; ++i) {
        const unsigned char flags = flags_[i];
        const unsigned char cards = flags & (kFirst | kSecond);
        // Only the first entry of a repeated key, and only a word with a card in exactly one
        // direction; the question asks the direction it lacks.
        if (!index_.IsFirst(i) || cards == 0 || cards == (kFirst | kSecond)) continue;
        if (flags & (kAnsweredToday | kPlanned)) continue;
        plan.push_back({keys_[i], cards == kSecond ? kAskFirst : kAskSecond});
    }
    // New words, on their second term; a repeated key is one entry.
    int newLeft = newWordsLeft;
    for (std::size_t i = 0; i < keys_.size() && newLeft > 0 && plan.size() < limit; ++i) {
        // A new word is an entry with no card in either direction; each one uses up one of
        // newWordsLeft.
        if (!index_.IsFirst(i) || (flags_[i] & (kFirst | kSecond)) != 0) continue;
        plan.push_back({keys_[i], kAskSecond});
        --newLeft;
    }
    return plan;
}

std::vector<Question> PlanSession(const std::vector<std::string>& keysInListOrder,
                                  const std::vector<Card>& cards, int newWordsLeft,
                                  int maxQuestions, std::int64_t now_ms, const FsrsParams& params) {
    SessionPlanner planner(keysInListOrder, now_ms, params);
    const std::int64_t todayStart = LocalMidnightMs(LocalDayNumber(now_ms));
    for (const Card& card : cards) {
        if (card.due_ms <= now_ms)
            planner.NoteDue(card.key, card.direction, card.stability, card.last_ms);
        else
            planner.NoteCard(card.key, card.direction);
        // A card answered since local midnight marks its whole word, so no further question on it
        // is planned today.
        if (card.last_ms >= todayStart) planner.NoteAnsweredToday(card.key);
    }
    return planner.Plan(newWordsLeft, maxQuestions);
}

int NewAllowanceLeft(int newPerDay, int newWordsIntroducedToday) {
    // Negative counts read as zero and the result never drops below zero: 10 a day with 4
    // introduced leaves 6, with 12 leaves 0.
    return std::max(0, newPerDay - std::max(0, newWordsIntroducedToday));
}

TRevision::TRevision(std::vector<Question> questions) : queue_(std::move(questions)) {}

bool TRevision::Done() const { return position_ >= queue_.size(); }

const Question& TRevision::Current() const { return queue_[position_]; }

void TRevision::Answer(bool correct) {
    if (Done()) return;
    ++answers_;
    // Cleared on every answer, so CountLastRight only ever undoes the most recent one.
    putBack_.reset();
    if (correct) {
        ++right_;
    } else {
        // Back after at least three other questions, or last when fewer remain.
        const std::size_t at = std::min(position_ + 4, queue_.size());
        Question again = queue_[position_];
        // At position 2 of 10 questions the copy goes to index 6, after 3, 4 and 5; at position 2
        // of 4 it goes to index 4, the end.
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), std::move(again));
        putBack_ = at;
    }
    ++position_;
}

void TRevision::CountLastRight() {
    if (!putBack_) return;
    // The copy sits at or after the question now on show, since at was at least the old position
    // plus one; Answers stays as it was.
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(*putBack_));
    putBack_.reset();
    ++right_;
}

// Capped at Total, so once Done it stays at the number of questions.
int TRevision::Asked() const { return static_cast<int>(std::min(position_ + 1, queue_.size())); }
int TRevision::Total() const { return static_cast<int>(queue_.size()); }
int TRevision::Answers() const { return answers_; }
int TRevision::Right() const { return right_; }

std::optional<NextDue> NextReview(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                                  std::int64_t now_ms) {
    const KeyPositions index(keysInListOrder);
    LocalDays days;
    const std::int64_t today = LocalDayNumber(now_ms);
    const std::int64_t todayStart = LocalMidnightMs(today);
    // Per entry: answered since local midnight, and a mask of directions with a card, 1 for the
    // first and 2 for the second, so 3 means both.
    std::vector<unsigned char> answeredToday(keysInListOrder.size(), 0);
    std::vector<unsigned char> directions(keysInListOrder.size(), 0);
    for (const Card& card : cards) {
        const int position = index.Find(card.key);
        if (position < 0) continue;
        if (card.last_ms >= todayStart) answeredToday[static_cast<std::size_t>(position)] = 1;
        directions[static_cast<std::size_t>(position)] |= card.direction == kAskFirst ? 1 : 2;
    }
    NextDueCounter next;
    // A word begun today in one direction is asked in the other tomorrow.
    for (std::size_t i = 0; i < directions.size(); ++i) {
        if (answeredToday[i] && directions[i] != 3) next.Note(today + 1, static_cast<int>(i));
    }
    for (const Card& card : cards) {
        const int position = index.Find(card.key);
        if (position < 0) continue;
        // Cards due already (left over by a session cut short) are due today,
        // or tomorrow when their word was answered today.
        const std::int64_t day = card.due_ms > now_ms ? days.Of(card.due_ms)
                                 : answeredToday[static_cast<std::size_t>(position)] ? today + 1
                                                                                     : today;
        next.Note(day, position);
    }
    return next.Result();
}

std::optional<NextDue> NextDueCounter::Result() {
    if (positions_.empty()) return std::nullopt;
    // An entry with both directions due that day is one word.
    std::sort(positions_.begin(), positions_.end());
    // Counts distinct positions: positions {5, 2, 5} give 2 words.
    const auto words = std::unique(positions_.begin(), positions_.end()) - positions_.begin();
    return NextDue{LocalMidnightMs(firstDay_), static_cast<int>(words)};
}
