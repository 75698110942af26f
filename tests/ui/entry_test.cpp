// Typing pairs and language labels into the main window and pressing "Enregistrer".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Support.h"

namespace {

// Both label edits are checked on every press; this is the only message expected when Edit1 or
// Edit2 is empty.
const std::string kEmptyLabels = "Le libellé du premier element et/ou le deuxième ne peuvent être vide!!!";

// Each test begins with the window already started, so Form1's edits, CurrentList and LabelsRecord
// exist before the first press.
class EntryTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Start();
    }
    // An empty comment is still typed, so Edit5 is cleared rather than keeping text from an
    // earlier call.
    void Enter(const QString& first, const QString& second, const QString& comment = {}) {
        TypeInto(Form1->Edit3, first);
        TypeInto(Form1->Edit4, second);
        TypeInto(Form1->Edit5, comment);
        Click(Form1->Button1);
    }
    // Reads the list in memory, which a press changes at once while Base.vqz waits for a list
    // change or shutdown.
    std::vector<Record> ListInMemory() { return RecordsOf(*Form1->CurrentList); }
};

TEST_F(EntryTest, PairsAreAddedOncePerExactFirstTerm) {
    Enter("chat", "cat", "animal");
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
    EXPECT_EQ(Form1->Edit3.Text(), "chat") << "the fields keep what was typed";
    EXPECT_EQ(Form1->Edit5.Text(), "animal");

    // The edits still hold "chat", "cat" and "animal", so this press repeats the exact same pair.
    Click(Form1->Button1);  // the same pair again
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"chat : existe déjà dans le fichier"});
    // A different second term is refused too: the first term alone is the key.
    Enter("chat", "kitten");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"chat : existe déjà dans le fichier"});

    // Letter case and blanks make another key; an empty comment is fine.
    for (const QString& first : {QStringLiteral("Chat"), QStringLiteral(" chat"), QStringLiteral("chat ")}) {
        Enter(first, "cat");
    }
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 4");
    // The comment "animal" appears only in the first record, the one entered with a comment; the
    // other three were entered without one.
    EXPECT_EQ(ListInMemory(), (std::vector<Record>{{"chat", "chat", "cat", "animal", ""},
                                                   Pair("Chat", "cat"),
                                                   Pair(" chat", "cat"),
                                                   Pair("chat ", "cat")}));
    // Up to here everything is in memory; the last test shows when the file is written.
    EXPECT_FALSE(std::filesystem::exists("Base.vqz")) << "nothing is written by a press";
}

TEST_F(EntryTest, AnEmptyTermAddsNothingWithoutAWord) {
    // Each case leaves one term empty; none adds a record and none shows a box, as checked after
    // the loop.
    for (const auto& [first, second] : {std::pair{"", "cat"}, std::pair{"chat", ""}, std::pair{"", ""}}) {
        Enter(first, second, "note");
    }
    // A single space is not empty, so this pair is the only one kept.
    Enter(" ", " ");  // blanks are text
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(ListInMemory(), std::vector<Record>{Pair(" ", " ")});
}

TEST_F(EntryTest, LongTermsAreKeptWholeAndForeignCharactersBecomeQuestionMarks) {
    // Both terms are longer than the edit takes; the expected record at the end shows each cut to
    // 253 characters.
    const QString longFirst = QString(300, QChar(u'é'));
    const QString longSecond = QString(253, QChar(u'x'));
    Enter(longFirst, longSecond);
    // The expected result keeps "€" and turns each of the other three characters into "?".
    Enter(QStringLiteral("日本"), QStringLiteral("Ω€"));
    // Shutdown writes Base.vqz, so what follows checks the stored file and not the list in memory.
    Shutdown();
    const std::vector<Record> stored = ReadStore("Base.vqz");
    ASSERT_EQ(stored.size(), 2u);
    std::string e253;
    // Built one "é" at a time so the expected value counts 253 characters, not bytes.
    for (int i = 0; i < 253; ++i) e253 += "é";
    EXPECT_EQ(stored[0], Pair(e253, std::string(253, 'x'))) << "the edit takes 253 characters";
    EXPECT_EQ(stored[1], Pair("??", "?€"));
}

TEST_F(EntryTest, EmptyLabelsAreRefusedBeforeAnythingElse) {
    // The refusal comes before the pair is checked or added, so the list stays empty.
    TypeInto(Form1->Edit2, "");
    Enter("chat", "cat");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kEmptyLabels});
    EXPECT_EQ(Form1->CurrentList->Count(), 0);
    TypeInto(Form1->Edit2, "Anglais");
    TypeInto(Form1->Edit1, "");
    Click(Form1->Button1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kEmptyLabels});
    // The refused press stored nothing: the labels record keeps its earlier second label.
    EXPECT_EQ(std::string(Form1->LabelsRecord->Term2()), "Autre langue....");
}

