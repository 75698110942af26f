// Learning through the windows: every quiz answer recorded, a revision
// session as a learner works it, the memory kept right through list changes,
// the progress window, and a database that is damaged or cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

#include "Process.h"
#include "Support.h"

// Printed where a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const Review& r) {
    return out << '{' << r.time_ms << ' ' << r.list << '|' << r.key << " d" << r.direction
               << (r.correct ? " right" : " wrong") << " r" << r.rating << ' ' << r.duration_ms << "ms m" << r.mode
               << '}';
}

namespace {

using namespace std::chrono;

const std::string kRefusedInSession = "Gestion des listes disponible uniquement en mode lecture ou enregistrement";

// Midnight UTC of 17/12/2026 plus `day` days and `hour` hours, in ms.
std::int64_t At(int day, int hour) {
    const sys_days start = year{2026} / December / 17;
    return duration_cast<milliseconds>((start + days{day} + hours{hour}).time_since_epoch()).count();
}

class LearningTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Days are local days: the tests live in UTC.
        savedTz_ = std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        now = At(0, 9);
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

    // A list "Base" of pairs aN / bN with comments cN.
    static void WriteList(int count) {
        std::vector<Record> records;
        for (int i = 0; i < count; ++i) {
            const std::string k = std::to_string(i);
            records.push_back({"a" + k, "a" + k, "b" + k, "c" + k, ""});
        }
        WriteStore("Base.vqz", records);
    }
    // The database as another program reads it: every answer is committed.
    static std::unique_ptr<TMemoryDb> OpenDb() {
        TOpenOutcome outcome = TMemoryDb::Open(kMemoryDbFileName);
        EXPECT_TRUE(outcome.keptAs.empty() && outcome.unwritable.empty()) << outcome.keptAs << outcome.unwritable;
        return std::move(outcome.db);
    }
    static Review Answer(std::int64_t at, const std::string& list, const std::string& key, int direction,
                         bool correct, std::int64_t duration, int mode) {
        return {at, list, key, direction, correct, RatingFor(correct), duration, mode};
    }
public:
    struct Asked {
        std::string key;
        int direction;
        bool correct;
        bool operator==(const Asked&) const = default;
    };
    static std::vector<Asked> AskedIn(const std::vector<Review>& reviews, int mode) {
        std::vector<Asked> asked;
        for (const Review& r : reviews) {
            if (r.mode == mode) asked.push_back({r.key, r.direction, r.correct});
        }
        return asked;
    }

protected:
    static std::vector<std::pair<std::string, int>> CardKeys(TMemoryDb& db, const std::string& list) {
        std::vector<std::pair<std::string, int>> keys;
        for (const Card& c : db.Cards(list)) keys.emplace_back(c.key, c.direction);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    void Next() { Click(Form1->Button2); }
    // Types into the field that the question on show leaves blank, then judges.
    void Type(const QString& text) {
        TypeInto(Form1->Edit3.Text().empty() ? Form1->Edit3 : Form1->Edit4, text);
        Next();
    }

    std::int64_t now = 0;

private:
    std::optional<std::string> savedTz_;
};

std::ostream& operator<<(std::ostream& out, const LearningTest::Asked& a) {
    return out << a.key << '/' << a.direction << (a.correct ? "+" : "-");
}

// A revision's texts count words, answers and right answers; 0 and 1 take
// the singular.
TEST(RevisionTexts, CountsAgreeAsFrenchHasThem) {
    struct Case {
        int answers, right;
        const char* end;
    };
    for (const Case& c : {Case{1, 1, "Révision terminée : 1 réponse, 1 bonne."},
                          Case{2, 1, "Révision terminée : 2 réponses, 1 bonne."},
                          Case{1, 0, "Révision terminée : 1 réponse, 0 bonne."},
                          Case{21, 19, "Révision terminée : 21 réponses, 19 bonnes."}}) {
        EXPECT_EQ(RevisionEndText(c.answers, c.right), c.end);
    }
    const std::int64_t noon = At(1, 12);  // 18/12/2026 in every time zone of Europe
    for (const auto& [words, text] :
         {std::pair{1, " Prochaine révision : 18/12/2026 (1 mot)"},
          std::pair{2, " Prochaine révision : 18/12/2026 (2 mots)"},
          std::pair{120, " Prochaine révision : 18/12/2026 (120 mots)"}}) {
        EXPECT_EQ(NextDueText({noon, words}), text);
    }
}

TEST_F(LearningTest, EveryQuizAnswerIsRecordedWithItsDirectionAndTime) {
    WriteStore("Base.vqz", {Pair("chat", "cat")});
    Start();
    Press(Qt::Key_F8);
    Next();
    now += 1500;
    Type("cat");
    ASSERT_EQ(Form1->Edit4.Color(), clGreen);
    const std::int64_t first = now;
    Next();  // the end of the test
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"------------------------FIN DU TEST------------------------"});
    now += 100;
    Next();  // the same question again
    now += 700;
    Type("dog");
    EXPECT_EQ(Form1->Edit4.Text(), "cat(et non : dog)");
    const std::int64_t second = now;
    Press(Qt::Key_F9);
    Next();
    now += 2000;
    Type("chat");
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(OpenDb()->Reviews("Base"),
              (std::vector<Review>{Answer(first, "Base", "chat", kAskSecond, true, 1500, kModeQuizSecond),
                                   Answer(second, "Base", "chat", kAskSecond, false, 700, kModeQuizSecond),
                                   Answer(now, "Base", "chat", kAskFirst, true, 2000, kModeQuizFirst)}));
}

