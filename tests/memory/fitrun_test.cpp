// The fit as the program and the tool run it, on real database files: the
// version-1 file brought to version 2, the set in use and its table, every
// card folded again after a kept fit as a rebuild folds it, a fit through a
// second connection beside the program's, the automatic rule, the model's
// figures of the progress window, fits that cannot run, and a kill during a
// fit.
#include "FitRun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryDb.h"
#include "Permissions.h"
#include "SimulatedAnswers.h"
#include "TempDir.h"
#include "ToolDatabase.h"
#include "Zone.h"

namespace {

// Every row of a query as text, doubles by their exact bits.
std::vector<std::string> Rows(const std::string& query, const std::string& path = kMemoryDbFileName) {
    return QueryRows(path, query);
}

void Exec(const std::string& statements, const std::string& path = kMemoryDbFileName) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

const char* const kAllCards = "SELECT * FROM cards ORDER BY list, key, direction";

// First memories a third as strong, slower growth: a learner the defaults
// mis-schedule.
FsrsParams Unlike() {
    FsrsParams p = kDefaultParams;
    for (int i = 0; i < 4; ++i) p.w[i] *= 0.3;
    p.w[8] -= 0.6;
    return p;
}

std::vector<Review> Learnt(std::size_t answers, const FsrsParams& truth = Unlike(),
                           std::uint64_t seed = 7) {
    SimulatedLearning how;
    how.truth = truth;
    how.answers = answers;
    how.seed = seed;
    return SimulatedAnswers(how);
}

bool Same(const FsrsParams& a, const FsrsParams& b) {
    return std::memcmp(a.w.data(), b.w.data(), sizeof a.w) == 0;
}

class FitRunTest : public InTempDir {
protected:
    void SetUp() override { UseParisTime(); }

    static std::unique_ptr<TMemoryDb> OpenOrFail(const std::string& path = kMemoryDbFileName) {
        TOpenOutcome opened = TMemoryDb::Open(path);
        EXPECT_EQ(opened.keptAs, "");
        EXPECT_EQ(opened.unwritable, "");
        EXPECT_TRUE(opened.db);
        return std::move(opened.db);
    }

    // A history written as another tool would write it, in one transaction,
    // and the cards made from it by the program's rebuild.
    static std::unique_ptr<TMemoryDb> WithHistory(const std::vector<Review>& answers,
                                                  const std::string& path = kMemoryDbFileName) {
        OpenOrFail(path);
        WriteForeignAnswers(path, answers);
        auto opened = OpenOrFail(path);
        opened->Rebuild();
        return opened;
    }

