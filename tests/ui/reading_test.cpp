// Paging through a list, correcting and deleting entries ("Lecture").
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "Support.h"

namespace {

// Messages expected after a correction with Button3 and after a deletion with Button4.
const std::string kReplaced = "Ok remplacé (Remplacement effectué en fin de liste)";
const std::string kDeleted = "Ok supprimé";

// The first terms of a list in order, blank-separated.
std::string Firsts(TInfos& list) {
    std::string out;
    for (const Record& r : RecordsOf(list)) out += (out.empty() ? "" : " ") + r.term1;
    return out;
}

class ReadingTest : public MainWindowTest {
protected:
    // The list A, B, C, D, E; each second term and comment tell their entry.
    void StartWith(const std::string& firsts) {
        std::vector<Record> records;
        std::istringstream in(firsts);
        for (std::string t; in >> t;) records.push_back({t, t, t + "2", "note " + t, ""});
        WriteStore("Base.vqz", records);
        Start();
    }
};

// Read presses F7, Forward clicks Button2, Backward clicks Button5, Correct types and then clicks
// Button3, Delete clicks Button4, and ClearFirst empties Edit3.
enum Act { Read, Forward, Backward, Correct, Delete, ClearFirst };

// The state expected after one act. An empty message means the act raises no box.
struct Step {
    Act act;
    // When this is empty, Correct clicks Button3 without typing, so Edit3 keeps the entry on show.
    const char* typed;   // Correct: what the user types over Edit3
    const char* shown;   // Edit3 afterwards
    const char* label5;  // Label5 afterwards
    bool previous;       // "<-Précédent" visible afterwards
    std::string message;
    const char* list;  // the list's first terms afterwards
};

// A named list to start from and the acts done on it in order.
struct Walk {
    const char* name;
    const char* start;
    std::vector<Step> steps;
};
void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

// Each walk starts in entry mode on its list; each step is one action of the user.
const Walk kWalks[] = {
    {"ForwardWrapBackward", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Backward, "", "A", "Nbre enregistrements : 1 sur 5", true, "", "A B C D E"},
         {Backward, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "A", "Nbre enregistrements : 1 sur 5", true, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Forward, "", "C", "Nbre enregistrements : 3 sur 5", true, "", "A B C D E"},
         {Forward, "", "D", "Nbre enregistrements : 4 sur 5", true, "", "A B C D E"},
         {Forward, "", "E", "Nbre enregistrements : 5 sur 5", true, "", "A B C D E"},
         {Forward, "", "E", "Nbre enregistrements : 5 sur 5", true, "", "A B C D E"},  // wraps
         {Forward, "", "A", "Nbre enregistrements : 1 sur 5", true, "", "A B C D E"},
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},  // again from the start
     }},
    {"CorrectTheThirdThenTheNext", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Forward, "", "C", "Nbre enregistrements : 3 sur 5", true, "", "A B C D E"},
         {Correct, "C'", "D", "Nbre enregistrements : 4 sur 5", true, kReplaced, "A B D E C'"},
         {Forward, "", "E", "Nbre enregistrements : 5 sur 5", true, "", "A B D E C'"},
         {Forward, "", "C'", "Nbre enregistrements : -element modifié- sur 5", true, "", "A B D E C'"},
         {Forward, "", "C'", "Nbre enregistrements : -element modifié- sur 5", true, "", "A B D E C'"},
         {Forward, "", "A", "Nbre enregistrements : 1 sur 5", true, "", "A B D E C'"},
     }},
    {"SecondCorrectionPassesAnEntryOver", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Forward, "", "C", "Nbre enregistrements : 3 sur 5", true, "", "A B C D E"},
         {Correct, "C'", "D", "Nbre enregistrements : 4 sur 5", true, kReplaced, "A B D E C'"},
         {Correct, "D'", "C'", "Nbre enregistrements : 5 sur 5", true, kReplaced, "A B E C' D'"},
     }},
    {"CorrectTheFirst", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Correct, "A'", "B", "Nbre enregistrements : 2 sur 5", true, kReplaced, "B C D E A'"},
     }},
    {"DeleteTheThird", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Forward, "", "C", "Nbre enregistrements : 3 sur 5", true, "", "A B C D E"},
         {Delete, "", "C", "Nbre enregistrements : 3 sur 5", true, kDeleted, "A B D E"},
         {Delete, "", "C", "Nbre enregistrements : 3 sur 5", true, kDeleted, "A B D E"},  // twice
         {Forward, "", "D", "Nbre enregistrements : 4 sur 4", true, "", "A B D E"},
         {Forward, "", "E", "Nbre enregistrements : -element modifié- sur 4", true, "", "A B D E"},
     }},
    {"DeletedEntryPutBackByCorrecting", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Forward, "", "C", "Nbre enregistrements : 3 sur 5", true, "", "A B C D E"},
         {Delete, "", "C", "Nbre enregistrements : 3 sur 5", true, kDeleted, "A B D E"},
         {Correct, "C", "D", "Nbre enregistrements : 4 sur 5", true, kReplaced, "A B D E C"},
     }},
    {"DeleteTheLast", "A B C D E",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 5", false, "", "A B C D E"},
         {Forward, "", "B", "Nbre enregistrements : 2 sur 5", true, "", "A B C D E"},
         {Forward, "", "C", "Nbre enregistrements : 3 sur 5", true, "", "A B C D E"},
         {Forward, "", "D", "Nbre enregistrements : 4 sur 5", true, "", "A B C D E"},
         {Forward, "", "E", "Nbre enregistrements : 5 sur 5", true, "", "A B C D E"},
         {Delete, "", "E", "Nbre enregistrements : 5 sur 5", true, kDeleted, "A B C D"},
         {Forward, "", "E", "Nbre enregistrements : 5 sur 5", true, "", "A B C D"},  // wraps
         {Forward, "", "A", "Nbre enregistrements : 1 sur 4", true, "", "A B C D"},
     }},
    {"DeleteTheOnlyEntry", "A",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 1", false, "", "A"},
         {Delete, "", "A", "Nbre enregistrements : 1 sur 1", false, kDeleted, ""},
         {Forward, "", "A", "Nbre enregistrements : 1 sur 1", false, "", ""},
         {Forward, "", "A", "Nbre enregistrements : 1 sur 1", false, "", ""},
     }},
    {"EmptiedFieldsGuardCorrectionAndDeletion", "A B",
     {
         {Read, "", "A", "Nbre enregistrements : 1 sur 2", false, "", "A B"},
         {ClearFirst, "", "", "Nbre enregistrements : 1 sur 2", false, "", "A B"},
         {Correct, "", "", "Nbre enregistrements : 1 sur 2", false, "", "A B"},
         {Delete, "", "", "Nbre enregistrements : 1 sur 2", false, "", "A B"},
     }},
};

