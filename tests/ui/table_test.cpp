// The list as a table, as a user works it: searching, filtering and sorting a
// list with accents and letter case, corrections, additions and deletions in
// place with the refusals of "Modifier", the cards that follow them, undo and
// redo of each, the journal after a kill, and the hard words of a history.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <chrono>
#include <cstdlib>

#include "Support.h"
#include "ui/Unit7.h"

namespace {

using namespace std::chrono;

// 09:00 UTC on 17/12/2026 plus `day` days.
std::int64_t Day(int day) {
    const sys_days start = year{2026} / December / 17;
    return duration_cast<milliseconds>((start + days{day} + hours{9}).time_since_epoch()).count();
}

const std::vector<Record> kWords = {
    {"le chat", "le chat", "the cat", "félin", ""},
    {"Élan", "Élan", "elk", "", ""},
    {"élève", "élève", "pupil", "à l'école", ""},
    {"œuvre", "œuvre", "work", "ŒUVRE d'art", ""},
    {"la rue", "la rue", "the street", "CHEMIN", ""},
    {"zèbre", "zèbre", "zebra", "rayé", ""},
    {"Ça", "Ça", "that", "", ""},
};

class TableTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        savedTz_ = std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ"))
                                                : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        SetClockForTesting([] { return Day(0); });
    }
    void TearDown() override {
        form.reset();
        memory.reset();
        list.reset();
        journal.reset();
        MainWindowTest::TearDown();
        SetClockForTesting({});
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // The table of the list "Base" holding `records`, as the main window
    // opens it: the list open, every change journaled, the database beside.
    void Open(const std::vector<Record>& records = kWords) {
        WriteStore("Base.vqz", records);
        list = std::make_unique<TInfos>("Base.vqz");
        journal = std::make_unique<TJournal>();
        journal->Open(kJournalFileName);
        if (!memory) memory = TMemoryDb::Open(kMemoryDbFileName).db;
        form = std::make_unique<TForm7>(nullptr);
        form->ShowTable({list.get(), "Base", "Français", "Anglais", journal.get(), memory.get(),
                         [this](const std::function<void(TMemoryDb&)>& write) { write(*memory); }});
        form->Show();
        table = form.get();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Handle()));
    }
    // Answers recorded on `day`, each right or wrong in turn.
    void Answer(const std::string& key, int direction,
                const std::vector<std::pair<int, bool>>& answers) {
        if (!memory) memory = TMemoryDb::Open(kMemoryDbFileName).db;
        for (const auto& [day, right] : answers) {
            memory->RecordAnswer(
                {Day(day), "Base", key, direction, right, RatingFor(right), 3000, kModeRevision});
        }
    }

    QTableView* View() { return static_cast<QTableView*>(table->Grid.Handle()); }
    std::string Cell(int col, int row) {
        return View()->model()->index(row, col).data().toString().toStdString();
    }
    std::string Title(int col) {
        return View()->model()->headerData(col, Qt::Horizontal).toString().toStdString();
    }
    // The first terms of the rows shown, the new row left out.
    std::vector<std::string> Shown() {
        std::vector<std::string> terms;
        for (int row = 0; row + 1 < View()->model()->rowCount(); ++row)
            terms.push_back(Cell(TForm7::kColTerm1, row));
        return terms;
    }
    std::vector<std::string> Terms() {
        std::vector<std::string> terms;
        for (const Record& r : RecordsOf(*list)) terms.push_back(r.term1);
        return terms;
    }
    void Search(const QString& text) { TypeInto(table->SearchEdit, text); }
    void ClickTitle(int col) {
        QHeaderView* header = View()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // A click on the cell, F2, the text typed over the cell's, Enter.
    void EditCell(int col, int row, const QString& text) {
        const QRect cell = View()->visualRect(View()->model()->index(row, col));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
        Key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        if (text.isEmpty()) Key(Qt::Key_Delete);
        TypeText(editor, text);
        Key(Qt::Key_Return);
    }
    // Selects the rows by clicks, the first plain, the others with Ctrl.
    void SelectRows(const std::vector<int>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QRect cell =
                View()->visualRect(View()->model()->index(rows[i], TForm7::kColTerm1));
            QTest::mouseClick(View()->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier, cell.center());
        }
    }
    std::vector<std::pair<std::string, int>> CardKeys() {
        std::vector<std::pair<std::string, int>> keys;
        for (const Card& c : memory->Cards("Base")) keys.emplace_back(c.key, c.direction);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::unique_ptr<TJournal> journal;
    std::unique_ptr<TInfos> list;
    std::unique_ptr<TMemoryDb> memory;
    std::unique_ptr<TForm7> form;
    // The table on show: `form`, or the main window's.
    TForm7* table = nullptr;

private:
    std::optional<std::string> savedTz_;
};

