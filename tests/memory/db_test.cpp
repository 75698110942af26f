// The database on real files: answers and cards across reopening, the
// rebuild, list changes, the day's new words, files that are not ours to
// write over, and folders and disks that refuse writes.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Judge.h"
#include "MemoryDb.h"
#include "MemoryDbSql.h"
#include "Permissions.h"
#include "Session.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "ToolDatabase.h"
#include "Zone.h"

// Printed where a comparison fails.
inline void PrintTo(const Question& q, std::ostream* out) { *out << q.key << '/' << q.direction; }

namespace {

// Runs statements on a file as another tool would.
void Exec(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

const char* kAllCards = "SELECT * FROM cards ORDER BY list, key, direction";
const char* kAllReviews = "SELECT * FROM reviews ORDER BY id";

class MemoryDbTest : public InTempDir {
protected:
    void SetUp() override { UseParisTime(); }

    static Review Answer(const std::string& list, const std::string& key, int direction, bool correct,
                         std::int64_t time, int mode = kModeRevision) {
        Review r;
        r.time_ms = time;
        r.list = list;
        r.key = key;
        r.direction = direction;
        r.correct = correct;
        r.rating = RatingFor(correct);
        r.duration_ms = 1500;
        r.mode = mode;
        return r;
    }

    static std::unique_ptr<TMemoryDb> OpenOrFail(const std::string& path = kMemoryDbFileName) {
        TOpenOutcome opened = TMemoryDb::Open(path);
        EXPECT_EQ(opened.keptAs, "");
        EXPECT_EQ(opened.unwritable, "");
        EXPECT_TRUE(opened.db);
        return std::move(opened.db);
    }

    // A history over three weeks: two lists, both directions, wrong and right
    // answers, same-day repeats, keys that are SQL and quotes, and one answer
    // dated before the card's last (a clock put back).
    static void RecordHistory(TMemoryDb& db) {
        const std::vector<std::string> keys = {"chat", "l'été", "x'); DROP TABLE cards; --", "Ökonomie"};
        for (int day = 0; day < 21; day += 3) {
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const std::int64_t t = LocalMs(2026, 12, 1 + day, 9 + static_cast<int>(k));
                db.RecordAnswer(Answer("anglais", keys[k], kAskSecond, (day + k) % 4 != 0, t, kModeQuizSecond));
                db.RecordAnswer(Answer("anglais", keys[k], kAskFirst, day % 2 == 0, t + 60000, kModeQuizFirst));
                db.RecordAnswer(Answer("anglais", keys[k], kAskFirst, true, t + 120000));
            }
            db.RecordAnswer(Answer("allemand", "Haus", kAskSecond, day != 6, LocalMs(2026, 12, 1 + day, 20)));
        }
        db.RecordAnswer(Answer("anglais", "chat", kAskSecond, false, LocalMs(2026, 12, 5, 8)));
        // Near-misses, recorded right with the grade Hard, one the same day as a wrong answer.
        for (const std::int64_t t : {LocalMs(2026, 12, 3, 21), LocalMs(2026, 12, 7, 21)}) {
            Review near = Answer("allemand", "Haus", kAskSecond, true, t);
            near.rating = static_cast<int>(Rating::Hard);
            db.RecordAnswer(near);
        }
    }
};

TEST_F(MemoryDbTest, AnswersAndCardsOutliveTheProgramAndRebuildGivesTheSameRows) {
    {
        auto db = OpenOrFail();
        RecordHistory(*db);
        const Card card = db->RecordAnswer(Answer("anglais", "chat", kAskSecond, true, LocalMs(2026, 12, 22, 10)));
        EXPECT_EQ(card.reps, 9);
    }
    EXPECT_EQ(QueryRows(kMemoryDbFileName, "PRAGMA user_version"), std::vector<std::string>{"2|"});
    EXPECT_EQ(QueryRows(kMemoryDbFileName, "PRAGMA journal_mode"), std::vector<std::string>{"wal|"});

    auto db = OpenOrFail();
    // Each stored card is the fold of its answers in time order.
    for (const std::string list : {"anglais", "allemand"}) {
        const std::vector<Review> reviews = db->Reviews(list);
        EXPECT_TRUE(std::is_sorted(reviews.begin(), reviews.end(),
                                   [](const Review& a, const Review& b) { return a.time_ms < b.time_ms; }));
        for (const Card& card : db->Cards(list)) {
            std::optional<Card> fold;
            for (const Review& r : reviews)
                if (r.key == card.key && r.direction == card.direction) fold = ApplyReview(fold, r);
            ASSERT_TRUE(fold);
            EXPECT_EQ(*fold, card) << card.key << " " << card.direction;
        }
    }
    EXPECT_EQ(db->Cards("anglais").size(), 8u);
    EXPECT_EQ(db->Reviews("anglais").size(), 7u * 12 + 2);
    EXPECT_EQ(db->Lists(), (std::vector<std::string>{"allemand", "anglais"}));

    const auto cards = QueryRows(kMemoryDbFileName, kAllCards);
    const auto reviews = QueryRows(kMemoryDbFileName, kAllReviews);
    // Rows made wrong on purpose, as a damaged or older model would leave them.
    Exec(kMemoryDbFileName, "UPDATE cards SET stability = 1, due_ms = 0, reps = 0");
    db->Rebuild();
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kAllCards), cards);
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kAllReviews), reviews);
}