class WalkTest : public ReadingTest, public ::testing::WithParamInterface<Walk> {};

// In CorrectTheThirdThenTheNext, correcting C to C' turns A B C D E into A B D E C'. D is then on
// show as 4 sur 5, and reaching C' later shows "-element modifié-" instead of a number.
TEST_P(WalkTest, ScreensFollowTheUser) {
    const Walk& walk = GetParam();
    StartWith(walk.start);
    TForm1& f = *Form1;
    for (std::size_t i = 0; i < walk.steps.size(); ++i) {
        const Step& step = walk.steps[i];
        // Failures name the step, counted from 1, within the walk.
        SCOPED_TRACE("step " + std::to_string(i + 1));
        switch (step.act) {
            case Read: Press(Qt::Key_F7); break;
            case Forward: Click(f.Button2); break;
            case Backward: Click(f.Button5); break;
            case Correct:
                // An empty typed text is skipped so Edit3 keeps what it shows.
                if (*step.typed) TypeInto(f.Edit3, QString::fromUtf8(step.typed));
                Click(f.Button3);
                break;
            case Delete: Click(f.Button4); break;
            case ClearFirst: TypeInto(f.Edit3, ""); break;
        }
        // Each step expects either no message or exactly its own.
        EXPECT_EQ(MessageTexts(), step.message.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{step.message});
        EXPECT_EQ(f.Edit3.Text(), step.shown);
        // Edit4 and Edit5 are checked from the first letter of Edit3. A corrected "C'" still
        // expects "C2" and "note C", because only Edit3 was typed over.
        if (*step.shown) {
            // The other fields show the same entry; a corrected one keeps the comment on show.
            std::string first = step.shown;
            EXPECT_EQ(f.Edit4.Text(), first.substr(0, 1) + "2");
            EXPECT_EQ(f.Edit5.Text(), "note " + first.substr(0, 1));
        }
        EXPECT_EQ(f.Label5.Caption(), step.label5);
        // Button5 is the "<-Précédent" button. The expected visibility is part of each step.
        EXPECT_EQ(f.Button5.Visible(), step.previous);
        EXPECT_EQ(Firsts(*f.CurrentList), step.list);
        // In reading mode Button2, Button3 and Button4 stay shown after every act, and the entry
        // button Button1 stays hidden.
        EXPECT_TRUE(f.Button2.Visible() && f.Button3.Visible() && f.Button4.Visible());
        EXPECT_FALSE(f.Button1.Visible());
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, WalkTest, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& w) { return std::string(w.param.name); });

