// "Révision" judged as a teacher would, through the window: each verdict as
// the learner sees it and as it is recorded, the learner overruling the judge
// (Ctrl+J), the quizzes still exact, and the revision's settings dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "Support.h"

namespace {

using namespace std::chrono;

// Midnight UTC of 17/12/2026 plus `day` days and `hour` hours, in ms.
std::int64_t At(int day, int hour) {
    const sys_days start = year{2026} / December / 17;
    return duration_cast<milliseconds>((start + days{day} + hours{hour}).time_since_epoch())
        .count();
}

class JudgingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Days are local days: the tests live in UTC.
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        now = At(10, 18);
        SetClockForTesting([this] { return now; });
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

    static std::unique_ptr<TMemoryDb> OpenDb() {
        TOpenOutcome outcome = TMemoryDb::Open(kMemoryDbFileName);
        EXPECT_TRUE(outcome.keptAs.empty() && outcome.unwritable.empty())
            << outcome.keptAs << outcome.unwritable;
        return std::move(outcome.db);
    }
    // The list "Base" of these pairs, each answered right on its first term
    // ten days ago, so that a revision asks each of them on its first term
    // today, in list order, and nothing else.
    static void WriteDueList(const std::vector<Record>& pairs) {
        WriteStore("Base.vqz", pairs);
        const auto db = OpenDb();
        for (const Record& r : pairs)
            db->RecordAnswer(
                {At(0, 9), "Base", r.key, kAskFirst, true, RatingFor(true), 900, kModeQuizFirst});
        db->SetNewPerDay("Base", 0);
    }
    static std::vector<Review> RevisionReviews() {
        std::vector<Review> reviews;
        for (const Review& r : OpenDb()->Reviews("Base")) {
            if (r.mode == kModeRevision) reviews.push_back(r);
        }
        return reviews;
    }

    void Next() { Click(Form1->Button2); }
    // The question on show asks the first term: its answer goes in Edit3.
    void Answer(const QString& text) {
        ASSERT_TRUE(Form1->Edit3.Text().empty()) << "a question on the first term";
        TypeInto(Form1->Edit3, text);
        Next();
    }
    void PressCtrlJ() { QTest::keyClick(Form1->Handle(), Qt::Key_J, Qt::ControlModifier); }

    std::int64_t now = 0;

private:
    std::optional<std::string> savedTz_;
};

