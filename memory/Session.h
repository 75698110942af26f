// The rules of a revision session, as plain functions: what is asked, in
// which order, and what comes back after a wrong answer. The window only
// shows the questions and passes on the verdicts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Cards.h"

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
    int Asked() const;    // the ordinal of the question on show, from 1
    int Total() const;    // questions planned plus those put back so far
    int Answers() const;  // answers given
    int Right() const;    // of them right

private:
    std::vector<Question> queue_;
    std::size_t position_ = 0;
    int answers_ = 0;
    int right_ = 0;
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

// A local date as the messages write it: "18/12/2026".
std::string FrenchDate(std::int64_t ms);