// A correction keeps one pair per first term, as entry mode does.
TEST_F(ReadingTest, CorrectionMayNotTakeAnotherEntrysFirstTerm) {
    // One correction attempt: where to walk, whether to delete first, what to type, and whether
    // the list must refuse it.
    struct Case {
        const char* start;
        int forwards;       // steps after "Lecture" before the correction
        bool deleteFirst;   // "Supprimer" on the entry before correcting it
        const char* typed;  // over Edit3
        bool refused;
        const char* after;  // the list's first terms afterwards
    };
    const Case cases[] = {
        {"A B C", 0, false, "B", true, "A B C"},
        {"A B C", 1, false, "C", true, "A B C"},
        {"A B C", 0, false, "A", false, "B C A"},  // its own first term
        {"A B C", 0, false, "a", false, "B C a"},  // a change of letter case
        {"A B C", 2, true, "A", true, "A B"},      // deleted, then given another's term
        // An old list where two entries share a first term loads as it is;
        // either may keep it.
        {"A A B", 0, false, "A", false, "A B A"},
        {"A A B", 1, false, "A", false, "A B A"},
        {"A A B", 0, false, "B", true, "A A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.typed);
        // Each case starts from an empty folder, no recorded boxes and a new window. A window is
        // only shut down when one is running.
        if (Form1 != nullptr) Shutdown();
        EmptyFolder();
        boxes.clear();
        StartWith(c.start);
        TForm1& f = *Form1;
        Press(Qt::Key_F7);
        for (int i = 0; i < c.forwards; ++i) Click(f.Button2);
        // In the deleted case, C is removed, leaving A B, and typing A is then refused because A
        // still exists.
        if (c.deleteFirst) {
            Click(f.Button4);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{kDeleted});
        }
        // Saved so that a refused correction can be shown to have moved neither the caption nor
        // the position.
        const std::string label5 = f.Label5.Caption();
        const int position = f.CurrentList->Position();
        TypeInto(f.Edit3, QString::fromUtf8(c.typed));
        // The typed second term becomes "corrigé" in an accepted entry. A refused one leaves it in
        // the field.
        TypeInto(f.Edit4, QStringLiteral("corrigé"));
        Click(f.Button3);
        EXPECT_EQ(Firsts(*f.CurrentList), c.after);
        if (c.refused) {
            // The refusal names the typed term, followed by " : existe déjà dans le fichier".
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string(c.typed) + " : existe déjà dans le fichier"});
            // Nothing moved: the fields keep what was typed, the walk goes on from the same place.
            EXPECT_EQ(f.Edit3.Text(), c.typed);
            EXPECT_EQ(f.Edit4.Text(), "corrigé");
            EXPECT_EQ(f.Label5.Caption(), label5);
            EXPECT_EQ(f.CurrentList->Position(), position);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{kReplaced});
            // Every accepted case corrects an entry A, whose comment stays on show.
            EXPECT_EQ(RecordsOf(*f.CurrentList).back(), (Record{c.typed, c.typed, "corrigé", "note A", ""}));
        }
    }
    Shutdown();
    // The last case, "A A B" with B refused, leaves its three entries as loaded.
    EXPECT_EQ(ReadStore("Base.vqz").size(), 3u) << "the last case's list, as it stood";
}

TEST_F(ReadingTest, ReadingShowsTheFirstEntrysOwnComment) {
    StartWith("A B");
    // A comment typed in entry mode and never stored...
    TypeInto(Form1->Edit5, "brouillon");
    Press(Qt::Key_F7);
    EXPECT_EQ(Form1->Edit5.Text(), "note A");
    // ...so that a correction right away keeps the entry's comment.
    TypeInto(Form1->Edit4, "a2 corrigé");
    Click(Form1->Button3);
    Shutdown();
    const std::vector<Record> stored = ReadStore("Base.vqz");
    ASSERT_EQ(stored.size(), 2u);
    // The corrected A moved to the end, so it is the second record after B.
    EXPECT_EQ(stored[1], (Record{"A", "A", "a2 corrigé", "note A", ""}));
}

