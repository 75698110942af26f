// Quizzes: the start (F8, F9), the draw, the questions, the judging and the score.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "Support.h"

namespace {

// The only message expected when the 41st press of Button2 ends a twenty-question quiz.
const std::string kEnd = "------------------------FIN DU TEST------------------------";

// Each test writes a Base.vqz list and starts the window on it. Next clicks Button2, which either
// shows a question or judges the typed answer, so each question takes two clicks.
class QuizTest : public MainWindowTest {
protected:
    // A list of `count` pairs: first term "mN", second "wN", comment "cN", extra "xN".
    void StartWithList(int count) {
        // Key and first term are both "mN", so QuizKeys names the drawn entries by their first
        // term and position p in the list has key "m" followed by p.
        std::vector<Record> records;
        for (int i = 0; i < count; ++i) {
            const std::string k = std::to_string(i);
            records.push_back({"m" + k, "m" + k, "w" + k, "c" + k, "x" + k});
        }
        // The store is written before Start so that the window loads it as the open list at
        // start-up.
        WriteStore("Base.vqz", records);
        Start();
    }
    void StartWith(const std::vector<Record>& records) {
        WriteStore("Base.vqz", records);
        Start();
    }
    // The quiz set, as keys in the order asked.
    std::vector<std::string> QuizKeys() {
        std::vector<std::string> keys;
        for (const Record& r : RecordsOf(*Form1->QuizStore)) keys.push_back(r.key);
        return keys;
    }
    void Next() { Click(Form1->Button2); }
    // Answers the question on show in the answer field of the mode.
    void Answer(const QString& text) {
        // ModeQuizSecond asks for the second term, typed into Edit4. The other quiz mode asks for
        // the first term, typed into Edit3.
        TypeInto(Form1->Mode == ModeQuizSecond ? Form1->Edit4 : Form1->Edit3, text);
        Next();
    }
};

// F8 copies the open list into QuizStore and closes the list (CurrentList empty). It disables the
// selector and leaves Button2 as the only visible button.
TEST_F(QuizTest, StartingDrawsTheListIntoTheQuizAndClosesIt) {
    StartWithList(1);
    Press(Qt::Key_F8);
    TForm1& f = *Form1;
    EXPECT_EQ(f.Mode, ModeQuizSecond);
    EXPECT_TRUE(f.Interrogationsur2imemot1.Checked());
    EXPECT_FALSE(f.Enregistrement1.Checked());
    EXPECT_FALSE(f.CurrentList);
    EXPECT_FALSE(f.ComboBox1.Enabled());
    EXPECT_TRUE(f.Button2.Visible());
    for (TButton* b : {&f.Button1, &f.Button3, &f.Button4, &f.Button5}) EXPECT_FALSE(b->Visible()) << b->Caption();
    EXPECT_TRUE(f.Label8.Visible());
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 0 , Fausses : 0");
    EXPECT_EQ(f.Label5.Caption(), "Nbre enregistrements : 1");
    EXPECT_FALSE(f.AwaitingAnswer);
    // Position 0 with AwaitingAnswer false means the first press of Button2 shows the first drawn
    // entry instead of judging an answer.
    EXPECT_EQ(f.QuizStore->Position(), 0);
    // A copy of all five fields, the last one too.
    EXPECT_EQ(RecordsOf(*f.QuizStore), (std::vector<Record>{{"m0", "m0", "w0", "c0", "x0"}}));
    // Starting a quiz raises no message box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(f.Edit3.Text(), "");
}

TEST_F(QuizTest, DrawsAsManyDifferentEntriesAsAsked) {
    struct Case {
        int entries, perQuiz, asked;
    };
    // The number asked is the smaller of entries and perQuiz. For example, 25 entries at 20 per
    // quiz asks 20, and 12 entries at 50 per quiz asks 12.
    for (const Case c : {Case{7, 20, 7}, Case{25, 20, 20}, Case{12, 50, 12}, Case{60, 50, 50}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, " + std::to_string(c.perQuiz) + " per quiz");
        StartWithList(c.entries);
        Form1->QuestionsPerQuiz = c.perQuiz;
        // F9 starts the quiz that asks for the first term. It draws the same way as F8.
        Press(Qt::Key_F9);
        const std::vector<std::string> keys = QuizKeys();
        EXPECT_EQ(keys.size(), static_cast<std::size_t>(c.asked));
        // The set of keys is as large as the vector only when no entry was drawn twice.
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "no entry twice";
        // Closes this case's window so the next case's Start begins from a fresh one.
        Shutdown();
    }
}

TEST_F(QuizTest, TheWindowDrawsWhatTheSeedGivesAndDrawsAnewAtEveryStart) {
    StartWithList(30);
    std::set<std::vector<std::string>> sets;
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // A fixed seed makes the window's draw the same as DrawQuiz run directly with a
        // TQuizEngine built on that seed.
        Form1->SetQuizSeed(seed);
        Press(Qt::Key_F8);
        TQuizEngine engine(seed);
        std::vector<std::string> expected;
        // DrawQuiz returns list positions. Position p maps to key "m" followed by p because
        // StartWithList stores entries in order.
        for (int p : DrawQuiz(30, 20, engine)) expected.push_back("m" + std::to_string(p));
        EXPECT_EQ(QuizKeys(), expected);
        sets.insert(expected);
    }
    // Three different sets for three seeds also shows that each F8 press draws again instead of
    // reusing the previous set.
    EXPECT_EQ(sets.size(), 3u);
    // Without a seed of its own, each start reads the clock.
    Form1->SetQuizSeed(std::nullopt);
    Press(Qt::Key_F8);
    const std::vector<std::string> first = QuizKeys();
    Press(Qt::Key_F8);
    EXPECT_NE(QuizKeys(), first);
}

// Over many draws every entry, the first one too, turns up alike: the chi-square
// statistics stay far below bounds that a fair draw misses about once in 10^5.
TEST(QuizDrawTest, EveryEntryIsEquallyLikely) {
    // Ten entries, four asked per draw, and 20000 draws, each with its own seed from 1 to 20000.
    constexpr int kCount = 10, kAsked = 4, kDraws = 20000;
    // anywhere counts each entry wherever it is drawn. firstAsked counts only the entry drawn at
    // position 0.
    std::vector<double> anywhere(kCount), firstAsked(kCount);
    for (int seed = 1; seed <= kDraws; ++seed) {
        TQuizEngine engine(static_cast<std::uint32_t>(seed));
        const std::vector<int> drawn = DrawQuiz(kCount, kAsked, engine);
        // Stops at the first draw that repeats an entry, because the counts below assume four
        // distinct entries per draw.
        ASSERT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), static_cast<std::size_t>(kAsked));
        for (int p : drawn) {
            ASSERT_GE(p, 0);
            ASSERT_LT(p, kCount);
            anywhere[p] += 1;
        }
        firstAsked[drawn[0]] += 1;
    }
    // Pearson's statistic: the sum of (observed - expected)^2 / expected over the ten counts.
    auto chiSquare = [](const std::vector<double>& observed, double expected) {
        double sum = 0;
        for (double o : observed) sum += (o - expected) * (o - expected) / expected;
        return sum;
    };
    // Nine degrees of freedom: 37.7 is the 10^-5 tail.
    EXPECT_LT(chiSquare(firstAsked, kDraws / double(kCount)), 37.7);
    // Expected count per entry anywhere is 20000 * 4 / 10 = 8000.
    EXPECT_LT(chiSquare(anywhere, kDraws * kAsked / double(kCount)), 37.7);
    // The bound is 0.9 * 8000 = 7200. It checks entry 0 by itself, apart from the overall
    // statistic.
    EXPECT_GT(anywhere[0], 0.9 * kDraws * kAsked / kCount) << "the first entry is asked as often";
    // The whole list, in an order of its own each time.
    TQuizEngine engine(7);
    // Drawing 5 of 5 must return a permutation, so the sorted result is exactly 0 to 4.
    std::vector<int> all = DrawQuiz(5, 5, engine);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(QuizTest, AnEmptyListStartsNoQuiz) {
    StartWithList(0);
    // An entry left in QuizStore by hand. A start on the empty list must neither draw nor replace
    // it, which the count of 1 below checks.
    Form1->QuizStore->Add("vieux", "vieux", "old", "", "");
    Press(Qt::Key_F8);
    TForm1& f = *Form1;
    EXPECT_EQ(f.Mode, ModeEntry);
    // The menu mark moves to the quiz item even though the mode stays ModeEntry.
    EXPECT_TRUE(f.Interrogationsur2imemot1.Checked()) << "the mark moves all the same";
    EXPECT_FALSE(f.Button1.Visible());
    EXPECT_FALSE(f.Button2.Visible());
    EXPECT_TRUE(f.ComboBox1.Enabled());
    EXPECT_TRUE(f.CurrentList) << "still open";
    EXPECT_EQ(f.QuizStore->Count(), 1) << "no draw";
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 0 , Fausses : 0");
    EXPECT_FALSE(f.Label8.Visible());
    EXPECT_TRUE(boxes.empty());
    // F6 brings back Button1, so the window is still usable after the refused start.
    Press(Qt::Key_F6);
    EXPECT_TRUE(f.Button1.Visible());
}

