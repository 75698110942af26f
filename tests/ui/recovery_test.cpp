// One program per folder, and what a start recovers after a run that did not
// end normally, through the real windows.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "FailingCalls.h"
#include "Process.h"
#include "Support.h"

namespace {

const std::string kAlreadyOpen = "Mnemova est déjà ouvert dans ce dossier.";
const std::string kRecovered = "Modifications récupérées après un arrêt inattendu : ";

class RecoveryTest : public MainWindowTest {
protected:
    // A second program in a folder whose lock is held: its message, and not
    // a file read or written.
    void StartSecondProgram() {
        const auto before = Files();
        Application->CreateForm(Form1);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kAlreadyOpen});
        EXPECT_TRUE(Application->Terminated());
        EXPECT_FALSE(Form1->ListsStore || Form1->InfoStore || Form1->CurrentList) << "nothing read";
        Application->Run();  // ends at once, as the program's main does
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(Files(), before) << "nothing written";
    }

    void StorePair(const QString& first, const QString& second) {
        TypeInto(Form1->Edit3, first);
        TypeInto(Form1->Edit4, second);
        Click(Form1->Button1);
    }

    // What the program holds, to be given back after a kill.
    struct Held {
        std::vector<Record> lists, infos, list;
        std::string listFile;
    };
    static Held Take() {
        return {RecordsOf(*Form1->ListsStore), RecordsOf(*Form1->InfoStore), RecordsOf(*Form1->CurrentList),
                Form1->CurrentList->FileName()};
    }

    std::vector<std::string> Errors() {
        std::vector<std::string> texts = ErrorTexts();
        boxes.clear();
        return texts;
    }
};

TEST_F(RecoveryTest, ASecondProgramInTheFolderLeavesAtOnceAndWritesNothing) {
    WriteStore("listes.vqz", {List("Verbes", "liste 1")});
    {
        sysfile::FolderLock other(kLockFileName);  // as another program holds it
        ASSERT_EQ(other.Lock(), sysfile::FolderLock::State::Taken);
        StartSecondProgram();
    }
    Start();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Verbes(liste 1)"});
}

// The first program runs in this process, the second in another.
TEST_F(RecoveryTest, TwoProgramsTheFirstKeepsItsPairs) {
    Start();
    StorePair("chat", "cat");
    const auto before = Files();
    setenv("MNEMOVA_SECOND_PROGRAM_DIR", std::filesystem::current_path().c_str(), 1);
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    Process second({self, "--gtest_filter=SecondProgram.LeavesWithItsMessage"});
    unsetenv("MNEMOVA_SECOND_PROGRAM_DIR");
    ASSERT_TRUE(second.Finish());
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("[  PASSED  ] 1 test"), std::string::npos) << second.output;
    EXPECT_EQ(Files(), before);
    StorePair("chien", "dog");
    Shutdown();
    EXPECT_EQ(ReadStore("Base.vqz"), (std::vector<Record>{Pair("chat", "cat"), Pair("chien", "dog")}));
    Start();  // the lock went with the first program
    EXPECT_EQ(Form1->CurrentList->Count(), 2);
}

// Run by the test above as the second program, in the first one's folder.
TEST(SecondProgram, LeavesWithItsMessage) {
    const char* dir = std::getenv("MNEMOVA_SECOND_PROGRAM_DIR");
    if (dir == nullptr) GTEST_SKIP() << "started by TwoProgramsTheFirstKeepsItsPairs only";
    std::filesystem::current_path(dir);
    std::vector<std::string> texts;
    SetModalReceiver({[&](const TMessageBoxInfo& box) { texts.push_back(box.Text); }, {}, {}});
    Application->CreateForm(Form1);
    EXPECT_EQ(texts, std::vector<std::string>{kAlreadyOpen});
    EXPECT_TRUE(Application->Terminated());
    Application->Run();
    SetModalReceiver({});
}