// Two words answered ten days ago, the first one wrong on its second term,
// the other right on its first: both are due, the first is the less likely
// recalled; four new words a day, of which the list has three left.
TEST_F(LearningTest, ARevisionAsksWhatIsDueFirstAndAsksAWrongAnswerAgain) {
    WriteList(5);
    {
        const auto db = OpenDb();
        db->RecordAnswer(Answer(At(0, 9), "Base", "a0", kAskSecond, false, 900, kModeQuizSecond));
        db->RecordAnswer(Answer(At(0, 9), "Base", "a1", kAskFirst, true, 900, kModeQuizFirst));
        db->SetNewPerDay("Base", 4);
    }
    now = At(10, 18);
    Start();
    TForm1& f = *Form1;
    Press(Qt::Key_F10);
    EXPECT_EQ(f.Mode, ModeRevision);
    EXPECT_TRUE(f.Revision1.Checked());
    EXPECT_FALSE(f.CurrentList) << "closed for the session";
    EXPECT_FALSE(f.ComboBox1.Enabled());
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 0 , Fausses : 0");
    EXPECT_EQ(ReadStore("Base.vqz").size(), 5u);

    // What each question shows, what is typed, and what the window says after.
    struct Step {
        std::string question3, question4;  // the fields as the question shows them
        std::string typed;
        std::string progress;               // Label5 after the verdict
        std::string score;                  // Label8 after the verdict
        std::string answerShown;            // the answer field after the verdict
        std::string comment;                // Edit5 after the verdict
    };
    // The due words in one direction each; the new ones on their second term.
    const Step steps[] = {
        {"a0", "", "b9", "Révision : 1 sur 6", "Reponses Bonnes 0 , Fausses : 1", "b0(et non : b9)",
         "c0"},
        {"", "b1", "a1", "Révision : 2 sur 6", "Réponses Bonnes 1 , Fausses : 1", "a1", "c1"},
        {"a2", "", "b2", "Révision : 3 sur 6", "Reponses Bonnes 2 , Fausses : 1", "b2", "c2"},
        {"a3", "", "b3", "Révision : 4 sur 6", "Reponses Bonnes 3 , Fausses : 1", "b3", "c3"},
        {"a0", "", " b0 ", "Révision : 5 sur 6", "Reponses Bonnes 4 , Fausses : 1", " b0 ",
         "c0"},  // back after three
        {"a4", "", "b4", "Révision : 6 sur 6", "Reponses Bonnes 5 , Fausses : 1", "b4", "c4"},
    };
    int ordinal = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("question " + std::to_string(++ordinal));
        Next();
        EXPECT_EQ(f.Edit3.Text(), s.question3);
        EXPECT_EQ(f.Edit4.Text(), s.question4);
        // The comment shows with the question when the first term is asked, as in the quiz.
        EXPECT_EQ(f.Edit5.Text(), s.question3.empty() ? s.comment : "");
        EXPECT_EQ(f.Label8.Caption().rfind("Réponses Bonnes ", 0), 0u);
        EXPECT_EQ(f.Label5.Caption(),
                  "Révision : " + std::to_string(ordinal) + " sur " + (ordinal == 1 ? "5" : "6"));
        now += 3000;
        Type(QString::fromStdString(s.typed));
        TEdit& answer = s.question3.empty() ? f.Edit3 : f.Edit4;
        EXPECT_EQ(answer.Color(), s.answerShown == s.typed ? clGreen : clRed);
        EXPECT_EQ(answer.Text(), s.answerShown);
        EXPECT_EQ(f.Edit5.Text(), s.comment);
        EXPECT_EQ(f.Label5.Caption(), s.progress);
        EXPECT_EQ(f.Label8.Caption(), s.score);
    }
    // Refused as in a quiz, and nothing else was said.
    Press(Qt::Key_F2);
    Choose(f.Importeruneliste1);
    Choose(f.Exporterlaliste1);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kRefusedInSession,
                                                        "Import disponible uniquement en mode lecture ou enregistrement",
                                                        "Export disponible uniquement en mode lecture ou enregistrement"}));

    const std::vector<Review> reviews = OpenDb()->Reviews("Base");
    EXPECT_EQ(AskedIn(reviews, kModeRevision), (std::vector<Asked>{{"a0", 2, false},
                                                                   {"a1", 1, true},
                                                                   {"a2", 2, true},
                                                                   {"a3", 2, true},
                                                                   {"a0", 2, true},
                                                                   {"a4", 2, true}}));
    for (const Review& r : reviews) {
        if (r.mode == kModeRevision) {
            EXPECT_EQ(r.duration_ms, 3000) << r;
        }
    }

    // The end, with the first day on which words come due again: tomorrow,
    // for each of the five words answered today, in its other direction.
    const auto cards = OpenDb()->Cards("Base");
    const std::optional<NextDue> next = NextReview(cards, {"a0", "a1", "a2", "a3", "a4"}, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date_ms, At(11, 0));
    const std::string nextText = "Prochaine révision : " + FrenchDate(next->date_ms) + " (5 mots)";
    Next();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Révision terminée : 6 réponses, 5 bonnes. " + nextText});
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 5 , Fausses : 1")
        << "the session's score until the next press";
    // The list's new words are taken, and every word answered today waits
    // for tomorrow in its other direction.
    Next();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Rien à réviser pour l'instant. " + nextText});
    EXPECT_EQ(f.Mode, ModeRevision);

    // Entry mode gives the list back, as after a quiz.
    Press(Qt::Key_F6);
    ASSERT_TRUE(f.CurrentList);
    EXPECT_EQ(f.CurrentList->Count(), 5);
    EXPECT_TRUE(f.ComboBox1.Enabled());
}

