// The rules of a revision session, as plain functions: what is asked, in
// which order, and what comes back after a wrong answer. The window only
// shows the questions and passes on the verdicts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Cards.h"
#include "Days.h"
#include "KeyPositions.h"

struct Question {
    std::string key;
    int direction = kAskSecond;
    bool operator==(const Question&) const = default;
};

// The session's questions: the due cards of both directions (due_ms <= now),
// lowest recall probability first; then new cards (an entry with no card in a
// direction; direction 2 before 1 for the same entry) in list order, at most
// `newAllowanceLeft`; at most `maxQuestions` in all. Cards of keys that are
// not in the list are left out.
std::vector<Question> PlanSession(const std::vector<std::string>& keysInListOrder, const std::vector<Card>& cards,
                                  int newAllowanceLeft, int maxQuestions, std::int64_t now_ms,
                                  const FsrsParams& params = kDefaultParams);

// The rules of PlanSession, fed card by card, so that the database can give
// a revision's start only what it needs: every card's key and direction, and
// the due cards in full.
class SessionPlanner {
public:
    SessionPlanner(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms, const FsrsParams& params);
    // A card of `key` in `direction`; its position in the list, or -1 for a
    // key the list does not hold.
    int NoteCard(std::string_view key, int direction);
    // A card at a known position of the list (FindMany's), or none for -1.
    void NoteAt(int position, int direction) {
        if (position >= 0) hasCard_[static_cast<std::size_t>(position)] |= direction == kAskFirst ? 1 : 2;
    }
    const KeyPositions& Index() const { return index_; }
    // A card due now, noted as a card too; false for a key not in the list.
    bool NoteDue(std::string_view key, int direction, double stability, std::int64_t last_ms);
    std::vector<Question> Plan(int newAllowanceLeft, int maxQuestions);

private:
    struct Due {
        double recall;
        int position;
        int direction;
    };
    const std::vector<std::string>& keys_;
    KeyPositions index_;
    LocalDays days_;
    std::vector<unsigned char> hasCard_;
    std::vector<Due> due_;
    std::int64_t today_;
    const FsrsParams& params_;
    // The last key found: a list's cards come by key, both directions of an
    // entry one after the other.
    int lastPosition_ = -1;
};

// The new cards still allowed today, given how many were introduced today
// (cards whose first answer falls on today's local day: see
// TMemoryDb::NewIntroducedOn).
int NewAllowanceLeft(int newPerDay, int newCardsIntroducedToday);

// A running session. A wrong answer puts its question back after at least
// three other questions, or at the end when fewer remain, until it is
// answered right.
class TRevision {
public:
    explicit TRevision(std::vector<Question> questions);
    bool Done() const;
    const Question& Current() const;  // only while not Done()
    void Answer(bool correct);
    // The last answer, given wrong, counts as right after all (the learner
    // overruled the verdict): its question leaves the session instead of
    // coming back. Nothing for an answer that was right.
    void CountLastRight();
    int Asked() const;    // the ordinal of the question on show, from 1
    int Total() const;    // questions planned plus those put back so far
    int Answers() const;  // answers given
    int Right() const;    // of them right

private:
    std::vector<Question> queue_;
    std::size_t position_ = 0;
    int answers_ = 0;
    int right_ = 0;
    // Where the last answer, when wrong, put its question back.
    std::optional<std::size_t> putBack_;
};

// The first local day on which cards of the list are due, and how many: today
// when some are due already (a session stopped at its length), else the next
// day that has any.
struct NextDue {
    std::int64_t date_ms;
    int count;
};
std::optional<NextDue> NextReview(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                                  std::int64_t now_ms);