TEST_F(TableTest, ShowsEveryEntryInListOrderUnderTheLabelsWithTheSearchFieldFocused) {
    Open();
    EXPECT_EQ(form->Caption(), "Tableau de la liste : Base");
    EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit.Handle());
    const std::vector<std::string> titles = {"N°",
                                             "Français",
                                             "Anglais",
                                             "Commentaire",
                                             "État\nsur 2ième mot",
                                             "Prochaine révision\nsur 2ième mot",
                                             "Rappel\nsur 2ième mot",
                                             "Oublis\nsur 2ième mot",
                                             "État\nsur 1ier mot",
                                             "Prochaine révision\nsur 1ier mot",
                                             "Rappel\nsur 1ier mot",
                                             "Oublis\nsur 1ier mot"};
    for (int col = 0; col < TForm7::kColCount; ++col) EXPECT_EQ(Title(col), titles[col]);
    EXPECT_EQ(Shown(), Terms());
    EXPECT_EQ(Cell(TForm7::kColNumber, 2), "3");
    EXPECT_EQ(Cell(TForm7::kColTerm2, 2), "pupil");
    EXPECT_EQ(Cell(TForm7::kColComment, 2), "à l'école");
    EXPECT_EQ(Cell(TForm7::kColNumber, 7), "*") << "the new row, at the end";
    EXPECT_EQ(form->CountLabel.Caption(), "7 entrées");
}

TEST_F(TableTest, SearchIgnoresCaseAndAccentsInTheThreeTexts) {
    Open();
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"ELE", {"élève"}},
        {"eleve", {"élève"}},
        {"élan", {"Élan"}},
        {"OEUVRE", {"œuvre"}},   // a ligature is its two letters
        {"chemin", {"la rue"}},  // in the comment
        {"CAT", {"le chat"}},    // in the second term
        {"ca", {"le chat", "Ça"}},
        {"ecole", {"élève"}},
        {"zz", {}},
        {"", {"le chat", "Élan", "élève", "œuvre", "la rue", "zèbre", "Ça"}},
    };
    for (const Case& c : cases) {
        Search(QString::fromUtf8(c.typed));
        EXPECT_EQ(Shown(), c.shown) << c.typed;
        EXPECT_EQ(Cell(TForm7::kColNumber, static_cast<int>(c.shown.size())), "*") << c.typed;
    }
    Search(QStringLiteral("e"));
    EXPECT_EQ(form->CountLabel.Caption(), "6 sur 7 entrées");
    // One keystroke at a time, as typed.
    form->SearchEdit.SetText("");
    TypeText(form->SearchEdit.Handle(), QStringLiteral("ŒU"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"œuvre"});
    QTest::keyClick(form->SearchEdit.Handle(), Qt::Key_Backspace);
    QTest::keyClick(form->SearchEdit.Handle(), Qt::Key_Backspace);
    EXPECT_EQ(Shown().size(), 7u);
}