TEST_F(MemoryDbTest, ListChangesMoveOrRemoveCardsAndKeepTheAnswers) {
    auto db = OpenOrFail();
    const std::int64_t t = LocalMs(2026, 12, 17, 9);
    for (const char* key : {"un", "deux", "trois"}) {
        db->RecordAnswer(Answer("liste", key, kAskSecond, true, t));
        db->RecordAnswer(Answer("liste", key, kAskFirst, false, t + 1000));
    }
    db->RecordAnswer(Answer("autre", "un", kAskSecond, true, t));
    db->SetNewPerDay("liste", 7);
    auto keysOf = [&](const std::string& list) {
        std::vector<std::string> keys;
        for (const Card& c : db->Cards(list)) keys.push_back(c.key + "/" + std::to_string(c.direction));
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    auto cardOf = [&](const std::string& key, int direction) {
        for (const Card& c : db->Cards("liste"))
            if (c.key == key && c.direction == direction) return std::optional<Card>(c);
        return std::optional<Card>();
    };
    const Card deuxBefore = *cardOf("deux", kAskFirst);

    // A correction that changes the first term: both cards move with their memory.
    db->RenameKey("liste", "deux", "two");
    db->RenameKey("liste", "trois", "trois");
    EXPECT_EQ(keysOf("liste"), (std::vector<std::string>{"trois/1", "trois/2", "two/1", "two/2", "un/1", "un/2"}));
    Card moved = *cardOf("two", kAskFirst);
    EXPECT_EQ(moved.key, "two");
    moved.key = "deux";
    EXPECT_EQ(moved, deuxBefore);
    // Their answers follow, so the next answer and the rebuild continue from them.
    EXPECT_EQ(db->RecordAnswer(Answer("liste", "two", kAskFirst, true, t + 86400000)).reps, 2);

    // A deletion removes the entry's cards; a list's removal all of its cards.
    // A deletion taken back folds them again from their answers, as they were.
    const auto all = QueryRows(kMemoryDbFileName, kAllCards);
    db->DeleteKeys("liste", {"un", "two"});
    EXPECT_EQ(keysOf("liste"), (std::vector<std::string>{"trois/1", "trois/2"}));
    db->RestoreKeys("liste", {"un", "two", "absent"});
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kAllCards), all);
    db->DeleteKey("liste", "un");
    EXPECT_EQ(keysOf("liste"), (std::vector<std::string>{"trois/1", "trois/2", "two/1", "two/2"}));
    const auto beforeRebuild = QueryRows(kMemoryDbFileName, kAllCards);
    db->Rebuild();  // the deleted entry's answers do not bring its cards back
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kAllCards), beforeRebuild);
    // An entry renamed to the key of a deleted one: the cards are the fold of
    // both histories, as the rebuild makes them.
    db->RenameKey("liste", "trois", "un");
    EXPECT_EQ(cardOf("un", kAskSecond)->reps, 2);
    const auto renamed = QueryRows(kMemoryDbFileName, kAllCards);
    db->Rebuild();
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kAllCards), renamed);

    db->DeleteList("liste");
    EXPECT_TRUE(db->Cards("liste").empty());
    EXPECT_EQ(db->Lists(), (std::vector<std::string>{"autre", "liste"}));  // its answers remain
    EXPECT_EQ(db->NewPerDay("liste"), kDefaultNewPerDay);
    EXPECT_EQ(keysOf("autre"), std::vector<std::string>{"un/2"});
    // Answers are history: all of them stay.
    EXPECT_EQ(db->Reviews("liste").size(), 7u);
    EXPECT_EQ(db->Reviews("autre").size(), 1u);
}

TEST_F(MemoryDbTest, NewWordsPerDayIsKeptPerListWithinItsRange) {
    auto db = OpenOrFail();
    EXPECT_EQ(db->NewPerDay("liste"), 20);
    for (auto [set, kept] : {std::pair{0, 0}, std::pair{35, 35}, std::pair{200, 200}, std::pair{500, 200},
                             std::pair{-3, 0}}) {
        db->SetNewPerDay("liste", set);
        EXPECT_EQ(db->NewPerDay("liste"), kept) << set;
    }
    EXPECT_EQ(db->NewPerDay("autre"), 20);
    db.reset();
    EXPECT_EQ(OpenOrFail()->NewPerDay("liste"), 0);
}