TEST_F(EntryTest, ChangedLabelsReplaceTheLabelsRecord) {
    // The pointer is kept so the test can tell whether a press keeps the same record object or
    // replaces it.
    const TInfoPtr first = Form1->LabelsRecord;
    Enter("chat", "cat");
    EXPECT_EQ(Form1->LabelsRecord, first) << "unchanged labels leave the record alone";

    // Changed without a pair: stored, silently, and nothing else.
    TypeInto(Form1->Edit1, "Anglais");
    // With Edit3 empty no pair is added, so the count stays at 1 from "chat" and only the labels
    // change.
    TypeInto(Form1->Edit3, "");
    Click(Form1->Button1);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(std::string(Form1->LabelsRecord->Term1()), "Anglais");
    EXPECT_EQ(Form1->CurrentList->Count(), 1);
    EXPECT_EQ(Form1->Label3.Caption(), "Mot (Anglais) :") << "the captions follow at once";
    EXPECT_EQ(Form1->Label4.Caption(), "Mot (Autre langue....) :");

    // A, then B, then A again: each press replaces the record.
    TypeInto(Form1->Edit1, "Français");
    Enter("chien", "dog");
    EXPECT_EQ(std::string(Form1->LabelsRecord->Term1()), "Français");
    EXPECT_EQ(Form1->Label3.Caption(), "Mot (Français) :");
    // The text is back to its first value, yet the object is new: a press with changed labels
    // replaces the record instead of restoring the old one.
    EXPECT_NE(Form1->LabelsRecord, first);
    // Replacing leaves a single record in InfoStore; it does not add one per press.
    EXPECT_EQ(Form1->InfoStore->Count(), 1);
    Shutdown();
    // The key string is compared as it stands; only the labels from the last press reach info.vqz.
    EXPECT_EQ(ReadStore("info.vqz"), (std::vector<Record>{{"info1251616112", "Français", "Autre langue....", "", ""}}));

    // Labels typed but never stored are lost; the stored ones come back,
    // with the captions the last press showed.
    Start();
    EXPECT_EQ(Form1->Label3.Caption(), "Mot (Français) :");
    EXPECT_EQ(Form1->Label4.Caption(), "Mot (Autre langue....) :");
    // Typed without a press, so this label is not stored and Edit1 comes back as "Français".
    TypeInto(Form1->Edit1, "Espagnol");
    Shutdown();
    Start();
    EXPECT_EQ(Form1->Edit1.Text(), "Français");
}

TEST_F(EntryTest, PairsReachTheFileOnAListChangeAndAtShutdown) {
    // The window is stopped first so listes.vqz can be replaced before the next start reads it.
    Shutdown();
    WriteStore("listes.vqz", {List("Base", "b"), List("Verbes", "v")});
    Start();
    Enter("chat", "cat");
    // Changing the list writes the pairs of the list being left to Base.vqz.
    Pick(1);  // Verbes
    EXPECT_EQ(ReadStore("Base.vqz"), std::vector<Record>{Pair("chat", "cat")});
    Enter("aller", "go");
    // Shutdown writes the list that is open at that moment, here Verbes.
    Shutdown();
    EXPECT_EQ(ReadStore("Verbes.vqz"), std::vector<Record>{Pair("aller", "go")});
    Start();
    // Each list holds one pair, so the caption reads 1 whichever list opens.
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
}

// Start-ups that stopped half-way: "Enregistrer" uses only what exists.
struct Unreadable {
    // The store made read-only before the start.
    const char* file;
    bool labelsStored;  // there is an InfoStore to take them
};
// The case's file in test names and output, not its bytes.
void PrintTo(const Unreadable& c, std::ostream* os) { *os << c.file; }

// No SetUp override calls Start, so each case prepares and locks its file before starting the
// window itself.
class EntryAfterFailedStartTest : public MainWindowTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(EntryAfterFailedStartTest, NeverUsesAMissingStoreOrRecord) {
    const Unreadable& c = GetParam();
    // Base.vqz gets a pair; the other two files get a list entry naming Base.
    if (std::string(c.file) == "Base.vqz") {
        WriteStore(c.file, {Pair("un", "one")});
    } else {
        WriteStore(c.file, {List("Base", "b")});
    }
    // Read-only for everyone, so the start fails with the access-denied box.
    ASSERT_EQ(::chmod(c.file, 0444), 0);
    {
        // Root ignores permission bits; the guard makes them count only around Start, and the test
        // is skipped where that cannot be done.
        PermissionsEnforced enforced;
        if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";
        Start();
    }
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    ASSERT_FALSE(Form1->CurrentList);
    ASSERT_FALSE(Form1->LabelsRecord);
    TypeInto(Form1->Edit3, "chat");
    TypeInto(Form1->Edit4, "cat");
    Click(Form1->Button1);
    // The only box is still the one from the failed start.
    EXPECT_EQ(boxes.size(), 1u) << "no new box";
    EXPECT_EQ(Form1->Edit3.Text(), "chat") << "the pair waits in the edits";
    EXPECT_EQ(Form1->Edit4.Text(), "cat");
    // A labels record is made only when an InfoStore exists; when info.vqz was the unreadable file
    // there is none.
    EXPECT_EQ(static_cast<bool>(Form1->LabelsRecord), c.labelsStored);
    Shutdown();
    if (c.labelsStored) {
        EXPECT_EQ(ReadStore("info.vqz"),
                  (std::vector<Record>{{"info1251616112", "Français", "Autre langue....", "", ""}}));
    }
}

// Test names keep the part before the first dot, giving info, listes and Base.
INSTANTIATE_TEST_SUITE_P(Stores, EntryAfterFailedStartTest,
                         ::testing::Values(Unreadable{"info.vqz", false}, Unreadable{"listes.vqz", true},
                                           Unreadable{"Base.vqz", true}),
                         [](const ::testing::TestParamInfo<Unreadable>& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