TEST_F(TableTest, TitlesSortByTheCollationAndBackNeverChangingTheFile) {
    Answer("zèbre", kAskSecond, {{-30, true}, {-20, false}, {-10, false}});
    Answer("le chat", kAskSecond, {{-5, false}});
    Answer("Ça", kAskSecond, {{-2, true}, {-1, false}});
    Open();
    const std::string file = Bytes("Base.vqz");
    ClickTitle(TForm7::kColTerm1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Ça", "Élan", "élève", "la rue", "le chat",
                                                 "œuvre", "zèbre"}));
    EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), TForm7::kColTerm1);
    ClickTitle(TForm7::kColTerm1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"zèbre", "œuvre", "le chat", "la rue", "élève",
                                                 "Élan", "Ça"}));
    EXPECT_TRUE(form->DescendingCheck.Checked());
    // Lapses, fewest first, then most; words never answered last either way.
    ClickTitle(TForm7::kColMemory + TForm7::kMemLapses);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"le chat", "Ça", "zèbre", "Élan", "élève", "œuvre",
                                                 "la rue"}));
    ClickTitle(TForm7::kColMemory + TForm7::kMemLapses);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"zèbre", "Ça", "le chat", "Élan", "élève", "œuvre",
                                                 "la rue"}));
    // With a search, the rows it lets through in the sort's order.
    ClickTitle(TForm7::kColComment);
    Search(QStringLiteral("E"));
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"Élan", "élève", "la rue", "le chat", "œuvre", "zèbre"}));
    // The keyboard's way: the sort list and its direction.
    auto* sortBox = static_cast<QComboBox*>(form->SortList.Handle());
    sortBox->setFocus();
    QTest::keyClick(sortBox, Qt::Key_Home);
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"le chat", "Élan", "élève", "œuvre", "la rue", "zèbre"}));
    EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), TForm7::kColNumber);
    QTest::keyClick(form->DescendingCheck.Handle(), Qt::Key_Space);
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"zèbre", "la rue", "œuvre", "élève", "Élan", "le chat"}));
    EXPECT_EQ(Cell(TForm7::kColNumber, 0), "6");
    EXPECT_EQ(Bytes("Base.vqz"), file);
    EXPECT_EQ(Terms(), (std::vector<std::string>{"le chat", "Élan", "élève", "œuvre", "la rue",
                                                 "zèbre", "Ça"}));
    EXPECT_FALSE(form->Changed());
}