// Each setting of a list is changed on its own and kept for that list only;
// removing the list forgets them.
TEST_F(MemoryDbTest, TheJudgesOptionsAreKeptPerListBesideTheNewWordsPerDay) {
    auto db = OpenOrFail();
    EXPECT_EQ(db->JudgeOptionsOf("liste"), JudgeOptions{});
    const JudgeOptions strict{Tolerance::Wrong, Tolerance::Near, Tolerance::Wrong};
    db->SetNewPerDay("liste", 7);
    db->SetJudgeOptions("liste", strict);
    EXPECT_EQ(db->NewPerDay("liste"), 7) << "the options leave the allowance as it was";
    db->SetNewPerDay("liste", 9);
    EXPECT_EQ(db->JudgeOptionsOf("liste"), strict)
        << "the allowance leaves the options as they were";
    db->SetJudgeOptions("autre", {Tolerance::Near, Tolerance::Wrong, Tolerance::Near});
    EXPECT_EQ(db->NewPerDay("autre"), 20)
        << "a list's first setting leaves the others at their defaults";
    db.reset();
    db = OpenOrFail();
    EXPECT_EQ(db->JudgeOptionsOf("liste"), strict);
    EXPECT_EQ(db->NewPerDay("liste"), 9);
    EXPECT_EQ(db->JudgeOptionsOf("autre"),
              (JudgeOptions{Tolerance::Near, Tolerance::Wrong, Tolerance::Near}));
    db->DeleteList("liste");
    EXPECT_EQ(db->JudgeOptionsOf("liste"), JudgeOptions{});
}

// The one change ever made to an answer: the learner's "Compter ma réponse
// juste" on the answer just recorded. Its row, and no other, becomes right and
// Good, and the card is the fold of the answers as they now stand.
TEST_F(MemoryDbTest, AnOverruledAnswerBecomesRightInPlaceAndItsCardIsFoldedAgain) {
    auto db = OpenOrFail();
    const std::int64_t t = LocalMs(2026, 12, 17, 9);
    db->RecordAnswer(Answer("liste", "a", kAskSecond, true, t));
    db->RecordAnswer(Answer("liste", "b", kAskSecond, false, t + 1000));
    // Two answers of the same moment (a clock that stood still): the last is overruled.
    const Review wrong = Answer("liste", "a", kAskSecond, false, t + 86400000);
    db->RecordAnswer(wrong);
    db->RecordAnswer(wrong);
    const char* kVerdicts =
        "SELECT id, key, time_ms - min(time_ms) OVER (), correct, rating FROM reviews ORDER BY id";
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kVerdicts),
              (std::vector<std::string>{"1|a|0|1|3|", "2|b|1000|0|1|", "3|a|86400000|0|1|",
                                        "4|a|86400000|0|1|"}));

    const std::optional<Card> card = db->CountAsRight(wrong);
    ASSERT_TRUE(card);
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kVerdicts),
              (std::vector<std::string>{"1|a|0|1|3|", "2|b|1000|0|1|", "3|a|86400000|0|1|",
                                        "4|a|86400000|1|3|"}));
    const auto after = QueryRows(kMemoryDbFileName, kAllReviews);

    Review right = wrong;
    right.correct = true;
    right.rating = static_cast<int>(Rating::Good);
    std::optional<Card> expected;
    for (const Review& r : {Answer("liste", "a", kAskSecond, true, t), wrong, right})
        expected = ApplyReview(expected, r);
    EXPECT_EQ(*card, *expected);
    EXPECT_EQ(db->Cards("liste")[0], *expected);
    EXPECT_EQ(card->lapses, 1) << "the first wrong answer stays a lapse";

    // Nothing recorded at that moment: nothing changes.
    Review never = wrong;
    never.time_ms += 1;
    EXPECT_FALSE(db->CountAsRight(never));
    EXPECT_EQ(QueryRows(kMemoryDbFileName, kAllReviews), after);
}