// One answer of each kind, and what the window shows and records for each.
TEST_F(JudgingTest, ARevisionShowsAndRecordsRightNearAndWrongAnswers) {
    WriteDueList({Pair("l’eau", "water"), Pair("Haus", "maison"),
                  Pair("der Betrieb", "l'entreprise"), Pair("das Unternehmen", "l'entreprise"),
                  Pair("Katze", "chat")});
    Start();
    TForm1& f = *Form1;
    Press(Qt::Key_F10);
    ASSERT_EQ(f.Mode, ModeRevision);
    struct Step {
        std::string question, typed;
        std::string shown;  // Edit3 after the verdict
        TColor colour;
        std::string told;  // its accessible description
        std::string score;
        bool correct;
        int rating;
    };
    const Step steps[] = {
        {"water", "l'eau", "l'eau", clGreen, "Bonne réponse", "Réponses Bonnes 1 , Fausses : 0",
         true, 3},
        {"maison", "haus", "Haus(presque : haus)", clAmber, "Presque juste",
         "Réponses Bonnes 2 , Fausses : 0", true, 2},
        {"l'entreprise", "das Unternehmen", "der Betrieb(aussi : das Unternehmen)", clAmber,
         "Presque juste", "Réponses Bonnes 3 , Fausses : 0", true, 2},
        {"l'entreprise", "das Unternehmen", "das Unternehmen", clGreen, "Bonne réponse",
         "Réponses Bonnes 4 , Fausses : 0", true, 3},
        {"chat", "Hund", "Katze(et non : Hund)", clRed, "Mauvaise réponse",
         "Réponses Bonnes 4 , Fausses : 1", false, 1},
        // Only the wrong answer comes back.
        {"chat", "Katze", "Katze", clGreen, "Bonne réponse", "Réponses Bonnes 5 , Fausses : 1",
         true, 3},
    };
    int ordinal = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("question " + std::to_string(++ordinal));
        Next();
        EXPECT_EQ(f.Edit4.Text(), s.question);
        EXPECT_EQ(f.Edit3.Color(), clWhite);
        now += 2000;
        Answer(QString::fromStdString(s.typed));
        EXPECT_EQ(f.Edit3.Text(), s.shown);
        EXPECT_EQ(f.Edit3.Color(), s.colour);
        EXPECT_EQ(f.Edit3.AccessibleDescription(), s.told);
        EXPECT_EQ(f.Label8.Caption(), s.score);
        EXPECT_EQ(f.Label5.Caption(),
                  "Révision : " + std::to_string(ordinal) + (ordinal < 5 ? " sur 5" : " sur 6"));
    }
    const std::vector<Review> reviews = RevisionReviews();
    ASSERT_EQ(reviews.size(), 6u);
    for (std::size_t i = 0; i < reviews.size(); ++i) {
        EXPECT_EQ(reviews[i].correct, steps[i].correct) << i;
        EXPECT_EQ(reviews[i].rating, steps[i].rating) << i;
        EXPECT_EQ(reviews[i].direction, kAskFirst) << i;
    }
    Next();
    const std::vector<std::string> told = MessageTexts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Révision terminée : 6 réponses, 5 bonnes.", 0), 0u) << told[0];

    // Without "Afficher Réponses Bonnes/Fausses" a near answer still shows what was expected.
    now += 30LL * 86400000;
    Press(Qt::Key_F3);
    ASSERT_FALSE(f.AfficherReponsesBonnesFausses1.Checked());
    Next();
    ASSERT_TRUE(f.ShownRecord);
    const std::string expected(f.ShownRecord->Term1());
    std::string typed = expected;
    typed[0] =
        static_cast<char>(std::isupper(typed[0]) ? std::tolower(typed[0]) : std::toupper(typed[0]));
    Answer(QString::fromStdString(typed));
    EXPECT_EQ(f.Edit3.Text(), expected + "(presque : " + typed + ")");
    EXPECT_EQ(f.Edit3.Color(), clAmber);
}