TEST_F(QuizTest, FieldsTakeTheirRolesInEachMode) {
    StartWith({{"maison", "maison", "house", "un bâtiment", ""}});
    TForm1& f = *Form1;
    // Second term asked: the comment comes only with the verdict.
    Press(Qt::Key_F8);
    Next();
    // In second-term mode Edit3 shows the first term. Edit4 waits for the answer, and Edit5 stays
    // empty until the verdict.
    EXPECT_EQ(f.Edit3.Text(), "maison");
    EXPECT_EQ(f.Edit4.Text(), "");
    EXPECT_EQ(f.Edit5.Text(), "");
    EXPECT_EQ(f.Label5.Caption(), "Nbre enregistrements : 1 sur 1");
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 0 , Fausses : 0");
    // A right answer turns Edit4 green, puts the stored comment in Edit5 and adds one to the good
    // count.
    Answer("house");
    EXPECT_EQ(f.Edit4.Color(), clGreen);
    EXPECT_EQ(f.Edit3.Color(), clWhite);
    EXPECT_EQ(f.Edit5.Text(), "un bâtiment");
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 1 , Fausses : 0");
    EXPECT_EQ(f.Label5.Caption(), "Nbre enregistrements : 1 sur 1");

    // First term asked: the comment helps from the question on.
    Press(Qt::Key_F9);
    EXPECT_EQ(f.Edit4.Color(), clWhite);
    Next();
    EXPECT_EQ(f.Edit3.Text(), "");
    EXPECT_EQ(f.Edit4.Text(), "house");
    EXPECT_EQ(f.Edit5.Text(), "un bâtiment");
    // A wrong answer turns Edit3 red and shows the stored term followed by "(et non : " and what
    // was typed.
    Answer("masion");
    EXPECT_EQ(f.Edit3.Color(), clRed);
    EXPECT_EQ(f.Edit3.Text(), "maison(et non : masion)");
    EXPECT_EQ(f.Edit4.Text(), "house") << "the question stays";
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 0 , Fausses : 1");
    // The verdict goes with the colour, for screen readers too.
    EXPECT_EQ(f.Edit3.AccessibleDescription(), "Mauvaise réponse");
    // Showing the next question clears the spoken verdict.
    Next();
    EXPECT_EQ(f.Edit3.AccessibleDescription(), "");
    Answer("maison");
    // Leaving the quiz with F6 resets both the colour and the description of the answer field.
    Press(Qt::Key_F6);
    EXPECT_EQ(f.Edit3.Color(), clWhite);
    EXPECT_EQ(f.Edit3.AccessibleDescription(), "");
}