// The allowance counts words: a word's second direction, asked from the next
// day on, is not new again.
TEST_F(MemoryDbTest, TheDaysAllowanceOfNewWordsRenewsAtLocalMidnight) {
    FixedClock clock(LocalMs(2026, 12, 17, 23, 50));
    auto db = OpenOrFail();
    db->SetNewPerDay("liste", 3);
    const std::vector<std::string> keys = {"a", "b", "c", "d", "e"};
    // A word first answered the day before is not new today.
    db->RecordAnswer(Answer("liste", "a", kAskSecond, false, LocalMs(2026, 12, 16, 12)));

    auto plan = [&] {
        return db->PlanRevision("liste", keys, db->NewWordsLeftToday("liste", NowMs()), 20,
                                NowMs());
    };
    using Q = std::vector<Question>;
    // a's due card, whose word waits for its other direction; three new words.
    EXPECT_EQ(plan(), (Q{{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}}));
    for (const Question& q : plan())
        db->RecordAnswer(Answer("liste", q.key, q.direction, true, NowMs()));
    // The same evening, a wrong answer again on a new word does not count it twice.
    db->RecordAnswer(Answer("liste", "b", kAskSecond, false, NowMs() + 60000));
    EXPECT_EQ(db->NewIntroducedOn("liste", LocalMs(2026, 12, 17)), 3);
    EXPECT_EQ(db->NewWordsLeftToday("liste", NowMs()), 0);
    EXPECT_TRUE(plan().empty()) << "every word answered today waits for tomorrow";
    // And the next revision says so: the four words begun, tomorrow.
    const std::optional<NextDue> next = db->NextReview("liste", keys, NowMs());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date_ms, LocalMs(2026, 12, 18));
    EXPECT_EQ(next->count, 4);
    const std::optional<NextDue> fromCards = NextReview(db->Cards("liste"), keys, NowMs());
    ASSERT_TRUE(fromCards);
    EXPECT_EQ(fromCards->date_ms, next->date_ms);
    EXPECT_EQ(fromCards->count, next->count);

    // Twenty minutes later it is another day: b's card, missed on its first
    // day, is due; the first terms of the words begun yesterday come outside
    // the allowance, which takes the last new word.
    clock.Set(LocalMs(2026, 12, 18, 0, 10));
    EXPECT_EQ(db->NewIntroducedOn("liste", LocalMs(2026, 12, 18)), 0);
    EXPECT_EQ(db->NewWordsLeftToday("liste", NowMs()), 3);
    EXPECT_EQ(plan(), (Q{{"b", 2}, {"a", 1}, {"c", 1}, {"d", 1}, {"e", 2}}));
    for (const Question& q : plan())
        db->RecordAnswer(Answer("liste", q.key, q.direction, true, NowMs()));
    EXPECT_EQ(db->NewIntroducedOn("liste", LocalMs(2026, 12, 18)), 1) << "e alone was new";
    EXPECT_EQ(db->NewWordsLeftToday("liste", NowMs()), 2);
}

// The revision's plan and the progress window's figures, read straight from
// the file, against the pure functions on the list's cards.
TEST_F(MemoryDbTest, WhatIsReadStraightFromTheFileIsWhatTheCardsGive) {
    auto db = OpenOrFail();
    const std::int64_t now = LocalMs(2026, 12, 17, 18);
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) keys.push_back("mot" + std::to_string(i));
    keys.push_back("mot3");  // listed twice: one entry
    // Answers over the last weeks on the first 40 entries, some wrong, some in
    // one direction only; two keys the list no longer holds.
    for (int i = 0; i < 40; ++i) {
        const std::int64_t t = now - (1 + i % 20) * 86400000LL - i * 60000LL;
        db->RecordAnswer(Answer("liste", keys[i], kAskSecond, i % 3 != 0, t));
        if (i % 4 != 1) db->RecordAnswer(Answer("liste", keys[i], kAskFirst, i % 5 != 0, t + 1000));
    }
    db->RecordAnswer(Answer("liste", "ancien", kAskSecond, false, now - 5 * 86400000LL));
    db->RecordAnswer(Answer("liste", "vieux", kAskFirst, false, now - 9 * 86400000LL));
    // Words answered this morning: some of them have their other direction
    // due, others are new ones begun today.
    for (int i : {0, 3, 5, 44, 45})
        db->RecordAnswer(Answer("liste", keys[i], kAskFirst, true, now - 3600000LL));
    const std::vector<Card> cards = db->Cards("liste");
    struct Case {
        int allowance, max;
    };
    // Due cards enough or not to fill the session; new words allowed or not.
    for (const Case& c : {Case{20, 20}, Case{0, 20}, Case{5, 3}, Case{30, 100}, Case{3, 0}}) {
        const std::vector<Question> expected = PlanSession(keys, cards, c.allowance, c.max, now);
        EXPECT_EQ(db->PlanRevision("liste", keys, c.allowance, c.max, now), expected)
            << "allowance " << c.allowance << ", at most " << c.max;
    }
    EXPECT_GT(PlanSession(keys, cards, 30, 100, now).size(), 40u);
    EXPECT_TRUE(db->PlanRevision("autre", keys, 0, 20, now).empty());

    for (const std::int64_t when : {now, now + std::int64_t{3 * 86400000LL}, now + std::int64_t{400 * 86400000LL}}) {
        EXPECT_EQ(db->NextReview("liste", keys, when).has_value(), NextReview(cards, keys, when).has_value());
        if (const auto next = NextReview(cards, keys, when)) {
            EXPECT_EQ(db->NextReview("liste", keys, when)->date_ms, next->date_ms);
            EXPECT_EQ(db->NextReview("liste", keys, when)->count, next->count);
        }
    }
    EXPECT_FALSE(db->NextReview("liste", {"inconnu"}, now + std::int64_t{400 * 86400000LL}));

    const ListProgress progress = db->Progress("liste", keys, now);
    EXPECT_EQ(progress, (ListProgress{ComputeStats(keys, cards, kAskSecond, now),
                                      ComputeStats(keys, cards, kAskFirst, now),
                                      DueForecast(cards, keys, kAskSecond, now),
                                      DueForecast(cards, keys, kAskFirst, now)}));
    EXPECT_EQ(progress.second.entries, 60);
    EXPECT_EQ(progress.second.fresh, 20);
    EXPECT_EQ(progress.first.fresh, 27);  // three of this morning's words are new in that direction

    // Each card beside each entry of its key, mot3 twice; none for the keys not listed.
    std::vector<PlacedCard> expected;
    for (const Card& c : cards) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == c.key) {
                expected.push_back(
                    {static_cast<int>(i), c.direction, c.stability, c.last_ms, c.due_ms, c.lapses});
            }
        }
    }
    const auto byPlace = [](const PlacedCard& a, const PlacedCard& b) {
        return std::pair(a.position, a.direction) < std::pair(b.position, b.direction);
    };
    std::vector<PlacedCard> placed = db->PlacedCards("liste", keys);
    std::sort(placed.begin(), placed.end(), byPlace);
    std::sort(expected.begin(), expected.end(), byPlace);
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(std::count_if(placed.begin(), placed.end(),
                            [](const PlacedCard& p) { return p.position == 60; }),
              2);

    // The progress window's figures at once, the cards read in two ranges of
    // keys and the answers counted on a second connection beside the first:
    // the same as each read alone. Of the whole list the upper range holds
    // only a key the list no longer has; of its answered entries, about two
    // fifths of the cards.
    const std::vector<std::string> answered(keys.begin(), keys.begin() + 40);
    for (const auto& listed : {keys, answered}) {
        SCOPED_TRACE(listed.size());
        const TMemoryDb::Overview overview = db->ListOverview("liste", listed, now, 30, 90);
        EXPECT_EQ(overview.progress, db->Progress("liste", listed, now));
        EXPECT_EQ(overview.history, db->AnswerHistory("liste", kBothDirections, now, 90));
    }
    EXPECT_EQ(db->ListOverview("liste", keys, now, 30, 90).progress, progress) << "the reader again";
}