TEST_F(ReadingTest, AnEmptyListShowsNoReadingButtons) {
    WriteStore("listes.vqz", {List("Base", "b"), List("Verbes", "v")});
    WriteStore("Verbes.vqz", {Pair("aller", "go")});
    // Base is empty while Verbes has a pair. listes.vqz gives the selector both names, with Verbes
    // at index 1.
    StartWith("");
    Press(Qt::Key_F7);
    EXPECT_EQ(Form1->Mode, ModeReading);
    EXPECT_TRUE(Form1->Lecture1.Checked());
    EXPECT_FALSE(Form1->Enregistrement1.Checked());
    for (TButton* b : {&Form1->Button1, &Form1->Button2, &Form1->Button3, &Form1->Button4, &Form1->Button5}) {
        EXPECT_FALSE(b->Visible()) << b->Caption();
    }
    // A list with entries picked now stays unread until "Lecture" is chosen again.
    Pick(1);
    EXPECT_FALSE(Form1->Button2.Visible());
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
    Press(Qt::Key_F7);
    EXPECT_EQ(Form1->Edit3.Text(), "aller");
    EXPECT_TRUE(Form1->Button2.Visible());
}

TEST_F(ReadingTest, ChangesReachTheFileAndComeBackAfterARestart) {
    StartWith("A B C D E");
    Press(Qt::Key_F7);
    Click(Form1->Button2);
    // After B is deleted, the next press of Button2 shows C. Its correction moves it to the end,
    // so the file holds A D E C.
    Click(Form1->Button4);  // B deleted
    Click(Form1->Button2);  // C
    TypeInto(Form1->Edit4, "c2 corrigé");
    Click(Form1->Button3);  // C corrected, to the end
    Shutdown();
    EXPECT_EQ(ReadStore("Base.vqz"), (std::vector<Record>{{"A", "A", "A2", "note A", ""},
                                                          {"D", "D", "D2", "note D", ""},
                                                          {"E", "E", "E2", "note E", ""},
                                                          {"C", "C", "c2 corrigé", "note C", ""}}));
    // After a restart, reading begins again at the first of the four remaining entries.
    Start();
    Press(Qt::Key_F7);
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1 sur 4");
}

TEST_F(ReadingTest, EntryModeAfterReadingKeepsTheEntryOnShow) {
    StartWith("A B");
    Press(Qt::Key_F7);
    Click(Form1->Button2);
    // F6 after reading keeps entry B and its caption on show but swaps in the entry buttons.
    Press(Qt::Key_F6);
    EXPECT_EQ(Form1->Edit3.Text(), "B");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 2 sur 2");
    EXPECT_TRUE(Form1->Button1.Visible());
    EXPECT_FALSE(Form1->Button3.Visible());
}

// After a list failed to open, the reading buttons still on screen touch nothing.
TEST_F(ReadingTest, ButtonsDoNothingWhenNoListIsOpen) {
    WriteStore("listes.vqz", {List("Base", "b"), List("Verbes", "v")});
    WriteStore("Verbes.vqz", {Pair("aller", "go")});
    StartWith("A B");
    Press(Qt::Key_F7);
    Click(Form1->Button2);
    // Verbes.vqz is made read-only so that picking it fails while PermissionsEnforced is active.
    // The window then has no open list.
    ASSERT_EQ(::chmod("Verbes.vqz", 0444), 0);
    {
        PermissionsEnforced enforced;
        if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";
        Pick(1);
    }
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    boxes.clear();
    ASSERT_FALSE(Form1->CurrentList);
    // With no list open, correcting, deleting and paging raise no message and leave Edit3 on B.
    for (TButton* b : {&Form1->Button3, &Form1->Button4, &Form1->Button2, &Form1->Button5}) Click(*b);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Form1->Edit3.Text(), "B");
    Shutdown();
    // Base.vqz was written back before the failed opening, so both of its entries are on disk.
    EXPECT_EQ(ReadStore("Base.vqz").size(), 2u) << "written back before the failed opening";
}

}  // namespace