TEST_F(RecoveryTest, AStartAfterAKillGivesBackEveryChangeOfTheWindows) {
    WriteStore("listes.vqz", {List("Base", "de base"), List("Verbes", "liste 1")});
    WriteStore("Base.vqz", {Pair("un", "one"), Pair("deux", "two"), Pair("trois", "three")});
    Start();
    StorePair("quatre", "four");
    TypeInto(Form1->Edit1, "Anglais");
    StorePair("cinq", "five");
    Press(Qt::Key_F7);
    TypeInto(Form1->Edit4, "ONE");
    Click(Form1->Button3);  // "un" corrected, "deux" on show
    Click(Form1->Button4);  // "deux" deleted
    onDialog = [&](TForm&) {
        TForm2& d = *Form1->Form2;
        TypeInto(d.Edit1, "Noms");
        TypeInto(d.Edit2, "liste 2");
        Click(d.Button2);
        TypeInto(d.Edit1, "Verbes");
        TypeInto(d.Edit2, "liste 1 revue");
        Click(d.Button3);
        TypeInto(d.Edit1, "Base");
        Click(d.Button1);
    };
    Press(Qt::Key_F2);  // writes Base.vqz and opens Verbes, the last in order
    onDialog = nullptr;
    Press(Qt::Key_F6);
    StorePair("être", "to be");
    const Held held = Take();
    ASSERT_EQ(held.listFile, "Verbes.vqz");
    ASSERT_EQ(held.list, std::vector<Record>{Pair("être", "to be")});
    boxes.clear();  // the confirmations of the changes above
    Kill();
    EXPECT_TRUE(std::filesystem::exists(kJournalFileName));

    Start();
    // The first labels, which start-up made, and their change; the pair of
    // Verbes; the three changes of the lists. The changes to Base went to its
    // file when Verbes was opened.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kRecovered + "6"});
    EXPECT_EQ(RecordsOf(*Form1->ListsStore), held.lists);
    EXPECT_EQ(RecordsOf(*Form1->InfoStore), held.infos);
    EXPECT_EQ(ReadStore("Verbes.vqz"), held.list);
    EXPECT_EQ(ReadStore("Base.vqz"), (std::vector<Record>{Pair("trois", "three"), Pair("quatre", "four"),
                                                          Pair("cinq", "five"), Pair("un", "ONE")}));
    EXPECT_EQ(Form1->Edit1.Text(), "Anglais");
    EXPECT_FALSE(std::filesystem::exists(kJournalFileName)) << "applied, written and removed";
    Shutdown();
    Start();
    EXPECT_TRUE(MessageTexts().empty()) << "nothing more to recover";
}

TEST_F(RecoveryTest, AKillBeforeAnyChangeLeavesNoJournal) {
    Start();
    Press(Qt::Key_F7);
    Press(Qt::Key_F8);
    boxes.clear();
    Kill();
    EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
    Start();
    EXPECT_TRUE(MessageTexts().empty());
}

// The journal's writes, or its flushes, fail through the table of file calls
// that saves use.
TEST_F(RecoveryTest, AChangeWhoseJournalCannotBeWrittenIsNotMadeNorClaimed) {
    struct Fault {
        const char* name;
        bool write;
        int error;
        std::string message;
    };
    for (const Fault& f : {Fault{"write, full disk", true, ENOSPC, "Disque plein."},
                           Fault{"flush, I/O error", false, EIO, "Erreur E/S 5."}}) {
        SCOPED_TRACE(f.name);
        EmptyFolder();
        boxes.clear();
        Start();
        StorePair("un", "one");
        {
            FailingCalls failing(f.write, f.error);
            StorePair("deux", "two");
            EXPECT_EQ(Errors(), std::vector<std::string>{f.message});
            EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
            Press(Qt::Key_F7);
            TypeInto(Form1->Edit4, "ONE");
            Click(Form1->Button3);
            EXPECT_EQ(Errors(), std::vector<std::string>{f.message}) << "no \"Ok remplacé\"";
            onDialog = [&](TForm&) {
                TypeInto(Form1->Form2->Edit1, "Noms");
                TypeInto(Form1->Form2->Edit2, "liste 2");
                Click(Form1->Form2->Button2);
            };
            Press(Qt::Key_F2);
            onDialog = nullptr;
            // No "Liste ajoutée"; then the open list, written back as the dialog closes, is not written either.
            EXPECT_EQ(Errors(), (std::vector<std::string>{f.message, f.message}));
        }
        EXPECT_EQ(RecordsOf(*Form1->ListsStore),
                  std::vector<Record>{List("Base", "Fichier de base ne peut-être supprimé")});
        Press(Qt::Key_F6);
        StorePair("trois", "three");
        const Held held = Take();
        ASSERT_EQ(held.list, (std::vector<Record>{Pair("un", "one"), Pair("trois", "three")}));
        Kill();
        Start();
        EXPECT_EQ(ReadStore("Base.vqz"), held.list);
        EXPECT_EQ(RecordsOf(*Form1->ListsStore), held.lists);
        Shutdown();
    }
}

TEST_F(RecoveryTest, WithoutALockTheProgramSaysSoAndRunsAsBefore) {
    std::filesystem::create_directory(kLockFileName);  // a lock file that cannot be opened
    Start();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Le dossier ne peut être verrouillé (Accès au fichier refusé) : un second "
                                       "Mnemova pourrait y être ouvert, et les modifications ne sont pas gardées "
                                       "en cas d'arrêt inattendu."});
    StorePair("un", "one");
    EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
    Shutdown();
    EXPECT_EQ(ReadStore("Base.vqz"), std::vector<Record>{Pair("un", "one")});
}

TEST_F(RecoveryTest, AJournalThatCannotBeAppliedIsKeptAndReported) {
    WriteBytes(kJournalFileName, "pas un journal");
    Start();
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("Le journal des modifications n'a pu être appliqué (Journal illisible) ; les "
                                     "fichiers restent tels quels. Il est conservé sous le nom mnemova.journal."))
        << texts[0];
    StorePair("un", "one");  // a new journal takes its place
    EXPECT_TRUE(std::filesystem::exists(kJournalFileName));
    Shutdown();
    EXPECT_FALSE(std::filesystem::exists(kJournalFileName));
    EXPECT_EQ(Listing().size(), 5u) << "the four files and the kept journal";
}

}  // namespace