TEST_F(MemoryDbTest, AListsCardsAndDueCardsAreFoundThroughIndexes) {
    OpenOrFail()->RecordAnswer(Answer("liste", "a", kAskSecond, true, LocalMs(2026, 12, 17, 9)));
    auto plan = [](const char* query) {
        std::string all;
        for (const auto& row : QueryRows(kMemoryDbFileName, std::string("EXPLAIN QUERY PLAN ") + query)) all += row;
        return all;
    };
    const std::string due = plan("SELECT key, direction FROM cards WHERE list = 'liste' AND due_ms <= 5");
    EXPECT_NE(due.find("INDEX cards_due (list=? AND due_ms<?)"), std::string::npos) << due;
    const std::string cards = plan("SELECT * FROM cards WHERE list = 'liste'");
    EXPECT_EQ(cards.find("SCAN"), std::string::npos) << cards;
    const std::string reviews = plan("SELECT * FROM reviews WHERE list = 'liste' ORDER BY time_ms, id");
    EXPECT_EQ(reviews.find("SCAN"), std::string::npos) << reviews;
    // The words answered today, at each revision's start: a range of the list's answers.
    const std::string today = plan(memdb::sql::kSelectAnsweredSince);
    EXPECT_NE(today.find("INDEX reviews_of_list (list=? AND time_ms>?)"), std::string::npos)
        << today;
}