// One judging case. mode picks which term is asked. With showAnswers false, F3 is pressed before
// the quiz starts. stored and typed are compared as UTF-8.
struct Judged {
    const char* name;
    int mode;
    bool showAnswers;
    const char* stored;
    const char* typed;
    bool right;
    const char* shownAfter;  // the answer field after the check
};
// gtest prints only the case name when an assertion fails, not the whole structure.
void PrintTo(const Judged& j, std::ostream* os) { *os << j.name; }

// The stored term is asked for in either mode; blanks and control characters
// around both sides do not count, anything else does.
const Judged kJudged[] = {
    {"BlanksAround", ModeQuizSecond, true, "house", "  house ", true, "  house "},
    {"ControlCharactersAroundStored", ModeQuizFirst, true, "\tmaison\r", "maison", true, "maison"},
    {"StoredWithBlanks", ModeQuizSecond, true, " house  ", "house", true, "house"},
    {"LetterCase", ModeQuizSecond, true, "house", "House", false, "house(et non : House)"},
    {"Accent", ModeQuizFirst, true, "maïs", "mais", false, "maïs(et non : mais)"},
    {"NoBreakSpaceCounts", ModeQuizSecond, true, "house", "house\u00A0", false, "house(et non : house\u00A0)"},
    {"Empty", ModeQuizSecond, true, "house", "", false, "house"},
    {"OnlyBlanks", ModeQuizSecond, true, "house", "   ", false, "house(et non :    )"},
    {"WrongOptionOff", ModeQuizSecond, false, "house", "hose", false, "house"},
    {"RightOptionOff", ModeQuizFirst, false, "maison", "maison", true, "maison"},
    {"EmptyAgainstBlanks", ModeQuizSecond, true, "  ", "", true, ""},
};