    static std::int64_t After(const std::vector<Review>& answers, int days = 1) {
        return answers.back().time_ms + days * 86'400'000LL;
    }
};

TEST_F(FitRunTest, AVersionOneFileBecomesVersionTwoWithTheFitsTableAndTheDefaults) {
    Exec(
        "CREATE TABLE reviews(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, list TEXT NOT "
        "NULL, "
        "key TEXT NOT NULL, direction INTEGER NOT NULL, correct INTEGER NOT NULL, rating INTEGER "
        "NOT NULL, "
        "duration_ms INTEGER NOT NULL, mode INTEGER NOT NULL);"
        "CREATE TABLE cards(list TEXT NOT NULL, key TEXT NOT NULL, direction INTEGER NOT NULL, "
        "stability REAL NOT NULL, difficulty REAL NOT NULL, last_ms INTEGER NOT NULL, due_ms "
        "INTEGER NOT NULL, "
        "reps INTEGER NOT NULL, lapses INTEGER NOT NULL, PRIMARY KEY(list, key, direction));"
        "INSERT INTO reviews VALUES(1, 1765958400000, 'liste', 'a', 2, 1, 3, 900, 2);"
        "INSERT INTO cards VALUES('liste', 'a', 2, 2.3065, 2.1181, 1765958400000, 1766098800000, "
        "1, 0);"
        "PRAGMA user_version = 1;");
    const auto cards = Rows(kAllCards);
    {
        // In a folder that cannot be written it stays as it was, read with
        // the default set.
        PermissionsEnforced enforced;
        if (enforced.Active()) {
            ::chmod(".", 0555);
            TOpenOutcome readOnly = TMemoryDb::Open();
            ::chmod(".", 0755);
            ASSERT_TRUE(readOnly.db);
            EXPECT_NE(readOnly.unwritable, "");
            EXPECT_TRUE(Same(readOnly.db->Parameters(), kDefaultParams));
            EXPECT_EQ(readOnly.db->CurrentFit(), std::nullopt);
            EXPECT_EQ(readOnly.db->LastFit(), std::nullopt);
            EXPECT_EQ(Rows("PRAGMA user_version"), std::vector<std::string>{"1|"});
        }
    }
    auto db = OpenOrFail();
    EXPECT_EQ(Rows("PRAGMA user_version"), std::vector<std::string>{"2|"});
    EXPECT_EQ(
        Rows(
            "SELECT name, type, \"notnull\", pk FROM pragma_table_info('parameters') ORDER BY cid"),
        (std::vector<std::string>{"id|INTEGER|0|1|", "time_ms|INTEGER|1|0|", "reviews|INTEGER|1|0|",
                                  "w|TEXT|1|0|", "log_loss_before|REAL|0|0|",
                                  "log_loss_after|REAL|0|0|", "rmse_before|REAL|0|0|",
                                  "rmse_after|REAL|0|0|", "kept|INTEGER|1|0|"}));
    EXPECT_EQ(Rows(kAllCards), cards);
    EXPECT_TRUE(Same(db->Parameters(), kDefaultParams));
    EXPECT_EQ(db->CurrentFit(), std::nullopt);
}

TEST_F(FitRunTest, AKeptFitIsStoredExactlyAndEveryCardIsItsFoldAsARebuildGivesIt) {
    const std::vector<Review> answers = Learnt(1500);
    auto db = WithHistory(answers);
    const auto defaultCards = Rows(kAllCards);
    const std::int64_t now = After(answers);

    const FitReport report = FitAndRecord(*db, now);
    ASSERT_TRUE(report.result.Ran()) << report.result.refusal;
    ASSERT_TRUE(report.result.kept);
    EXPECT_EQ(report.answers, 1500);
    const FsrsParams fitted = report.result.fitted;
    EXPECT_FALSE(Same(fitted, kDefaultParams));

    // The row: the attempt and its 21 numbers, each reading back exactly.
    const auto rows = Rows("SELECT time_ms, reviews, kept FROM parameters");
    EXPECT_EQ(rows, std::vector<std::string>{std::to_string(now) + "|1500|1|"});
    const std::string w = Rows("SELECT w FROM parameters")[0];
    EXPECT_EQ(w, WeightsText(fitted.w) + "|");
    EXPECT_EQ(std::count(w.begin(), w.end(), ' '), 20);
    std::string measures;
    for (const double x : {report.result.before.logLoss, report.result.after.logLoss,
                           report.result.before.rmseBins, report.result.after.rmseBins}) {
        char bits[32];
        std::snprintf(bits, sizeof bits, "%a|", x);
        measures += bits;
    }
    EXPECT_EQ(
        Rows("SELECT log_loss_before, log_loss_after, rmse_before, rmse_after FROM parameters"),
        std::vector<std::string>{measures});
    EXPECT_LT(report.result.after.logLoss, report.result.before.logLoss);

    // The cards: refolded with the new set, and as a rebuild makes them.
    const auto refolded = Rows(kAllCards);
    EXPECT_NE(refolded, defaultCards);
    db.reset();
    auto reopened = OpenOrFail();
    EXPECT_TRUE(Same(reopened->Parameters(), fitted));
    EXPECT_EQ(reopened->CurrentFit(), (FitRecord{now, 1500}));
    Exec("UPDATE cards SET stability = 1, due_ms = 0");
    reopened->Rebuild();
    EXPECT_EQ(Rows(kAllCards), refolded);
    for (const Card& card : reopened->Cards("Mots")) {
        std::optional<Card> fold;
        for (const Review& r : reopened->Reviews("Mots"))
            if (r.key == card.key && r.direction == card.direction)
                fold = ApplyReview(fold, r, fitted);
        ASSERT_EQ(fold, card) << card.key;
    }
    // The plan and the counts use it too: a card's recall now under the new set.
    const Card some = reopened->Cards("Mots").front();
    const ListProgress progress = reopened->Progress("Mots", {some.key}, some.due_ms);
    const DirectionStats& stats = some.direction == kAskSecond ? progress.second : progress.first;
    EXPECT_EQ(stats.recallNow,
              std::lround(Retrievability(
                  static_cast<double>(LocalDayNumber(some.due_ms) - LocalDayNumber(some.last_ms)),
                  some.stability, fitted)));
}

TEST_F(FitRunTest, AFitNotKeptIsRecordedAndChangesNoCard) {
    const std::vector<Review> answers = Learnt(400);
    auto db = WithHistory(answers);
    const auto cards = Rows(kAllCards);
    FitResult notKept;
    notKept.fitted = Unlike();
    notKept.before = {0.3, 0.05};
    notKept.after = {0.31, 0.06};
    notKept.kept = false;
    db->RecordFit(notKept, 400, After(answers));
    EXPECT_EQ(Rows("SELECT reviews, kept FROM parameters"), std::vector<std::string>{"400|0|"});
    EXPECT_EQ(Rows(kAllCards), cards);
    EXPECT_TRUE(Same(db->Parameters(), kDefaultParams));
    EXPECT_EQ(db->CurrentFit(), std::nullopt);
    EXPECT_EQ(db->LastFit(), (FitRecord{After(answers), 400}));
}

TEST_F(FitRunTest, AStoredSetThatDoesNotReadGivesWayToTheLastOneThatDoes) {
    OpenOrFail();
    const std::string good = WeightsText(Unlike().w);
    Exec("INSERT INTO parameters(time_ms, reviews, w, kept) VALUES(1000, 500, '" + good + "', 1)");
    const std::string bad[] = {
        "",
        "0.1 0.2",                               // too few numbers
        good + " 0.5",                           // too many
        "0,212" + good.substr(good.find(' ')),   // a decimal comma
        "nan" + good.substr(good.find(' ')),     // not a number
        "inf" + good.substr(good.find(' ')),     // not finite
        "-1" + good.substr(good.find(' ')),      // outside FSRS's bounds
        good.substr(0, good.rfind(' ')) + " 0",  // a curve that never decays
        good.substr(0, good.rfind(' ')) + " x",  // not a number at all
    };
    for (const std::string& w : bad) {
        Exec(
            "DELETE FROM parameters WHERE id > 1; INSERT INTO parameters(time_ms, reviews, w, "
            "kept) VALUES(2000, "
            "900, '" +
            w + "', 1)");
        auto db = OpenOrFail();
        EXPECT_TRUE(Same(db->Parameters(), Unlike())) << w;
        EXPECT_EQ(db->CurrentFit(), (FitRecord{1000, 500})) << w;
        EXPECT_EQ(db->LastFit(), (FitRecord{2000, 900})) << w;
    }
    Exec("UPDATE parameters SET w = 'x' WHERE id = 1");
    EXPECT_TRUE(Same(OpenOrFail()->Parameters(), kDefaultParams));
}

TEST_F(FitRunTest, AFitKeptThroughASecondConnectionCountsForTheProgramsNextAnswer) {
    const std::vector<Review> answers = Learnt(1200);
    auto window = WithHistory(answers);
    const std::int64_t now = After(answers);
    // The program's connection has read the set before the fit.
    EXPECT_TRUE(Same(window->Parameters(), kDefaultParams));

    const FitReport report = FitDatabase(kMemoryDbFileName, false, now);
    ASSERT_TRUE(report.result.kept) << report.result.refusal;

    Review next = answers.back();
    next.time_ms = now;
    const Card card = window->RecordAnswer(next);
    std::optional<Card> fold;
    for (const Review& r : window->Reviews("Mots"))
        if (r.key == next.key && r.direction == next.direction)
            fold = ApplyReview(fold, r, report.result.fitted);
    EXPECT_EQ(fold, card);
    EXPECT_TRUE(Same(window->Parameters(), report.result.fitted));
    const auto cards = Rows(kAllCards);
    window->Rebuild();
    EXPECT_EQ(Rows(kAllCards), cards);
}

TEST_F(FitRunTest, AFitThatCannotRunChangesNothingAndSaysWhy) {
    const std::vector<Review> many = Learnt(1000);
    auto db = WithHistory(many);
    const auto cards = Rows(kAllCards);
    const std::int64_t now = After(many);

    // Too few answers scored; no database; stopped on the way (the window
    // closing).
    const std::vector<Review> few = Learnt(120);
    auto small = WithHistory(few, "few.db");
    std::atomic<bool> stop{true};
    const struct {
        const char* name;
        FitReport report;
        std::string expected;
    } cases[] = {
        {"too few scored", FitAndRecord(*small, now),
         "Pas encore assez de réponses pour ajuster la mémoire : "},
        {"no such file", FitDatabase("absent.db", false, now),
         "Ajustement impossible : le dossier ou le fichier mnemova.db n'est pas accessible en "
         "écriture."},
        {"stopped", FitAndRecord(*db, now, {&stop, {}}), "Ajustement interrompu."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.report.result.Ran()) << c.name;
        EXPECT_EQ(c.report.result.refusal.substr(0, c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(FitReportText(c.report), c.report.result.refusal) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists("absent.db"));
    EXPECT_EQ(Rows("SELECT count(*) FROM parameters", "few.db"), std::vector<std::string>{"0|"});

    // A database that refuses the write: the fit's row goes with the cards'
    // new folds, and the program's connection keeps its set.
    Exec(
        "CREATE TRIGGER no_refold BEFORE UPDATE ON cards WHEN EXISTS (SELECT 1 FROM parameters) "
        "BEGIN SELECT RAISE(ABORT, 'non'); END");
    const FitReport refused = FitAndRecord(*db, now);
    EXPECT_EQ(refused.result.refusal.substr(0, 24), "Ajustement impossible : ");
    EXPECT_EQ(Rows("SELECT count(*) FROM parameters"), std::vector<std::string>{"0|"});
    EXPECT_EQ(Rows(kAllCards), cards);
    EXPECT_TRUE(Same(db->Parameters(), kDefaultParams));
}

TEST_F(FitRunTest, TheProgramFitsOnceEnoughAnswersAreScoredThenEvery250AtMostOnceADay) {
    const std::int64_t day = LocalMs(2027, 1, 12, 20);
    const std::int64_t nextDay = LocalMs(2027, 1, 13, 0, 5);
    const struct {
        std::optional<FitRecord> last;
        std::int64_t answers, now;
        bool due;
    } cases[] = {
        {std::nullopt, 99, day, false},
        {std::nullopt, 100, day, true},
        {FitRecord{day - 3600000, 1000}, 1249, nextDay, false},
        {FitRecord{day - 3600000, 1000}, 1250, nextDay, true},
        {FitRecord{day - 3600000, 1000}, 5000, day, false},  // the same day
        {FitRecord{day - 3600000, 1000}, 5000, day + 3600000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutomaticFitDue(c.last, c.answers, c.now), c.due) << c.answers << " " << c.now;

    // Not due: the file is not even read for answers, and nothing is written.
    const std::vector<Review> answers = Learnt(60);
    WithHistory(answers);
    const auto all = Rows("SELECT * FROM reviews");
    const FitReport report = FitDatabase(kMemoryDbFileName, true, After(answers));
    EXPECT_FALSE(report.due);
    EXPECT_EQ(report.answers, 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM parameters"), std::vector<std::string>{"0|"});
    EXPECT_EQ(Rows("SELECT * FROM reviews"), all);
}

TEST_F(FitRunTest, TheModelsFiguresCountDueReviewsOfTheLast30DaysAndCalibrateTheScoredAnswers) {
    auto answer = [](const char* list, const char* key, int direction, bool correct, std::int64_t t,
                     int mode) {
        return Review{t, list, key, direction, correct, RatingFor(correct), 2000, mode};
    };
    const std::int64_t now = LocalMs(2027, 1, 20, 21);
    const std::vector<Review> history = {
        // A first answer, and a review 40 days before: outside the 30 days.
        answer("a", "chat", kAskSecond, true, LocalMs(2026, 12, 1, 9), kModeRevision),
        answer("a", "chat", kAskSecond, true, LocalMs(2026, 12, 11, 9), kModeRevision),
        // Reviews on later days count; the same day's repeat does not.
        answer("a", "chat", kAskSecond, false, LocalMs(2027, 1, 2, 9), kModeRevision),
        answer("a", "chat", kAskSecond, true, LocalMs(2027, 1, 2, 9, 5), kModeRevision),
        answer("a", "chat", kAskSecond, true, LocalMs(2027, 1, 5, 9), kModeRevision),
        // A quiz's answer on a later day is not a review of a due card.
        answer("a", "chat", kAskSecond, false, LocalMs(2027, 1, 6, 9), kModeQuizSecond),
        // Another list and direction: a card of its own.
        answer("b", "chat", kAskFirst, true, LocalMs(2027, 1, 10, 9), kModeRevision),
        answer("b", "chat", kAskFirst, true, LocalMs(2027, 1, 14, 9), kModeRevision),
        answer("b", "chat", kAskFirst, true, LocalMs(2027, 1, 19, 23, 59), kModeRevision),
    };
    auto db = WithHistory(history);
    const ModelReport report = ReadModelReport(*db, now);
    EXPECT_EQ(report.reviews, 4);
    EXPECT_EQ(report.recalled, 3);
    EXPECT_EQ(report.fit, std::nullopt);
    EXPECT_EQ(SuccessText(report), "Réussite aux révisions (30 jours) : 75 % (visée : 90 %)");
    // The scored answers: every later-day answer, quizzes and old ones too.
    EXPECT_EQ(report.scored, 6u);
    std::size_t binned = 0;
    for (const CalibrationBin& bin : report.calibration) binned += bin.count;
    EXPECT_EQ(binned, 6u);
    EXPECT_EQ(SuccessText(ReadModelReport(*db, LocalMs(2027, 3, 1, 9))),
              "Réussite aux révisions (30 jours) : aucune révision (visée : 90 %)");
}

TEST_F(FitRunTest, TheTextsCountWithABlankBetweenThousandsAndSayHowAFitWent) {
    const std::pair<std::int64_t, const char*> counts[] = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {1840, "1 840"}, {1234567, "1 234 567"}};
    for (const auto& [n, text] : counts) EXPECT_EQ(CountText(n), text);
    EXPECT_EQ(FittedText(std::nullopt), "Paramètres par défaut");
    EXPECT_EQ(FittedText(FitRecord{LocalMs(2027, 1, 12, 18), 1840}),
              "Mémoire ajustée le 12/01/2027 sur 1 840 réponses");
    FitReport report;
    report.answers = 1840;
    report.result.before = {0.3393, 0.0716};
    report.result.after = {0.3214, 0.0462};
    report.result.kept = true;
    EXPECT_EQ(FitReportText(report),
              "Mémoire ajustée sur 1 840 réponses : les nouveaux paramètres sont retenus (perte "
              "logarithmique "
              "0,3393 avant, 0,3214 après ; erreur de calibration 0,0716 avant, 0,0462 après).");
    report.result.after = {0.3401, 0.0731};
    report.result.kept = false;
    EXPECT_EQ(FitReportText(report),
              "Ajustement sur 1 840 réponses : les paramètres actuels prédisent aussi bien vos "
              "réponses et restent "
              "(perte logarithmique 0,3393 avant, 0,3401 après ; erreur de calibration 0,0716 "
              "avant, 0,0731 "
              "après).");
}

// A fit killed at any moment, the learner answering meanwhile through the
// program's own connection: every answer is there, each card is the fold of
// its answers with the set in use, and there is at most the one new fit.
TEST_F(FitRunTest, AFitKilledAtAnyMomentLosesNothing) {
    const std::vector<Review> answers = Learnt(3000);
    auto window = WithHistory(answers);
    int recorded = 0;
    for (int round = 0; round < 3; ++round) {
        const auto fitsBefore = Rows("SELECT count(*) FROM parameters");
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            FitControl control;
            // Told each step; the last comes just before the set is recorded.
            control.progress = [&](double share) {
                const char done = share >= 1.0 ? 1 : 0;
                if (::write(report[1], &done, 1) != 1) ::_exit(1);
            };
            FitDatabase(kMemoryDbFileName, false, After(answers, round + 1), control);
            ::_exit(0);
        }
        ::close(report[1]);
        // The learner answers while the fit runs; killed early, at its end, or as it records.
        char done = 0;
        int steps = 0, answered = 0;
        while (::read(report[0], &done, 1) == 1) {
            ++steps;
            Review r = answers[static_cast<std::size_t>(steps) % answers.size()];
            r.time_ms = After(answers, round + 1) + steps;
            window->RecordAnswer(r);
            ++answered;
            if ((round == 0 && steps == 3) || done) break;
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(report[0]);
        ASSERT_GT(answered, 0);

        auto db = OpenOrFail();
        recorded += answered;
        EXPECT_EQ(db->AnswerCount(), static_cast<std::int64_t>(answers.size()) + recorded);
        const auto fitsAfter = Rows("SELECT count(*) FROM parameters");
        EXPECT_LE(std::stoi(fitsAfter[0]) - std::stoi(fitsBefore[0]), 1);
        const auto cards = Rows(kAllCards);
        db->Rebuild();
        EXPECT_EQ(Rows(kAllCards), cards) << "round " << round;
    }
}

}  // namespace