// "Nouveaux mots par jour" counts words: a new word is asked on its second
// term, its first comes from the next day on, outside that day's allowance.
TEST_F(LearningTest, NewWordsComeInWordsAndTheirFirstTermTheNextDay) {
    WriteList(3);
    OpenDb()->SetNewPerDay("Base", 1);
    now = At(0, 23);
    Start();
    TForm1& f = *Form1;
    Press(Qt::Key_F10);
    Next();
    EXPECT_EQ(f.Label5.Caption(), "Révision : 1 sur 1");
    EXPECT_EQ(f.Edit3.Text(), "a0");
    Type("b0");
    Next();
    const std::optional<NextDue> next =
        NextReview(f.Memory->Cards("Base"), {"a0", "a1", "a2"}, now);
    ASSERT_TRUE(next);
    const std::string nextText = "Prochaine révision : " + FrenchDate(next->date_ms) + " (1 mot)";
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Révision terminée : 1 réponse, 1 bonne. " + nextText});
    Next();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Rien à réviser pour l'instant. " + nextText});
    // "Progrès..." counts as the revision does: none left today, one tomorrow.
    std::vector<std::string> left;
    onDialog = [&](TForm& form) {
        auto& p = static_cast<TForm6&>(form);
        left.push_back(p.Label3.Caption());
        Click(p.Button1);
    };
    Choose(f.Progres1);

    // Past midnight: a0 on its first term, then the day's new word.
    now = At(1, 0) + 10 * 60 * 1000;
    Choose(f.Progres1);
    EXPECT_EQ(left, (std::vector<std::string>{"Nouveaux mots encore possibles aujourd'hui : 0",
                                              "Nouveaux mots encore possibles aujourd'hui : 1"}));
    Next();
    EXPECT_EQ(f.Label5.Caption(), "Révision : 1 sur 2");
    EXPECT_EQ(f.Edit4.Text(), "b0");
    Type("a0");
    Next();
    EXPECT_EQ(f.Edit3.Text(), "a1");
    Type("b1");
    Next();
    EXPECT_EQ(AskedIn(f.Memory->Reviews("Base"), kModeRevision),
              (std::vector<Asked>{{"a0", 2, true}, {"a0", 1, true}, {"a1", 2, true}}));
}

