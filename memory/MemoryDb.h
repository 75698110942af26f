// The database of answers and cards, `mnemova.db` in the folder the program
// holds the lock of. Each answer is one transaction, on the disk before the
// call returns (WAL, synchronous FULL). The schema is documented in the README
// for other tools; a version-1 file holding only the `reviews` and `cards`
// tables is valid, and what else the program keeps there is added when missing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Cards.h"
#include "Fit.h"
#include "Session.h"
#include "Stats.h"

inline constexpr const char* kMemoryDbFileName = "mnemova.db";
inline constexpr int kMemoryDbVersion = 2;
inline constexpr int kDefaultNewPerDay = 20;
inline constexpr int kMaxNewPerDay = 200;

// A failure to read or write the database; what() is a French reason, fit
// for NotRecordedMessage.
class EMemoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMemoryDb;
struct JudgeOptions;  // Judge.h

// A fit of the model's parameters as recorded: when, and on how many answers.
struct FitRecord {
    std::int64_t time_ms = 0;
    std::int64_t reviews = 0;
    bool operator==(const FitRecord&) const = default;
};

struct TOpenOutcome {
    // The database, or none when it can be neither written nor read.
    std::unique_ptr<TMemoryDb> db;
    // "mnemova.db.2026-12-17-083000" when a damaged or newer file was set
    // aside and a new database started, else empty.
    std::string keptAs;
    // Why answers cannot be recorded (a read-only folder, a full disk), else
    // empty. `db` may still be there, opened for reading only.
    std::string unwritable;
};

// A set's 21 numbers as the `parameters` table holds them: in order,
// separated by blanks, each reading back to the same double.
std::string WeightsText(const std::array<double, 21>& w);

// The boxes' texts, shared by the windows and the command-line tool.
std::string KeptAsideMessage(const std::string& keptAs);
std::string NotRecordedMessage(const std::string& reason);

// Used from one thread.
class TMemoryDb {
public:
    // Opens or creates the database at `path`. A file that is not a database,
    // fails its check or has a newer version is renamed with the date and
    // time added, never overwritten, and a new one starts.
    static TOpenOutcome Open(const std::string& path = kMemoryDbFileName);
    // A second connection to a database that Open has made ready, for work on
    // another thread beside the program's own connection: nothing is created,
    // checked or set aside. Throws EMemoryError.
    // `write` false opens it for reading only, as Open's fallback does.
    static std::unique_ptr<TMemoryDb> OpenExisting(const std::string& path = kMemoryDbFileName, bool write = true);
    ~TMemoryDb();
    TMemoryDb(const TMemoryDb&) = delete;
    TMemoryDb& operator=(const TMemoryDb&) = delete;

    bool ReadOnly() const;
    // The file's full path, for another connection to it.
    std::string Path() const;
    // Differs whenever anything in the file has changed since it last was
    // asked, through this connection or another.
    std::pair<std::int64_t, std::int64_t> ChangeStamp();

    // Writing: each call is one transaction, committed before it returns;
    // a failure throws EMemoryError and changes nothing.
    // Records the answer and returns its card as updated.
    Card RecordAnswer(const Review& review);
    // Moves both directions' cards of `oldKey` to `newKey` (whose own cards,
    // if any, are replaced); nothing when the keys are equal.
    void RenameKey(const std::string& list, const std::string& oldKey, const std::string& newKey);
    void DeleteKey(const std::string& list, const std::string& key);
    // DeleteKey of many keys, in one transaction: a deletion of many entries.
    void DeleteKeys(const std::string& list, const std::vector<std::string>& keys);
    // The keys' cards folded again from their answers, which a deletion left:
    // entries put back after their deletion are known as they were.
    void RestoreKeys(const std::string& list, const std::vector<std::string>& keys);
    // Removes the list's cards and setting; its answers are history and stay.
    void DeleteList(const std::string& list);
    // 0 to 200 new words a day; values outside are brought within.
    void SetNewPerDay(const std::string& list, int newPerDay);
    // How a revision of the list judges each kind of near-miss.
    void SetJudgeOptions(const std::string& list, const JudgeOptions& options);
    // The learner overrules the verdict on `recorded`, an answer just
    // recorded: its row, the one change ever made to an answer, becomes right
    // with the grade Good, and its card is folded again from its answers.
    // Returns the card, or none when no such answer was recorded.
    std::optional<Card> CountAsRight(const Review& recorded);

