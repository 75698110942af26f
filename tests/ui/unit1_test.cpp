/*
 * Tests of the main window's start-up, list switching and shutdown, using files named relative to
 * the working folder. Each test seeds store files with WriteStore or WriteBytes, calls Start to
 * make the window, and drives it by picks, typing, keys and menu choices. It then calls Shutdown
 * and checks that Form1 is gone, reading the files back through Listing, Bytes and ReadStore.
 * Expected sizes are whole multiples of 1275 bytes, one stored record as these tests count it, so
 * a shorter tail shows whether a file was rewritten. Errors are checked through ErrorTexts and the
 * count of boxes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTimer>
#include <csignal>
#include <filesystem>

#include "Support.h"

namespace {

using Listed = std::vector<std::pair<std::string, std::uintmax_t>>;
// The files a first run leaves, with sizes in bytes: info.vqz and listes.vqz hold one 1275-byte
// record each, and Base.vqz and random.vqz are empty.
const Listed kFirstRunFiles = {{"Base.vqz", 0}, {"info.vqz", 1275}, {"listes.vqz", 1275}, {"random.vqz", 0}};

using StartTest = MainWindowTest;

// With no files at all, the window offers only the base list and the designed labels in entry
// mode, and it writes nothing until Shutdown. Only then do the four first-run files appear, and no
// memory database, since no quiz ran.
TEST_F(StartTest, FirstStartInAnEmptyFolder) {
    Start();
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{kBaseItem});
    EXPECT_EQ(Form1->ComboBox1.ItemIndex(), 0);
    EXPECT_EQ(Form1->ComboBox1.Text(), kBaseItem);
    EXPECT_EQ(Form1->Edit1.Text(), "Français");
    EXPECT_EQ(Form1->Edit2.Text(), "Autre langue....");
    EXPECT_EQ(Form1->Label3.Caption(), "Mot (Français) :");
    EXPECT_EQ(Form1->Label4.Caption(), "Mot (Autre langue....) :");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 0");
    EXPECT_EQ(Form1->Mode, ModeEntry);
    EXPECT_EQ(Form1->QuestionsPerQuiz, 20);
    EXPECT_TRUE(Form1->Button1.Visible());
    // The streamed class name tells which of the quiz buttons or Label8 was wrongly left showing.
    for (TControl* hidden : std::initializer_list<TControl*>{&Form1->Button2, &Form1->Button3, &Form1->Button4,
                                                             &Form1->Button5, &Form1->Label8}) {
        EXPECT_FALSE(hidden->Visible()) << hidden->Handle()->metaObject()->className();
    }
    EXPECT_TRUE(!Form1->Form2 && !Form1->Form3 && !Form1->Form4 && !Form1->Form7 && !Form1->Form8)
        << "each dialog is made at its first showing";
    EXPECT_EQ(Form1->CurrentList->FileName(), "Base.vqz");
    EXPECT_TRUE(Listing().empty()) << "nothing is written at start-up";
    EXPECT_TRUE(boxes.empty());

    Shutdown();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Listing(), kFirstRunFiles);
    EXPECT_FALSE(std::filesystem::exists(kMemoryDbFileName)) << "no quiz, no window of the memory: no database";
    // The two language labels go into a single record of info.vqz, after the same first field that
    // StoredLabelsReplaceTheDesignedOnes writes.
    EXPECT_EQ(ReadStore("info.vqz"), (std::vector<Record>{{"info1251616112", "Français", "Autre langue....", "", ""}}));
    EXPECT_EQ(ReadStore("listes.vqz"), std::vector<Record>{List("Base", "Fichier de base ne peut-être supprimé")});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StartTest, ListsFileWithoutRecordsGetsBaseAgain) {
    // 100 bytes hold no whole 1275-byte record, so start-up reads no lists and puts the base list
    // back.
    WriteBytes("listes.vqz", std::string(100, 'x'));  // less than one record
    Start();
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{kBaseItem});
}

TEST_F(StartTest, StoredLabelsReplaceTheDesignedOnes) {
    // Labels read from info.vqz win over the designed ones, and Shutdown writes the same record
    // back.
    WriteStore("info.vqz", {{"info1251616112", "Anglais", "Allemand", "", ""}});
    Start();
    EXPECT_EQ(Form1->Edit1.Text(), "Anglais");
    EXPECT_EQ(Form1->Edit2.Text(), "Allemand");
    EXPECT_EQ(Form1->Label3.Caption(), "Mot (Anglais) :");
    EXPECT_EQ(Form1->Label4.Caption(), "Mot (Allemand) :");
    Shutdown();
    EXPECT_EQ(ReadStore("info.vqz"), (std::vector<Record>{{"info1251616112", "Anglais", "Allemand", "", ""}}));
}

TEST_F(StartTest, SelectorSortsListsWithoutRegardToCaseAndOpensTheFirst) {
    const Record verbes = List("Verbes", "Liste 1"), base = List("Base", "b"), animaux = List("animaux", "bêtes");
    // Each of the three stored orders gives the same selector, where 'animaux' comes before 'Base'
    // only because case is ignored. The first item is opened, so its two pairs are counted, and
    // listes.vqz keeps the order it had on file, not the selector's.
    for (const auto& order : {std::vector<Record>{verbes, base, animaux}, std::vector<Record>{base, animaux, verbes},
                              std::vector<Record>{animaux, verbes, base}}) {
        WriteStore("listes.vqz", order);
        WriteStore("animaux.vqz", {Pair("chat", "cat"), Pair("chien", "dog")});
        Start();
        EXPECT_EQ(SelectorItems(), (std::vector<std::string>{"animaux(bêtes)", "Base(b)", "Verbes(Liste 1)"}));
        EXPECT_EQ(Form1->ComboBox1.Text(), "animaux(bêtes)");
        EXPECT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
        EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 2");
        Shutdown();
        EXPECT_EQ(ReadStore("listes.vqz"), order) << "the file keeps its own order";
    }
}

class SwitchTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Three lists are on file, two of them with pair files. Each pair file gets a 4-byte tail,
        // so a size of exactly n × 1275 afterwards shows it was rewritten. Once sorted, the
        // selector holds animaux as item 0, Base as item 1 and Verbes as item 2, and Start opens
        // item 0.
        WriteStore("listes.vqz", {List("Verbes", "Liste 1"), List("Base", "b"), List("animaux", "bêtes")});
        WriteStore("animaux.vqz", {Pair("chat", "cat"), Pair("chien", "dog")});
        WriteStore("Verbes.vqz", {Pair("aller", "go"), Pair("venir", "come"), Pair("voir", "see")});
        // A tail shorter than a record: gone once the file is written back.
        WriteBytes("animaux.vqz", Bytes("animaux.vqz") + "tail");
        WriteBytes("Verbes.vqz", Bytes("Verbes.vqz") + "tail");
        Start();
    }
};

TEST_F(SwitchTest, PickingAListWritesThePreviousOneEvenUnchanged) {
    // Only the entry field was typed into and Counter set, yet picking Verbes writes animaux.vqz
    // back, dropping its tail to leave 2 × 1275 bytes, and clears both for the new list.
    TypeText(Form1->Edit3.Handle(), QStringLiteral("abc"));
    Form1->Counter = 4;
    Pick(2);
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
    EXPECT_EQ(Bytes("animaux.vqz").size(), 2u * 1275) << "written back";
    EXPECT_EQ(Form1->Edit3.Text(), "");
    EXPECT_EQ(Form1->Counter, 0);

    // A list never written opens empty and has no file until it is written back.
    Pick(1);
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 0");
    // Verbes.vqz was written back when Base was picked, although nothing in it changed: 3 × 1275
    // bytes, tail gone.
    EXPECT_EQ(Bytes("Verbes.vqz").size(), 3u * 1275);
    EXPECT_FALSE(std::filesystem::exists("Base.vqz"));
    Shutdown();
    EXPECT_TRUE(std::filesystem::exists("Base.vqz"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SwitchTest, TextThatStartsNoListOpensTheListWithTheEmptyName) {
    // Text that starts no list name opens the list with the empty name, file '.vqz'. The selector
    // keeps the typed text with no item chosen, and the list left behind is written back.
    WriteStore(".vqz", {Pair("sans", "nom")});
    TypeInSelector(QStringLiteral("zz"));
    EXPECT_EQ(Form1->CurrentList->FileName(), ".vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
    EXPECT_EQ(Form1->ComboBox1.Text(), "zz");
    EXPECT_EQ(Form1->ComboBox1.ItemIndex(), -1);
    EXPECT_EQ(Bytes("animaux.vqz").size(), 2u * 1275) << "the list left was written back";

    // A fresh tail on .vqz, then a backspace: 'z' reopens the same list, which is written back
    // first, so the file shrinks to its one record.
    WriteBytes(".vqz", Bytes(".vqz") + "tail");
    BackspaceInSelector();
    EXPECT_EQ(Form1->ComboBox1.Text(), "z");
    EXPECT_EQ(Form1->CurrentList->FileName(), ".vqz");
    EXPECT_EQ(Bytes(".vqz").size(), 1275u) << "reopened, so written back first";

    Pick(0);
    EXPECT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 2");
    // Typed text added no item to the selector or to ListsStore.
    EXPECT_EQ(SelectorItems().size(), 3u);
    EXPECT_EQ(Form1->ListsStore->Count(), 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SwitchTest, EnregistrementReopensTheListThatAQuizClosed) {
    // The window as a quiz leaves it.
    Form1->CurrentList.reset();
    Form1->Mode = ModeQuizSecond;
    Form1->Interrogationsur2imemot1.SetChecked(true);
    Form1->Button1.SetVisible(false);
    Form1->Button2.SetVisible(true);
    Form1->ComboBox1.SetEnabled(false);
    Form1->Edit3.SetColor(clRed);
    Form1->Edit4.SetColor(clGreen);
    Form1->Edit3.SetText("maison");
    Form1->Label8.SetVisible(true);
    Form1->Counter = 3;

    Press(Qt::Key_F6);
    EXPECT_EQ(Form1->Mode, ModeEntry);
    EXPECT_TRUE(Form1->Enregistrement1.Checked());
    EXPECT_FALSE(Form1->Interrogationsur2imemot1.Checked());
    ASSERT_TRUE(Form1->CurrentList);
    EXPECT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
    EXPECT_EQ(Form1->Edit3.Text(), "");
    EXPECT_EQ(Form1->Counter, 0);
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 2");
    EXPECT_TRUE(Form1->Button1.Visible());
    EXPECT_FALSE(Form1->Button2.Visible());
    EXPECT_TRUE(Form1->ComboBox1.Enabled());
    EXPECT_EQ(Form1->Edit3.Color(), clWhite);
    EXPECT_EQ(Form1->Edit4.Color(), clWhite);
    EXPECT_FALSE(Form1->Label8.Visible());

    // With a list open, as in reading mode, the fields keep what they show.
    Form1->Edit3.SetText("chat");
    Form1->Label5.SetCaption("Nbre enregistrements : 1 sur 2");
    // Choosing Enregistrement1 again while a list is open leaves Edit3 and Label5 as they were.
    Choose(Form1->Enregistrement1);
    EXPECT_EQ(Form1->Edit3.Text(), "chat");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1 sur 2");
}

TEST_F(StartTest, ReadOnlyListFileLeavesNoListOpen) {
    // With Base.vqz read-only, start-up shows one access error and opens no list. It stops before
    // filling in the record count but still shows the window, and Shutdown leaves the file's bytes
    // unchanged.
    WriteStore("Base.vqz", {Pair("un", "one")});
    const std::string before = Bytes("Base.vqz");
    ASSERT_EQ(::chmod("Base.vqz", 0444), 0);
    {
        // Start runs inside the guard's scope; the skip happens before any window is made.
        PermissionsEnforced enforced;
        if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";
        Start();
    }
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    EXPECT_FALSE(Form1->CurrentList);
    EXPECT_TRUE(Form1->Handle()->isVisible()) << "the window comes up all the same";
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements :") << "later start-up steps were left";
    Shutdown();
    EXPECT_EQ(Bytes("Base.vqz"), before);
    EXPECT_EQ(boxes.size(), 1u);
}

// Every way of ending the program writes the same files.
enum class Quit { Menu, Key, CloseBox, Signal };

// Gives both the printed parameter, through PrintTo, and the instance names; the trailing return
// covers values outside the enum.
std::string QuitName(Quit way) {
    switch (way) {
        case Quit::Menu: return "Quitter";
        case Quit::Key: return "F4";
        case Quit::CloseBox: return "CloseBox";
        case Quit::Signal: return "SIGTERM";
    }
    return {};
}
void PrintTo(Quit way, std::ostream* os) { *os << QuitName(way); }

class QuitTest : public MainWindowTest, public ::testing::WithParamInterface<Quit> {};

TEST_P(QuitTest, EndsWithoutAQuestionAndWritesTheStores) {
    // The real event loop runs here. The single-shot timer fires once Run starts, waits for the
    // window to become active and then ends the program one way. Run returns once it has ended,
    // and every way must leave Form1 null, ask nothing and write the first-run files.
    Application->CreateForm(Form1);
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Handle()));
        switch (GetParam()) {
            case Quit::Menu: Choose(Form1->Q1); break;
            case Quit::Key: Press(Qt::Key_F4); break;
            // What the close button, Alt+F4 and the system menu ask of the window.
            case Quit::CloseBox: Form1->Handle()->close(); break;
            // What the desktop sends when the session ends.
            case Quit::Signal: ::raise(SIGTERM); break;
        }
    });
    Application->Run();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Listing(), kFirstRunFiles);
}

// Each instance is named from QuitName, for example
// Ways/QuitTest.EndsWithoutAQuestionAndWritesTheStores/SIGTERM.
INSTANTIATE_TEST_SUITE_P(Ways, QuitTest, ::testing::Values(Quit::Menu, Quit::Key, Quit::CloseBox, Quit::Signal),
                         [](const ::testing::TestParamInfo<Quit>& way) { return QuitName(way.param); });

// Mends -------------------------------------------------------------------------

TEST_F(StartTest, ShutdownWritesEveryStoreThatCanBeWritten) {
    Start();
    // Directories where two files should go: those two saves fail.
    std::filesystem::create_directory("Base.vqz");
    std::filesystem::create_directory("info.vqz");
    Shutdown();
    EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{"Accès au fichier refusé.", "Accès au fichier refusé."}));
    EXPECT_EQ(Bytes("listes.vqz").size(), 1275u);
    EXPECT_TRUE(std::filesystem::is_regular_file("random.vqz"));
}

TEST_F(SwitchTest, FailedWriteBackKeepsTheListOpenAndTheSelectorOnIt) {
    // With animaux.vqz replaced by a directory, its write-back fails when Verbes is picked. The
    // switch is abandoned, so the open list, its two pairs and selector item 0 all stay.
    std::filesystem::remove("animaux.vqz");
    std::filesystem::create_directory("animaux.vqz");
    Pick(2);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    EXPECT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
    EXPECT_EQ(Form1->CurrentList->Count(), 2);
    EXPECT_EQ(Form1->ComboBox1.ItemIndex(), 0);
    EXPECT_EQ(Form1->ComboBox1.Text(), "animaux(bêtes)");

    // Opened from typed text, the selector goes back to that text.
    std::filesystem::remove("animaux.vqz");
    TypeInSelector(QStringLiteral("zz"));
    std::filesystem::remove(".vqz");
    std::filesystem::create_directory(".vqz");
    Pick(1);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Form1->CurrentList->FileName(), ".vqz");
    EXPECT_EQ(Form1->ComboBox1.ItemIndex(), -1);
    EXPECT_EQ(Form1->ComboBox1.Text(), "zz");
}

TEST_F(StartTest, ListNameWithAPathSeparatorOpensNoFile) {
    // A list name holding '/' or '\\' is refused at start-up, so the seeded file under that name
    // is neither read nor written. ListFileName only appends '.vqz', so '..' gives '...vqz', a
    // plain file in the same folder.
    for (const std::string name : {"x/y", "a\\b"}) {
        SCOPED_TRACE(name);
        boxes.clear();
        std::filesystem::create_directory("x");
        WriteStore(name + ".vqz", {Pair("hors", "dossier")});
        const std::string before = Bytes(name + ".vqz");
        WriteStore("listes.vqz", {List(name, "ailleurs")});
        Start();
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nom de fichier incorrect."});
        EXPECT_FALSE(Form1->CurrentList);
        Shutdown();
        EXPECT_EQ(Bytes(name + ".vqz"), before) << "neither read into a list nor written";
    }
    EXPECT_EQ(ListFileName("Base"), "Base.vqz");
    EXPECT_EQ(ListFileName(""), ".vqz");
    EXPECT_EQ(ListFileName(".."), "...vqz") << "a name of dots stays in the folder";
}

// A list that an old "listes.vqz" names after one of the program's own files,
// or a Windows device, is never opened: no pair can reach that file.
TEST_F(StartTest, ReservedListNameInAnOldListOfListsOpensNoFile) {
    // Names of the program's own stores in any case, and device names even with an extension, are
    // refused at start-up. A pair entered while no list is open is saved nowhere, and another list
    // still opens. The existence check is skipped for 'info', whose file the program writes
    // anyway.
    for (const std::string name : {"info", "Listes", "RANDOM", "con", "Nul.txt"}) {
        SCOPED_TRACE(name);
        EmptyFolder();
        boxes.clear();
        WriteStore("listes.vqz", {List(name, "vieux"), List("zz", "dernier")});
        Start();
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nom de fichier incorrect."});
        EXPECT_FALSE(Form1->CurrentList);
        TypeInto(Form1->Edit3, QStringLiteral("mot"));
        TypeInto(Form1->Edit4, QStringLiteral("word"));
        Click(Form1->Button1);
        Pick(1);  // another list works as ever
        EXPECT_EQ(Form1->CurrentList->FileName(), "zz.vqz");
        Shutdown();
        EXPECT_EQ(ReadStore("listes.vqz"), (std::vector<Record>{List(name, "vieux"), List("zz", "dernier")}));
        EXPECT_EQ(ReadStore("info.vqz").size(), 1u) << "the labels alone";
        EXPECT_TRUE(ReadStore("random.vqz").empty());
        if (name != "info") {
            EXPECT_FALSE(std::filesystem::exists(name + ".vqz"));
        }
    }
}

// A store that failed to load keeps its bytes. Listing without that file shows which other stores
// start-up and Shutdown still made: when info.vqz fails, only the typed list's '.vqz'; when
// listes.vqz fails, '.vqz' plus an empty info.vqz and random.vqz.
TEST_F(StartTest, StoreThatFailedToLoadIsNeverWritten) {
    struct Case {
        const char* file;
        Listed after;  // besides the failed file itself
    };
    const Case cases[] = {
        // Start-up stops at the failing store: those after it are never made.
        // The list typed below is written like any other.
        {"info.vqz", {{".vqz", 0}}},
        {"listes.vqz", {{".vqz", 0}, {"info.vqz", 0}, {"random.vqz", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EmptyFolder();
        boxes.clear();
        // The failing file gets listes-style content; it is never read, so only its bytes and its
        // permission bits matter.
        WriteStore(c.file, {List("Base", "b")});
        const std::string before = Bytes(c.file);
        ASSERT_EQ(::chmod(c.file, 0444), 0);
        {
            PermissionsEnforced enforced;
            if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";
            Start();
        }
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
        // The window stays usable: typing opens the list with the empty name.
        TypeInSelector(QStringLiteral("q"));
        Shutdown();
        EXPECT_EQ(Bytes(c.file), before);
        // The failed file is taken out before comparing, since its bytes are checked separately
        // just above.
        Listed after = Listing();
        after.erase(std::remove_if(after.begin(), after.end(), [&](const auto& e) { return e.first == c.file; }),
                    after.end());
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(StartTest, ListNamesAreTheTextBeforeTheFirstBracket) {
    // ListNameOf keeps the text before the first '(' and gives an empty name when there is none
    // ('sans' gives ''), so a ')' before it stays in the name. ListDisplayText puts the
    // description in brackets even when it holds brackets itself.
    const std::pair<const char*, const char*> cases[] = {
        {"Base(Fichier de base)", "Base"}, {"a(b(c))", "a"}, {"(x)", ""}, {"sans", ""}, {"", ""},
        {"nom)(x)", "nom)"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(ListNameOf(text), name) << text;
    TInfos lists("listes.vqz");
    lists.Add("Verbes", "Verbes", "Liste (1)", "", "");
    lists.Next();
    EXPECT_EQ(ListDisplayText(*lists.Current()), "Verbes(Liste (1))");
}

}  // namespace