// The progress window's answer counts, read from the index, against the
// pure function over every answer: across both of Paris's clock changes, at
// the edges of the days and of the 90, in both directions and two lists.
TEST_F(MemoryDbTest, AnswerHistoryCountedInTheFileIsThePureFunctionsAcrossClockChanges) {
    auto db = OpenOrFail();
    constexpr std::int64_t kHour = 3600000;
    const std::vector<std::int64_t> times = {
        LocalMs(2026, 9, 18, 23, 59),           // before the 90 days of 17 December
        LocalMs(2026, 9, 19),                   // their first moment
        LocalMs(2026, 10, 24, 23, 59),          // the evening before clocks go back
        LocalMs(2026, 10, 25),                  // the long day's midnight
        LocalMs(2026, 10, 25) + 5 * kHour / 2,  // 02:30 summer time
        LocalMs(2026, 10, 25) + 7 * kHour / 2,  // the same hour again, winter time
        LocalMs(2026, 10, 25, 23, 59),
        LocalMs(2026, 10, 26),
        LocalMs(2026, 12, 17) - 1,
        LocalMs(2026, 12, 17),
        LocalMs(2026, 12, 17, 18),              // now
        LocalMs(2026, 12, 17, 23),              // later today, by a clock put back
        LocalMs(2026, 12, 18),                  // tomorrow: not shown
        LocalMs(2027, 3, 27, 23, 59),           // before the short day
        LocalMs(2027, 3, 28, 1, 59),            // just before clocks go forward
        LocalMs(2027, 3, 28, 3),                // just after
        LocalMs(2027, 3, 29) - 1,               // the short day's last moment
        LocalMs(2027, 3, 29),
        LocalMs(2027, 4, 10, 12),               // the second "now"
    };
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Some moments answered twice, right and wrong, in each direction.
        for (int n = 0; n <= static_cast<int>(i % 3); ++n) {
            db->RecordAnswer(Answer("liste", std::to_string(i), kAskSecond, (i + n) % 2 == 0, times[i] + n));
            db->RecordAnswer(Answer("liste", std::to_string(i), kAskFirst, n != 1, times[i] + n));
        }
        db->RecordAnswer(Answer("autre", "k", kAskSecond, true, times[i]));
    }
    const std::vector<Review> all = db->Reviews("liste");
    struct Case {
        std::int64_t now;
        int days;
    };
    for (const Case c : {Case{LocalMs(2026, 12, 17, 18), 90}, Case{LocalMs(2026, 10, 25) + 15 * kHour / 4, 90},
                         Case{LocalMs(2027, 4, 10, 12), 90}, Case{LocalMs(2027, 3, 28, 12), 2},
                         Case{LocalMs(2026, 12, 17, 18), 1}, Case{LocalMs(2026, 12, 17, 18), 0}}) {
        for (const int direction : {kAskSecond, kAskFirst, kBothDirections}) {
            const std::vector<DayAnswers> expected = AnswerHistory(all, direction, c.now, c.days);
            EXPECT_EQ(db->AnswerHistory("liste", direction, c.now, c.days), expected)
                << "now " << c.now << ", " << c.days << " days, direction " << direction;
        }
        // Both directions are the sum of each.
        std::vector<DayAnswers> sum = AnswerHistory(all, kAskSecond, c.now, c.days);
        const std::vector<DayAnswers> first = AnswerHistory(all, kAskFirst, c.now, c.days);
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i].right += first[i].right;
            sum[i].wrong += first[i].wrong;
        }
        EXPECT_EQ(AnswerHistory(all, kBothDirections, c.now, c.days), sum);
    }
    int shown = 0;
    for (const DayAnswers& d : db->AnswerHistory("liste", kAskSecond, LocalMs(2026, 12, 17, 18)))
        shown += d.right + d.wrong;
    EXPECT_EQ(shown, 23) << "the eleven moments from 19 September to 17 December at 23:00";
    EXPECT_EQ(db->AnswerHistory("inconnue", kAskSecond, LocalMs(2026, 12, 17, 18)),
              AnswerHistory({}, kAskSecond, LocalMs(2026, 12, 17, 18)));
}

// An older file's index of a list's answers held only their times; it is
// widened on opening, and the window's counts are read from it alone.
TEST_F(MemoryDbTest, TheNarrowerIndexOfAnOlderFileIsWidened) {
    OpenOrFail()->RecordAnswer(Answer("liste", "a", kAskSecond, true, LocalMs(2026, 12, 17, 9)));
    Exec(kMemoryDbFileName, "DROP INDEX reviews_of_list; CREATE INDEX reviews_of_list ON reviews(list, time_ms);");
    auto db = OpenOrFail();
    EXPECT_EQ(QueryRows(kMemoryDbFileName, "SELECT count(*) FROM pragma_index_info('reviews_of_list')"),
              std::vector<std::string>{"5|"});
    const auto plan = QueryRows(kMemoryDbFileName,
                           "EXPLAIN QUERY PLAN SELECT count(*), total(correct != 0) FROM reviews "
                           "WHERE list = 'liste' AND time_ms >= 1 AND time_ms < 2 AND direction = 2");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find("COVERING INDEX reviews_of_list"), std::string::npos) << plan[0];
    EXPECT_EQ(db->AnswerHistory("liste", kAskSecond, LocalMs(2026, 12, 17, 18)).back(),
              (DayAnswers{LocalMs(2026, 12, 17), 1, 0}));
    EXPECT_EQ(db->Reviews("liste").size(), 1u);
}

TEST_F(MemoryDbTest, AVersionOneFileWithOnlyTheTwoTablesIsUsedAndCompleted) {
    Exec(kMemoryDbFileName,
         "CREATE TABLE reviews(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, list TEXT NOT NULL, "
         "key TEXT NOT NULL, direction INTEGER NOT NULL, correct INTEGER NOT NULL, rating INTEGER NOT NULL, "
         "duration_ms INTEGER NOT NULL, mode INTEGER NOT NULL);"
         "CREATE TABLE cards(list TEXT NOT NULL, key TEXT NOT NULL, direction INTEGER NOT NULL, "
         "stability REAL NOT NULL, difficulty REAL NOT NULL, last_ms INTEGER NOT NULL, due_ms INTEGER NOT NULL, "
         "reps INTEGER NOT NULL, lapses INTEGER NOT NULL, PRIMARY KEY(list, key, direction));"
         "INSERT INTO reviews VALUES(1, 1765958400000, 'liste', 'a', 2, 1, 3, 900, 2);"
         "INSERT INTO cards VALUES('liste', 'a', 2, 2.3065, 2.1181, 1765958400000, 1766098800000, 1, 0);"
         "PRAGMA user_version = 1;");
    auto db = OpenOrFail();
    ASSERT_EQ(db->Cards("liste").size(), 1u);
    EXPECT_EQ(db->Cards("liste")[0].stability, 2.3065);
    EXPECT_EQ(db->Reviews("liste").size(), 1u);
    db->SetNewPerDay("liste", 5);
    EXPECT_EQ(db->NewPerDay("liste"), 5);
    EXPECT_EQ(QueryRows(kMemoryDbFileName, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE "
                                      "'sqlite_autoindex%'"),
              std::vector<std::string>{"3|"});
}