TEST_F(TableTest, MemoryColumnsAndHardWordsComeFromTheHistory) {
    // zèbre, asked on its second term: right once, then wrong eight times.
    std::vector<std::pair<int, bool>> zebra = {{-40, true}};
    for (int day = -30; day < -22; ++day) zebra.emplace_back(day, false);
    Answer("zèbre", kAskSecond, zebra);
    Answer("zèbre", kAskFirst, {{-3, true}, {-2, false}, {-1, false}});
    // le chat, right today on its first term: due in 2 days, recalled for sure.
    Answer("le chat", kAskFirst, {{0, true}});
    // élan, right at growing intervals: known.
    Answer("Élan", kAskSecond,
           {{-200, true}, {-190, true}, {-160, true}, {-100, true}, {-1, true}});
    Open();
    const int state2 = TForm7::kColMemory + TForm7::kMemState;
    const int state1 = TForm7::kColMemory + 4 + TForm7::kMemState;
    EXPECT_EQ(Cell(state2, 5), "difficile");
    EXPECT_EQ(Cell(state2 + TForm7::kMemLapses, 5), "8");
    EXPECT_EQ(Cell(state1, 5), "en apprentissage");
    EXPECT_EQ(Cell(state1 + TForm7::kMemLapses, 5), "2");
    EXPECT_EQ(Cell(state1, 0), "en apprentissage");
    EXPECT_EQ(Cell(state1 + TForm7::kMemRecall, 0), "100 %");
    EXPECT_EQ(Cell(state1 + TForm7::kMemDue, 0),
              FrenchDate(LocalMidnightMs(LocalDayNumber(Day(2)))));
    EXPECT_EQ(Cell(state1 + TForm7::kMemLapses, 0), "0");
    EXPECT_EQ(Cell(state2, 1), "connu");
    EXPECT_EQ(Cell(state2, 0), "nouveau");
    for (int kind : {TForm7::kMemDue, TForm7::kMemRecall, TForm7::kMemLapses}) {
        EXPECT_EQ(Cell(state2 + kind, 0), "")
            << "a word never answered has no " << Title(state2 + kind);
    }
    // The hard word in bold, and alone under "Mots difficiles seulement".
    EXPECT_TRUE(
        View()->model()->index(5, TForm7::kColTerm1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(
        View()->model()->index(4, TForm7::kColTerm1).data(Qt::FontRole).value<QFont>().bold());
    QTest::mouseClick(form->HardOnlyCheck.Handle(), Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<std::string>{"zèbre"});
    EXPECT_EQ(form->CountLabel.Caption(), "1 sur 7 entrées");
    Search(QStringLiteral("chat"));
    EXPECT_TRUE(Shown().empty());
    QTest::mouseClick(form->HardOnlyCheck.Handle(), Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<std::string>{"le chat"});
}

TEST_F(TableTest, CorrectionsKeepTheirPlaceObeyTheRulesOfModifierAndTakeTheCards) {
    Answer("élève", kAskSecond, {{-3, true}});
    Answer("élève", kAskFirst, {{-3, false}});
    Open();
    const std::string file = Bytes("Base.vqz");
    ClickTitle(TForm7::kColTerm1);  // sorted: Ça, Élan, élève, ...
    // A first term that another entry has: the message, the editor again with the text typed.
    EditCell(TForm7::kColTerm1, 2, QStringLiteral("Élan"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Élan : existe déjà dans le fichier"});
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "Élan");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(form->Changed());
    // An empty term changes nothing, and says nothing, as "Modifier".
    EditCell(TForm7::kColTerm2, 2, QString());
    EXPECT_EQ(Cell(TForm7::kColTerm2, 2), "pupil");
    EXPECT_TRUE(MessageTexts().empty());

    // A new first term: the entry stays third in the list, its key follows,
    // both its cards move, and the sorted view keeps the row where it is.
    EditCell(TForm7::kColTerm1, 2, QStringLiteral("écolier"));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(RecordsOf(*list)[2], (Record{"écolier", "écolier", "pupil", "à l'école", ""}));
    EXPECT_EQ(Cell(TForm7::kColTerm1, 2), "écolier");
    EXPECT_EQ(CardKeys(),
              (std::vector<std::pair<std::string, int>>{{"écolier", 1}, {"écolier", 2}}));
    EXPECT_EQ(Cell(TForm7::kColMemory + TForm7::kMemLapses, 2), "0")
        << "its memory stays beside it";
    // Its own first term, and texts beyond the code page and the limit.
    EditCell(TForm7::kColTerm1, 2, QStringLiteral("écolier"));
    EditCell(TForm7::kColComment, 2, QStringLiteral("ω ") + QString(260, QLatin1Char('x')));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(RecordsOf(*list)[2].comment, "? " + std::string(251, 'x'));
    EXPECT_EQ(Terms(), (std::vector<std::string>{"le chat", "Élan", "écolier", "œuvre", "la rue",
                                                 "zèbre", "Ça"}));
    EXPECT_TRUE(form->Changed());
    EXPECT_EQ(Bytes("Base.vqz"), file) << "the file is written when the list's other changes are";
}

TEST_F(TableTest, DeletionAsksFirstAndTakesTheCardsNewRowsAddEntries) {
    Answer("œuvre", kAskSecond, {{-3, true}});
    Answer("la rue", kAskFirst, {{-3, true}});
    Open();
    SelectRows({3, 4});
    boxAnswer = "Non";
    Key(Qt::Key_Delete);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Supprimer 2 entrées ?"});
    EXPECT_EQ(list->Count(), 7);
    boxAnswer = "";
    Key(Qt::Key_Delete);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Supprimer 2 entrées ?"});
    EXPECT_EQ(Terms(), (std::vector<std::string>{"le chat", "Élan", "élève", "zèbre", "Ça"}));
    EXPECT_TRUE(CardKeys().empty());
    EXPECT_EQ(Cell(TForm7::kColNumber, 3), "4");
    EXPECT_EQ(form->CountLabel.Caption(), "5 entrées");
    SelectRows({0});
    Key(Qt::Key_Delete);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Supprimer 1 entrée ?"});

    // The new row: a first term taken is refused as in entry mode; both terms make an entry.
    const int last = View()->model()->rowCount() - 1;
    EditCell(TForm7::kColTerm1, last, QStringLiteral("Élan"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Élan : existe déjà dans le fichier"});
    Key(Qt::Key_Escape);
    EditCell(TForm7::kColTerm1, last, QStringLiteral("le loup"));
    EXPECT_EQ(list->Count(), 4) << "not without its second term";
    EXPECT_EQ(Cell(TForm7::kColTerm1, last), "le loup");
    EditCell(TForm7::kColTerm2, last, QStringLiteral("the wolf"));
    EXPECT_EQ(RecordsOf(*list).back(), Pair("le loup", "the wolf"));
    EXPECT_EQ(Cell(TForm7::kColNumber, last), "5");
    EXPECT_EQ(Cell(TForm7::kColNumber, last + 1), "*");
    EXPECT_EQ(Cell(TForm7::kColTerm1, last + 1), "");
}

TEST_F(TableTest, UndoAndRedoTakeBackEachKindOfChangeInOrderWithItsCards) {
    Answer("élève", kAskSecond, {{-3, true}});
    Answer("la rue", kAskFirst, {{-4, false}, {-3, true}});
    Open();
    const std::vector<Record> original = RecordsOf(*list);
    const auto cards = memory->Cards("Base");
    EditCell(TForm7::kColTerm1, 2, QStringLiteral("écolier"));
    SelectRows({1, 4});
    Key(Qt::Key_Delete);
    const int last = View()->model()->rowCount() - 1;
    EditCell(TForm7::kColTerm1, last, QStringLiteral("le loup"));
    EditCell(TForm7::kColTerm2, last, QStringLiteral("the wolf"));
    const std::vector<Record> changed = RecordsOf(*list);
    ASSERT_EQ(changed.size(), 6u);
    MessageTexts();

    View()->setFocus();
    Key(Qt::Key_Z, Qt::ControlModifier);  // the addition
    EXPECT_EQ(RecordsOf(*list).size(), 5u);
    Key(Qt::Key_Z,
        Qt::ControlModifier);  // the deletion: both back at their places, la rue with its card
    EXPECT_EQ(Terms(), (std::vector<std::string>{"le chat", "Élan", "écolier", "œuvre", "la rue",
                                                 "zèbre", "Ça"}));
    EXPECT_EQ(form->Grid.SelectedRows(), (std::vector<int>{1, 4}));
    Key(Qt::Key_Z, Qt::ControlModifier);  // the correction, its card back under its first term
    EXPECT_EQ(RecordsOf(*list), original);
    EXPECT_EQ(memory->Cards("Base"), cards);
    Key(Qt::Key_Z, Qt::ControlModifier);  // nothing more to take back
    EXPECT_EQ(RecordsOf(*list), original);

    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(RecordsOf(*list), changed);
    EXPECT_EQ(CardKeys(), (std::vector<std::pair<std::string, int>>{{"écolier", 2}}));
    EXPECT_TRUE(MessageTexts().empty());

    // A new change ends what can be redone; the search field keeps its own Ctrl+Z.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EditCell(TForm7::kColComment, 0, QStringLiteral("chat"));
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(RecordsOf(*list)[0].comment, "chat");
    EXPECT_EQ(RecordsOf(*list).size(), 5u);
    Search(QStringLiteral("zèbre"));
    QTest::keyClick(form->SearchEdit.Handle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RecordsOf(*list)[0].comment, "chat");
}

TEST_F(TableTest, AfterAKillTheJournalGivesBackEveryChangeAndUndo) {
    Open();
    EditCell(TForm7::kColTerm2, 1, QStringLiteral("moose"));
    SelectRows({3});
    Key(Qt::Key_Delete);
    View()->setFocus();
    Key(Qt::Key_Z, Qt::ControlModifier);
    SelectRows({5, 6});
    Key(Qt::Key_Delete);
    const std::vector<Record> shown = RecordsOf(*list);
    // Killed: the list's file was never written, the journal holds it all.
    form.reset();
    journal.reset();
    list.reset();
    const TRecovery recovery = TJournal::Recover(kJournalFileName);
    EXPECT_TRUE(recovery.Found);
    EXPECT_EQ(recovery.Changes, 4);
    EXPECT_TRUE(recovery.Failure.empty()) << recovery.Failure;
    EXPECT_EQ(ReadStore("Base.vqz"), shown);
    EXPECT_EQ(ReadStore("Base.vqz")[1], (Record{"Élan", "Élan", "moose", "", ""}));
}

TEST_F(TableTest, EscapeOrFermerCloses) {
    Open();
    EXPECT_TRUE(form->Handle()->isVisible());
    QTest::keyClick(form->SearchEdit.Handle(), Qt::Key_Escape);
    EXPECT_FALSE(form->Handle()->isVisible());
    form->Show();
    Click(form->CloseButton);
    EXPECT_FALSE(form->Handle()->isVisible());
}

// Through the main window: Ctrl+T opens the open list's table, which the quiz
// and the revision refuse; its changes are journaled with the main window's,
// and reading starts again from the first entry.
TEST_F(TableTest, CtrlTOpensTheOpenListAndAKillAfterAnEditLosesNothing) {
    WriteStore("listes.vqz", {List("Base", "Fichier de base ne peut-être supprimé")});
    WriteStore("info.vqz", {Record{std::string(kLabelsKey), "Français", "Anglais", "", ""}});
    WriteStore("Base.vqz", kWords);
    Start();
    Press(Qt::Key_F7);
    ASSERT_EQ(Form1->Edit3.Text(), "le chat");
    onDialog = [this](TForm& shown) {
        ASSERT_EQ(&shown, Form1->Form7.get());
        table = Form1->Form7.get();
        // Its owner being active, Qt counts it active before it has the keyboard.
        ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.Handle()->isActiveWindow(); }));
        EXPECT_EQ(Title(TForm7::kColTerm1), "Français");
        EXPECT_EQ(Shown().size(), 7u);
        EditCell(TForm7::kColTerm2, 0, QStringLiteral("the kitten"));
        SelectRows({6});
        Key(Qt::Key_Delete);
        QTest::keyClick(table->SearchEdit.Handle(), Qt::Key_Escape);
    };
    QTest::keyClick(Form1->Handle(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Supprimer 1 entrée ?"});
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 6");
    EXPECT_EQ(Form1->Edit3.Text(), "");
    Click(Form1->Button2);
    EXPECT_EQ(Form1->Edit4.Text(), "the kitten");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1 sur 6");

    Kill();
    Start();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Modifications récupérées après un arrêt inattendu : 2"});
    std::vector<Record> expected = kWords;
    expected[0].term2 = "the kitten";
    expected.pop_back();
    EXPECT_EQ(RecordsOf(*Form1->CurrentList), expected);

    Press(Qt::Key_F8);
    QTest::keyClick(Form1->Handle(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{
                  "Gestion des listes disponible uniquement en mode lecture ou enregistrement"});
}

TEST_F(TableTest, TheProgressWindowCountsHardWordsInEachDirection) {
    std::vector<std::pair<int, bool>> lapses = {{-40, true}};
    for (int day = -30; day < -22; ++day) lapses.emplace_back(day, false);
    Answer("zèbre", kAskSecond, lapses);
    Answer("Ça", kAskSecond, lapses);
    lapses.pop_back();  // seven: not yet hard
    Answer("le chat", kAskFirst, lapses);
    WriteStore("listes.vqz", {List("Base", "Fichier de base ne peut-être supprimé")});
    WriteStore("Base.vqz", kWords);
    Start();
    onDialog = [](TForm& shown) {
        ASSERT_EQ(&shown, Form1->Form6.get());
        EXPECT_EQ(Form1->Form6->GroupBox1.Hard.Caption(), "2");
        EXPECT_EQ(Form1->Form6->GroupBox2.Hard.Caption(), "0");
    };
    Choose(Form1->Progres1);
    EXPECT_EQ(dialogs, 1);
}

}  // namespace
