// The memory fitted to the learner through the windows: the fit the program
// runs by itself while the learner goes on answering.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "SimulatedAnswers.h"
#include "Support.h"
#include "ToolDatabase.h"

namespace {

// Every row of the cards as text, doubles by their exact bits.
std::vector<std::string> CardRows() {
    return QueryRows(kMemoryDbFileName, "SELECT * FROM cards ORDER BY list, key, direction");
}

// How many fits have been recorded, kept or not.
std::int64_t FitRows() {
    sqlite3* db = nullptr;
    std::int64_t rows = -1;
    sqlite3_open_v2(kMemoryDbFileName, &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM parameters", -1, &s, nullptr);
    if (s && sqlite3_step(s) == SQLITE_ROW) rows = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

class FittingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        savedTz_ = std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ"))
                                                : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        SetClockForTesting({});
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // A learner who forgets faster than the average, `answers` answers into
    // the list "Mots", and the clock a day after the last.
    void Learnt(std::size_t answers) {
        SimulatedLearning how;
        for (int i = 0; i < 4; ++i) how.truth.w[i] *= 0.3;
        how.truth.w[8] -= 0.6;
        how.answers = answers;
        WriteHistory(SimulatedAnswers(how));
        now = history_.back().time_ms + 86'400'000;
        SetClockForTesting([this] { return now; });
    }

    // Answers on the list "Mots" (entries motN / tN), the database holding
    // them as the program would have.
    void WriteHistory(const std::vector<Review>& answers) {
        history_ = answers;
        int words = 0;
        for (const Review& r : history_) words = std::max(words, std::atoi(r.key.c_str() + 3) + 1);
        std::vector<Record> entries;
        for (int i = 0; i < words; ++i)
            entries.push_back({"mot" + std::to_string(i), "mot" + std::to_string(i),
                               "t" + std::to_string(i), "", ""});
        WriteStore("Mots.vqz", entries);
        WriteStore("listes.vqz", {List("Mots", "Des mots")});
        TMemoryDb::Open();
        WriteForeignAnswers(kMemoryDbFileName, history_, 3000);
        TMemoryDb::Open().db->Rebuild();
    }

    // The event loop turns until `done`, for at most a minute.
    static bool TurnUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // The right term for the question on show, typed and judged.
    void AnswerRight() {
        TForm1& f = *Form1;
        const bool first = f.Edit3.Text().empty();
        TypeInto(first ? f.Edit3 : f.Edit4,
                 QString::fromStdString(
                     std::string(first ? f.ShownRecord->Term1() : f.ShownRecord->Term2())));
        Click(f.Button2);
    }

    std::vector<Review> history_;
    std::int64_t now = 0;

private:
    std::optional<std::string> savedTz_;
};

// The fit due when the memory first opens, for the revision, runs on its
// own thread while the revision goes on: every answer is taken and recorded
// at once, the session carries on, and afterwards the set is kept and every
// card is the fold of its answers.
TEST_F(FittingTest, AFitRunsWhileTheLearnerAnswersAndLosesNothing) {
    Learnt(10000);
    Start();
    TForm1& f = *Form1;
    EXPECT_FALSE(f.FitRunning()) << "the start opens no database";
    Press(Qt::Key_F10);
    ASSERT_EQ(f.Mode, ModeRevision);
    ASSERT_TRUE(f.FitRunning()) << "due: enough answers and no fit yet";
    int answered = 0, whileFitting = 0;
    while (f.FitRunning() && answered < 400) {
        now += 4000;
        Click(f.Button2);
        if (!f.AwaitingAnswer) continue;  // a session's end, then the next one
        const std::string progress = f.Label5.Caption();
        AnswerRight();
        ++answered;
        whileFitting += f.FitRunning() ? 1 : 0;
        EXPECT_TRUE(f.Edit3.Color() == clGreen || f.Edit4.Color() == clGreen) << "judged at once";
        EXPECT_EQ(f.Label5.Caption(), progress) << "the session goes on";
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(TurnUntil([&] { return !f.FitRunning(); }));
    EXPECT_GT(whileFitting, 0);

    auto db = TMemoryDb::Open().db;
    EXPECT_EQ(db->AnswerCount(), static_cast<std::int64_t>(history_.size()) + answered);
    ASSERT_TRUE(db->LastFit());
    // The answers there were when it read them.
    EXPECT_GE(db->LastFit()->reviews, static_cast<std::int64_t>(history_.size()));
    EXPECT_LE(db->LastFit()->reviews, db->AnswerCount());
    EXPECT_EQ(db->CurrentFit(), db->LastFit()) << "kept";
    const auto cards = CardRows();
    db->Rebuild();
    EXPECT_EQ(CardRows(), cards);
    // The next answer takes the kept set: the window's connection saw the fit.
    Click(f.Button2);
    if (f.AwaitingAnswer) AnswerRight();
    const auto after = CardRows();
    db->Rebuild();
    EXPECT_EQ(CardRows(), after);
    for (const TMessageBoxInfo& box : boxes)
        EXPECT_EQ(box.Text.rfind("Révision terminée", 0), 0u) << box.Text;
}

// The progress window's figures of the memory model: the set in use, how the
// due reviews of the last 30 days went against their aim, and the recall seen
// against the recall the set in use predicted on the answers a fit scores;
// read on a thread of their own after the window shows, and read again once
// a fit has changed the set.
TEST_F(FittingTest, TheProgressWindowShowsTheSetInUseAndHowTheReviewsWent) {
    auto at = [](int month, int day, int hour) {
        const std::int64_t days = 20819 + (month == 1 ? 0 : 31) + day - 1;  // from 01/01/2027, UTC
        return days * 86'400'000 + hour * 3'600'000LL;
    };
    auto answer = [](const char* key, bool correct, std::int64_t t, int mode) {
        return Review{t, "Mots", key, kAskSecond, correct, RatingFor(correct), 3000, mode};
    };
    WriteHistory({
        // Reviews on later days count, the same day's repeat and a quiz's answer do not.
        answer("mot0", true, at(1, 2, 9), kModeRevision),
        answer("mot0", false, at(1, 5, 9), kModeRevision),
        answer("mot0", true, at(1, 5, 10), kModeRevision),
        answer("mot0", true, at(1, 9, 9), kModeRevision),
        answer("mot0", false, at(1, 12, 9), kModeQuizSecond),
        answer("mot1", true, at(1, 3, 9), kModeRevision),
        answer("mot1", true, at(1, 8, 9), kModeRevision),
        answer("mot1", true, at(1, 20, 9), kModeRevision),
    });
    now = at(1, 25, 18);
    SetClockForTesting([this] { return now; });
    Start();
    TForm1& f = *Form1;
    std::vector<std::pair<std::string, std::string>> shown;
    std::vector<std::string> chartTitles;
    std::vector<std::vector<double>> seen, diagonal;
    onDialog = [&](TForm& form) {
        auto& p = static_cast<TForm6&>(form);
        EXPECT_TRUE(
            TurnUntil([&] { return p.Label5.Caption().find("calcul") == std::string::npos; }));
        shown.emplace_back(p.Label4.Caption(), p.Label5.Caption());
        chartTitles.push_back(p.Chart3.Title());
        EXPECT_EQ(p.Chart3.Series().size(), 2u);
        if (p.Chart3.Series().size() == 2) {
            seen.push_back(p.Chart3.Series()[0].Values);
            diagonal.push_back(p.Chart3.Series()[1].Values);
            EXPECT_TRUE(p.Chart3.Series()[1].Line);
        }
        Click(p.Button1);
    };
    Choose(f.Progres1);
    // A fit of 1,840 answers kept on 12/01/2027, as mnemova-lists fit would leave it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(kMemoryDbFileName, &db), SQLITE_OK);
    FsrsParams fitted = kDefaultParams;
    fitted.w[2] = 0.5;  // a first right answer remembered for half a day
    const std::string kept = "INSERT INTO parameters(time_ms, reviews, w, kept) VALUES(" +
                             std::to_string(at(1, 12, 17)) + ", 1840, '" + WeightsText(fitted.w) +
                             "', 1)";
    ASSERT_EQ(sqlite3_exec(db, kept.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Choose(f.Progres1);
    EXPECT_EQ(
        shown,
        (std::vector<std::pair<std::string, std::string>>{
            {"Paramètres par défaut", "Réussite aux révisions (30 jours) : 75 % (visée : 90 %)"},
            {"Mémoire ajustée le 12/01/2027 sur 1 840 réponses",
             "Réussite aux révisions (30 jours) : 75 % (visée : 90 %)"}}));
    // Five answers scored: every answer but each card's first and the same
    // day's repeat, the quiz's included. Each set puts them in its own bins.
    EXPECT_EQ(chartTitles, std::vector<std::string>(2, "Prévu et réel (5 réponses)"));
    auto percents = [&](const FsrsParams& params) {
        std::vector<double> shares;
        for (const CalibrationBin& bin : Calibration(AnswerHistories(history_), params))
            shares.push_back(100 * bin.recalled);
        return shares;
    };
    EXPECT_EQ(seen, (std::vector<std::vector<double>>{percents(kDefaultParams), percents(fitted)}));
    EXPECT_NE(percents(kDefaultParams), percents(fitted)) << "a set that shows in the chart";
    EXPECT_EQ(diagonal,
              std::vector<std::vector<double>>(2, {5, 15, 25, 35, 45, 55, 65, 75, 85, 95}));
    EXPECT_TRUE(boxes.empty());
}

// "Ajuster à mes réponses", reached from the keyboard, fits at once whether
// or not a fit is due: the button waits while it runs, a bar shows only once
// it has run half a second, and the status line tells how it went.
TEST_F(FittingTest, TheSettingsDialogFitsOnDemandAndTellsHowItWent) {
    Learnt(2000);
    Start();
    TForm1& f = *Form1;
    // A quiz opens the memory, and the fit due then runs; back to entry mode.
    Press(Qt::Key_F8);
    Press(Qt::Key_F6);
    ASSERT_TRUE(TurnUntil([&] { return f.Memory && !f.FitRunning(); })) << "the fit due at the opening";
    ASSERT_EQ(FitRows(), 1);
    bool shown = false;
    onDialog = [&](TForm& form) {
        auto& s = static_cast<TForm8&>(form);
        ASSERT_EQ(&s, f.Form8.get());
        shown = true;
        EXPECT_EQ(s.FitStatus.Caption(), "");
        EXPECT_FALSE(s.FitProgress.Visible());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == s.Handle()->windowHandle(); }));
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), s.FitButton.Handle());
        const auto pressed = std::chrono::steady_clock::now();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(s.Fitting());
        EXPECT_FALSE(s.FitButton.Enabled()) << "one fit at a time";
        EXPECT_EQ(s.FitStatus.Caption(), "Ajustement en cours...");
        EXPECT_FALSE(s.FitProgress.Visible()) << "not before half a second";
        ASSERT_TRUE(TurnUntil([&] {
            if (s.FitProgress.Visible()) {
                EXPECT_GE(std::chrono::steady_clock::now() - pressed,
                          std::chrono::milliseconds(500));
            }
            return !s.Fitting();
        }));
        EXPECT_TRUE(s.FitButton.Enabled());
        EXPECT_FALSE(s.FitProgress.Visible());
        const std::string status = s.FitStatus.Caption();
        EXPECT_TRUE(status.rfind("Mémoire ajustée sur 2 000 réponses : ", 0) == 0 ||
                    status.rfind("Ajustement sur 2 000 réponses : ", 0) == 0)
            << status;
        EXPECT_NE(status.find("perte logarithmique"), std::string::npos) << status;
        Click(s.CloseButton);
    };
    Choose(f.Reglagesdelarevision1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(FitRows(), 2) << "recorded, though none was due";
    EXPECT_FALSE(f.FitRunning());
    EXPECT_TRUE(boxes.empty());
}

// A fit that cannot run says why on the status line and changes nothing.
TEST_F(FittingTest, TheSettingsDialogSaysWhyAFitCannotRun) {
    Learnt(60);
    Start();
    TForm1& f = *Form1;
    EXPECT_FALSE(f.FitRunning()) << "nothing opens the memory before the dialog";
    EXPECT_EQ(FitRows(), 0) << "too few answers for a fit of its own";
    const auto cards = CardRows();
    onDialog = [&](TForm& form) {
        auto& s = static_cast<TForm8&>(form);
        Click(s.FitButton);
        ASSERT_TRUE(TurnUntil([&] { return !s.Fitting(); }));
        EXPECT_EQ(s.FitStatus.Caption().rfind(
                      "Pas encore assez de réponses pour ajuster la mémoire : ", 0),
                  0u)
            << s.FitStatus.Caption();
        EXPECT_TRUE(s.FitButton.Enabled());
        Click(s.CloseButton);
    };
    Choose(f.Reglagesdelarevision1);
    EXPECT_EQ(FitRows(), 0);
    EXPECT_EQ(CardRows(), cards);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
