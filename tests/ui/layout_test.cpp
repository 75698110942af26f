/*
 * Checks the main window as first shown against its design: geometry, parents, captions,
 * visibility, colours and fonts of each control, the menu tree with its shortcuts and check marks,
 * the tab order, the label relations read by screen readers, and whether captions fit their
 * controls. Each test calls `Start()` from the fixture before reading `Form1`. Table-driven rows
 * are walked in loops under `SCOPED_TRACE`. Dialogs are checked by setting `onDialog` before
 * `Choose` opens a menu item; a `shown` flag then proves the callback really ran.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <cstdlib>

#include "Support.h"

namespace {

using LayoutTest = MainWindowTest;

// Probes the control's kind in a fixed order: edits and the combo box give their `Text()`, the
// rest their `Caption()`. Any other kind gives an empty string, which matches the empty text
// expected for Edit3, Edit4 and Edit5 at start.
std::string TextOf(TControl* control) {
    if (auto* c = dynamic_cast<TLabel*>(control)) return c->Caption();
    if (auto* c = dynamic_cast<TEdit*>(control)) return c->Text();
    if (auto* c = dynamic_cast<TButton*>(control)) return c->Caption();
    if (auto* c = dynamic_cast<TGroupBox*>(control)) return c->Caption();
    if (auto* c = dynamic_cast<TComboBox*>(control)) return c->Text();
    return {};
}

TEST_F(LayoutTest, WindowAndControlsAsDesigned) {
    Start();
    TForm1& f = *Form1;
    EXPECT_EQ(f.Caption(), "Mnemova ");
    EXPECT_EQ(f.ClientWidth(), 435);
    EXPECT_EQ(f.ClientHeight(), 416);
    QWidget* window = f.Handle();
    // Equal minimum and maximum sizes are what leave the window unresizable; the flag checks then
    // require minimize and system menu but no maximize button.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a fixed border";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Row {
        TControl* control;
        TWinControl* parent;
        int left, top, width, height;  // width 0: a label, sized to its caption
        std::string text;
        bool visible;
    };
    TGroupBox* data = &f.GroupBox1;
    // Positions are relative to the row's parent, so data-field rows use GroupBox1 coordinates.
    // Rows with `visible` false are the controls hidden at first start.
    const Row rows[] = {
        {&f.Label1, &f, 17, 40, 0, 0, "Libellé du premier :", true},
        {&f.Label2, &f, 17, 67, 0, 0, "Libellé du deuxieme :", true},
        {&f.Label7, &f, 20, 101, 0, 0, "Liste actuelle :", true},
        {&f.Edit1, &f, 131, 37, 287, 21, "Français", true},
        {&f.Edit2, &f, 131, 64, 287, 21, "Autre langue....", true},
        {&f.GroupBox1, &f, 8, 120, 419, 217, "Données", true},
        {&f.Label3, data, 8, 72, 0, 0, "Mot (Français) :", true},
        {&f.Label4, data, 8, 112, 0, 0, "Mot (Autre langue....) :", true},
        {&f.Label5, data, 8, 157, 0, 0, "Nbre enregistrements : 0", true},
        {&f.Label6, data, 8, 131, 0, 0, "Commentaire :", true},
        {&f.Label8, data, 3, 24, 0, 0, "Reponses Bonnes 0 , Fausses : 0", false},
        {&f.Edit3, data, 136, 72, 274, 21, "", true},
        {&f.Edit4, data, 136, 112, 274, 21, "", true},
        {&f.Button2, data, 332, 160, 75, 25, "Suivant->", false},
        {&f.Edit5, data, 136, 136, 274, 21, "", true},
        {&f.Button5, data, 251, 160, 75, 25, "<-Précédent", false},
        {&f.ComboBox1, &f, 131, 93, 287, 21, kBaseItem, true},
        {&f.Button1, &f, 176, 343, 75, 25, "Enregistrer", true},
        {&f.Button4, &f, 8, 343, 75, 25, "Supprimer", false},
        {&f.Button3, &f, 352, 343, 75, 25, "Modifier", false},
    };
    for (const Row& r : rows) {
        // The trace names the failing row by its text; the three blank edits share an empty trace
        // and are told apart only by their values.
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.control->Parent(), r.parent);
        EXPECT_EQ(r.control->Left(), r.left);
        EXPECT_EQ(r.control->Top(), r.top);
        // Labels size themselves, so only their position, text and visibility are pinned here.
        if (r.width > 0) {
            EXPECT_EQ(r.control->Width(), r.width);
            EXPECT_EQ(r.control->Height(), r.height);
        }
        EXPECT_EQ(TextOf(r.control), r.text);
        EXPECT_EQ(r.control->Visible(), r.visible);
    }
    // The creation order is the order of the parents' lists.
    EXPECT_EQ(f.Controls().front(), &f.Label1);
    // Button5 is the last child of GroupBox1, matching the last data-field row in the table.
    EXPECT_EQ(f.GroupBox1.Controls().back(), &f.Button5);

    // Every edit is checked for the same limit of 253 characters.
    for (TEdit* edit : {&f.Edit1, &f.Edit2, &f.Edit3, &f.Edit4, &f.Edit5}) EXPECT_EQ(edit->MaxLength(), 253);
    // Edit3 is expected to be explicitly white, while the other two data fields keep the system
    // window colour.
    EXPECT_EQ(f.Edit3.Color(), clWhite);
    EXPECT_EQ(f.Edit4.Color(), clWindow);
    EXPECT_EQ(f.Edit5.Color(), clWindow);
    EXPECT_EQ(f.Color(), clBtnFace);
    EXPECT_TRUE(f.ComboBox1.Sorted());
    EXPECT_EQ(f.Label8.Font().Height, 19);
    EXPECT_TRUE(f.Label8.Font().Bold);
    EXPECT_EQ(f.Label8.Font().Color, clGreen);
    // The designed green, at most a shade darker where the window's grey needs it to read.
    const QColor green = f.Label8.Handle()->palette().color(QPalette::WindowText);
    EXPECT_EQ(green.hslHue(), 120);
    EXPECT_LE(green.lightness(), QColor(0, 128, 0).lightness());
    EXPECT_GE(green.lightness(), QColor(0, 128, 0).lightness() - 8);
    // The family is checked only where Tahoma is installed; the 11-pixel size is checked
    // everywhere.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        EXPECT_EQ(QFontInfo(f.Edit1.Handle()->font()).family(), QStringLiteral("Tahoma"));
    }
    EXPECT_EQ(f.Edit1.Handle()->font().pixelSize(), 11);

    // Every dialog and window is made at its first showing, as designed.
    EXPECT_TRUE(!f.Form2 && !f.Form3 && !f.Form4 && !f.Form5 && !f.Form6 && !f.Form7 && !f.Form8);
    struct Dialog {
        TMenuItem* item;
        const char* caption;
        int width, height;
        Qt::WindowType kind;
        bool resizable;
    };
    // For each item, the callback checks the form when it shows. `resizable` is true exactly when
    // minimum and maximum sizes differ, as with the question-count tool window.
    for (const Dialog& d :
         {Dialog{&f.Nouvelleliste1, "Gestion des listes", 444, 178, Qt::Tool, false},
          Dialog{&f.MnemovaV1001, "A propos de ", 323, 190, Qt::Dialog, false},
          Dialog{&f.Nombredequestions1, " mots par interrogation", 149, 194, Qt::Tool, true},
          Dialog{&f.Reglagesdelarevision1, "Réglages de la révision", 320, 295, Qt::Dialog, false}}) {
        SCOPED_TRACE(d.caption);
        bool shown = false;
        // The callback captures `d` and `shown` by reference. `EXPECT_TRUE(shown)` right after
        // `Choose` shows that it ran during that call.
        onDialog = [&d, &shown](TForm& form) {
            shown = true;
            EXPECT_EQ(form.Caption(), d.caption);
            EXPECT_EQ(form.ClientWidth(), d.width);
            EXPECT_EQ(form.ClientHeight(), d.height);
            EXPECT_EQ(form.Handle()->windowType(), d.kind);
            EXPECT_EQ(form.Handle()->minimumSize() != form.Handle()->maximumSize(), d.resizable);
            EXPECT_EQ(form.Position(), TPosition::poMainFormCenter);
        };
        Choose(*d.item);
        EXPECT_TRUE(shown);
    }
    // The progress window is checked apart from the others because it must be the `Form6` owned by
    // `Form1`, and it must have a fixed size.
    bool shown = false;
    onDialog = [&shown](TForm& progress) {
        shown = true;
        EXPECT_EQ(&progress, Form1->Form6.get());
        EXPECT_EQ(progress.Caption(), "Progrès");
        EXPECT_EQ(progress.ClientWidth(), 880);
        EXPECT_EQ(progress.ClientHeight(), 500);
        EXPECT_EQ(progress.Handle()->windowType(), Qt::Dialog);
        EXPECT_EQ(progress.Handle()->minimumSize(), progress.Handle()->maximumSize());
        EXPECT_EQ(progress.Position(), TPosition::poMainFormCenter);
    };
    Choose(f.Progres1);
    EXPECT_TRUE(shown);
}

TEST_F(LayoutTest, MenuAsDesigned) {
    Start();
    TForm1& f = *Form1;
    // The top-level menu order is File, Mode, Pronunciation, About.
    EXPECT_EQ(f.MainMenu1.Items(), (std::vector<TMenuItem*>{&f.N1, &f.Mode1, &f.Prononciation1, &f.Aproposde1}));
    EXPECT_EQ(f.N1.Items(),
              (std::vector<TMenuItem*>{&f.Nouvelleliste1, &f.Nombredequestions1,
                                       &f.AfficherReponsesBonnesFausses1, &f.Importeruneliste1,
                                       &f.Exporterlaliste1, &f.Tableaudelaliste1, &f.Progres1,
                                       &f.Reglagesdelarevision1, &f.Q1}));
    struct Row {
        TMenuItem* item;
        TMenuItem* parent;
        const char* caption;
        int functionKey;  // 0: none, -1: Ctrl+T
        bool checked;
    };
    const Row rows[] = {
        {&f.N1, nullptr, "Fichier", 0, false},
        {&f.Nouvelleliste1, &f.N1, "Gestion  des listes...", 2, false},
        {&f.Nombredequestions1, &f.N1, "Nombre de mots par interrogation...", 5, false},
        {&f.AfficherReponsesBonnesFausses1, &f.N1, "Afficher Réponses Bonnes/Fausses", 3, true},
        {&f.Importeruneliste1, &f.N1, "Importer une liste...", 0, false},
        {&f.Exporterlaliste1, &f.N1, "Exporter la liste...", 0, false},
        {&f.Tableaudelaliste1, &f.N1, "Tableau de la liste...", -1, false},
        {&f.Progres1, &f.N1, "Progrès...", 0, false},
        {&f.Reglagesdelarevision1, &f.N1, "Réglages de la révision...", 0, false},
        {&f.Q1, &f.N1, "Quitter", 4, false},
        {&f.Mode1, nullptr, "Mode", 0, false},
        {&f.Enregistrement1, &f.Mode1, "Enregistrement", 6, true},
        {&f.Lecture1, &f.Mode1, "Lecture", 7, false},
        {&f.Interrogationsur2imemot1, &f.Mode1, "Interrogation sur 2ième mot", 8, false},
        {&f.Interrogationsur1iermot1, &f.Mode1, "Interrogation sur 1ier mot", 9, false},
        {&f.Revision1, &f.Mode1, "Révision", 10, false},
        {&f.N2, &f.Mode1, "-", 0, false},
        {&f.Aproposde1, nullptr, "A propos de...", 0, false},
        {&f.MnemovaV1001, &f.Aproposde1, "Mnemova ", 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(r.item->Parent(), r.parent);
        if (r.parent != nullptr) {
            // Parents must hold exactly these item counts: About has 1 and File has 9. Mode has 7:
            // five modes, the separator N2, and the Ctrl+J item checked after the loop.
            EXPECT_EQ(r.parent->Items().size(), r.parent == &f.Aproposde1 ? 1u
                                                : r.parent == &f.N1       ? 9u
                                                                          : 7u);
        }
        EXPECT_EQ(r.item->Caption(), r.caption);
        // The menu caption and the Qt action's text must be identical.
        EXPECT_EQ(r.item->Action()->text().toStdString(), r.caption);
        // The code 0 means no shortcut and a negative code means Ctrl+T. Otherwise the code n maps
        // to `Qt::Key_F1 + n - 1`, relying on Qt's consecutive function-key codes; for example, 5
        // gives Key_F5.
        const QKeySequence keys = r.functionKey == 0 ? QKeySequence()
                                  : r.functionKey < 0
                                      ? QKeySequence(QStringLiteral("Ctrl+T"))
                                      : QKeySequence(Qt::Key_F1 + r.functionKey - 1);
        EXPECT_EQ(r.item->Action()->shortcut(), keys);
        EXPECT_EQ(r.item->Checked(), r.checked);
    }
    // Only the five mode items are radio items, so checking one unchecks the others.
    for (TMenuItem* item : {&f.Enregistrement1, &f.Lecture1, &f.Interrogationsur2imemot1, &f.Interrogationsur1iermot1,
                            &f.Revision1}) {
        EXPECT_TRUE(item->RadioItem());
    }
    // After the modes, a line, then the revision's overruling, on Ctrl+J.
    EXPECT_TRUE(f.N2.Action()->isSeparator());
    EXPECT_EQ(f.Mode1.Items().back(), &f.Comptermareponsejuste1);
    EXPECT_EQ(f.Comptermareponsejuste1.Caption(), "Compter ma réponse juste");
    EXPECT_EQ(f.Comptermareponsejuste1.Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_FALSE(f.Comptermareponsejuste1.RadioItem());
    // The Ctrl+J item is disabled at first start.
    EXPECT_FALSE(f.Comptermareponsejuste1.Enabled());

    // The show-answers item toggles itself; a mode's handler moves the mode mark.
    Press(Qt::Key_F3);
    // F3 is the show-answers shortcut (row code 3). The item starts checked, so one press unchecks
    // it and `Choose` checks it again.
    EXPECT_FALSE(f.AfficherReponsesBonnesFausses1.Checked());
    Choose(f.AfficherReponsesBonnesFausses1);
    EXPECT_TRUE(f.AfficherReponsesBonnesFausses1.Checked());
    // Entry mode starts checked; choosing Lecture1 must move the mark off Enregistrement1.
    Choose(f.Lecture1);
    EXPECT_TRUE(f.Lecture1.Checked());
    EXPECT_FALSE(f.Enregistrement1.Checked());
}

TEST_F(LayoutTest, TabOrderAndLabelsThatNameTheirControls) {
    Start();
    TForm1& f = *Form1;
    // The walk starts from Edit3, and each Tab press records where focus lands.
    f.Edit3.Handle()->setFocus();
    std::vector<QWidget*> visited;
    // Four presses are enough to come back to Edit3, which proves the cycle wraps past Button1 and
    // skips the hidden buttons.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(f.Handle()->focusWidget(), Qt::Key_Tab);
        visited.push_back(f.Handle()->focusWidget());
    }
    // The language edits and the selector have no tab stop; hidden buttons are skipped.
    EXPECT_EQ(visited, (std::vector<QWidget*>{f.Edit4.Handle(), f.Edit5.Handle(), f.Button1.Handle(),
                                              f.Edit3.Handle()}));

    // Screen readers take a control's name from the label related to it as its label.
    const std::pair<TControl*, TLabel*> named[] = {
        {&f.Edit1, &f.Label1}, {&f.Edit2, &f.Label2}, {&f.ComboBox1, &f.Label7},
        {&f.Edit3, &f.Label3}, {&f.Edit4, &f.Label4}, {&f.Edit5, &f.Label6},
    };
    // Each pair must be linked both ways a screen reader can see: through the label's
    // `FocusControl` and through Qt's accessibility Label relation.
    for (const auto& [control, label] : named) {
        EXPECT_EQ(label->FocusControl(), control);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control->Handle());
        // The test stops here if Qt provides no accessible interface, because the relation lookup
        // below would dereference it.
        ASSERT_NE(access, nullptr);
        std::vector<QObject*> labels;
        // Each relation is a pair of an accessible interface and relation flags; only the
        // underlying widget objects are kept, to compare with the label's handle.
        for (const auto& relation : access->relations(QAccessible::Label)) labels.push_back(relation.first->object());
        // The group box around the data fields labels them too.
        EXPECT_NE(std::find(labels.begin(), labels.end(), label->Handle()), labels.end()) << label->Caption();
    }
}

// Also renders the window at first start; set MNEMOVA_SCREENSHOT to a PNG path to keep it.
TEST_F(LayoutTest, EveryCaptionFitsItsControl) {
    Start();
    TForm1& f = *Form1;
    // Pending layout and paint events are handled first, so the grab and the widths below reflect
    // the laid-out window.
    QApplication::processEvents();
    if (const char* path = std::getenv("MNEMOVA_SCREENSHOT")) {
        // The screenshot is saved only when the variable is set, and a failed save stops the test.
        ASSERT_TRUE(f.Handle()->grab().toImage().save(QString::fromLocal8Bit(path)));
    }
    // Captions of later modes too.
    f.Label8.SetCaption("Réponses Bonnes 50 , Fausses : 50");
    f.Label5.SetCaption("Nbre enregistrements : -element modifié- sur 12345");

    // Text width is measured with the font each widget actually uses.
    const auto advance = [](TControl* c, const std::string& text) {
        return QFontMetrics(c->Handle()->font()).horizontalAdvance(QString::fromStdString(text));
    };
    // Every direct child must end within the client area of its parent widget.
    for (TControl* control : f.Controls()) {
        const int room = control->Parent()->ClientWidget()->width();
        EXPECT_LE(control->Left() + control->Width(), room) << TextOf(control);
    }
    // Data fields must end within the group box's own width.
    for (TControl* control : f.GroupBox1.Controls()) {
        EXPECT_LE(control->Left() + control->Width(), f.GroupBox1.Width()) << TextOf(control);
    }
    for (TLabel* label : {&f.Label1, &f.Label2, &f.Label7, &f.Label3, &f.Label4, &f.Label5, &f.Label6, &f.Label8}) {
        // A label's caption width must not exceed the label's own width.
        EXPECT_LE(advance(label, label->Caption()), label->Width()) << label->Caption();
    }
    const int buttonMargin = f.Button1.Handle()->style()->pixelMetric(QStyle::PM_ButtonMargin);
    for (TButton* button : {&f.Button1, &f.Button2, &f.Button3, &f.Button4, &f.Button5}) {
        // A caption needs the style's button margin on both sides; with a 75-pixel button and a
        // 4-pixel margin, for example, the text may take up to 67 pixels.
        EXPECT_LE(advance(button, button->Caption()) + 2 * buttonMargin, button->Width()) << button->Caption();
    }
    // 16 pixels are allowed around the group box title, and 24 beside the combo box text for its
    // drop-down arrow.
    EXPECT_LE(advance(&f.GroupBox1, "Données") + 16, f.GroupBox1.Width());
    EXPECT_LE(advance(&f.ComboBox1, kBaseItem) + 24, f.ComboBox1.Width()) << "beside the drop-down arrow";
    // The menu bar's preferred width must fit within the window's width.
    EXPECT_LE(f.MainMenu1.Handle()->sizeHint().width(), f.Handle()->width());
}

}  // namespace