// A file whose settings table predates the judge's options gets their
// columns, its rows taking the defaults.
TEST_F(MemoryDbTest, ASettingsTableWithoutTheJudgesOptionsGetsThem) {
    OpenOrFail().reset();
    Exec(kMemoryDbFileName,
         "DROP TABLE list_settings; CREATE TABLE list_settings(list TEXT PRIMARY KEY, new_per_day "
         "INTEGER NOT NULL);"
         "INSERT INTO list_settings VALUES('liste', 12);");
    auto db = OpenOrFail();
    EXPECT_EQ(db->NewPerDay("liste"), 12);
    EXPECT_EQ(db->JudgeOptionsOf("liste"), JudgeOptions{});
    db->SetJudgeOptions("liste", {Tolerance::Near, Tolerance::Wrong, Tolerance::Near});
    EXPECT_EQ(db->NewPerDay("liste"), 12);
    EXPECT_EQ(QueryRows(kMemoryDbFileName, "SELECT * FROM list_settings"),
              std::vector<std::string>{"liste|12|1|0|1|"});
}

// A file that is not ours to write: what makes one of each kind.
struct BadFile {
    const char* name;
    void (*make)();
};

void MakeCorrupt() {
    Exec(kMemoryDbFileName,
         "PRAGMA journal_mode = DELETE; CREATE TABLE t(x TEXT); CREATE INDEX tx ON t(x);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
         "INSERT INTO t SELECT printf('%08d-padding-padding', i) FROM n; PRAGMA user_version = 1;");
    // Scribbles over the middle of the file, where the index's pages lie.
    std::fstream f(kMemoryDbFileName, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(kMemoryDbFileName) / 2));
    const std::string junk(3000, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

const std::vector<BadFile> kBadFiles = {
    {"not a database", [] { std::ofstream(kMemoryDbFileName) << "chat;cat\nchien;dog\n" << std::string(600, 'x'); }},
    {"fails its check", MakeCorrupt},
    {"newer", [] { Exec(kMemoryDbFileName, "CREATE TABLE future(x); PRAGMA user_version = 3;"); }},
    {"another program's", [] { Exec(kMemoryDbFileName, "CREATE TABLE notes(body TEXT);"); }},
};

TEST_F(MemoryDbTest, AFileThatIsNotOursIsKeptAsideAndANewDatabaseStarts) {
    FixedClock clock(LocalMs(2026, 12, 17, 8, 30));
    for (const BadFile& bad : kBadFiles) {
        std::filesystem::remove(kMemoryDbFileName);
        bad.make();
        const std::string bytes = ReadBytes(kMemoryDbFileName);
        TOpenOutcome opened = TMemoryDb::Open();
        ASSERT_TRUE(opened.db) << bad.name;
        EXPECT_EQ(opened.unwritable, "") << bad.name;
        EXPECT_EQ(opened.keptAs.substr(0, 28), "mnemova.db.2026-12-17-083000") << bad.name;
        EXPECT_EQ(ReadBytes(opened.keptAs), bytes) << bad.name;
        opened.db->RecordAnswer(Answer("liste", "a", kAskSecond, true, NowMs()));
        EXPECT_EQ(opened.db->Cards("liste").size(), 1u) << bad.name;
    }
    // Four files set aside in the same second: none written over.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"mnemova.db",
                                                   "mnemova.db.2026-12-17-083000",
                                                   "mnemova.db.2026-12-17-083000-2",
                                                   "mnemova.db.2026-12-17-083000-3",
                                                   "mnemova.db.2026-12-17-083000-4"}));
    EXPECT_EQ(KeptAsideMessage("mnemova.db.2026-12-17-083000"),
              "La base des réponses mnemova.db était endommagée ou d'une version plus récente de Mnemova. "
              "Elle est conservée sous le nom mnemova.db.2026-12-17-083000 et une nouvelle base commence.");
}