// Ctrl+J after a wrong and after a near answer: the same row becomes right and
// Good, the card follows, the score counts it, a wrong answer is not asked again.
TEST_F(JudgingTest, CompterMaReponseJusteTurnsTheVerdictOnShowRight) {
    WriteDueList({Pair("Katze", "chat"), Pair("Haus", "maison"), Pair("Hund", "chien")});
    Start();
    TForm1& f = *Form1;
    TMenuItem& overrule = f.Comptermareponsejuste1;
    EXPECT_FALSE(overrule.Enabled());
    Press(Qt::Key_F10);
    Next();
    EXPECT_FALSE(overrule.Enabled()) << "no verdict yet";
    Answer("Katz");  // a letter missing
    ASSERT_EQ(f.Edit3.Color(), clAmber);
    Next();
    EXPECT_FALSE(overrule.Enabled()) << "until the next question only";
    Answer("Vogel");
    ASSERT_EQ(f.Edit3.Color(), clRed);
    EXPECT_EQ(f.Label5.Caption(), "Révision : 2 sur 4");
    ASSERT_TRUE(overrule.Enabled());
    const std::vector<Review> before = RevisionReviews();

    PressCtrlJ();
    EXPECT_EQ(f.Edit3.Text(), "Haus");
    EXPECT_EQ(f.Edit3.Color(), clGreen);
    EXPECT_EQ(f.Edit3.AccessibleDescription(), "Bonne réponse");
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 2 , Fausses : 0");
    EXPECT_EQ(f.Label5.Caption(), "Révision : 2 sur 3") << "not asked again";
    EXPECT_FALSE(overrule.Enabled());
    std::vector<Review> after = RevisionReviews();
    ASSERT_EQ(after.size(), before.size()) << "the same row, changed in place";
    EXPECT_EQ(after[0], before[0]);
    Review overruled = before[1];
    overruled.correct = true;
    overruled.rating = static_cast<int>(Rating::Good);
    EXPECT_EQ(after[1], overruled);
    // The card is the fold of its answers as they now stand.
    const auto db = OpenDb();
    std::optional<Card> fold;
    for (const Review& r : db->Reviews("Base")) {
        if (r.key == "Haus" && r.direction == kAskFirst) fold = ApplyReview(fold, r);
    }
    bool found = false;
    for (const Card& c : db->Cards("Base")) {
        if (c.key == "Haus" && c.direction == kAskFirst) {
            found = true;
            EXPECT_EQ(c, *fold);
            EXPECT_EQ(c.lapses, 0);
        }
    }
    EXPECT_TRUE(found);

    // After a near answer: the grade becomes Good, the score already counted it.
    Next();
    ASSERT_EQ(f.Edit4.Text(), "chien");
    Answer("hund");
    ASSERT_EQ(f.Edit3.Color(), clAmber);
    Choose(overrule);
    EXPECT_EQ(f.Edit3.Text(), "Hund");
    EXPECT_EQ(f.Edit3.Color(), clGreen);
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 3 , Fausses : 0");
    after = RevisionReviews();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[2].correct);
    EXPECT_EQ(after[2].rating, static_cast<int>(Rating::Good));
    Next();
    const std::vector<std::string> told = MessageTexts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Révision terminée : 3 réponses, 3 bonnes.", 0), 0u) << told[0];
    EXPECT_FALSE(overrule.Enabled());
}

// The quizzes judge byte for byte, as ever, and Ctrl+J is not theirs.
TEST_F(JudgingTest, TheQuizzesStayExactAndCannotBeOverruled) {
    WriteStore("Base.vqz", {Pair("maison", "house")});
    Start();
    TForm1& f = *Form1;
    Press(Qt::Key_F8);
    Next();
    TypeInto(f.Edit4, "House");
    Next();
    EXPECT_EQ(f.Edit4.Text(), "house(et non : House)");
    EXPECT_EQ(f.Edit4.Color(), clRed);
    EXPECT_FALSE(f.Comptermareponsejuste1.Enabled());
    PressCtrlJ();
    EXPECT_EQ(f.Edit4.Color(), clRed);
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 0 , Fausses : 1");
    const std::vector<Review> reviews = OpenDb()->Reviews("Base");
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_FALSE(reviews[0].correct);
    EXPECT_EQ(reviews[0].rating, static_cast<int>(Rating::Again));
}

// Leaving the revision while a wrong verdict is on show takes Ctrl+J away.
TEST_F(JudgingTest, CompterMaReponseJusteEndsWithTheRevision) {
    WriteDueList({Pair("Katze", "chat")});
    Start();
    TForm1& f = *Form1;
    for (Qt::Key mode : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}) {
        now += 30LL * 86400000;  // due again
        Press(Qt::Key_F10);
        Next();
        Answer("Hund");
        ASSERT_TRUE(f.Comptermareponsejuste1.Enabled());
        Press(mode);
        EXPECT_FALSE(f.Comptermareponsejuste1.Enabled()) << mode;
    }
}