// Gives the parameterised cases the helpers and window set-up of QuizTest.
class JudgeTest : public QuizTest, public ::testing::WithParamInterface<Judged> {};

TEST_P(JudgeTest, AnswerIsJudgedExactly) {
    const Judged& c = GetParam();
    // One entry, with the stored term where the mode of the case asks for it.
    const bool second = c.mode == ModeQuizSecond;
    // In second mode the stored term is the second term of entry "q". In first mode it is both key
    // and first term, with "a" as the second term.
    StartWith({second ? Record{"q", "q", c.stored, "", ""} : Record{c.stored, c.stored, "a", "", ""}});
    if (!c.showAnswers) Press(Qt::Key_F3);
    Press(second ? Qt::Key_F8 : Qt::Key_F9);
    // The first press shows the question and the press after typing judges it.
    Next();
    TEdit& field = second ? Form1->Edit4 : Form1->Edit3;
    TypeInto(field, QString::fromUtf8(c.typed));
    Next();
    EXPECT_EQ(field.Color(), c.right ? clGreen : clRed);
    EXPECT_EQ(field.AccessibleDescription(), c.right ? "Bonne réponse" : "Mauvaise réponse") << "told, not only shown";
    // When the answer is wrong and answers are shown, the field reads the stored term plus "(et
    // non : typed)". An empty answer, or answers turned off, leaves the stored term alone.
    EXPECT_EQ(field.Text(), c.shownAfter);
    // The counts change whether or not answers are shown.
    EXPECT_EQ(Form1->GoodCount, c.right ? 1 : 0);
    EXPECT_EQ(Form1->WrongCount, c.right ? 0 : 1);
    EXPECT_EQ(Form1->Label8.Visible(), c.showAnswers);
    if (c.showAnswers) {
        EXPECT_EQ(Form1->Label8.Caption(), std::string(second ? "Reponses" : "Réponses") + " Bonnes " +
                                               (c.right ? "1 , Fausses : 0" : "0 , Fausses : 1"));
    } else {
        EXPECT_EQ(Form1->Label8.Caption(), "Reponses Bonnes 0 , Fausses : 0") << "left as it was";
    }
}

// Each case is named after its name field. gtest requires these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, JudgeTest, ::testing::ValuesIn(kJudged),
                         [](const ::testing::TestParamInfo<Judged>& j) { return std::string(j.param.name); });

TEST_F(QuizTest, TheOptionTakesEffectAtTheNextPress) {
    // Neither "1" nor "2" matches the typed "faux", so both answers below are wrong.
    StartWith({{"a", "a", "1", "", ""}, {"b", "b", "2", "", ""}});
    Form1->SetQuizSeed(5);
    Press(Qt::Key_F8);
    Next();
    // Pressed while a question is on show. The change is only seen when the next question appears.
    Press(Qt::Key_F3);  // off while a question is on show
    EXPECT_TRUE(Form1->Label8.Visible());
    Answer("faux");
    EXPECT_TRUE(Form1->Label8.Visible()) << "a check leaves it";
    EXPECT_EQ(Form1->Label8.Caption(), "Réponses Bonnes 0 , Fausses : 0") << "not updated while off";
    // With the option off, a wrong answer gets no "(et non" suffix.
    EXPECT_EQ(Form1->Edit4.Text().find("(et non"), std::string::npos);
    Next();
    EXPECT_FALSE(Form1->Label8.Visible());
    // Turned on again, the next verdict shows 2 wrong answers. This proves the count went on while
    // Label8 was hidden.
    Press(Qt::Key_F3);  // on again
    Answer("faux");
    EXPECT_EQ(Form1->Label8.Caption(), "Reponses Bonnes 0 , Fausses : 2") << "counted all along";
    EXPECT_NE(Form1->Edit4.Text().find("(et non : faux)"), std::string::npos);
}

