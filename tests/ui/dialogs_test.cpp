/*
 * Tests of the program's three dialogs: the list dialog (F2 or its menu item), the quiz length
 * dialog (F5 or its menu item) and the About box. Each dialog is modal, so a test sets the
 * fixture's onDialog hook before the key press or menu click that shows it. The test then clicks
 * and types inside that hook while the dialog is open, and clears the hook once the press returns.
 * DialogsTest wraps this for the list dialog and the quiz length, and ListsTest adds three
 * prepared lists whose word files carry a tail, so that a rewrite shows in a file's size. The
 * checks read the main window's fields, its stores and the bytes left in the working directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <filesystem>
#include <functional>

#include "Support.h"

namespace {

// The user's ways with a dialog's controls, besides the fixture's Click and TypeInto.
// A radio button takes clicks on its mark and caption, at its left.
void ClickRadio(TRadioButton& radio) {
    QTest::mouseClick(radio.Handle(), Qt::LeftButton, {}, QPoint(6, 8));
}
// Replaces the whole text of an edit with the clipboard's, as after Ctrl+A, Ctrl+V.
void PasteOver(TEdit& edit, const QString& text) {
    // The clipboard lets text reach the edit that keys cannot type, such as a tab, a line break or
    // a control character. Ctrl+A first selects everything, so the paste replaces the old text
    // rather than inserting at the cursor.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit.Handle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit.Handle(), Qt::Key_V, Qt::ControlModifier);
}
// Works like the fixture's Pick, but for any combo box, the dialog's own included. The popup is
// opened and the centre of row `index` is clicked in its view, so the selection comes through a
// click, as a user's would, rather than a set index.
void PickIn(TComboBox& box, int index) {
    auto* combo = static_cast<QComboBox*>(box.Handle());
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QRect row = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
}
// Reads the items in the order the box holds them; for a sorted box that is the sorted order the
// tests compare with.
std::vector<std::string> ItemsOf(const TComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.Items().Count(); ++i) items.push_back(box.Items()[i]);
    return items;
}

// Message texts the program shows, compared exactly with the text each recorded box held.
const std::string kRemoved =
    "Liste supprimée! (note : le fichier est enlevé de la liste mais non supprimé physiquement)";
const std::string kBracket = "\"(\" caractère interdit";
const std::string kFileCharacters = R"(Caractères interdits dans le nom : \ / : * ? " < > |)";
const std::string kQuizRefusal =
    "Gestion des listes disponible uniquement en mode lecture ou enregistrement";
const std::string kEndOfQuiz = "------------------------FIN DU TEST------------------------";

class DialogsTest : public MainWindowTest {
protected:
    // Shows the list dialog with F2 and lets `act` work on it while it is open.
    void InListDialog(const std::function<void(TForm2&)>& act) {
        // The count is taken first so that the check after the press proves this press showed
        // exactly one dialog.
        const int before = dialogs;
        // The hook runs while the dialog is modal, inside Press. It captures `act` by reference,
        // which stays valid because the hook is cleared before this function returns.
        onDialog = [&](TForm& form) {
            // An ASSERT inside the hook returns from the hook alone, so `act` never runs on a
            // wrong form, while the count check below still runs.
            ASSERT_EQ(&form, Form1->Form2.get());
            EXPECT_EQ(QApplication::activeModalWidget(), form.Handle());
            act(*Form1->Form2);
        };
        Press(Qt::Key_F2);
        // Cleared at once, so a dialog shown later with no hook set is not handled by this test's
        // code.
        onDialog = nullptr;
        EXPECT_EQ(dialogs, before + 1) << "the dialog was shown";
    }
    // Puts a name and a description into the dialog and presses `button`.
    static void Submit(TForm2& d, TButton& button, const QString& name,
                       const QString& description) {
        // TypeInto deletes the selected text when given an empty text, so an empty QString leaves
        // the field empty, as the refused-operation cases need.
        TypeInto(d.Edit1, name);
        TypeInto(d.Edit2, description);
        Click(button);
    }
    // Chooses a quiz length in the dialog that F5 shows, and closes it with "OK".
    void ChooseQuizLength(TRadioButton TForm4::*radio) {
        // Follows the same hook pattern as InListDialog: the radio is clicked and OK pressed while
        // the dialog is modal. `radio` is a member pointer, so one helper serves all five buttons.
        onDialog = [&](TForm&) {
            ClickRadio(Form1->Form4.get()->*radio);
            Click(Form1->Form4->Button1);
        };
        Press(Qt::Key_F5);
        onDialog = nullptr;
    }
    // Runs the quiz on show to its end with "Suivant->"; returns how many
    // questions it asked.
    int QuestionsAsked() {
        int asked = 0;
        // Clicks "Suivant->" until the first message box appears, which the quiz's end shows; the
        // cap of 1000 ends a quiz that never finishes instead of hanging the test. After each
        // click, AwaitingAnswer being true counts one question asked.
        for (int click = 0; click < 1000 && boxes.empty(); ++click) {
            Click(Form1->Button2);
            if (Form1->AwaitingAnswer) ++asked;
        }
        // MessageTexts also empties boxes, so the next quiz starts with none recorded.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kEndOfQuiz});
        return asked;
    }
};

// Three lists with word files whose tails, shorter than a record, show when
// a file has been written back.
class ListsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // listes.vqz holds the three lists in the unsorted order of kLists; the selectors show
        // them sorted, as in kItems.
        WriteStore("listes.vqz", kLists);
        WriteStore("animaux.vqz", {Pair("chat", "cat"), Pair("chien", "dog")});
        WriteStore("Verbes.vqz", {Pair("aller", "go"), Pair("venir", "come"), Pair("voir", "see")});
        // Four bytes are appended after the save; WrittenBack later looks for their absence.
        WriteBytes("animaux.vqz", Bytes("animaux.vqz") + "tail");
        WriteBytes("Verbes.vqz", Bytes("Verbes.vqz") + "tail");
        // Started last, so the program reads the files as written here.
        Start();
    }
    // The appended four bytes, fewer than a record, put the size off a multiple of 1275. A
    // multiple again means the program rewrote the file from its records and dropped the tail.
    static bool WrittenBack(const std::string& file) { return Bytes(file).size() % 1275 == 0; }

    // Kept in file order, which RecordsOf and ReadStore return. kItems holds the same three in the
    // sorted order the selectors show, each name followed by its description in brackets.
    const std::vector<Record> kLists = {List("Verbes", "Liste 1"), List("Base", "b"),
                                        List("animaux", "bêtes")};
    const std::vector<std::string> kItems = {"animaux(bêtes)", "Base(b)", "Verbes(Liste 1)"};
};

TEST_F(DialogsTest, DialogsAsDesigned) {
    Start();
    // Each dialog is made at its first showing.
    onDialog = [](TForm&) {};
    // A hook that does nothing lets each showing pass, so all three dialogs come to exist; their
    // controls are read below, after the showings.
    Press(Qt::Key_F2);
    Press(Qt::Key_F5);
    Choose(Form1->MnemovaV1001);
    onDialog = nullptr;
    struct Row {
        TControl* control;
        TWinControl* parent;
        int left, top, width, height;  // width 0: a label, sized to its caption
        int tabOrder;                  // -1: none
    };
    // Form1 holds the dialogs, and each exists only after the showings above.
    TForm2& d2 = *Form1->Form2;
    TForm3& d3 = *Form1->Form3;
    TForm4& d4 = *Form1->Form4;
    // Each row gives one control's expected parent, position, size and tab order; the loop below
    // checks the rows one by one.
    const Row rows[] = {
        {&d2.Label1, &d2, 8, 8, 0, 0, -1},
        {&d2.Edit1, &d2, 87, 5, 347, 21, 2},
        {&d2.Label2, &d2, 8, 40, 0, 0, -1},
        {&d2.Edit2, &d2, 87, 37, 347, 21, 3},
        {&d2.Button2, &d2, 87, 64, 162, 25, 4},
        {&d2.Button3, &d2, 248, 64, 186, 25, 5},
        {&d2.ComboBox1, &d2, 8, 100, 329, 21, 0},
        {&d2.Button1, &d2, 359, 96, 75, 25, 1},
        {&d2.Button4, &d2, 192, 137, 75, 25, 6},
        {&d3.Button1, &d3, 120, 157, 75, 25, 0},
        {&d3.GroupBox1, &d3, 8, 8, 307, 143, 1},
        {&d3.Label1, &d3.GroupBox1, 72, 21, 0, 0, -1},
        {&d3.Label2, &d3.GroupBox1, 110, 40, 0, 0, -1},
        {&d3.Label3, &d3.GroupBox1, 120, 107, 0, 0, -1},
        {&d4.RadioGroup1, &d4, 8, 8, 137, 145, 0},
        {&d4.RadioButton1, &d4, 56, 32, 113, 17, 1},
        {&d4.RadioButton2, &d4, 56, 55, 113, 17, 2},
        {&d4.RadioButton3, &d4, 56, 78, 113, 17, 3},
        {&d4.RadioButton4, &d4, 56, 101, 113, 17, 4},
        {&d4.RadioButton5, &d4, 56, 124, 113, 17, 5},
        {&d4.Button1, &d4, 24, 159, 75, 25, 6},
    };
    for (const Row& r : rows) {
        // Rows carry no name, so the position printed with a failure tells which row it was.
        SCOPED_TRACE(::testing::Message() << r.left << ',' << r.top);
        EXPECT_EQ(r.control->Parent(), r.parent);
        EXPECT_EQ(r.control->Left(), r.left);
        EXPECT_EQ(r.control->Top(), r.top);
        // A label, given width 0 in the table, is sized to its caption, so only its right edge is
        // checked, against its parent's width.
        if (r.width > 0) {
            EXPECT_EQ(r.control->Width(), r.width);
            EXPECT_EQ(r.control->Height(), r.height);
        } else {
            EXPECT_LE(r.control->Left() + r.control->Width(), r.parent->Width())
                << "fits its frame";
        }
        // Labels take no tab stop, and -1 skips the tab order check for them.
        if (r.tabOrder >= 0) {
            EXPECT_EQ(r.control->TabOrder(), r.tabOrder);
        }
    }

    EXPECT_EQ(d2.Label1.Caption(), "Nouveau nom :");
    EXPECT_EQ(d2.Label2.Caption(), "Commentaire :");
    EXPECT_EQ(d2.Edit1.Text(), "Base2");
    EXPECT_EQ(d2.Edit2.Text(), "Fichier secondaire");
    EXPECT_EQ(d2.Edit1.MaxLength(), 253);
    EXPECT_EQ(d2.Edit2.MaxLength(), 253);
    EXPECT_EQ(d2.Button2.Caption(), "Ajouter nouvelle liste");
    EXPECT_EQ(d2.Button3.Caption(), "Modifier");
    EXPECT_EQ(d2.Button1.Caption(), "Supprimer");
    EXPECT_EQ(d2.Button4.Caption(), "OK");
    EXPECT_TRUE(d2.ComboBox1.Sorted());
    EXPECT_EQ(d2.ComboBox1.Text(), "") << "its designed text is cleared as it shows";

    EXPECT_EQ(d3.Label1.Caption(), "Mnemova V 1.02");
    EXPECT_EQ(d3.Label2.Caption(), "11 Septembre 2007");
    EXPECT_FALSE(d3.Label3.Caption().empty());
    EXPECT_EQ(d3.GroupBox1.Caption(), "");
    EXPECT_EQ(d3.Button1.Caption(), "OK");

    // Only RadioButton2, "20", starts checked, which matches the default of 20 questions per quiz
    // that the quiz length test reads.
    const std::vector<std::pair<TRadioButton*, const char*>> radios = {{&d4.RadioButton1, "10"},
                                                                       {&d4.RadioButton2, "20"},
                                                                       {&d4.RadioButton3, "30"},
                                                                       {&d4.RadioButton4, "40"},
                                                                       {&d4.RadioButton5, "50"}};
    for (const auto& [radio, caption] : radios) {
        EXPECT_EQ(radio->Caption(), caption);
        EXPECT_EQ(radio->Checked(), radio == &d4.RadioButton2) << caption;
    }
    EXPECT_EQ(d4.Button1.Caption(), "OK");
}

// The list dialog --------------------------------------------------------------

TEST_F(ListsTest, DialogShowsTheListsSortedWithNoneSelected) {
    InListDialog([&](TForm2& d) {
        // The lowercase "animaux" comes before "Base", so the box does not sort by byte value.
        EXPECT_EQ(ItemsOf(d.ComboBox1), kItems);
        EXPECT_EQ(d.ComboBox1.ItemIndex(), -1);
        EXPECT_EQ(d.ComboBox1.Text(), "");
        EXPECT_EQ(d.Edit1.Text(), "Base2") << "the designed texts, the first time";
        EXPECT_EQ(d.Edit2.Text(), "Fichier secondaire");
        // The dialog works on the window's own lists store, not a copy, so its changes show at
        // once in Form1->ListsStore.
        EXPECT_EQ(d.Store, Form1->ListsStore.get());
    });
    EXPECT_FALSE(Form1->Form2->Handle()->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListsTest, SelectingAListShowsItsNameAndDescription) {
    InListDialog([&](TForm2& d) {
        // Index 2 of the sorted items is "Verbes(Liste 1)". Selecting it fills the name field and
        // the description field from that list.
        PickIn(d.ComboBox1, 2);
        EXPECT_EQ(d.Edit1.Text(), "Verbes");
        EXPECT_EQ(d.Edit2.Text(), "Liste 1");

        // Typed text completes to a list, or, beginning none, empties both fields.
        auto* combo = static_cast<QComboBox*>(d.ComboBox1.Handle());
        // Ctrl+A selects the whole text so that "b" replaces it. Completion then fills in
        // "Base(b)", and both fields follow the completed item.
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        TypeText(combo, QStringLiteral("b"));
        EXPECT_EQ(d.ComboBox1.Text(), "Base(b)");
        EXPECT_EQ(d.Edit1.Text(), "Base");
        EXPECT_EQ(d.Edit2.Text(), "b");
        // The completed part is still selected, so "x" replaces it and leaves "Bx". That text
        // begins no item, and both fields are emptied.
        TypeText(combo, QStringLiteral("x"));
        EXPECT_EQ(d.ComboBox1.Text(), "Bx");
        EXPECT_EQ(d.Edit1.Text(), "");
        EXPECT_EQ(d.Edit2.Text(), "");
    });
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListsTest, OkOrCloseBoxSwitchesTheWindowToTheListThatSortsLast) {
    // Both ways of closing run in turn on the same window, each starting from the state the
    // previous one left.
    const std::pair<const char*, std::function<void(TForm2&)>> ways[] = {
        {"OK", [](TForm2& d) { Click(d.Button4); }},
        {"close box", [](TForm2& d) { d.Handle()->close(); }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        // Opens animaux in the main window again, whatever the previous round left open.
        Pick(0);  // whatever was selected before
        // The previous round wrote animaux back and dropped its tail, so the tail is added again
        // for this round's WrittenBack check.
        WriteBytes("animaux.vqz", Bytes("animaux.vqz") + "tail");
        // Text typed into the entry field here must be gone once the dialog has closed.
        TypeText(Form1->Edit3.Handle(), QStringLiteral("abc"));
        InListDialog([&](TForm2& d) {
            close(d);
            EXPECT_FALSE(d.Handle()->isVisible());
        });
        EXPECT_EQ(SelectorItems(), kItems);
        // Index 2, Verbes, is the item that sorts last, and the window opens it whatever was open
        // before.
        EXPECT_EQ(Form1->ComboBox1.ItemIndex(), 2);
        EXPECT_EQ(Form1->ComboBox1.Text(), "Verbes(Liste 1)");
        EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
        EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
        EXPECT_EQ(Form1->Edit3.Text(), "");
        // Switching lists writes the previously open one back, so animaux loses its tail.
        EXPECT_TRUE(WrittenBack("animaux.vqz")) << "the list that was open";
        EXPECT_EQ(Form1->Mode, ModeEntry);
    }
    // Shown again with the last list open, it writes that one back and reopens it.
    InListDialog([](TForm2& d) { Click(d.Button4); });
    EXPECT_TRUE(WrittenBack("Verbes.vqz"));
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadStore("listes.vqz"), kLists) << "not written before shutdown";
}

TEST_F(ListsTest, AddedListIsOfferedAndOpenedWhenItSortsLast) {
    InListDialog([&](TForm2& d) {
        // Selecting animaux first lets the checks show that adding clears the selection to -1,
        // while the fields keep what was typed.
        PickIn(d.ComboBox1, 0);
        Submit(d, d.Button2, QStringLiteral("Zoo"), QStringLiteral("Animaux du zoo"));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Liste ajoutée"});
        EXPECT_EQ(ItemsOf(d.ComboBox1),
                  (std::vector<std::string>{"animaux(bêtes)", "Base(b)", "Verbes(Liste 1)",
                                            "Zoo(Animaux du zoo)"}));
        EXPECT_EQ(d.ComboBox1.ItemIndex(), -1);
        EXPECT_EQ(d.ComboBox1.Text(), "");
        EXPECT_EQ(d.Edit1.Text(), "Zoo") << "the fields keep their texts";
        EXPECT_EQ(d.Edit2.Text(), "Animaux du zoo");
        // The new list is appended to the end of the store, after the three read from the file.
        EXPECT_EQ(RecordsOf(*Form1->ListsStore).back(), List("Zoo", "Animaux du zoo"));
        EXPECT_FALSE(std::filesystem::exists("Zoo.vqz")) << "no word file is made";
        Click(d.Button4);
    });
    // "Zoo" sorts after "Verbes", so closing the dialog opens it. It has no file yet, hence 0
    // records.
    EXPECT_EQ(Form1->ComboBox1.Text(), "Zoo(Animaux du zoo)");
    EXPECT_EQ(Form1->CurrentList->FileName(), "Zoo.vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 0");
    // Shutdown writes both listes.vqz, now with Zoo last, and an empty Zoo.vqz.
    Shutdown();
    std::vector<Record> lists = kLists;
    lists.push_back(List("Zoo", "Animaux du zoo"));
    EXPECT_EQ(ReadStore("listes.vqz"), lists);
    EXPECT_EQ(Bytes("Zoo.vqz"), "");
}

TEST_F(ListsTest, NamesAreTakenAsTypedAndComparedWithLetterCase) {
    const QString accepted[] = {
        QStringLiteral("verbes"),                   // differs from Verbes in case only
        QStringLiteral("BASE"),                     //
        QStringLiteral("Base "),                    // no trimming
        QStringLiteral("nom)"),                     // a ")" alone is harmless
        QStringLiteral("Verbes 2.0 - été, l'an!"),  // punctuation a file name can hold
    };
    InListDialog([&](TForm2& d) {
        // All five names are accepted. With the three lists from the file, that makes the 8
        // counted below.
        for (const QString& name : accepted) {
            Submit(d, d.Button2, name, QStringLiteral("d"));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Liste ajoutée"})
                << name.toStdString();
        }
        EXPECT_EQ(Form1->ListsStore->Count(), 8);
        // Removing is exact too: "verbes" goes, Verbes stays.
        Submit(d, d.Button1, QStringLiteral("verbes"), QString());
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kRemoved});
        EXPECT_TRUE(Form1->ListsStore->Exists("Verbes"));
        EXPECT_FALSE(Form1->ListsStore->Exists("verbes"));
    });
}

TEST_F(ListsTest, RefusedOperationsChangeNothing) {
    struct Case {
        const char* button;  // "add", "modify" or "remove"
        QString name, description;
        std::string message;  // empty: none
    };
    // The cases run in order on one open dialog. Each must leave the store, the items, the
    // selection and both fields as they were.
    const Case cases[] = {
        // An empty field makes adding and modifying do nothing, before any other check.
        {"add", QString(), QStringLiteral("d"), ""},
        {"add", QStringLiteral("Neuf"), QString(), ""},
        {"add", QStringLiteral("a(b"), QString(), ""},
        {"modify", QString(), QStringLiteral("d"), ""},
        {"modify", QStringLiteral("Verbes"), QString(), ""},
        // "(" would cut the name short in the selectors; checked before the name is looked up.
        {"add", QStringLiteral("Neu(f"), QStringLiteral("d"), kBracket},
        {"add", QStringLiteral("Verbes(x"), QStringLiteral("d"), kBracket},
        {"modify", QStringLiteral("Verbes(Liste 1)"), QStringLiteral("d"), kBracket},
        {"modify", QStringLiteral("Absente("), QStringLiteral("d"), kBracket},
        {"add", QStringLiteral("Verbes"), QStringLiteral("autre"), "Cette liste existe déjà!"},
        {"modify", QStringLiteral("Absente"), QStringLiteral("d"), "Cette liste n'existe pas!"},
        {"modify", QStringLiteral("verbes"), QStringLiteral("d"), "Cette liste n'existe pas!"},
        {"remove", QStringLiteral("Absente"), QStringLiteral("d"), "Cette liste n'existe pas!"},
        {"remove", QStringLiteral("Verbes "), QStringLiteral("d"), "Cette liste n'existe pas!"},
        // Removing has no check of its own for an empty name: no list has one.
        {"remove", QString(), QString(), "Cette liste n'existe pas!"},
    };
    InListDialog([&](TForm2& d) {
        // Base is selected first so the checks can show that a refused operation leaves the
        // selection at index 1.
        PickIn(d.ComboBox1, 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.button << " '" << c.name.toStdString() << "' '"
                                              << c.description.toStdString() << "'");
            // The case's button string picks the dialog button: Button2 adds, Button3 modifies and
            // Button1 removes.
            TButton& button = std::string(c.button) == "add"      ? d.Button2
                              : std::string(c.button) == "modify" ? d.Button3
                                                                  : d.Button1;
            Submit(d, button, c.name, c.description);
            // An empty message in the table means no box at all may be shown.
            EXPECT_EQ(MessageTexts(), c.message.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.message});
            EXPECT_EQ(RecordsOf(*Form1->ListsStore), kLists);
            EXPECT_EQ(ItemsOf(d.ComboBox1), kItems);
            EXPECT_EQ(d.ComboBox1.ItemIndex(), 1);
            // A refusal does not clear the fields; they still hold what Submit typed.
            EXPECT_EQ(d.Edit1.Text(), c.name.toStdString());
            EXPECT_EQ(d.Edit2.Text(), c.description.toStdString());
        }
    });
    // kBracket is counted in UTF-16 units: the quoted bracket takes 3, a space 1, "caractère" 9
    // with its è as one unit, a space 1 and "interdit" 8, which makes 22. Counted in UTF-8 bytes,
    // the è takes two and the total is 23.
    EXPECT_EQ(QString::fromStdString(kBracket).size(), 22);
}

TEST_F(ListsTest, NamesAFileCannotHoldAreRefused) {
    const QString refused[] = {
        QStringLiteral("a\\b"), QStringLiteral("a/b"), QStringLiteral("c:"), QStringLiteral("x*"),
        QStringLiteral("y?"), QStringLiteral("\"q\""), QStringLiteral("<a"), QStringLiteral("b>"),
        QStringLiteral("p|q"),
        // Control characters, pasted.
        QStringLiteral("tab\there"), QStringLiteral("ligne\nsuivante"), QStringLiteral("del\x7f"),
        QStringLiteral("c1") + QChar(0x81),  // a byte Windows-1252 leaves unassigned
    };
    InListDialog([&](TForm2& d) {
        for (const QString& name : refused) {
            SCOPED_TRACE(name.toStdString());
            // The name is pasted rather than typed, since control characters cannot be keyed into
            // the edit. The ASSERT makes sure the edit kept them before the add is judged.
            PasteOver(d.Edit1, name);
            ASSERT_EQ(d.Edit1.Text(), name.toStdString()) << "the edit took it";
            // The description is filled so that an empty field does not stop the add before the
            // character check runs.
            TypeInto(d.Edit2, QStringLiteral("d"));
            Click(d.Button2);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFileCharacters});
            EXPECT_EQ(RecordsOf(*Form1->ListsStore), kLists);
        }
        // "(" keeps its own message, and is checked first.
        Submit(d, d.Button2, QStringLiteral("a(b:c"), QStringLiteral("d"));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kBracket});
    });
    // After shutdown the file on disk is compared, which shows that no refused name reached it.
    Shutdown();
    EXPECT_EQ(ReadStore("listes.vqz"), kLists);
}

// A name whose word file would be one of the program's own, a device on
// Windows, or too long for a folder to hold.
TEST_F(ListsTest, ReservedAndOverlongNamesAreRefused) {
    const std::string kReserved = "Nom réservé par le programme";
    const std::string kTooLong = "Nom trop long";
    const QString e = QStringLiteral("é");
    // Reserved names match whatever their letter case, and device names also match with anything
    // after a dot, as "nul.txt" and "prn." show. Lengths count UTF-8 bytes: 126 "é" are 126
    // characters but 252 bytes, refused like 252 "a". Likewise "a", 125 "é" and "b" make 1 + 250 +
    // 1 = 252 bytes.
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("info"), kReserved},
        {QStringLiteral("INFO"), kReserved},
        {QStringLiteral("listes"), kReserved},
        {QStringLiteral("Listes"), kReserved},
        {QStringLiteral("random"), kReserved},
        {QStringLiteral("RaNdOm"), kReserved},
        {QStringLiteral("CON"), kReserved},
        {QStringLiteral("con"), kReserved},
        {QStringLiteral("nul.txt"), kReserved},
        {QStringLiteral("Aux.liste.vieille"), kReserved},
        {QStringLiteral("prn."), kReserved},
        {QStringLiteral("COM1"), kReserved},
        {QStringLiteral("lpt9.x"), kReserved},
        // 252 bytes and ".vqz" make 256, one more than a file name takes.
        {QString(252, QLatin1Char('a')), kTooLong},
        {e.repeated(126), kTooLong},
        {QStringLiteral("a") + e.repeated(125) + QStringLiteral("b"), kTooLong},
        // The earlier checks come first.
        {QStringLiteral("con(x"), kBracket},
        {QStringLiteral("con:"), kFileCharacters},
    };
    InListDialog([&](TForm2& d) {
        // Base is selected so that each refusal can be seen to keep the selection at index 1.
        PickIn(d.ComboBox1, 1);
        for (const auto& [name, message] : cases) {
            SCOPED_TRACE(name.toStdString());
            Submit(d, d.Button2, name, QStringLiteral("d"));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{message});
            EXPECT_EQ(RecordsOf(*Form1->ListsStore), kLists);
            EXPECT_EQ(ItemsOf(d.ComboBox1), kItems);
            EXPECT_EQ(d.ComboBox1.ItemIndex(), 1);
            EXPECT_EQ(d.Edit1.Text(), name.toStdString());
            EXPECT_EQ(d.Edit2.Text(), "d");
        }
        // Names that merely contain a reserved word are lists like any other.
        for (const QString& name : {QStringLiteral("information"), QStringLiteral("CONjugaison"),
                                    QStringLiteral("COM10"), QStringLiteral("listes2")}) {
            Submit(d, d.Button2, name, QStringLiteral("d"));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Liste ajoutée"})
                << name.toStdString();
        }
    });
}

TEST_F(ListsTest, LongestNameAFolderHoldsKeepsItsPairs) {
    // 251 bytes: with ".vqz" the 255 that a file name may have.
    const QString name = QStringLiteral("z") + QStringLiteral("é").repeated(125);
    // "z" is one byte and each "é" two in UTF-8, so 1 + 125 × 2 = 251.
    ASSERT_EQ(name.toUtf8().size(), 251);
    InListDialog([&](TForm2& d) {
        Submit(d, d.Button2, name, QStringLiteral("longue"));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Liste ajoutée"});
        // OK closes the dialog. The new name sorts after "Verbes", so it is the list opened.
        Click(d.Button4);
    });
    const std::string file = name.toStdString() + ".vqz";
    ASSERT_EQ(Form1->CurrentList->FileName(), file) << "it sorts last and is opened";
    // A pair typed into the entry fields and added with Button1 goes into the open list. Shutdown
    // writes it to the long-named file, which is read back below.
    TypeInto(Form1->Edit3, QStringLiteral("loup"));
    TypeInto(Form1->Edit4, QStringLiteral("wolf"));
    Click(Form1->Button1);
    Shutdown();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadStore(file), std::vector<Record>{Pair("loup", "wolf")});

    // The program restarts on the same directory, so the long-named list must be found again from
    // listes.vqz and opened.
    Start();
    // Too wide an item for a click in the drop-down: the arrow keys pick it.
    for (int i = 0; i < 3; ++i) QTest::keyClick(Selector(), Qt::Key_Down);
    EXPECT_EQ(Form1->CurrentList->FileName(), file);
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
    EXPECT_TRUE(boxes.empty());
}

// The open list removed in the dialog and its file not writable: it stays
// open, on show in the selector, and is what the next command works on.
TEST_F(ListsTest, OpenListRemovedAndNotWrittenStaysTheOneInUse) {
    // At start the first sorted item, animaux, is open.
    ASSERT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
    TypeInto(Form1->Edit3, QStringLiteral("vache"));
    TypeInto(Form1->Edit4, QStringLiteral("cow"));
    // Button1 adds the pair to the open list in memory only, raising it to 3 records.
    Click(Form1->Button1);
    std::filesystem::remove("animaux.vqz");
    // A directory under the file's name makes writing the file fail while the name still exists.
    std::filesystem::create_directory("animaux.vqz");  // a save there fails
    InListDialog([&](TForm2& d) {
        // The dialog's Button1 removes the list named in the first field.
        Submit(d, d.Button1, QStringLiteral("animaux"), QStringLiteral("bêtes"));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kRemoved});
        // OK tries to write animaux back before switching lists. That write fails, giving the
        // error box checked below.
        Click(d.Button4);
    });
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    // ErrorTexts does not empty boxes, so they are cleared here for the next command's check.
    boxes.clear();
    EXPECT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
    EXPECT_EQ(Form1->ComboBox1.Text(), "animaux(bêtes)");
    EXPECT_EQ(Form1->ComboBox1.Items()[Form1->ComboBox1.ItemIndex()], "animaux(bêtes)");

    // Still not writable: the quiz is not started, and nothing else is opened.
    Press(Qt::Key_F8);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Accès au fichier refusé."});
    boxes.clear();
    EXPECT_EQ(Form1->CurrentList->FileName(), "animaux.vqz");
    // The three pairs, the added one included, are still held in memory.
    EXPECT_EQ(Form1->CurrentList->Count(), 3);
    EXPECT_EQ(Form1->ComboBox1.Text(), "animaux(bêtes)");

    // Writable again: the quiz writes the list and asks its own three pairs.
    std::filesystem::remove("animaux.vqz");
    Press(Qt::Key_F8);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Form1->Mode, ModeQuizSecond);
    EXPECT_EQ(Form1->QuizStore->Count(), 3);
    EXPECT_EQ(ReadStore("animaux.vqz").size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(".vqz")) << "never the list with the empty name";

    // The next refill from the lists leaves the removed list out.
    Press(Qt::Key_F6);
    InListDialog([](TForm2& d) { Click(d.Button4); });
    // animaux is gone from the refilled selector, and Verbes, which sorts last, is opened.
    EXPECT_EQ(SelectorItems(), (std::vector<std::string>{"Base(b)", "Verbes(Liste 1)"}));
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    EXPECT_FALSE(std::filesystem::exists(".vqz"));
}

TEST_F(ListsTest, AnyListCanBeRemovedButTheLast) {
    // A pair typed into animaux, the open list, that only memory holds yet.
    TypeInto(Form1->Edit3, QStringLiteral("oiseau"));
    TypeInto(Form1->Edit4, QStringLiteral("bird"));
    Click(Form1->Button1);
    // The list now holds the two pairs from the file and the one just added.
    ASSERT_EQ(Form1->CurrentList->Count(), 3);
    InListDialog([&](TForm2& d) {
        // Base first: it is a list like the others.
        for (const QString& name : {QStringLiteral("Base"), QStringLiteral("animaux")}) {
            Submit(d, d.Button1, name, QStringLiteral("description"));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{kRemoved});
            EXPECT_FALSE(Form1->ListsStore->Exists(name.toStdString()));
            // After each removal the selection is cleared, while the fields keep their texts.
            EXPECT_EQ(d.ComboBox1.ItemIndex(), -1);
            EXPECT_EQ(d.Edit1.Text(), name.toStdString()) << "the fields keep their texts";
            EXPECT_EQ(d.Edit2.Text(), "description");
        }
        EXPECT_EQ(ItemsOf(d.ComboBox1), std::vector<std::string>{"Verbes(Liste 1)"});

        // Two refusals follow: first an unknown name, then the last remaining list, which cannot
        // be removed.
        Submit(d, d.Button1, QStringLiteral("Absente"), QString());
        Submit(d, d.Button1, QStringLiteral("Verbes"), QString());
        EXPECT_EQ(MessageTexts(),
                  (std::vector<std::string>{"Cette liste n'existe pas!",
                                            "Dernière liste ne peut être supprimée"}));
        EXPECT_EQ(RecordsOf(*Form1->ListsStore), std::vector<Record>{List("Verbes", "Liste 1")});
    });
    // animaux was open: it is written back, new pair included, and stays on
    // disk though no longer offered.
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Verbes(Liste 1)"});
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    EXPECT_EQ(
        ReadStore("animaux.vqz"),
        (std::vector<Record>{Pair("chat", "cat"), Pair("chien", "dog"), Pair("oiseau", "bird")}));

    // Base does not come back at the next start.
    Shutdown();
    // Shutdown wrote listes.vqz with Verbes alone, so the restart offers only it.
    EXPECT_EQ(ReadStore("listes.vqz"), std::vector<Record>{List("Verbes", "Liste 1")});
    Start();
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Verbes(Liste 1)"});
}

TEST_F(ListsTest, RemovedListAddedAgainGetsItsEntriesBack) {
    // Index 2, Verbes, is opened in the main window first, so the removal in the dialog concerns
    // the open list.
    Pick(2);
    InListDialog([&](TForm2& d) {
        // Selecting Verbes fills the name field, and Button1 removes the list by that name.
        PickIn(d.ComboBox1, 2);
        Click(d.Button1);
    });
    // With Verbes gone, Base(b) sorts last of the two remaining and is opened. Verbes is written
    // back on the way.
    EXPECT_EQ(Form1->ComboBox1.Text(), "Base(b)");
    EXPECT_TRUE(WrittenBack("Verbes.vqz"));

    // Only the description is changed here. The name field still reads "Verbes" from the previous
    // showing.
    InListDialog([&](TForm2& d) {
        EXPECT_EQ(d.Edit1.Text(), "Verbes") << "as the dialog was left";
        TypeInto(d.Edit2, QStringLiteral("Liste 2"));
        Click(d.Button2);
        Click(d.Button4);
    });
    // MessageTexts gathers the boxes of both showings, in order.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kRemoved, "Liste ajoutée"}));
    EXPECT_EQ(Form1->ComboBox1.Text(), "Verbes(Liste 2)");
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    // The removal left the word file on disk, so its three pairs return with the list.
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
}

TEST_F(ListsTest, ModifyingMovesTheListToTheEndOfItsFile) {
    InListDialog([&](TForm2& d) {
        // Index 1 is Base, and Button3 replaces its description.
        PickIn(d.ComboBox1, 1);
        TypeInto(d.Edit2, QStringLiteral("Fichier de base"));
        Click(d.Button3);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Liste modifiée!"});
        EXPECT_EQ(ItemsOf(d.ComboBox1),
                  (std::vector<std::string>{"animaux(bêtes)", "Base(Fichier de base)",
                                            "Verbes(Liste 1)"}));
        EXPECT_EQ(d.ComboBox1.ItemIndex(), -1);
        EXPECT_EQ(d.Edit1.Text(), "Base");
        EXPECT_EQ(d.Edit2.Text(), "Fichier de base");
    });
    EXPECT_EQ(Form1->ComboBox1.Text(), "Verbes(Liste 1)");
    Shutdown();
    // Modifying rewrote Base's record at the end. In listes.vqz it now follows Verbes and animaux,
    // though the selectors still sort by name.
    EXPECT_EQ(ReadStore("listes.vqz"),
              (std::vector<Record>{List("Verbes", "Liste 1"), List("animaux", "bêtes"),
                                   List("Base", "Fichier de base")}));
    EXPECT_FALSE(std::filesystem::exists("Base.vqz")) << "the word file is not touched";
}

TEST_F(ListsTest, DescriptionWithBracketsComesBackUnchanged) {
    const std::string description = "Liste (1) : temps (présent)";
    InListDialog([&](TForm2& d) {
        // Verbes, at index 2, gets a description with brackets of its own. Selecting it again must
        // split the item text back into the same name and description.
        PickIn(d.ComboBox1, 2);
        TypeInto(d.Edit2, QString::fromStdString(description));
        Click(d.Button3);
        PickIn(d.ComboBox1, 2);
        EXPECT_EQ(d.Edit1.Text(), "Verbes");
        EXPECT_EQ(d.Edit2.Text(), description);
    });
    // The window takes the name back from the text before the first "(".
    EXPECT_EQ(Form1->ComboBox1.Text(), "Verbes(" + description + ")");
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
}

TEST_F(ListsTest, InReadingModeTheOpenedListIsReadFromItsStart) {
    // F7 switches to reading mode, and one click on Button2 shows an entry of animaux, the list
    // open at start.
    Press(Qt::Key_F7);
    Click(Form1->Button2);
    ASSERT_EQ(Form1->Edit3.Text(), "chien");
    // OK opens Verbes, which sorts last. Reading restarts from its first record, with the counter
    // at 0 and the field emptied.
    InListDialog([](TForm2& d) { Click(d.Button4); });
    EXPECT_EQ(Form1->Mode, ModeReading);
    EXPECT_TRUE(Form1->Lecture1.Checked());
    EXPECT_EQ(Form1->Counter, 0);
    EXPECT_EQ(Form1->Edit3.Text(), "");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
    Click(Form1->Button2);
    EXPECT_EQ(Form1->Edit3.Text(), "aller");
    // After one click, the label counts the entry shown against the list's three.
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1 sur 3");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListsTest, RefusedWhileAQuizRuns) {
    // F8 and F9 each start a quiz, and while one runs the main window holds no open list.
    for (const Qt::Key quiz : {Qt::Key_F8, Qt::Key_F9}) {
        Press(quiz);
        ASSERT_FALSE(Form1->CurrentList) << "the quiz has begun";
        Press(Qt::Key_F2);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kQuizRefusal});
        // The refusal shows a message instead of the dialog, so the dialog count stays at 0.
        EXPECT_EQ(dialogs, 0);
        EXPECT_FALSE(Form1->CurrentList) << "no list is opened";
        EXPECT_EQ(SelectorItems(), kItems);
        // The main selector keeps its selection at index 0.
        EXPECT_EQ(Form1->ComboBox1.ItemIndex(), 0);
    }
    // The other two dialogs work in every mode.
    Press(Qt::Key_F5);
    Choose(Form1->MnemovaV1001);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(Form1->Mode, ModeQuizFirst);

    // After F6 the list dialog is accepted again, and its OK opens Verbes, which sorts last.
    Press(Qt::Key_F6);
    InListDialog([](TForm2& d) { Click(d.Button4); });
    EXPECT_EQ(Form1->CurrentList->FileName(), "Verbes.vqz");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListsTest, FieldsKeepTheirTextsFromOneShowingToTheNext) {
    // Shown with no hook set, the dialog from the menu item counts as the first showing.
    Choose(Form1->Nouvelleliste1);  // the menu item does what F2 does
    ASSERT_EQ(dialogs, 1);
    InListDialog([&](TForm2& d) {
        // animaux, at index 0, fills both fields. The description is then changed without pressing
        // any button.
        PickIn(d.ComboBox1, 0);
        TypeInto(d.Edit2, QStringLiteral("bêtes à poils"));
    });
    InListDialog([&](TForm2& d) {
        EXPECT_EQ(d.Edit1.Text(), "animaux");
        EXPECT_EQ(d.Edit2.Text(), "bêtes à poils");
        // The combo box is filled again at each showing, so its selection and text start empty
        // while the edits keep their texts.
        EXPECT_EQ(d.ComboBox1.ItemIndex(), -1) << "the box is refilled";
        EXPECT_EQ(d.ComboBox1.Text(), "");
    });
    EXPECT_TRUE(boxes.empty());
}

TEST(ListDescriptionTest, IsTheTextAfterTheFirstBracketLessTheLastCharacter) {
    // Worked through, "a(b(c))" keeps everything after the first "(", which is "b(c))", and drops
    // its last character, giving "b(c)". "a(" leaves nothing after the bracket and "" has no
    // bracket, so both give "". "a(bé" leaves "bé" and drops the whole "é", one character though
    // two bytes in UTF-8, giving "b".
    const std::pair<const char*, const char*> cases[] = {
        {"Verbes(Liste 1)", "Liste 1"},
        {"a(b(c))", "b(c)"},
        {"(x)", "x"},
        {"a()", ""},
        {"a(", ""},
        {"", ""},
        {"a(bé", "b"},
    };
    for (const auto& [text, description] : cases) {
        EXPECT_EQ(ListDescriptionOf(text), description) << text;
    }
}

// The quiz length dialog and the About box ----------------------------------------

TEST_F(DialogsTest, QuizLengthIsTheLastChoiceHoweverTheDialogIsClosed) {
    Start();
    // Shows the dialog with F5, checks what it shows, clicks `choice`, then closes it.
    const auto choose = [&](TRadioButton* shown, TRadioButton* choice, bool closeBox) {
        onDialog = [&](TForm& form) {
            ASSERT_EQ(&form, Form1->Form4.get());
            EXPECT_TRUE(shown->Checked());
            if (choice != nullptr) ClickRadio(*choice);
            if (closeBox) {
                form.Handle()->close();
            } else {
                Click(Form1->Form4->Button1);
            }
            EXPECT_FALSE(form.Handle()->isVisible());
        };
        Press(Qt::Key_F5);
        onDialog = nullptr;
    };
    // The dialog is made at its first showing.
    onDialog = [](TForm& form) { form.Handle()->close(); };
    Press(Qt::Key_F5);
    onDialog = nullptr;
    EXPECT_EQ(Form1->QuestionsPerQuiz, 20);
    TForm4& d = *Form1->Form4;
    const std::pair<TRadioButton*, int> choices[] = {{&d.RadioButton1, 10},
                                                     {&d.RadioButton2, 20},
                                                     {&d.RadioButton3, 30},
                                                     {&d.RadioButton4, 40},
                                                     {&d.RadioButton5, 50}};
    TRadioButton* shown = &d.RadioButton2;
    // Each round expects the previous round's choice to be checked on opening. Afterwards it
    // checks that exactly the chosen radio is checked.
    for (const auto& [radio, count] : choices) {
        choose(shown, radio, false);
        EXPECT_EQ(Form1->QuestionsPerQuiz, count);
        for (const auto& [other, n] : choices) EXPECT_EQ(other->Checked(), other == radio) << n;
        shown = radio;
    }
    // 30 is chosen and the dialog closed with the close box; the choice still counts.
    choose(shown, &d.RadioButton3, true);
    EXPECT_EQ(Form1->QuestionsPerQuiz, 30) << "the close box counts like OK";
    // Closed with no click at all, the dialog leaves the length at 30.
    choose(&d.RadioButton3, nullptr, true);
    EXPECT_EQ(Form1->QuestionsPerQuiz, 30);

    // With no hook set, the menu item shows the same dialog once more. That makes 9 showings in
    // all: the first F5, the five rounds, the two close-box rounds and this one.
    Choose(Form1->Nombredequestions1);
    EXPECT_EQ(dialogs, 9);
    EXPECT_TRUE(boxes.empty());
    // Listing leaves out the lock file and the database of answers, so an empty listing means no
    // list or store file was written.
    EXPECT_TRUE(Listing().empty()) << "nothing is written";
}

TEST_F(DialogsTest, QuizLengthCountsFromTheNextQuiz) {
    std::vector<Record> pairs;
    // Twelve pairs, "m0" to "m11", which is fewer than the 50 chosen below.
    for (int i = 0; i < 12; ++i) pairs.push_back(Pair("m" + std::to_string(i), "w"));
    WriteStore("Base.vqz", pairs);
    Start();
    // The length is set to 50 before the first quiz starts.
    ChooseQuizLength(&TForm4::RadioButton5);
    Press(Qt::Key_F8);
    // Set while a quiz runs, a length leaves the drawn set as it is.
    ChooseQuizLength(&TForm4::RadioButton1);
    EXPECT_EQ(QuestionsAsked(), 12) << "50 asked of 12 entries: all 12";
    // The next quiz uses the new length and asks 10 of the 12 pairs.
    Press(Qt::Key_F8);
    EXPECT_EQ(QuestionsAsked(), 10);
}

TEST_F(DialogsTest, AboutBoxShowsNameVersionAndDate) {
    Start();
    // The hook checks that the About box is the modal window and shows both captions, then closes
    // it with its OK button.
    onDialog = [&](TForm& form) {
        ASSERT_EQ(&form, Form1->Form3.get());
        EXPECT_EQ(QApplication::activeModalWidget(), form.Handle());
        EXPECT_EQ(Form1->Form3->Label1.Caption(), "Mnemova V 1.02");
        EXPECT_EQ(Form1->Form3->Label2.Caption(), "11 Septembre 2007");
        Click(Form1->Form3->Button1);
        EXPECT_FALSE(form.Handle()->isVisible());
    };
    Choose(Form1->MnemovaV1001);
    EXPECT_EQ(dialogs, 1);
    // In an empty directory the open list is Base.vqz. The check below shows that neither the
    // start nor the About box wrote a file.
    EXPECT_EQ(Form1->CurrentList->FileName(), "Base.vqz");
    EXPECT_TRUE(Listing().empty()) << "nothing is written";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogsTest, NoDialogWhenStartUpStoppedBeforeMakingThem) {
    // An empty info.vqz, made read-only with mode 0444.
    WriteStore("info.vqz", {});
    ASSERT_EQ(::chmod("info.vqz", 0444), 0);
    {
        // The object keeps permission bits in force for its scope; where it cannot, the test is
        // skipped.
        PermissionsEnforced enforced;
        if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";
        // Start runs while the file cannot be written, and start-up stops before any dialog is
        // made.
        Start();
    }
    ASSERT_FALSE(Form1->Form2);
    // The boxes shown by the stopped start-up are discarded, so the check below sees only what the
    // commands show.
    boxes.clear();
    Press(Qt::Key_F2);
    Press(Qt::Key_F5);
    Choose(Form1->MnemovaV1001);
    // None of F2, F5 and the About item shows a dialog or a message, and no list is open.
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Form1->CurrentList);
}

}  // namespace
