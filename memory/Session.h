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

// The session's questions, at most `maxQuestions`: first the due cards of
// both directions (due_ms <= now), lowest recall probability first; then the
// other direction of each word already begun, in list order; then new words
// (entries with no card in either direction) in list order, each asked on its
// second term, at most `newWordsLeft` of them. A word is asked in one
// direction a day: of two due cards the less likely recalled one, and none of
// a word answered today (its other direction waits for the next day). Cards
// of keys that are not in the list are left out.
std::vector<Question> PlanSession(const std::vector<std::string>& keysInListOrder,
                                  const std::vector<Card>& cards, int newWordsLeft,
                                  int maxQuestions, std::int64_t now_ms,
                                  const FsrsParams& params = kDefaultParams);

// The rules of PlanSession, fed card by card, so that the database can give
// a revision's start only what it needs: the words answered today, the due
// cards in full and, when the due ones leave room, every card's key and
// direction.
class SessionPlanner {
public:
    SessionPlanner(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms, const FsrsParams& params);
    // A card of `key` in `direction`; its position in the list, or -1 for a
    // key the list does not hold.
    int NoteCard(std::string_view key, int direction);
    // A card at a known position of the list (FindMany's), or none for -1.
    void NoteAt(int position, int direction) {
        if (position >= 0)
            flags_[static_cast<std::size_t>(position)] |= direction == kAskFirst ? kFirst : kSecond;
    }
    const KeyPositions& Index() const { return index_; }
    // A card due now, noted as a card too; false for a key not in the list.
    bool NoteDue(std::string_view key, int direction, double stability, std::int64_t last_ms);
    // A word answered in either direction since today's local midnight.
    void NoteAnsweredToday(std::string_view key);
    // How many due cards a plan of at most `maxQuestions` asks. When that is
    // all of them, no other card fits and the others need not be noted.
    int DueAsked(int maxQuestions);
    std::vector<Question> Plan(int newWordsLeft, int maxQuestions);

private:
    struct Due {
        double recall;
        int position;
        int direction;
    };
    // What is known of each entry of the list.
    static constexpr unsigned char kFirst = 1, kSecond = 2, kAnsweredToday = 4, kPlanned = 8;
    // The due part of the plan, for at most `limit` questions; kept, since
    // DueAsked and Plan both need it.
    const std::vector<Question>& DuePart(std::size_t limit);

    const std::vector<std::string>& keys_;
    KeyPositions index_;
    LocalDays days_;
    std::vector<unsigned char> flags_;
    std::vector<Due> due_;
    std::vector<Question> duePart_;
    std::size_t duePartLimit_ = 0;
    bool duePartMade_ = false;
    std::int64_t today_;
    const FsrsParams& params_;
    // The last key found: a list's cards come by key, both directions of an
    // entry one after the other.
    int lastPosition_ = -1;
};

// The new words still allowed today, given how many words were first
// answered today (in either direction: see TMemoryDb::NewIntroducedOn).
int NewAllowanceLeft(int newPerDay, int newWordsIntroducedToday);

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

// The first local day on which cards of the list are due, and how many words
// (entries) have a card due that day: today when some are due already (a
// session stopped at its length), else the next day that has any. A due card
// of a word answered today counts on the next day, when it can be asked; so
// does a word begun today in one direction, whose other one is asked then.
struct NextDue {
    std::int64_t date_ms;
    int count;
};
std::optional<NextDue> NextReview(const std::vector<Card>& cards, const std::vector<std::string>& keysInListOrder,
                                  std::int64_t now_ms);

// NextReview's first day and its words, fed card by card (each card's day and
// its entry's position), so that the database can stop at the first day.
class NextDueCounter {
public:
    void Note(std::int64_t day, int position) {
        if (positions_.empty() || day < firstDay_) {
            firstDay_ = day;
            positions_.assign(1, position);
        } else if (day == firstDay_) {
            positions_.push_back(position);
        }
    }
    bool Empty() const { return positions_.empty(); }
    std::int64_t FirstDay() const { return firstDay_; }
    std::optional<NextDue> Result();

private:
    std::int64_t firstDay_ = 0;
    std::vector<int> positions_;
};
