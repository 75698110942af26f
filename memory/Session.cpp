#include "Session.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <unordered_map>

namespace {

// Bits of the directions a list entry has cards in.
constexpr unsigned char DirectionBit(int direction) { return direction == kAskFirst ? 1 : 2; }

// Where each key stands in the list; a key listed twice counts at its first place.
std::unordered_map<std::string_view, int> IndexOfKeys(const std::vector<std::string>& keys) {
    std::unordered_map<std::string_view, int> index;
    index.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) index.emplace(keys[i], static_cast<int>(i));
    return index;
}

}  // namespace

std::vector<Question> PlanSession(const std::vector<std::string>& keysInListOrder, const std::vector<Card>& cards,
                                  int newAllowanceLeft, int maxQuestions, std::int64_t now_ms,
                                  const FsrsParams& params) {
    std::vector<Question> plan;
    if (maxQuestions <= 0) return plan;
    const auto index = IndexOfKeys(keysInListOrder);
    std::vector<unsigned char> hasCard(keysInListOrder.size(), 0);
    struct Due {
        double recall;
        int position;
        int direction;
        const Card* card;
    };
    std::vector<Due> due;
    const std::int64_t today = LocalDayNumber(now_ms);
    for (const Card& card : cards) {
        const auto found = index.find(card.key);
        if (found == index.end()) continue;
        hasCard[static_cast<std::size_t>(found->second)] |= DirectionBit(card.direction);
        if (card.due_ms > now_ms) continue;
        const double elapsed = static_cast<double>(today - LocalDayNumber(card.last_ms));
        due.push_back({Retrievability(elapsed, card.stability, params), found->second, card.direction, &card});
    }
    // Lowest recall first; ties in list order, the second term asked first.
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        if (a.recall != b.recall) return a.recall < b.recall;
        if (a.position != b.position) return a.position < b.position;
        return a.direction > b.direction;
    });
    const auto limit = static_cast<std::size_t>(maxQuestions);
    for (const Due& d : due) {
        if (plan.size() >= limit) return plan;
        plan.push_back({d.card->key, d.direction});
    }
    int newLeft = newAllowanceLeft;
    for (std::size_t i = 0; i < keysInListOrder.size() && newLeft > 0 && plan.size() < limit; ++i) {
        const auto position = index.find(keysInListOrder[i])->second;
        if (static_cast<std::size_t>(position) != i) continue;  // a repeated key is one entry
        for (int direction : {kAskSecond, kAskFirst}) {
            if (newLeft <= 0 || plan.size() >= limit) break;
            if (hasCard[i] & DirectionBit(direction)) continue;
            plan.push_back({keysInListOrder[i], direction});
            --newLeft;
        }
    }
    return plan;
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
    if (correct) {
        ++right_;
    } else {
        // Back after at least three other questions, or last when fewer remain.
        const std::size_t at = std::min(position_ + 4, queue_.size());
        Question again = queue_[position_];
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), std::move(again));
    }
    ++position_;
}

int TRevision::Asked() const { return static_cast<int>(std::min(position_ + 1, queue_.size())); }
int TRevision::Total() const { return static_cast<int>(queue_.size()); }
int TRevision::Answers() const { return answers_; }
int TRevision::Right() const { return right_; }

std::optional<NextDue> NextReview(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                                  std::int64_t now_ms) {
    const auto index = IndexOfKeys(keysInListOrder);
    const std::int64_t today = LocalDayNumber(now_ms);
    std::int64_t firstDay = 0;
    int count = 0;
    for (const Card& card : cards) {
        if (!index.contains(card.key)) continue;
        // Cards due already (left over by a session cut short) are due today.
        const std::int64_t day = card.due_ms <= now_ms ? today : LocalDayNumber(card.due_ms);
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

std::string FrenchDate(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}