// Return in the answer field judges the answer, then brings the next
// question, and the keyboard stays in the answer field: in a quiz, and in a
// revision whose answer field moves with the direction asked.
TEST_F(LearningTest, QuizzesAndRevisionsAreAnsweredWithTheKeyboardAlone) {
    WriteList(3);
    OpenDb()->RecordAnswer(Answer(At(0, 9), "Base", "a0", kAskSecond, true, 900, kModeQuizSecond));
    now = At(1, 9);
    Start();
    TForm1& f = *Form1;
    const auto returnKey = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    const auto type = [](const std::string& text) {
        TypeText(QApplication::focusWidget(), QString::fromStdString(text));
    };

    // a0 on its first term (typed in Edit3), then the new a1 on its second.
    Press(Qt::Key_F10);
    ASSERT_EQ(f.Mode, ModeRevision);
    QTest::mouseClick(f.Edit4.Handle(), Qt::LeftButton);
    const struct {
        const char* shown;
        TEdit& answer;
        const char* typed;
    } steps[] = {{"b0", f.Edit3, "a0"}, {"a1", f.Edit4, "b1"}};
    for (const auto& step : steps) {
        returnKey();
        TEdit& question = &step.answer == &f.Edit3 ? f.Edit4 : f.Edit3;
        EXPECT_EQ(question.Text(), step.shown);
        ASSERT_EQ(QApplication::focusWidget(), step.answer.Handle()) << step.shown;
        type(step.typed);
        returnKey();
        EXPECT_EQ(step.answer.Color(), clGreen) << step.shown;
        EXPECT_EQ(QApplication::focusWidget(), step.answer.Handle());
    }
    // A quiz on the second term.
    Press(Qt::Key_F8);
    QTest::mouseClick(f.Edit4.Handle(), Qt::LeftButton);
    for (int question = 1; question <= 2; ++question) {
        returnKey();
        ASSERT_TRUE(f.ShownRecord);
        EXPECT_EQ(f.Label5.Caption(),
                  "Nbre enregistrements : " + std::to_string(question) + " sur 3");
        EXPECT_EQ(f.Edit4.Text(), "");
        ASSERT_EQ(QApplication::focusWidget(), f.Edit4.Handle());
        type(std::string(f.ShownRecord->Term2()));
        returnKey();
        EXPECT_EQ(f.Edit4.Color(), clGreen);
        EXPECT_EQ(QApplication::focusWidget(), f.Edit4.Handle());
    }

    const std::vector<Review> reviews = OpenDb()->Reviews("Base");
    EXPECT_EQ(AskedIn(reviews, kModeRevision),
              (std::vector<Asked>{{"a0", kAskFirst, true}, {"a1", kAskSecond, true}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LearningTest, WithNothingToReviseTheModeDoesNotChange) {
    WriteList(3);
    {
        const auto db = OpenDb();
        db->RecordAnswer(Answer(At(0, 9), "Base", "a1", kAskFirst, true, 900, kModeQuizFirst));
        db->SetNewPerDay("Base", 0);
    }
    Start();
    TForm1& f = *Form1;
    Press(Qt::Key_F10);
    const std::optional<NextDue> next = NextReview(f.Memory->Cards("Base"), {"a0", "a1", "a2"}, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Rien à réviser pour l'instant. Prochaine révision : " +
                                       FrenchDate(next->date_ms) + " (1 mot)"});
    EXPECT_EQ(f.Mode, ModeEntry);
    EXPECT_TRUE(f.Revision1.Checked());
    EXPECT_FALSE(f.Button1.Visible());
    ASSERT_TRUE(f.CurrentList);
    EXPECT_TRUE(f.ComboBox1.Enabled());
    // The list dialog stays open to the user.
    Press(Qt::Key_F2);
    EXPECT_EQ(dialogs, 1);
}

// A correction that keeps the first term keeps its cards, one that changes it
// moves them, a deletion and the removal of a list drop them; answers stay.
TEST_F(LearningTest, ListChangesKeepTheMemoryRight) {
    WriteList(3);
    WriteStore("listes.vqz", {List("Base", "base"), List("Autre", "autre")});
    WriteStore("Autre.vqz", {Pair("a0", "x")});
    {
        const auto db = OpenDb();
        for (const char* key : {"a0", "a1", "a2"}) {
            for (int direction : {kAskSecond, kAskFirst}) {
                db->RecordAnswer(Answer(At(0, 8), "Base", key, direction, true, 900, kModeRevision));
            }
        }
        db->RecordAnswer(Answer(At(0, 8), "Autre", "a0", kAskSecond, true, 900, kModeRevision));
    }
    Start();
    TForm1& f = *Form1;
    Pick(1);  // Base, after Autre
    ASSERT_EQ(f.CurrentList->FileName(), "Base.vqz");
    Press(Qt::Key_F7);
    TypeInto(f.Edit4, "b0 corrigé");
    Click(f.Button3);  // a0, first term kept; a1 on show now
    TypeInto(f.Edit3, "a1 corrigé");
    Click(f.Button3);  // a1 becomes "a1 corrigé"
    Press(Qt::Key_F7);  // a2 first now
    ASSERT_EQ(f.Edit3.Text(), "a2");
    Click(f.Button4);
    using Keys = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(CardKeys(*f.Memory, "Base"), (Keys{{"a0", 1}, {"a0", 2}, {"a1 corrigé", 1}, {"a1 corrigé", 2}}));

    onDialog = [](TForm& form) {
        auto& lists = static_cast<TForm2&>(form);
        TypeInto(lists.Edit1, "Autre");
        Click(lists.Button1);
    };
    Press(Qt::Key_F2);
    EXPECT_TRUE(CardKeys(*f.Memory, "Autre").empty());
    EXPECT_EQ(CardKeys(*f.Memory, "Base").size(), 4u);
    EXPECT_EQ(f.Memory->Reviews("Base").size(), 6u) << "answers are history";
    EXPECT_EQ(f.Memory->Reviews("Autre").size(), 1u);
}

// Five days of history on four words: the counts in each direction and what
// the two charts draw.
TEST_F(LearningTest, TheProgressWindowShowsTheCountsAndChartsOfTheList) {
    WriteList(4);
    std::vector<Card> cards;
    {
        const auto db = OpenDb();
        db->RecordAnswer(Answer(At(0, 9), "Base", "a0", kAskSecond, true, 900, kModeQuizSecond));
        db->RecordAnswer(Answer(At(0, 9), "Base", "a1", kAskSecond, false, 900, kModeQuizSecond));
        db->RecordAnswer(Answer(At(0, 10), "Base", "a0", kAskFirst, true, 900, kModeQuizFirst));
        db->RecordAnswer(Answer(At(3, 9), "Base", "a0", kAskSecond, true, 900, kModeRevision));
        db->RecordAnswer(Answer(At(3, 9), "Other", "a2", kAskSecond, true, 900, kModeRevision));
        cards = db->Cards("Base");
    }
    now = At(5, 12);
    Start();
    TForm1& f = *Form1;
    const std::vector<std::string> keys = {"a0", "a1", "a2", "a3"};
    bool shown = false;
    onDialog = [&](TForm& form) {
        shown = true;
        auto& p = static_cast<TForm6&>(form);
        EXPECT_EQ(&p, f.Form6.get());
        EXPECT_EQ(p.Label1.Caption(), "Liste : Base");
        auto figures = [](TCountsBox& box) {
            std::vector<std::string> shownFigures;
            for (TLabel* l : {&box.Entries, &box.Fresh, &box.Learning, &box.Known, &box.Due, &box.RecallNow, &box.Hard}) {
                shownFigures.push_back(l->Caption());
            }
            return shownFigures;
        };
        // a1 wrong five days ago (a day's stability) is due; a0 was right twice.
        const auto recall = [&](int direction) {
            return std::to_string(ComputeStats(keys, cards, direction, now).recallNow);
        };
        EXPECT_EQ(figures(p.GroupBox1), (std::vector<std::string>{"4", "2", "2", "0", "1", recall(kAskSecond), "0"}));
        EXPECT_EQ(figures(p.GroupBox2), (std::vector<std::string>{"4", "3", "1", "0", "1", recall(kAskFirst), "0"}));

        // Due reviews, day 0 today with the overdue ones.
        const auto& due = p.Chart1.Series();
        ASSERT_EQ(due.size(), 2u);
        ASSERT_EQ(due[0].Values.size(), 30u);
        EXPECT_EQ(due[0].Values[0], 1) << "a1 on the second term";
        EXPECT_EQ(due[1].Values[0], 1) << "a0 on the first term";
        double later = 0;
        for (std::size_t i = 1; i < 30; ++i) later += due[0].Values[i] + due[1].Values[i];
        EXPECT_EQ(later, 1) << "a0 on the second term, within the month";

        // Answers of this list only, oldest day first, today last.
        const auto& answers = p.Chart2.Series();
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].Title, "Bonnes");
        std::vector<double> right(90), wrong(90);
        right[84] = 2;  // five days ago
        wrong[84] = 1;
        right[87] = 1;  // two days ago
        EXPECT_EQ(answers[0].Values, right);
        EXPECT_EQ(answers[1].Values, wrong);
        EXPECT_EQ(p.Chart2.Title(), "Réponses par jour, 90 derniers jours : 4, dont 75 % de bonnes");
        EXPECT_GE(p.Chart2.LeftAxisMaximum(), 3);

        // The setting, shown here and set in the revision's settings.
        EXPECT_EQ(p.Label2.Caption(), "Nouveaux mots par jour : 20");
        EXPECT_EQ(p.Label3.Caption(), "Nouveaux mots encore possibles aujourd'hui : 20");
        // Échap closes it, as "Fermer" does.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == p.Handle()->windowHandle(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(p.Handle()->isVisible());
    };
    Choose(f.Progres1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.empty());
}

