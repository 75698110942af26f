// What a revision asks and in which order, what comes back after a wrong
// answer, and the counts and chart data of a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Session.h"
#include "Stats.h"
#include "Zone.h"

// Printed where a comparison fails.
inline void PrintTo(const Question& q, std::ostream* out) { *out << q.key << '/' << q.direction; }

namespace {

class Sessions : public ::testing::Test {
protected:
    void SetUp() override { UseParisTime(); }

    static Card MakeCard(const std::string& key, int direction, double stability, std::int64_t last,
                         std::int64_t due) {
        Card c;
        c.list = "liste";
        c.key = key;
        c.direction = direction;
        c.stability = stability;
        c.difficulty = 5;
        c.last_ms = last;
        c.due_ms = due;
        c.reps = 1;
        return c;
    }

    const std::int64_t now = LocalMs(2026, 12, 17, 18, 0);
    const std::vector<std::string> keys = {"a", "b", "c", "d"};
};

// Due cards by lowest recall, then the other direction of words begun on an
// earlier day, then new words on their second term; one direction of a word a day.
TEST_F(Sessions, DueCardsFirstThenBegunWordsThenNewWordsOneDirectionOfAWordADay) {
    const std::int64_t thisMorning = LocalMs(2026, 12, 17, 9, 0);
    const std::vector<std::string> words = {"a", "b", "c", "d", "e", "f", "g", "h"};
    const std::vector<Card> cards = {
        // Both directions due at the same recall: the second term is asked,
        // the first waits for tomorrow.
        MakeCard("a", kAskSecond, 30, LocalMs(2026, 11, 20), LocalMs(2026, 12, 16)),
        MakeCard("a", kAskFirst, 30, LocalMs(2026, 11, 20), LocalMs(2026, 12, 16)),
        // Due, weak: recall lowest, asked first.
        MakeCard("b", kAskFirst, 0.5, LocalMs(2026, 12, 10), LocalMs(2026, 12, 11)),
        // Due at a's recall: after it in list order; its other card is not due.
        MakeCard("c", kAskFirst, 30, LocalMs(2026, 11, 20), LocalMs(2026, 12, 16)),
        MakeCard("c", kAskSecond, 3, LocalMs(2026, 12, 16), LocalMs(2026, 12, 18)),
        // Begun on an earlier day: its first term is asked, outside the allowance.
        MakeCard("e", kAskSecond, 5, LocalMs(2026, 12, 15), LocalMs(2026, 12, 20)),
        // Begun this morning: its first term waits for tomorrow.
        MakeCard("f", kAskSecond, 2, thisMorning, LocalMs(2026, 12, 19)),
        // Due, but its other direction was answered this morning.
        MakeCard("g", kAskFirst, 1, LocalMs(2026, 12, 12), LocalMs(2026, 12, 13)),
        MakeCard("g", kAskSecond, 2, thisMorning, LocalMs(2026, 12, 19)),
        // No longer in the list.
        MakeCard("gone", kAskSecond, 0.1, LocalMs(2026, 12, 1), LocalMs(2026, 12, 2)),
    };
    using Q = std::vector<Question>;
    const Q all = {{"b", 1}, {"a", 2}, {"c", 1}, {"e", 1}, {"d", 2}, {"h", 2}};
    struct Case {
        int newWords, max;
        Q expected;
    };
    for (const Case& c :
         {Case{2, 20, all}, Case{5, 20, all}, Case{1, 20, Q(all.begin(), all.end() - 1)},
          Case{0, 20, Q(all.begin(), all.begin() + 4)}, Case{5, 2, Q(all.begin(), all.begin() + 2)},
          Case{5, 4, Q(all.begin(), all.begin() + 4)}, Case{5, 0, Q{}}}) {
        EXPECT_EQ(PlanSession(words, cards, c.newWords, c.max, now), c.expected)
            << c.newWords << " new words, at most " << c.max;
    }
    // The next day, with nothing answered since midnight: f's first term
    // comes, and still one direction of a.
    const Q tomorrow = PlanSession(words, cards, 0, 20, LocalMs(2026, 12, 18, 9, 0));
    EXPECT_NE(std::find(tomorrow.begin(), tomorrow.end(), Question{"f", 1}), tomorrow.end());
    EXPECT_EQ(std::count_if(tomorrow.begin(), tomorrow.end(),
                            [](const Question& q) { return q.key == "a"; }),
              1);
    // An empty history: new words only, on their second term, a repeated key once.
    EXPECT_EQ(PlanSession({"x", "y", "x"}, {}, 10, 10, now), (Q{{"x", 2}, {"y", 2}}));
}

TEST_F(Sessions, NewAllowanceCountsTheWordsIntroducedToday) {
    EXPECT_EQ(NewAllowanceLeft(20, 0), 20);
    EXPECT_EQ(NewAllowanceLeft(20, 15), 5);
    EXPECT_EQ(NewAllowanceLeft(20, 25), 0);
    EXPECT_EQ(NewAllowanceLeft(0, 0), 0);
}

TEST_F(Sessions, AWrongAnswerComesBackAfterThreeOthersUntilRight) {
    const std::vector<Question> plan = {{"1", 2}, {"2", 2}, {"3", 2}, {"4", 2}, {"5", 2}, {"6", 2}};
    TRevision session(plan);
    std::vector<std::string> asked;
    std::vector<std::pair<int, int>> shown;  // "Révision : asked sur total"
    // "1" wrong twice, "5" wrong once; everything else right.
    int wrongOne = 2;
    while (!session.Done()) {
        const std::string key = session.Current().key;
        asked.push_back(key);
        bool right = true;
        if (key == "1" && wrongOne > 0) right = --wrongOne < 0;
        if (key == "5" && std::count(asked.begin(), asked.end(), "5") == 1) right = false;
        session.Answer(right);
        shown.emplace_back(session.Asked(), session.Total());
    }
    // "1" back after "2", "3", "4"; wrong again with two left, so last; "5" behind it.
    EXPECT_EQ(asked, (std::vector<std::string>{"1", "2", "3", "4", "1", "5", "6", "1", "5"}));
    EXPECT_EQ(shown.front(), (std::pair{2, 7}));
    EXPECT_EQ(shown[4], (std::pair{6, 8}));
    EXPECT_EQ(session.Answers(), 9);
    EXPECT_EQ(session.Right(), 6);
    EXPECT_EQ(session.Total(), 9);

    // Fewer than three others left: it comes back last, next when alone.
    TRevision shortOne({{"a", 2}, {"b", 1}});
    shortOne.Answer(false);
    EXPECT_EQ(shortOne.Current().key, "b");
    EXPECT_EQ(shortOne.Asked(), 2);
    EXPECT_EQ(shortOne.Total(), 3);
    shortOne.Answer(true);
    EXPECT_EQ(shortOne.Current(), (Question{"a", 2}));
    shortOne.Answer(false);
    EXPECT_EQ(shortOne.Current(), (Question{"a", 2}));
    shortOne.Answer(true);
    EXPECT_TRUE(shortOne.Done());
    EXPECT_TRUE(TRevision({}).Done());
}

// The learner overrules a wrong verdict: the question put back leaves the
// session, which counts the answer right; a right answer has nothing to undo.
TEST_F(Sessions, AnOverruledWrongAnswerIsNotAskedAgain) {
    TRevision session({{"1", 2}, {"2", 2}, {"3", 2}, {"4", 2}, {"5", 2}});
    session.Answer(false);
    EXPECT_EQ(session.Total(), 6);
    session.CountLastRight();
    EXPECT_EQ(session.Total(), 5);
    EXPECT_EQ(session.Right(), 1);
    EXPECT_EQ(session.Answers(), 1);
    session.CountLastRight();  // once only
    EXPECT_EQ(session.Right(), 1);
    session.Answer(true);
    session.CountLastRight();
    EXPECT_EQ(session.Right(), 2);
    // Wrong at the last question: it was put back last, and leaves again.
    session.Answer(true);
    session.Answer(true);
    session.Answer(false);
    EXPECT_FALSE(session.Done());
    session.CountLastRight();
    EXPECT_TRUE(session.Done());
    EXPECT_EQ(session.Right(), 5);
    EXPECT_EQ(session.Total(), 5);
}

// The first day with due cards, and how many words have one that day.
TEST_F(Sessions, NextReviewIsTheFirstDayWithDueCardsCountedInWords) {
    const std::int64_t before = LocalMs(2026, 12, 15, 9, 0);
    std::vector<Card> cards = {
        MakeCard("a", kAskSecond, 5, before, LocalMs(2026, 12, 20)),
        MakeCard("a", kAskFirst, 5, before, LocalMs(2026, 12, 20)),  // the same word
        MakeCard("b", kAskFirst, 5, before, LocalMs(2026, 12, 20)),
        MakeCard("c", kAskSecond, 9, before, LocalMs(2026, 12, 23)),
        MakeCard("gone", kAskSecond, 1, now, LocalMs(2026, 12, 18)),
    };
    auto next = NextReview(cards, keys, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date_ms, LocalMs(2026, 12, 20));
    EXPECT_EQ(next->count, 2);
    EXPECT_EQ(FrenchDate(next->date_ms), "20/12/2026");
    // A card left due by a session cut at its length: the next review is
    // today, unless its word was answered today, and then it is tomorrow.
    cards.push_back(MakeCard("d", kAskSecond, 1, LocalMs(2026, 12, 1), LocalMs(2026, 12, 2)));
    next = NextReview(cards, keys, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date_ms, LocalMs(2026, 12, 17));
    EXPECT_EQ(next->count, 1);
    cards.push_back(
        MakeCard("d", kAskFirst, 1, LocalMs(2026, 12, 17, 8, 0), LocalMs(2026, 12, 19)));
    next = NextReview(cards, keys, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date_ms, LocalMs(2026, 12, 18));
    EXPECT_EQ(next->count, 1);
    // A word begun today in one direction is asked in the other tomorrow.
    cards.push_back(MakeCard("e", kAskSecond, 3, LocalMs(2026, 12, 17, 9, 0), LocalMs(2026, 12, 20)));
    next = NextReview(cards, {"a", "b", "c", "d", "e"}, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date_ms, LocalMs(2026, 12, 18));
    EXPECT_EQ(next->count, 2) << "d and e";
    EXPECT_FALSE(NextReview({}, keys, now));
    EXPECT_EQ(FrenchDate(LocalMs(2027, 1, 5, 23, 59)), "05/01/2027");
}

TEST_F(Sessions, StatsCountEachDirectionOfTheListsEntries) {
    const std::vector<Card> cards = {
        MakeCard("a", kAskSecond, 2, LocalMs(2026, 12, 16), LocalMs(2026, 12, 17)),    // learning, due
        MakeCard("b", kAskSecond, 21, LocalMs(2026, 12, 17), LocalMs(2027, 1, 7)),     // known
        MakeCard("c", kAskSecond, 100, LocalMs(2026, 12, 10), LocalMs(2026, 12, 19)),  // known
        MakeCard("a", kAskFirst, 1, LocalMs(2026, 12, 17), LocalMs(2026, 12, 18)),     // other direction
        MakeCard("gone", kAskSecond, 1, LocalMs(2026, 12, 1), LocalMs(2026, 12, 2)),   // not in the list
    };
    const DirectionStats second = ComputeStats(keys, cards, kAskSecond, now);
    // Recall now: a 1 day at S 2 = 0.9403, b 0 days = 1, c 7 days at S 100 = 0.9898: 2.93 rounds to 3.
    EXPECT_EQ(second, (DirectionStats{4, 1, 1, 2, 1, 3}));
    EXPECT_EQ(ComputeStats(keys, cards, kAskFirst, now), (DirectionStats{4, 3, 1, 0, 0, 1}));
    // Hard from 8 wrong answers after the first, whatever the stability.
    std::vector<Card> lapsed = cards;
    lapsed[0].lapses = 7;
    lapsed[1].lapses = 8;
    lapsed[2].lapses = 12;
    EXPECT_EQ(ComputeStats(keys, lapsed, kAskSecond, now).hard, 2);

    const std::vector<int> forecast = DueForecast(cards, keys, kAskSecond, now);
    ASSERT_EQ(forecast.size(), 30u);
    std::vector<int> expected(30, 0);
    expected[0] = 1;  // a, due today
    expected[2] = 1;  // c, on the 19th; b on 7 January is day 21
    expected[21] = 1;
    EXPECT_EQ(forecast, expected);
    EXPECT_EQ(DueForecast(cards, keys, kAskFirst, now, 3), (std::vector<int>{0, 1, 0}));
}

TEST_F(Sessions, AnswerHistoryCountsRightAndWrongPerLocalDay) {
    auto answer = [](std::int64_t t, int direction, bool correct) {
        Review r;
        r.time_ms = t;
        r.key = "a";
        r.direction = direction;
        r.correct = correct;
        return r;
    };
    const std::vector<Review> reviews = {
        answer(LocalMs(2026, 9, 18, 23, 59), kAskSecond, true),  // 91 days ago: outside
        answer(LocalMs(2026, 9, 19, 0, 0), kAskSecond, true),    // the first of the 90 days
        answer(LocalMs(2026, 12, 16, 23, 59), kAskSecond, false),
        answer(LocalMs(2026, 12, 17, 0, 1), kAskSecond, true),
        answer(LocalMs(2026, 12, 17, 9, 0), kAskSecond, false),
        answer(LocalMs(2026, 12, 17, 9, 0), kAskFirst, true),
    };
    const auto history = AnswerHistory(reviews, kAskSecond, now);
    ASSERT_EQ(history.size(), 90u);
    EXPECT_EQ(history.front(), (DayAnswers{LocalMs(2026, 9, 19), 1, 0}));
    EXPECT_EQ(history[88], (DayAnswers{LocalMs(2026, 12, 16), 0, 1}));
    EXPECT_EQ(history[89], (DayAnswers{LocalMs(2026, 12, 17), 1, 1}));
    int total = 0;
    for (const auto& d : history) total += d.right + d.wrong;
    EXPECT_EQ(total, 4);
}

}  // namespace