    // Reading.
    std::vector<Card> Cards(const std::string& list);
    // Cards(list) placed on the list's entries, read straight from the file
    // without making every card: what a table shows beside 100,000 entries.
    // A card of a key listed twice is placed at each of its entries; one of a
    // key not listed, nowhere.
    std::vector<PlacedCard> PlacedCards(const std::string& list,
                                        const std::vector<std::string>& keysInListOrder);
    // PlanSession(keysInListOrder, Cards(list), ...) read straight from the
    // file, without making every card: a revision's start on a large list.
    // The words answered today are read from the answers.
    std::vector<Question> PlanRevision(const std::string& list,
                                       const std::vector<std::string>& keysInListOrder,
                                       int newWordsLeft, int maxQuestions, std::int64_t now_ms);
    // NextReview(Cards(list), keysInListOrder, now_ms), reading the cards in
    // due order only until the first day is known.
    std::optional<NextDue> NextReview(const std::string& list, const std::vector<std::string>& keysInListOrder,
                                      std::int64_t now_ms);
    // ComputeStats and DueForecast of both directions, read straight from the
    // file: the progress window's figures on a large list.
    ListProgress Progress(const std::string& list, const std::vector<std::string>& keysInListOrder,
                          std::int64_t now_ms, int days = 30);
    std::vector<Review> Reviews(const std::string& list);  // in time order
    // AnswerHistory(Reviews(list), direction, now_ms, days), counted in the
    // file without reading the answers.
    std::vector<DayAnswers> AnswerHistory(const std::string& list, int direction, std::int64_t now_ms,
                                          int days = 90);
    // Progress(list, keysInListOrder, now_ms, days) and AnswerHistory(list,
    // kBothDirections, now_ms, historyDays), the progress window's figures:
    // the answers are counted on a second connection to the file, on a
    // thread of its own, while this one reads the cards.
    struct Overview {
        ListProgress progress;
        std::vector<DayAnswers> history;
    };
    Overview ListOverview(const std::string& list, const std::vector<std::string>& keysInListOrder,
                          std::int64_t now_ms, int days = 30, int historyDays = 90);
    int NewPerDay(const std::string& list);                // 20 when unset
    // "presque juste" for each kind when unset.
    JudgeOptions JudgeOptionsOf(const std::string& list);
    // Words (entries) of the list whose first answer, in either direction,
    // falls on the local day starting at `dayStartMs`.
    int NewIntroducedOn(const std::string& list, std::int64_t dayStartMs);
    // The new words a revision of the list may still bring today: "Nouveaux
    // mots par jour" less the words introduced today.
    int NewWordsLeftToday(const std::string& list, std::int64_t now_ms);
    // Lists with cards or answers, in name order.
    std::vector<std::string> Lists();

    // Recomputes every card from the answers, in one transaction.
    void Rebuild();

    // The model's parameters, which every card is the fold of its answers
    // with: the last kept fit's set, else the defaults. A fit kept through
    // another connection counts from its commit on.
    FsrsParams Parameters();
    // The kept fit whose set is in use; none while the defaults are.
    std::optional<FitRecord> CurrentFit();
    // The last fit recorded, kept or not.
    std::optional<FitRecord> LastFit();
    std::int64_t AnswerCount();
    // Every list's answers in the order recorded, as a fit reads them.
    std::vector<Review> AllAnswers();
    // Records a fit that ran on `answers` answers; when it is kept, its set
    // is in use and every card is folded again with it, in the same
    // transaction.
    void RecordFit(const FitResult& fit, std::int64_t answers, std::int64_t time_ms);

private:
    struct Impl;
    explicit TMemoryDb(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