// A start leaves the file as it is; the quiz that will record answers opens
// it, and a damaged one is set aside then.
TEST_F(LearningTest, ADamagedDatabaseIsKeptAsideAndANewOneStarts) {
    const std::string damaged(8192, 'x');
    WriteBytes(kMemoryDbFileName, damaged);
    WriteStore("Base.vqz", {Pair("chat", "cat")});
    Start();
    EXPECT_EQ(Files().at(kMemoryDbFileName), damaged) << "not opened by the start";
    EXPECT_TRUE(boxes.empty());
    Press(Qt::Key_F8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 10000));
    std::string keptAs;
    for (const auto& [name, bytes] : Files()) {
        if (name.rfind("mnemova.db.", 0) == 0) {
            keptAs = name;
            EXPECT_EQ(bytes, damaged) << "never overwritten";
        }
    }
    ASSERT_FALSE(keptAs.empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{KeptAsideMessage(keptAs)});
    Next();
    Type("cat");
    EXPECT_EQ(OpenDb()->Reviews("Base").size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

// A quit before the opening is taken in still tells what the opening did.
TEST_F(LearningTest, AQuitAtOnceStillTellsOfADamagedDatabaseOnce) {
    WriteBytes(kMemoryDbFileName, std::string(8192, 'x'));
    WriteStore("Base.vqz", {Pair("chat", "cat")});
    Start();
    Press(Qt::Key_F8);
    Shutdown();
    std::vector<std::string> kept;
    for (const auto& [name, bytes] : Files()) {
        if (name.rfind("mnemova.db.", 0) == 0) kept.push_back(KeptAsideMessage(name));
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(MessageTexts(), kept);
}

TEST_F(LearningTest, ADatabaseThatCannotBeWrittenLeavesTheQuizAsItWasAndRefusesTheRevision) {
    WriteStore("Base.vqz", {Pair("chat", "cat")});
    OpenDb().reset();
    ASSERT_EQ(::chmod(kMemoryDbFileName, 0444), 0);
    const PermissionsEnforced enforced;
    if (!enforced.Active()) GTEST_SKIP() << "permission bits cannot be enforced here";
    Start();
    TForm1& f = *Form1;
    Press(Qt::Key_F8);
    // The box of the opening that the quiz started; then the desktop gives
    // the window back its activation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 10000));
    f.Handle()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.Handle()));
    const std::vector<std::string> told = MessageTexts();
    ASSERT_EQ(told.size(), 1u);
    const std::string notRecorded = "Les réponses ne sont pas enregistrées : ";
    EXPECT_EQ(told[0].rfind(notRecorded, 0), 0u) << told[0];
    EXPECT_GT(told[0].size(), notRecorded.size()) << "with its reason";

    Next();
    Type("cat");
    EXPECT_EQ(f.Edit4.Color(), clGreen);
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 1 , Fausses : 0");
    EXPECT_TRUE(boxes.empty()) << "said once";
    Press(Qt::Key_F10);
    EXPECT_EQ(MessageTexts(), told);
    EXPECT_EQ(f.Mode, ModeQuizSecond);
    EXPECT_TRUE(f.Interrogationsur2imemot1.Checked());
    EXPECT_TRUE(f.Memory == nullptr || f.Memory->Reviews("Base").empty());
}

