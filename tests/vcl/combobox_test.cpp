/*
 * Checks how TComboBox keeps its items sorted, completes typed text and raises OnChange, by
 * driving its QComboBox with simulated keys and mouse clicks. The fixture shows a form holding a
 * sorted box whose OnChange appends the ItemIndex it sees to `changes`, so each test compares that
 * sequence with what the user's actions should produce. Fill adds four items in unsorted order,
 * with mixed case and a letter beyond ASCII. Program calls such as SetItemIndex, SetText and
 * Items().Clear are expected to leave `changes` empty; only user edits and picks add to it.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "Recorder.h"
#include "vcl/Vcl.h"

namespace {

class ComboBoxTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        form.SetClientSize(300, 200);
        box.SetBounds(10, 10, 250, 21);
        // Sorting is switched on before any item is added, so every item Fill adds lands in its
        // sorted place.
        box.SetSorted(true);
        box.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &box);
            // The index is read when the handler runs, so a test sees the selection as the handler
            // does, for instance -1 once typed text matches no item.
            changes.push_back(box.ItemIndex());
        };
        form.Show();
    }
    QComboBox* Qt() { return static_cast<QComboBox*>(box.Handle()); }
    // The typing tests select text and move the caret in this line edit of the box.
    QLineEdit* Line() { return Qt()->lineEdit(); }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < box.Items().Count(); ++i) items.push_back(box.Items()[i]);
        return items;
    }
    void Fill() {
        // "Base" and "base2" differ in case from "animaux", so the expected order "animaux",
        // "Base", "base2", "Verbes" only holds if sorting ignores case.
        for (const char* item : {"Verbes(Liste 1)", "Base(Fichier)", "animaux(bêtes)", "base2(x)"}) {
            box.Items().Add(item);
        }
    }

    TForm form{nullptr};
    TComboBox box{&form};
    std::vector<int> changes;  // ItemIndex seen by each OnChange
};

TEST_F(ComboBoxTest, ItemsStaySortedWithoutRegardToCaseAndProgramChangesAreSilent) {
    box.SetText("typed");
    Fill();
    EXPECT_EQ(Items(), (std::vector<std::string>{"animaux(bêtes)", "Base(Fichier)", "base2(x)",
                                                 "Verbes(Liste 1)"}));
    EXPECT_EQ(box.Text(), "typed") << "adding items leaves the text alone";
    EXPECT_EQ(box.ItemIndex(), -1);

    box.SetItemIndex(1);
    EXPECT_EQ(box.Text(), "Base(Fichier)");
    // An item put before the selected one moves the selection along with its item.
    box.Items().Add("Avions(a)");
    // "Avions(a)" sorts between "animaux(bêtes)" and "Base(Fichier)", so Base moves from index 1
    // to 2 and the selection is expected to move with it.
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(box.Text(), "Base(Fichier)");
    EXPECT_EQ(box.Items().IndexOf("base2(x)"), 3);
    // Lookup is expected to match case exactly, although sorting ignores it.
    EXPECT_EQ(box.Items().IndexOf("BASE2(x)"), -1);

    box.Items().Clear();
    EXPECT_EQ(box.Items().Count(), 0);
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.Text(), "Base(Fichier)") << "clearing the items leaves the text alone";
    EXPECT_TRUE(changes.empty());
}

TEST_F(ComboBoxTest, TypingCompletesToTheFirstMatchingItem) {
    struct Case {
        const char* name;
        int start;            // ItemIndex before typing
        QString keys;         // typed after selecting the whole text; '\b' is Backspace
        std::string text;     // the text afterwards
        std::string chosen;   // its selected part
        int index;
        std::vector<int> changes;
    };
    // Traced for "base2": "b" completes to Base(Fichier) at 1 (event 1), "a", "s" and "e" still
    // fit Base so no event, then "2" moves on to base2(x) at 2, giving {1, 2}. For "bx", "x"
    // leaves no matching item, so the text stays as typed and the index drops to -1.
    const Case cases[] = {
        {"completes, case ignored", 0, "b", "Base(Fichier)", "ase(Fichier)", 1, {1}},
        {"same item again: no event", 0, "ba", "Base(Fichier)", "se(Fichier)", 1, {1}},
        {"next letter moves on", 0, "base2", "base2(x)", "(x)", 2, {1, 2}},
        {"the selected item typed: no event", 1, "B", "Base(Fichier)", "ase(Fichier)", 1, {}},
        {"no item starts so", 0, "bx", "Bx", "", -1, {1, -1}},
        {"Backspace drops the completion", 0, "v\b", "V", "", -1, {3, -1}},
        {"Backspace on a plain text", 0, "zz\b", "z", "", -1, {-1, -1, -1}},
    };
    Fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.SetItemIndex(c.start);
        // Cleared after SetItemIndex, so only the keys of this case are counted, not events of
        // earlier cases.
        changes.clear();
        // With the whole text selected, the first key replaces it instead of being added to it.
        Line()->selectAll();
        for (QChar key : c.keys) {
            if (key == QLatin1Char('\b')) {
                // In "v\b", "v" completes to Verbes(Liste 1) at 3 with "erbes(Liste 1)" selected;
                // Backspace then removes only that selected completion, leaving "V" and index -1.
                QTest::keyClick(Qt(), Qt::Key_Backspace);
            } else {
                QTest::keyClicks(Qt(), QString(key));
            }
        }
        EXPECT_EQ(box.Text(), c.text);
        EXPECT_EQ(Line()->selectedText().toStdString(), c.chosen);
        EXPECT_EQ(box.ItemIndex(), c.index);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST_F(ComboBoxTest, BackspaceDeletesTheCharacterBeforeTheCaret) {
    Fill();
    box.SetItemIndex(3);  // Verbes(Liste 1)
    // With the caret at 2 in "Verbes", Backspace removes the "e" at position 1.
    Line()->setCursorPosition(2);
    QTest::keyClick(Line(), Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), "Vrbes(Liste 1)");
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(changes, std::vector<int>{-1});
}

TEST_F(ComboBoxTest, OtherEditsLeaveNoItemSelected) {
    Fill();
    box.SetItemIndex(1);
    Line()->setCursorPosition(0);
    // Delete at the start removes the "B", and "ase(Fichier)" matches no item.
    QTest::keyClick(Line(), Qt::Key_Delete);
    EXPECT_EQ(box.Text(), "ase(Fichier)");
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(changes, std::vector<int>{-1});
}

TEST_F(ComboBoxTest, PickingAnItemRaisesChangeWhenTheSelectionMoves) {
    Fill();
    box.SetItemIndex(0);
    QTest::keyClick(Qt(), Qt::Key_Down);
    EXPECT_EQ(box.ItemIndex(), 1);
    EXPECT_EQ(box.Text(), "Base(Fichier)");

    // From the drop-down list, as a mouse does it.
    const auto pick = [this](int index) {
        // The popup is opened first so the click lands on a visible row of its list view.
        Qt()->showPopup();
        QAbstractItemView* view = Qt()->view();
        const QRect row = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    };
    pick(3);
    EXPECT_EQ(box.ItemIndex(), 3);
    EXPECT_EQ(box.Text(), "Verbes(Liste 1)");
    pick(3);  // the item already selected: nothing changed

    // After typed text has left no item selected, picking that item is a change.
    QTest::keyClicks(Qt(), QStringLiteral("!"));
    pick(3);
    EXPECT_EQ(box.Text(), "Verbes(Liste 1)");
    // Traced: Down from 0 gives 1, the first pick gives 3, the second pick of 3 adds nothing, "!"
    // gives -1, and picking 3 again gives 3.
    EXPECT_EQ(changes, (std::vector<int>{1, 3, -1, 3}));
}

TEST_F(ComboBoxTest, HandlerThatChangesTheBoxIsNotCalledBack) {
    Fill();
    int calls = 0;
    box.OnChange = [&](TObject*) {
        ++calls;
        box.Items().Clear();
        box.Items().Add("Zèbre(z)");
        box.SetItemIndex(0);
        box.SetText("autre");
    };
    QTest::keyClicks(Qt(), QStringLiteral("q"));
    // The handler clears, adds, selects and sets text, yet is expected to run once, so changes
    // made from inside OnChange do not raise it again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(box.Text(), "autre");
}

}  // namespace
