#include "Session.h"

#include <algorithm>
#include <string_view>

namespace {

// Bits of the directions a list entry has cards in.
constexpr unsigned char DirectionBit(int direction) { return direction == kAskFirst ? 1 : 2; }

}  // namespace

SessionPlanner::SessionPlanner(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms,
                               const FsrsParams& params)
    : keys_(keysInListOrder),
      index_(keysInListOrder),
      hasCard_(keysInListOrder.size(), 0),
      today_(LocalDayNumber(now_ms)),
      params_(params) {}

int SessionPlanner::NoteCard(std::string_view key, int direction) {
    if (lastPosition_ < 0 || keys_[static_cast<std::size_t>(lastPosition_)] != key) lastPosition_ = index_.Find(key);
    const int position = lastPosition_;
    if (position >= 0) hasCard_[static_cast<std::size_t>(position)] |= DirectionBit(direction);
    return position;
}

bool SessionPlanner::NoteDue(std::string_view key, int direction, double stability, std::int64_t last_ms) {
    const int position = NoteCard(key, direction);
    if (position < 0) return false;
    const double elapsed = static_cast<double>(today_ - days_.Of(last_ms));
    due_.push_back({Retrievability(elapsed, stability, params_), position, direction});
    return true;
}

std::vector<Question> SessionPlanner::Plan(int newAllowanceLeft, int maxQuestions) {
    std::vector<Question> plan;
    if (maxQuestions <= 0) return plan;
    // Lowest recall first; ties in list order, the second term asked first.
    // Only the first `maxQuestions` are ever asked.
    const auto limit = static_cast<std::size_t>(maxQuestions);
    const auto first = [](const Due& a, const Due& b) {
        if (a.recall != b.recall) return a.recall < b.recall;
        if (a.position != b.position) return a.position < b.position;
        return a.direction > b.direction;
    };
    const auto asked = due_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, due_.size()));
    std::partial_sort(due_.begin(), asked, due_.end(), first);
    for (auto d = due_.begin(); d != asked; ++d) plan.push_back({keys_[static_cast<std::size_t>(d->position)], d->direction});
    int newLeft = newAllowanceLeft;
    for (std::size_t i = 0; i < keys_.size() && newLeft > 0 && plan.size() < limit; ++i) {
        if (!index_.IsFirst(i)) continue;  // a repeated key is one entry
        for (int direction : {kAskSecond, kAskFirst}) {
            if (newLeft <= 0 || plan.size() >= limit) break;
            if (hasCard_[i] & DirectionBit(direction)) continue;
            plan.push_back({keys_[i], direction});
            --newLeft;
        }
    }
    return plan;
}

std::vector<Question> PlanSession(const std::vector<std::string>& keysInListOrder, const std::vector<Card>& cards,
                                  int newAllowanceLeft, int maxQuestions, std::int64_t now_ms,
                                  const FsrsParams& params) {
    SessionPlanner planner(keysInListOrder, now_ms, params);
    for (const Card& card : cards) {
        if (card.due_ms <= now_ms)
            planner.NoteDue(card.key, card.direction, card.stability, card.last_ms);
        else
            planner.NoteCard(card.key, card.direction);
    }
    return planner.Plan(newAllowanceLeft, maxQuestions);
}

int NewAllowanceLeft(int newPerDay, int newCardsIntroducedToday) {
    return std::max(0, newPerDay - std::max(0, newCardsIntroducedToday));
}

TRevision::TRevision(std::vector<Question> questions) : queue_(std::move(questions)) {}

bool TRevision::Done() const { return position_ >= queue_.size(); }

const Question& TRevision::Current() const { return queue_[position_]; }

void TRevision::Answer(bool correct) {
    if (Done()) return;
    ++answers_;
    putBack_.reset();
    if (correct) {
        ++right_;
    } else {
        // Back after at least three other questions, or last when fewer remain.
        const std::size_t at = std::min(position_ + 4, queue_.size());
        Question again = queue_[position_];
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), std::move(again));
        putBack_ = at;
    }
    ++position_;
}

void TRevision::CountLastRight() {
    if (!putBack_) return;
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(*putBack_));
    putBack_.reset();
    ++right_;
}

int TRevision::Asked() const { return static_cast<int>(std::min(position_ + 1, queue_.size())); }
int TRevision::Total() const { return static_cast<int>(queue_.size()); }
int TRevision::Answers() const { return answers_; }
int TRevision::Right() const { return right_; }

std::optional<NextDue> NextReview(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                                  std::int64_t now_ms) {
    const KeyPositions index(keysInListOrder);
    LocalDays days;
    const std::int64_t today = LocalDayNumber(now_ms);
    std::int64_t firstDay = 0;
    int count = 0;
    for (const Card& card : cards) {
        if (index.Find(card.key) < 0) continue;
        // Cards due already (left over by a session cut short) are due today.
        const std::int64_t day = card.due_ms <= now_ms ? today : days.Of(card.due_ms);
        if (count == 0 || day < firstDay) {
            firstDay = day;
            count = 1;
        } else if (day == firstDay) {
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return NextDue{LocalMidnightMs(firstDay), count};
}
