/*
 * Checks that CollationForm treats case, accents, ligatures and soft hyphens as one letter and
 * orders texts correctly, then drives a real TVirtualGrid on a shown form through simulated Qt
 * input. GridTest builds a form holding a three-column grid of 100000 rows and a cancel button.
 * The grid asks OnGetText for each text only when it needs it, and OnEdited records every finished
 * edit in `edits` and also in `texts`, so later reads return the new text. Each test presses keys,
 * clicks or calls grid methods, then checks the grid's state, the recorded edits, the close count,
 * or what Qt's geometry and accessibility interfaces report.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "Cp1252.h"
#include "Recorder.h"
#include "vcl/Vcl.h"

namespace {

TEST(CollationFormTest, CaseAccentsAndLigaturesAreOneLetterAndOrderIsTheCollations) {
    // Each group holds texts of one form.
    const std::vector<std::vector<std::string>> same = {
        {"élève", "ELEVE", "Élève", "eleve"},
        {"œuvre", "OEUVRE", "Œuvre", "oeuvre"},
        {"ça", "CA", "Ça"},
        {"Straße", "strasse"},
        {"naïf", "NAIF"},
        {"porte\xC2\xAD"
         "clés",
         "porteclés"},  // a soft hyphen counts for nothing
    };
    // Every text of a group must give the same form as the group's first text.
    for (const auto& group : same) {
        for (const std::string& text : group)
            EXPECT_EQ(CollationForm(text), CollationForm(group[0])) << text;
    }
    // Different letters, and the collation's order, which puts é with e.
    const char* const ordered[] = {"",     " ",      "1", "9",   "a", "B", "ç d",
                                   "cote", "côté a", "e", "É b", "f", "z", "þ"};
    // Each neighbouring pair must compare strictly less, so the whole list is increasing; for
    // example "côté a" < "e" < "É b" shows that accented and plain e sort as one letter.
    for (std::size_t i = 1; i < std::size(ordered); ++i) {
        EXPECT_LT(CollationForm(ordered[i - 1]), CollationForm(ordered[i]))
            << ordered[i - 1] << " < " << ordered[i];
    }
    // No 0 and no 1 in a form, whatever the text: a 1 parts forms joined in one string.
    std::string every;
    // Bytes 1 to 255, each converted from Windows-1252, so the form is taken over every character
    // the code page has except byte 0.
    for (int c = 1; c < 256; ++c) every += Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
    const std::string form = CollationForm(every);
    EXPECT_EQ(form.find('\0'), std::string::npos);
    EXPECT_EQ(form.find('\1'), std::string::npos);
}

// Gives each grid test a fresh shown form with the grid and button wired to the counters and maps
// below, and takes it down again afterwards.
class GridTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        // Everything after this works on `form`, so it has to be created first.
        Application->CreateForm(form);
        form->SetBorderStyle(TFormBorderStyle::bsSizeable);
        form->SetClientSize(400, 300);
        grid = std::make_unique<TVirtualGrid>(form);
        grid->SetBounds(8, 8, 384, 250);
        grid->SetAnchors(akLeft | akTop | akRight | akBottom);
        // The edit test's numbers follow from this limit: "chât" is 4 characters, "?" and "x" make
        // 6, which leaves 247 of the 300 typed y's.
        grid->SetMaxLength(253);
        // Column 0 is marked true here, and the edit test shows it opens no editor. Column 2's
        // title keeps its line break, which the accessibility test expects to read back unchanged.
        grid->SetColumns({{"N°", 40, true, TAlignment::taRightJustify},
                          {"Mot", 120, false},
                          {"Autre\nmot", 120, false}});
        button = std::make_unique<TButton>(form);
        button->SetBounds(317, 267, 75, 25);
        button->SetAnchors(akRight | akBottom);
        button->SetCaption("Fermer");
        // Being the cancel button is what lets Escape in the table count a close.
        button->SetCancel(true);
        button->OnClick = [this](TObject*) { ++closes; };
        // Counts every request in `asked`. Column 0 shows the 1-based row number. Other cells show
        // a recorded edit if there is one, else "mot row.col", so row 99999 of column 1 reads "mot
        // 99999.1".
        grid->OnGetText = [this](int col, int row) {
            ++asked;
            if (col == 0) return std::to_string(row + 1);
            const auto at = texts.find({col, row});
            return at != texts.end() ? at->second
                                     : "mot " + std::to_string(row) + "." + std::to_string(col);
        };
        // The grid must already have left editing mode when this runs. Storing the text in `texts`
        // is what makes F2 reopen the cell with "chât".
        grid->OnEdited = [this](int col, int row, const std::string& text) {
            EXPECT_FALSE(grid->Editing()) << "told once the editor has closed";
            edits.push_back({col, row, text});
            texts[{col, row}] = text;
        };
        // Set before the form is shown, so the first paint already faces 100000 rows.
        grid->SetRowCount(100000);
        form->Show();
        // An ASSERT here stops the test, because keys sent to an inactive window would reach no
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Handle()));
        // Key and Type send input to the focused widget, so the table must hold the focus to
        // receive them.
        View()->setFocus();
    }
    // The grid and button are destroyed first, while the form they were made on still exists. Only
    // then are Application's Terminate and Run called.
    void TearDown() override {
        button.reset();
        grid.reset();
        Application->Terminate();
        Application->Run();
        RecordingTest::TearDown();
    }
    // The cast relies on the grid's handle being a QTableView.
    QTableView* View() { return static_cast<QTableView*>(grid->Handle()); }
    // Returns null unless the focused widget is a line edit, so the tests also use it to check
    // whether an editor is open.
    QLineEdit* Editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Typed as a keyboard types, each key to the widget that has the focus then.
    static void Type(const QString& text) {
        // The focus is looked up again for every character. A first letter that opens the editor
        // therefore sends the remaining letters into it.
        for (const QChar c : text) TypeText(QApplication::focusWidget(), QString(c));
    }

    // The defaulted == lets whole vectors of edits be compared in one EXPECT_EQ.
    struct Edit {
        int col, row;
        std::string text;
        bool operator==(const Edit&) const = default;
    };
    TForm* form = nullptr;
    std::unique_ptr<TVirtualGrid> grid;
    std::unique_ptr<TButton> button;
    // Keyed by (column, row), the same order OnGetText and OnEdited use.
    std::map<std::pair<int, int>, std::string> texts;
    std::vector<Edit> edits;
    int asked = 0;
    int closes = 0;
};

TEST_F(GridTest, ManyRowsCostOnlyTheTextsOnScreen) {
    // Lets the view lay out and paint before the requests are counted.
    QApplication::processEvents();
    EXPECT_EQ(View()->model()->rowCount(), 100000);
    // The rows on screen, each column, a few times over for the drawing and its measures.
    EXPECT_GT(asked, 0);
    // At most 3000 requests, against 300000 cells in the model.
    EXPECT_LT(asked, 3000);
    // The arguments are column 1, row 99999.
    grid->SetCurrent(1, 99999);
    EXPECT_EQ(grid->Row(), 99999);
    EXPECT_EQ(grid->SelectedRows(), std::vector<int>{99999});
    // Reading the model directly reaches OnGetText for a row far from the screen.
    EXPECT_EQ(View()->model()->index(99999, 1).data().toString().toStdString(), "mot 99999.1");
}

TEST_F(GridTest, EditsAreTypedInPlaceWithinTheLimitAndToldOnceClosed) {
    // Column 1, row 2, an editable cell.
    grid->SetCurrent(1, 2);
    // Typing replaces the cell's text; Enter ends the edit.
    Type(QStringLiteral("chât"));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(grid->Editing());
    Key(Qt::Key_Return);
    // Only the Return, not the typed keys, produces the edit, and it carries column 1 and row 2.
    EXPECT_EQ(edits, (std::vector<Edit>{{1, 2, "chât"}}));

    // F2 opens the cell with its text; a character outside Windows-1252 is "?",
    // and the edit stops at the limit.
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text().toStdString(), "chât");
    Key(Qt::Key_End);
    // ω has no Windows-1252 byte, which is why the expected text has "?" in its place.
    TypeText(Editor(), QStringLiteral("ωx") + QString(300, QLatin1Char('y')));
    Key(Qt::Key_Return);
    ASSERT_EQ(edits.size(), 2u);
    // 4 + 2 + 247 = 253 characters, the maximum length set in SetUp.
    EXPECT_EQ(edits[1].text, "chât?x" + std::string(247, 'y'));

    // Escape takes the edit back, and leaves the form open.
    Key(Qt::Key_F2);
    TypeText(Editor(), QStringLiteral("rien"));
    // Escape here must close the editor without reaching the form's cancel button and without
    // producing an edit.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(closes, 0);

    // An edit that changes nothing is not told; a read-only column opens no editor.
    Key(Qt::Key_F2);
    Key(Qt::Key_Return);
    // Column 0 is the column marked true in SetUp.
    grid->SetCurrent(0, 3);
    Key(Qt::Key_F2);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(edits.size(), 2u);

    // A double click opens the editor; Tab ends the edit on the next cell,
    // whose editor stays closed, and the text is told before anything moves.
    const QRect cell = View()->visualRect(View()->model()->index(4, 1));
    // The click first puts the current cell on row 4, column 1; the double click then opens it.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(Editor(), nullptr);
    // Selecting everything first makes the typed text replace the cell's text.
    Editor()->selectAll();
    TypeText(Editor(), QStringLiteral("cheval"));
    Key(Qt::Key_Tab);
    // The edit names column 1, yet Col is already 2 below, so the edit was reported for the cell
    // that was left.
    EXPECT_EQ(edits.back(), (Edit{1, 4, "cheval"}));
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 4);

    // The program may open an editor with a text of its own.
    const std::string again = "refusé";
    // Passing a text makes the editor open with it instead of the cell's own, and the whole of it
    // selected.
    grid->EditCell(2, 5, &again);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text().toStdString(), "refusé");
    EXPECT_EQ(Editor()->selectedText().toStdString(), "refusé");
}

TEST_F(GridTest, KeysTitlesAndEscapeReachTheProgram) {
    std::vector<int> titles;
    std::vector<TShortCut> keys;
    grid->OnTitleClick = [&](int col) { titles.push_back(col); };
    grid->OnKeyDown = [&](TShortCut key) {
        keys.push_back(key);
        // Only Delete is reported as handled. Ctrl+Z is recorded but returned false.
        return key == vkDelete;
    };
    QHeaderView* header = View()->horizontalHeader();
    // Clicks 10 pixels inside the title of section 2, halfway down the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
    EXPECT_EQ(titles, std::vector<int>{2});
    // With true, the mark on column 2 shows in Qt as a descending sort indicator.
    grid->SetSortMark(2, true);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    grid->SetCurrent(1, 7);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(keys, (std::vector<TShortCut>{vkDelete, ShortCut('Z', scCtrl)}));
    EXPECT_FALSE(grid->Editing()) << "a key handled is not typed into the cell";

    // Escape in the table closes the form through its cancel button.
    Key(Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(GridTest, RowsComeAndGoKeepingTheSelection) {
    // Row 3, the first of the given rows, becomes current.
    grid->SelectRows({3, 4, 9}, 1);
    EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{3, 4, 9}));
    EXPECT_EQ(grid->Row(), 3);
    // Inserting 2 rows at 0 moves every selected row by +2: 3, 4, 9 become 5, 6, 11.
    grid->RowsInserted(0, 2);
    EXPECT_EQ(grid->RowCount(), 100002);
    EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{5, 6, 11}));
    // Removing 1 row at 0 moves them by −1: 4, 5, 10.
    grid->RowsRemoved(0, 1);
    EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{4, 5, 10}));
    // Rows 4, 5 and 10 all fall at or beyond the new count of 3, so nothing stays selected and no
    // row is current.
    grid->SetRowCount(3);
    EXPECT_TRUE(grid->SelectedRows().empty());
    EXPECT_EQ(grid->Row(), -1);
}

TEST_F(GridTest, ScreenReadersReadTitlesAndCells) {
    grid->SetAccessibleName("Entrées");
    // Three rows keep the table interface small; the cell text still comes from OnGetText.
    grid->SetRowCount(3);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(View());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name).toStdString(), "Entrées");
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->columnCount(), 3);
    EXPECT_EQ(cells->columnDescription(2).toStdString(), "Autre\nmot");
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name).toStdString(), "mot 1.1");
}

TEST_F(GridTest, AnchoredControlsFollowTheFormAndItNeverShrinksBelowItsDesign) {
    const QRect grid0 = grid->Handle()->geometry();
    const QRect button0 = button->Handle()->geometry();
    // The grid is anchored on all four sides and grows by 100 × 50; the button is anchored right
    // and bottom and moves by the same amount.
    form->Handle()->resize(form->Handle()->width() + 100, form->Handle()->height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(grid->Handle()->geometry(), grid0.adjusted(0, 0, 100, 50));
    EXPECT_EQ(button->Handle()->geometry(), button0.translated(100, 50));
    // 100 × 100 is far below the designed 400 × 300 client size, and the form stops at its design.
    form->Handle()->resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(grid->Handle()->geometry(), grid0);
    EXPECT_EQ(form->ClientWidth(), 400);
}

TEST_F(GridTest, FormActionsTakeTheirKeysUnlessATextFieldUsesThem) {
    TAction undo(form);
    int undone = 0;
    undo.SetShortCut(ShortCut('Z', scCtrl));
    undo.OnExecute = [&](TObject*) { ++undone; };
    // Returning false leaves Ctrl+Z unhandled by the grid, so it can go on to the form's action.
    grid->OnKeyDown = [](TShortCut) { return false; };
    QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    TEdit field(form);
    field.SetBounds(8, 267, 100, 21);
    field.Handle()->setFocus();
    TypeText(field.Handle(), QStringLiteral("ab"));
    // The text field uses Ctrl+Z for its own undo, which removes "ab" and leaves the action alone.
    QTest::keyClick(field.Handle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1) << "the field's own undo";
    EXPECT_EQ(field.Text(), "");
    // Ctrl+Shift+Z is not the action's exact shortcut, so the action must not run here either.
    QTest::keyClick(field.Handle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(undone, 1);
    // Once the action is disabled, its key does nothing even in the table.
    undo.SetEnabled(false);
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
}

using QuestionTest = RecordingTest;

TEST_F(QuestionTest, YesNoQuestionsAreAnsweredByTheirButtons) {
    // Answered by RecordingTest's default answer, which gives mrYes. The box is kept in `boxes` so
    // its text, caption, icon and buttons can be checked.
    EXPECT_EQ(MessageDlgYesNo("Supprimer 3 entrées ?"), mrYes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Supprimer 3 entrées ?");
    EXPECT_EQ(boxes[0].Caption, "Mnemova");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(boxes[0].Buttons, (std::vector<std::string>{"Oui", "Non"}));
    // Naming the button chooses it; afterwards no modal window may remain open.
    boxAnswer = "Non";
    EXPECT_EQ(MessageDlgYesNo("Supprimer 1 entrée ?"), mrNo);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