// Run as a program of its own by the test below, which kills it: answers a
// quiz on and on, and after each verdict on show adds a byte to its report.
TEST_F(LearningTest, AnswersToBeKilled) {
    const char* folder = std::getenv("MNEMOVA_ANSWERS_FOLDER");
    if (folder == nullptr) GTEST_SKIP() << "started by AKillLosesNoAnswerWhoseVerdictWasShown only";
    dir_.reset();  // a killed run cannot remove a folder of its own
    std::filesystem::current_path(folder);
    SetClockForTesting({});
    const int report = ::open("../answers.report", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(report, 0);
    Start();
    Press(Qt::Key_F8);
    for (int i = 0; i < 100000; ++i) {
        Next();
        if (!Form1->AwaitingAnswer) continue;  // the end of the test
        Type(i % 3 == 0 ? "faux" : QString::fromStdString(std::string(Form1->ShownRecord->Term2())));
        ASSERT_EQ(::write(report, "+", 1), 1);
    }
}

TEST_F(LearningTest, AKillLosesNoAnswerWhoseVerdictWasShown) {
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::mt19937 moments(std::random_device{}());
    const std::filesystem::path here = std::filesystem::current_path();
    for (int kill = 0; kill < 6; ++kill) {
        const std::filesystem::path folder = here / ("killed-" + std::to_string(kill));
        std::filesystem::create_directory(folder);
        std::filesystem::current_path(folder);
        WriteList(5);
        std::filesystem::current_path(here);
        std::filesystem::remove("answers.report");
        setenv("MNEMOVA_ANSWERS_FOLDER", folder.c_str(), 1);
        Process child({self, "--gtest_filter=LearningTest.AnswersToBeKilled"});
        unsetenv("MNEMOVA_ANSWERS_FOLDER");
        // Killed a little after some verdict, at a different one each time.
        const std::uintmax_t target = std::uniform_int_distribution<std::uintmax_t>(1, 40)(moments);
        const auto deadline = steady_clock::now() + seconds(60);
        while (!std::filesystem::exists("answers.report") || std::filesystem::file_size("answers.report") < target) {
            ASSERT_LT(steady_clock::now(), deadline) << "the answering program did not get that far";
            std::this_thread::sleep_for(milliseconds(1));
        }
        std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<int>(0, 20000)(moments)));
        child.Kill();
        child.Finish();
        const auto shown = static_cast<std::size_t>(std::filesystem::file_size("answers.report"));

        TOpenOutcome outcome = TMemoryDb::Open((folder / kMemoryDbFileName).string());
        ASSERT_TRUE(outcome.db) << outcome.unwritable;
        EXPECT_TRUE(outcome.keptAs.empty()) << "the database survives the kill whole";
        const std::size_t recorded = outcome.db->Reviews("Base").size();
        // The kill may fall between an answer's commit and its verdict on show, never before the commit.
        EXPECT_TRUE(recorded == shown || recorded == shown + 1)
            << "kill " << kill << ": " << shown << " verdicts shown, " << recorded << " answers recorded";
    }
}

}  // namespace