// The dialog, worked with the keyboard: each setting kept for the list at
// once, and the judge's options used by the revision's next answer.
TEST_F(JudgingTest, TheRevisionSettingsAreKeptForTheListAndJudgeTheNextAnswer) {
    WriteDueList({Pair("Haus", "maison"), Pair("Hund", "chien")});
    Start();
    TForm1& f = *Form1;
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    int shown = 0;
    onDialog = [&](TForm& form) {
        ++shown;
        auto& s = static_cast<TForm8&>(form);
        ASSERT_EQ(&s, f.Form8.get());
        EXPECT_EQ(s.Caption(), "Réglages de la révision");
        EXPECT_EQ(s.ListLabel.Caption(), "Liste : Base");
        EXPECT_EQ(s.NewPerDayEdit.Value(), 0);
        for (TDropDownList* choice : {&s.CaseChoice, &s.AccentsChoice, &s.SlipsChoice}) {
            ASSERT_EQ(choice->Count(), 2);
            EXPECT_EQ(choice->Item(0), "presque juste");
            EXPECT_EQ(choice->Item(1), "faux");
            EXPECT_EQ(choice->ItemIndex(), 0);
        }
        // The number first, then each choice in turn.
        // The platform activates the dialog at its next turn, as a window manager does.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == s.Handle()->windowHandle(); }));
        ASSERT_EQ(QApplication::focusWidget(), s.NewPerDayEdit.Handle());
        key(Qt::Key_A, Qt::ControlModifier);
        TypeText(QApplication::focusWidget(), QStringLiteral("12"));
        key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), s.CaseChoice.Handle());
        key(Qt::Key_Down);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), s.SlipsChoice.Handle());
        key(Qt::Key_Down);
        key(Qt::Key_Escape);
        EXPECT_FALSE(s.Handle()->isVisible()) << "Échap closes it";
    };
    Choose(f.Reglagesdelarevision1);
    EXPECT_EQ(shown, 1);
    // The keyboard is back in the main window once the dialog has closed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == f.Handle()->windowHandle(); }));
    const auto db = OpenDb();
    EXPECT_EQ(db->NewPerDay("Base"), 12);
    EXPECT_EQ(db->JudgeOptionsOf("Base"),
              (JudgeOptions{Tolerance::Wrong, Tolerance::Near, Tolerance::Wrong}));

    // Case counts wrong now.
    Press(Qt::Key_F10);
    Next();
    Answer("haus");
    EXPECT_EQ(f.Edit3.Color(), clRed);
    // Set back while the revision runs, on the list it asks from: the next answer is near.
    onDialog = [&](TForm& form) {
        auto& s = static_cast<TForm8&>(form);
        EXPECT_EQ(s.ListLabel.Caption(), "Liste : Base");
        EXPECT_EQ(s.CaseChoice.ItemIndex(), 1);
        QTest::keyClick(s.CaseChoice.Handle(), Qt::Key_Up);
        Click(s.CloseButton);
    };
    Choose(f.Reglagesdelarevision1);
    Next();
    ASSERT_EQ(f.Edit4.Text(), "chien");
    Answer("hund");
    EXPECT_EQ(f.Edit3.Color(), clAmber);
    EXPECT_TRUE(boxes.empty());
}

// The progress window shows the number of new words a day; the settings
// dialog is where it is changed, and is refused where nothing can be kept.
TEST_F(JudgingTest, TheSettingsDialogIsRefusedWhenTheDatabaseCannotBeWritten) {
    WriteStore("Base.vqz", {Pair("chat", "cat")});
    OpenDb()->SetNewPerDay("Base", 7);
    ASSERT_EQ(::chmod(kMemoryDbFileName, 0444), 0);
    const PermissionsEnforced enforced;
    if (!enforced.Active()) GTEST_SKIP() << "permission bits cannot be enforced here";
    Start();
    int shown = 0;
    onDialog = [&](TForm& form) {
        ++shown;
        ASSERT_EQ(&form, Form1->Form6.get());
        EXPECT_EQ(Form1->Form6->Label2.Caption(), "Nouveaux mots par jour : 7");
    };
    Choose(Form1->Reglagesdelarevision1);
    const std::vector<std::string> told = MessageTexts();
    ASSERT_EQ(told.size(), 1u) << "said once, as the file is opened for the dialog";
    EXPECT_EQ(told[0].rfind("Les réponses ne sont pas enregistrées : ", 0), 0u) << told[0];
    EXPECT_EQ(shown, 0);
    Choose(Form1->Progres1);
    EXPECT_EQ(shown, 1);
}

}  // namespace