TEST_F(MemoryDbTest, AReadOnlyFolderIsReportedAndItsAnswersStayReadable) {
    // A name that a URI would take for its query or fragment.
    const std::string kFolder = "ro #1?%", kEmpty = kFolder + "/empty";
    std::filesystem::create_directories(kEmpty);
    {
        auto db = OpenOrFail(kFolder + "/mnemova.db");
        db->RecordAnswer(Answer("liste", "a", kAskSecond, true, LocalMs(2026, 12, 17, 9)));
    }
    PermissionsEnforced enforced;
    if (!enforced.Active()) GTEST_SKIP() << "cannot take away root's right to ignore permissions";
    ::chmod(kEmpty.c_str(), 0555);
    ::chmod(kFolder.c_str(), 0555);

    TOpenOutcome none = TMemoryDb::Open(kEmpty + "/mnemova.db");
    EXPECT_FALSE(none.db);
    EXPECT_EQ(none.unwritable, "le dossier ou le fichier mnemova.db n'est pas accessible en écriture");
    EXPECT_FALSE(std::filesystem::exists(kEmpty + "/mnemova.db"));

    TOpenOutcome existing = TMemoryDb::Open(kFolder + "/mnemova.db");
    EXPECT_EQ(existing.keptAs, "");
    EXPECT_EQ(existing.unwritable, "le dossier ou le fichier mnemova.db n'est pas accessible en écriture");
    ASSERT_TRUE(existing.db);
    EXPECT_TRUE(existing.db->ReadOnly());
    EXPECT_EQ(existing.db->Cards("liste").size(), 1u);
    EXPECT_EQ(existing.db->NewPerDay("liste"), 20);
    try {
        existing.db->RecordAnswer(Answer("liste", "b", kAskSecond, true, LocalMs(2026, 12, 17, 10)));
        ADD_FAILURE() << "an answer recorded in a read-only folder";
    } catch (const EMemoryError& e) {
        EXPECT_EQ(NotRecordedMessage(e.what()),
                  "Les réponses ne sont pas enregistrées : le dossier ou le fichier mnemova.db n'est pas accessible "
                  "en écriture");
    }
    ::chmod(kFolder.c_str(), 0755);
    ::chmod(kEmpty.c_str(), 0755);

    // A read-only file in a folder that can be written.
    {
        auto db = OpenOrFail("rofile.db");
        db->RecordAnswer(Answer("liste", "a", kAskSecond, true, LocalMs(2026, 12, 17, 9)));
    }
    ::chmod("rofile.db", 0444);
    TOpenOutcome file = TMemoryDb::Open("rofile.db");
    EXPECT_EQ(file.keptAs, "");
    EXPECT_EQ(file.unwritable, "le dossier ou le fichier mnemova.db n'est pas accessible en écriture");
    ASSERT_TRUE(file.db);
    EXPECT_EQ(file.db->Reviews("liste").size(), 1u);
}

TEST_F(MemoryDbTest, EveryAnswerRecordedBeforeAKillIsThere) {
    OpenOrFail();  // the schema, before the child writes
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        auto db = TMemoryDb::Open().db;
        for (int i = 0;; ++i) {
            db->RecordAnswer(Answer("liste", "k" + std::to_string(i), kAskSecond, i % 3 != 0,
                                    LocalMs(2026, 12, 17, 9) + i));
            // Told only once the call returned, as a verdict shows only then.
            if (::write(report[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(report[1]);
    int last = -1, told = 0;
    while (told < 40 && ::read(report[0], &last, sizeof last) == sizeof last) ++told;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    ASSERT_EQ(told, 40);

    auto db = OpenOrFail();
    const std::vector<Review> reviews = db->Reviews("liste");
    ASSERT_GE(static_cast<int>(reviews.size()), last + 1);
    for (int i = 0; i <= last; ++i) EXPECT_EQ(reviews[static_cast<std::size_t>(i)].key, "k" + std::to_string(i));
    // Each answer came with its card, or neither.
    EXPECT_EQ(db->Cards("liste").size(), reviews.size());
}

TEST_F(MemoryDbTest, AFullDiskRefusesTheAnswerAndKeepsTheOthers) {
    SmallDisk disk;
    if (!disk.Problem().empty()) GTEST_SKIP() << disk.Problem();
    auto db = OpenOrFail("disk/mnemova.db");
    const std::int64_t t = LocalMs(2026, 12, 17, 9);
    db->RecordAnswer(Answer("liste", "a", kAskSecond, true, t));
    {
        // Fills the disk to its last byte.
        std::ofstream filler("disk/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    std::string reason;
    for (int i = 0; i < 200 && reason.empty(); ++i) {
        try {
            db->RecordAnswer(Answer("liste", "k" + std::to_string(i) + std::string(500, 'k'), kAskSecond, true, t));
        } catch (const EMemoryError& e) {
            reason = e.what();
        }
    }
    EXPECT_EQ(reason, "le disque est plein");
    const std::size_t kept = db->Reviews("liste").size();
    EXPECT_GE(kept, 1u);
    EXPECT_EQ(db->Cards("liste").size(), kept);  // no answer without its card

    std::filesystem::remove("disk/filler");
    db->RecordAnswer(Answer("liste", "b", kAskSecond, true, t));
    EXPECT_EQ(db->Reviews("liste").size(), kept + 1);
}

}  // namespace
