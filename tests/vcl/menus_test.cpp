/*
 * Checks that TMainMenu and TMenuItem become working Qt menu-bar actions: keyboard shortcuts,
 * separators, accessible names, auto-checked items and radio groups. MenusTest shows a form whose
 * menu has two top entries, "Fichier" and "Mode". Entry adds child items and keeps ownership of
 * them in `entries`, in the order they were created, so tests can refer to them by index. Choose
 * works through the menu bar the way a mouse user does. TearDown destroys the children first, then
 * their parents, then the menu.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>
#include <vector>

#include "Recorder.h"
#include "vcl/Vcl.h"

namespace {

class MenusTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        Application->CreateForm(form);
        form->SetClientSize(300, 200);
        // The first call to menu() creates the main menu, so the top entries are attached to it.
        file = std::make_unique<TMenuItem>(&menu());
        file->SetCaption("Fichier");
        mode = std::make_unique<TMenuItem>(&menu());
        mode->SetCaption("Mode");
        form->Show();
        // Shortcuts reach the active window only.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Handle()));
    }
    // Objects go in the reverse of the order they were made: items, then top entries, then the
    // menu.
    void TearDown() override {
        entries.clear();
        mode.reset();
        file.reset();
        menuObject.reset();
        Application->Terminate();
        Application->Run();
        RecordingTest::TearDown();
    }
    // Creates the menu on first use and returns the same one afterwards.
    TMainMenu& menu() {
        if (!menuObject) menuObject = std::make_unique<TMainMenu>(form);
        return *menuObject;
    }
    // The item's parent is `parent`, and `entries` owns it until TearDown.
    TMenuItem& Entry(TMenuItem& parent, const char* caption) {
        entries.push_back(std::make_unique<TMenuItem>(&parent));
        entries.back()->SetCaption(caption);
        return *entries.back();
    }
    // Opens the drop-down menu and clicks the entry, as a user does.
    void Choose(TMenuItem& item) {
        auto* bar = static_cast<QMenuBar*>(menu().Handle());
        // The parent's action is the top entry on the bar, and its menu is the drop-down.
        QAction* top = item.Parent()->Action();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* drop = top->menu();
        // An ASSERT in a helper ends only the helper, so the test goes on even if the menu did not
        // open.
        ASSERT_TRUE(drop->isVisible());
        QTest::mouseClick(drop, Qt::LeftButton, {}, drop->actionGeometry(item.Action()).center());
    }

    TForm* form = nullptr;
    std::unique_ptr<TMainMenu> menuObject;
    std::unique_ptr<TMenuItem> file, mode;
    std::vector<std::unique_ptr<TMenuItem>> entries;
};

TEST_F(MenusTest, FunctionKeysWithoutModifiersChooseTheirItems) {
    std::vector<TObject*> chosen;
    const TShortCut keys[] = {vkF2, vkF3, vkF4, vkF5, vkF6, vkF7, vkF8, vkF9};
    for (TShortCut key : keys) {
        TMenuItem& item = Entry(*file, "item");
        item.SetShortCut(key);
        item.OnClick = [&chosen](TObject* sender) { chosen.push_back(sender); };
    }
    for (int i = 0; i < 8; ++i) {
        // Qt's F-key values are consecutive, so F2 + i runs from F2 to F9.
        QTest::keyClick(form->Handle(), static_cast<Qt::Key>(Qt::Key_F2 + i));
    }
    ASSERT_EQ(chosen.size(), 8u);
    // The sender given to OnClick is the item itself, and the i-th item answers F(i + 2).
    for (int i = 0; i < 8; ++i) EXPECT_EQ(chosen[i], entries[i].get()) << "F" << i + 2;

    // With a modifier, or while a modal form is up, the key does nothing.
    QTest::keyClick(form->Handle(), Qt::Key_F2, Qt::ShiftModifier);
    TForm dialog(form);
    dialog.SetClientSize(50, 50);
    // Runs while the modal dialog is up and sends F3 to the main form, which must then ignore it.
    onDialog = [this](TForm&) { QTest::keyClick(form->Handle(), Qt::Key_F3); };
    dialog.ShowModal();
    EXPECT_EQ(chosen.size(), 8u);
    EXPECT_EQ(entries[0]->Action()->shortcut(), QKeySequence(Qt::Key_F2));

    // A letter with its modifiers, exactly those.
    TMenuItem& table = Entry(*file, "Tableau de la liste...");
    table.SetShortCut(ShortCut('T', scCtrl));
    table.OnClick = [&chosen](TObject* sender) { chosen.push_back(sender); };
    // Ctrl+Shift+T and a bare T must both miss; only Ctrl+T, tried next, matches.
    QTest::keyClick(form->Handle(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(form->Handle(), Qt::Key_T);
    EXPECT_EQ(chosen.size(), 8u);
    QTest::keyClick(form->Handle(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(chosen.size(), 9u);
    EXPECT_EQ(chosen.back(), &table);
    EXPECT_EQ(table.Action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
}

// Ctrl and a letter; a disabled item's key does nothing; "-" is a line.
TEST_F(MenusTest, ACtrlLetterChoosesAnEnabledItemAndADashIsASeparator) {
    Entry(*mode, "Révision");
    // The caption "-" alone turns the item into a separator.
    TMenuItem& line = Entry(*mode, "-");
    TMenuItem& item = Entry(*mode, "Compter ma réponse juste");
    // scCtrl + 'J' gives the same shortcut as ShortCut('J', scCtrl) in the other test.
    item.SetShortCut(scCtrl + 'J');
    int clicks = 0;
    item.OnClick = [&clicks](TObject*) { ++clicks; };
    EXPECT_TRUE(line.Action()->isSeparator());
    EXPECT_FALSE(item.Action()->isSeparator());
    EXPECT_EQ(item.Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    QTest::keyClick(form->Handle(), Qt::Key_J);
    EXPECT_EQ(clicks, 0) << "without Ctrl";
    QTest::keyClick(form->Handle(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    // Disabling the item stops its key as well as its click.
    item.SetEnabled(false);
    QTest::keyClick(form->Handle(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MenusTest, ItemsAreAnnouncedByTheirCaptions) {
    TMenuItem& quit = Entry(*file, "Quitter");
    quit.SetShortCut(vkF4);
    Entry(*file, "Gestion  des listes...");
    auto* bar = static_cast<QMenuBar*>(menu().Handle());
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(top, nullptr);
    // Each of the two top entries is announced by its caption.
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->text(QAccessible::Name).toStdString(), "Fichier");
    EXPECT_EQ(top->child(1)->text(QAccessible::Name).toStdString(), "Mode");
    QAccessibleInterface* drop = QAccessible::queryAccessibleInterface(file->Action()->menu());
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->childCount(), 2);
    EXPECT_EQ(drop->child(0)->text(QAccessible::Name).toStdString(), "Quitter");
    // The double space is kept, and the F4 shortcut is not part of Quitter's name.
    EXPECT_EQ(drop->child(1)->text(QAccessible::Name).toStdString(), "Gestion  des listes...");
}

TEST_F(MenusTest, AutoCheckItemTogglesItsOwnMark) {
    TMenuItem& show = Entry(*file, "Afficher Réponses Bonnes/Fausses");
    show.SetAutoCheck(true);
    show.SetChecked(true);
    int clicks = 0;
    show.OnClick = [&clicks](TObject*) { ++clicks; };
    // Each choice flips the mark, both on the item and on its Qt action, and calls OnClick as
    // well.
    Choose(show);
    EXPECT_FALSE(show.Checked());
    EXPECT_FALSE(show.Action()->isChecked());
    Choose(show);
    EXPECT_TRUE(show.Checked());
    EXPECT_TRUE(show.Action()->isChecked());
    EXPECT_EQ(clicks, 2);
    show.SetChecked(false);
    EXPECT_EQ(clicks, 2) << "setting the mark is no click";
}

TEST_F(MenusTest, RadioItemsFormOneGroupAndDoNotCheckThemselves) {
    TMenuItem& entry = Entry(*mode, "Enregistrement");
    TMenuItem& reading = Entry(*mode, "Lecture");
    TMenuItem& quiz = Entry(*mode, "Interrogation sur 2ième mot");
    for (TMenuItem* item : {&entry, &reading, &quiz}) item->SetRadioItem(true);
    entry.SetChecked(true);
    // The first three values come from the items and the last three from their Qt actions, so the
    // two must agree.
    const auto marks = [&] {
        return std::vector<bool>{entry.Checked(), reading.Checked(), quiz.Checked(),
                                 entry.Action()->isChecked(), reading.Action()->isChecked(),
                                 quiz.Action()->isChecked()};
    };

    int clicks = 0;
    // Because this handler sets no mark, "Enregistrement" stays the checked one.
    reading.OnClick = [&clicks](TObject*) { ++clicks; };  // sets no mark
    Choose(reading);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false, true, false, false}));

    // The handler checks its own item, which unchecks the rest of the group.
    quiz.OnClick = [&quiz](TObject*) { quiz.SetChecked(true); };
    Choose(quiz);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, false, false, true}));

    Choose(quiz);  // the checked one chosen again keeps its mark
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_TRUE(quiz.Action()->actionGroup()->isExclusive()) << "drawn as radio items";
}

}  // namespace