TEST_F(QuizTest, TwentyQuestionsTakeFortyOnePressesThenStartAgain) {
    // 25 entries at 20 per quiz: 20 questions take 40 presses, and the 41st press ends the quiz.
    StartWithList(25);
    Form1->SetQuizSeed(11);
    Press(Qt::Key_F8);
    const std::vector<std::string> asked = QuizKeys();
    ASSERT_EQ(asked.size(), 20u);
    TForm1& f = *Form1;
    for (int i = 0; i < 20; ++i) {
        Next();
        // Edit3 shows the key because each entry's first term equals its key.
        EXPECT_EQ(f.Edit3.Text(), asked[i]);
        EXPECT_EQ(f.Label5.Caption(), "Nbre enregistrements : " + std::to_string(i + 1) + " sur 20");
        // Right every other time: "mN" asks "wN".
        Answer(i % 2 == 0 ? QString::fromStdString("w" + asked[i].substr(1)) : QStringLiteral("?"));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(f.Label8.Caption(), "Reponses Bonnes 10 , Fausses : 10");
    // Ends the quiz: the end message appears, the last score and position stay, and Counter
    // returns to 0.
    Next();  // the 41st press
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kEnd});
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 10 , Fausses : 10") << "the final score stays on show";
    EXPECT_EQ(f.Label5.Caption(), "Nbre enregistrements : 20 sur 20");
    EXPECT_EQ(f.Edit4.Color(), clWhite);
    EXPECT_EQ(f.Counter, 0);
    // The press after the end starts over on the same drawn set with the score reset.
    Next();
    EXPECT_EQ(f.Edit3.Text(), asked[0]) << "the same set again";
    EXPECT_EQ(f.Label5.Caption(), "Nbre enregistrements : 1 sur 20");
    EXPECT_EQ(f.Label8.Caption(), "Réponses Bonnes 0 , Fausses : 0");
}

TEST_F(QuizTest, PairsTypedBeforeTheQuizAreOnDiskAndShutdownWritesNoList) {
    StartWithList(2);
    TypeInto(Form1->Edit3, "nouveau");
    TypeInto(Form1->Edit4, "new");
    // Button1 stores the pair in the open list. The F8 start then writes it to Base.vqz before
    // copying three entries into the quiz.
    Click(Form1->Button1);
    Press(Qt::Key_F8);
    EXPECT_EQ(ReadStore("Base.vqz").size(), 3u);
    EXPECT_EQ(Form1->QuizStore->Count(), 3);
    // With the file removed, Shutdown must not recreate it, because the list was closed when the
    // quiz started.
    std::filesystem::remove("Base.vqz");
    Shutdown();
    EXPECT_FALSE(std::filesystem::exists("Base.vqz")) << "no list is open during a quiz";
    EXPECT_EQ(Bytes("random.vqz").size(), 0u);
    EXPECT_EQ(Bytes("info.vqz").size(), 1275u);
    EXPECT_EQ(Bytes("listes.vqz").size(), 1275u);
}

// F7 from a quiz reopens the list in reading mode at its first entry, with the selector enabled
// again.
TEST_F(QuizTest, OtherModesReopenTheList) {
    StartWithList(3);
    Press(Qt::Key_F8);
    Next();
    Press(Qt::Key_F7);
    ASSERT_TRUE(Form1->CurrentList);
    EXPECT_TRUE(Form1->ComboBox1.Enabled());
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1 sur 3");
    EXPECT_EQ(Form1->Edit3.Text(), "m0");
    EXPECT_FALSE(Form1->Label8.Visible());
}

// A quiz store that could not be read at start-up is never used or written.
TEST_F(QuizTest, AnUnreadableQuizStoreTakesNoQuiz) {
    WriteStore("random.vqz", {Pair("vieux", "old")});
    const std::string before = Bytes("random.vqz");
    // random.vqz is made read-only so that reading it fails at start-up. That happens only while
    // PermissionsEnforced is active.
    ASSERT_EQ(::chmod("random.vqz", 0444), 0);
    {
        PermissionsEnforced enforced;
        // Skipped when permission bits cannot be enforced, because Start would then read the file.
        if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";
        Start();
    }
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    // The selector still opens a list from typed text.
    WriteStore(".vqz", {Pair("un", "one")});
    TypeInSelector(QStringLiteral("q"));
    Press(Qt::Key_F8);
    Next();
    Next();
    // boxes still holds the start-up error, which ErrorTexts did not remove, so the two quiz
    // presses add no message.
    EXPECT_EQ(boxes.size(), 1u);
    Shutdown();
    // Shutdown leaves the unreadable quiz store byte for byte as it was.
    EXPECT_EQ(Bytes("random.vqz"), before);
    EXPECT_EQ(ReadStore(".vqz"), std::vector<Record>{Pair("un", "one")});
}

}  // namespace
