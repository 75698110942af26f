/*
 * Checks the edit, label, button, radio button and group box wrappers as a user and a screen
 * reader meet them: typed, pasted and program-set text, colours against the desktop palette,
 * accessible names and descriptions, drawing, clicks, errors in handlers and tab order.
 * ControlsTest shows a form with one edit limited to 253 characters; Paste puts text on the system
 * clipboard and sends Ctrl+V to the edit's QLineEdit, so pasted text takes the same path as a
 * user's. Tests that need more controls create them as locals on that form. ColourTest needs no
 * form and checks vcl::Contrast, ReadableOn and TextOn by their numbers.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>

#include "Recorder.h"
#include "vcl/QtBridge.h"
#include "vcl/Vcl.h"

namespace {

class ControlsTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        form.SetClientSize(300, 200);
        edit.SetBounds(10, 10, 200, 21);
        // The tests below count against this limit: 260 typed characters, 300 pasted ones and 254
        // set by the program.
        edit.SetMaxLength(253);
        form.Show();
    }
    QLineEdit* Line() { return static_cast<QLineEdit*>(edit.Handle()); }
    void Paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(Line(), Qt::Key_V, Qt::ControlModifier);
    }

    TForm form{nullptr};
    TEdit edit{&form};
};

TEST_F(ControlsTest, EditKeepsTypedAndPastedTextWithinItsLimit) {
    // The seven keys after the 253rd are expected to be dropped.
    QTest::keyClicks(Line(), QString(260, QLatin1Char('a')));
    EXPECT_EQ(edit.Text(), std::string(253, 'a'));

    edit.SetText("");
    Paste(QString(300, QLatin1Char('b')));
    EXPECT_EQ(edit.Text(), std::string(253, 'b'));

    // Pasted into the middle, the pasted text is cut, not what follows it.
    edit.SetText(std::string(250, 'x') + "yz");
    // 252 characters leave room for one: of "12345" only "1" fits, "yz" after the caret stays, and
    // the caret ends after the inserted character, at 251.
    Line()->setCursorPosition(250);
    Paste(QStringLiteral("12345"));
    EXPECT_EQ(edit.Text(), std::string(250, 'x') + "1yz");
    EXPECT_EQ(Line()->cursorPosition(), 251);
}

TEST_F(ControlsTest, EditTakesWholeTextsFromTheProgram) {
    // The limit binds the user only: the program may set 254 characters and keep all of them.
    edit.SetText(std::string(254, 'c'));
    EXPECT_EQ(edit.Text().size(), 254u);
    // The user can still shorten it, but not lengthen it.
    QTest::keyClick(Line(), Qt::Key_End);
    // End then Backspace brings the text to 253, at the limit, so the "d" typed next is refused.
    QTest::keyClick(Line(), Qt::Key_Backspace);
    EXPECT_EQ(edit.Text().size(), 253u);
    QTest::keyClicks(Line(), QStringLiteral("d"));
    EXPECT_EQ(edit.Text().size(), 253u);
}

TEST_F(ControlsTest, EditTurnsCharactersOutsideWindows1252IntoQuestionMarks) {
    struct Case {
        QString typed;
        std::string expected;
    };
    // The "€ œ Ÿ „" case holds characters that Windows-1252 places in its 0x80 to 0x9F range, so
    // they are kept; Greek and Polish letters have no place in it and become "?". The emoji is two
    // UTF-16 units but one character, so it yields a single "?".
    const Case cases[] = {
        {QStringLiteral("Français"), "Français"},
        {QStringLiteral("€ œ Ÿ „"), "€ œ Ÿ „"},        // the high controls of the code page
        {QStringLiteral("ω Ł"), "? ?"},              // Greek, Polish
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b"},  // a surrogate pair is one character
    };
    for (const Case& c : cases) {
        // Each case goes in twice, typed through TypeText and pasted, and both paths must give the
        // same text.
        edit.SetText("");
        TypeText(Line(), c.typed);
        EXPECT_EQ(edit.Text(), c.expected) << "typed " << c.typed.toStdString();
        edit.SetText("");
        Paste(c.typed);
        EXPECT_EQ(edit.Text(), c.expected) << "pasted " << c.typed.toStdString();
    }
}

TEST_F(ControlsTest, EditLimitCountsCharactersOfTheCodePage) {
    // 252 letters and an emoji: the emoji becomes "?" and fits as the 253rd.
    Paste(QString(252, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(edit.Text(), std::string(252, 'a') + "?");
}

TEST_F(ControlsTest, EditBackgroundTakesFrameworkColourValues) {
    struct Case {
        TColor color;
        QColor shown;
    };
    for (const Case& c : {Case{clWhite, QColor(255, 255, 255)}, Case{clGreen, QColor(0, 128, 0)},
                          Case{clRed, QColor(255, 0, 0)}, Case{0x00563412, QColor(0x12, 0x34, 0x56)}}) {
        edit.SetColor(c.color);
        EXPECT_EQ(edit.Color(), c.color);
        EXPECT_EQ(Line()->palette().color(QPalette::Base), c.shown) << std::hex << c.color;
        // Its text reads on it, whatever the desktop's text colour is.
        EXPECT_GE(vcl::Contrast(Line()->palette().color(QPalette::Text), c.shown), 4.5) << std::hex << c.color;
    }
}

// A dark palette, as a desktop's platform theme hands it to the application.
QPalette DarkPalette() {
    // The two-colour QPalette constructor takes the button colour then the window colour; the
    // texts are set to white so they read on the dark window, button and base.
    QPalette dark(QColor(0x42, 0x42, 0x45), QColor(0x22, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    dark.setColor(QPalette::Text, Qt::white);
    return dark;
}

// What the program colours reads on what the desktop colours, and what it
// leaves alone follows the desktop, also when the desktop changes its palette
// while the program runs.
TEST_F(ControlsTest, ColoursFollowTheDesktopPaletteAndStayReadable) {
    TLabel score(&form);
    score.SetFont({"Tahoma", 19, true, clGreen});
    score.SetCaption("Reponses Bonnes 0 , Fausses : 0");
    TEdit answer(&form);
    answer.SetColor(clRed);
    const QPalette light = QApplication::palette();
    // The dark palette comes first and the starting palette second, so the second pass checks that
    // controls follow the desktop back after a change at run time.
    for (const QPalette& desktop : {DarkPalette(), light}) {
        QApplication::setPalette(desktop);
        // Lets any events posted by the palette change be handled before the palettes are read
        // below.
        QApplication::processEvents();
        const QColor window = desktop.color(QPalette::Window);
        SCOPED_TRACE(window.name().toStdString());
        EXPECT_EQ(form.Handle()->palette().color(QPalette::Window), window);
        // The fixture's edit has no colour of its own, so its base and text are expected to be the
        // desktop's unchanged.
        EXPECT_EQ(Line()->palette().color(QPalette::Base), desktop.color(QPalette::Base));
        EXPECT_EQ(Line()->palette().color(QPalette::Text), desktop.color(QPalette::Text));

        const QPalette answerColours = answer.Handle()->palette();
        // The answer edit keeps its red base on either desktop; only its text colour is chosen to
        // read on the red.
        EXPECT_EQ(answerColours.color(QPalette::Base), QColor(255, 0, 0));
        EXPECT_GE(vcl::Contrast(answerColours.color(QPalette::Text), QColor(255, 0, 0)), 4.5);

        const QColor green = score.Handle()->palette().color(QPalette::WindowText);
        // 120 is the hue of the label's green; its lightness may change with each window colour,
        // but the hue must not.
        EXPECT_EQ(green.hslHue(), 120);
        EXPECT_GE(vcl::Contrast(green, window), 4.5);
    }
    // Back to the palette's own colours.
    edit.SetColor(clRed);
    // Setting clWindow after clRed is expected to give the edit back the palette's own base and
    // text colours.
    edit.SetColor(clWindow);
    EXPECT_EQ(Line()->palette().color(QPalette::Base), light.color(QPalette::Base));
    EXPECT_EQ(Line()->palette().color(QPalette::Text), light.color(QPalette::Text));
}

TEST(ColourTest, ContrastAndReadableColoursAsWcagCountsThem) {
    // 21 is the largest ratio, black on white; two equal colours give the smallest, 1.
    EXPECT_NEAR(vcl::Contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(vcl::Contrast(Qt::white, QColor(0x76, 0x76, 0x76)), 4.54, 0.01);  // the lightest AA grey on white
    EXPECT_NEAR(vcl::Contrast(QColor(0, 128, 0), QColor(0, 128, 0)), 1.0, 1e-9);

    struct Case {
        QColor wanted, background;
        int way;  // 0 kept as it is, -1 darkened, 1 lightened
    };
    // Pure green on white already reaches 4.5, so it is kept; on the light grey and the dark
    // window it is expected to be darkened and lightened. Grey on the same grey has ratio 1, and
    // darkening is the way chosen.
    const Case cases[] = {
        {QColor(0, 128, 0), Qt::white, 0},
        {QColor(0, 128, 0), QColor(0xef, 0xef, 0xef), -1},  // Fusion's light grey window
        {QColor(0, 128, 0), QColor(0x22, 0x20, 0x20), 1},   // a dark window
        {QColor(255, 0, 0), Qt::white, -1},
        {QColor(0, 0, 255), Qt::black, 1},
        {QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80), -1},  // the same colour: towards black reads better
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.name().toStdString() + " on " + c.background.name().toStdString());
        const QColor shown = vcl::ReadableOn(c.wanted, c.background);
        EXPECT_GE(vcl::Contrast(shown, c.background), 4.5);
        // Only lightness may change; the hue of the wanted colour is kept.
        EXPECT_EQ(shown.hslHue(), c.wanted.hslHue());
        if (c.way == 0) {
            EXPECT_EQ(shown, c.wanted);
        } else if (c.way < 0) {
            EXPECT_LT(shown.lightness(), c.wanted.lightness());
        } else {
            EXPECT_GT(shown.lightness(), c.wanted.lightness());
        }
    }
    // TextOn is checked on the white, green, red and dark backgrounds used above.
    for (const QColor& background : {QColor(Qt::white), QColor(0, 128, 0), QColor(255, 0, 0), QColor(0x22, 0x20, 0x20)}) {
        EXPECT_GE(vcl::Contrast(vcl::TextOn(background), background), 4.5) << background.name().toStdString();
    }
}

TEST_F(ControlsTest, LabelNamesItsControlForScreenReaders) {
    TLabel label(&form);
    label.SetCaption("Libellé du premier :");
    label.SetFocusControl(&edit);
    // The name is read from the edit's own accessible interface; the label's caption is expected
    // to become that name.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(edit.Handle());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), "Libellé du premier :");
    // A new caption is what is announced from then on.
    label.SetCaption("Mot (Français) :");
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), "Mot (Français) :");
}

// What a screen reader announces for a widget.
QString AccessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    // A missing interface gives a marker text, so the comparison fails with a readable message
    // instead of dereferencing null.
    return access != nullptr ? access->text(kind) : QStringLiteral("<no interface>");
}

TEST_F(ControlsTest, EveryControlIsNamedByItsLabelOrCaption) {
    TLabel nameLabel(&form), listLabel(&form), wordLabel(&form);
    TComboBox list(&form);
    TGroupBox group(&form);
    TEdit word(&group);
    TButton button(&group);
    TRadioButton radio(&group);
    TEdit unnamed(&form);
    nameLabel.SetCaption("Libellé du premier :");
    nameLabel.SetFocusControl(&edit);
    listLabel.SetCaption("Liste actuelle :");
    listLabel.SetFocusControl(&list);
    list.Items().Add("Base(Fichier de base)");
    list.SetItemIndex(0);
    // A label outside the group box that holds its control.
    wordLabel.SetCaption("Mot (Français) :");
    wordLabel.SetFocusControl(&word);
    group.SetCaption("Données");
    button.SetCaption("Enregistrer");
    radio.SetCaption("20");

    // The list's name is read on its line edit, as the entry in the table notes.
    auto* box = static_cast<QComboBox*>(list.Handle());
    const std::pair<QWidget*, const char*> named[] = {
        {edit.Handle(), "Libellé du premier :"},
        {box->lineEdit(), "Liste actuelle :"},  // where the focus is when the list is chosen
        {word.Handle(), "Mot (Français) :"},
        {group.Handle(), "Données"},
        {button.Handle(), "Enregistrer"},
        {radio.Handle(), "20"},
        {nameLabel.Handle(), "Libellé du premier :"},
        {unnamed.Handle(), ""},
    };
    for (const auto& [widget, name] : named) {
        EXPECT_EQ(AccessibleText(widget, QAccessible::Name).toStdString(), name);
    }

    // A new caption is announced from then on, and a label that names another
    // control no longer names the first.
    wordLabel.SetCaption("Mot (Deutsch) :");
    EXPECT_EQ(AccessibleText(word.Handle(), QAccessible::Name).toStdString(), "Mot (Deutsch) :");
    // Moving the label to another control must move the name with it and take it from the first.
    wordLabel.SetFocusControl(&unnamed);
    EXPECT_EQ(AccessibleText(unnamed.Handle(), QAccessible::Name).toStdString(), "Mot (Deutsch) :");
    EXPECT_NE(AccessibleText(word.Handle(), QAccessible::Name).toStdString(), "Mot (Deutsch) :");
}

TEST_F(ControlsTest, DescriptionIsToldToScreenReadersAndChangesNothingVisible) {
    // Pending events are handled first so the reference image shows the form as fully laid out and
    // painted.
    QApplication::processEvents();
    const QImage before = form.Handle()->grab().toImage();
    for (const char* verdict : {"Bonne réponse", "Mauvaise réponse", ""}) {
        edit.SetAccessibleDescription(verdict);
        EXPECT_EQ(edit.AccessibleDescription(), verdict);
        EXPECT_EQ(AccessibleText(edit.Handle(), QAccessible::Description).toStdString(), verdict);
    }
    // The description is only for screen readers: the grabbed form must be identical, pixel for
    // pixel, after three changes of it.
    EXPECT_EQ(form.Handle()->grab().toImage(), before);
}

// On Qt's own styles the title sits above the frame; here the frame's top
// line runs through the middle of the title, as the window was designed.
TEST_F(ControlsTest, GroupBoxTitleSitsOnItsFrameLine) {
    TGroupBox group(&form);
    group.SetBounds(8, 40, 280, 120);
    group.SetCaption("Données");
    const QImage image = group.Handle()->grab().toImage();
    const QColor background = group.Handle()->palette().color(QPalette::Window);
    const auto drawn = [&](int x, int y) { return image.pixelColor(x, y) != background; };

    int line = 0;  // the top line, right of the title
    while (line < image.height() && !drawn(image.width() - 20, line)) ++line;
    // The title is taken to start 8 pixels in from the box's left edge.
    const int titleEnd = 8 + QFontMetrics(group.Handle()->font()).horizontalAdvance("Données");
    int inkTop = image.height(), inkBottom = -1;  // rows holding the title's dark letters
    for (int y = 0; y < image.height() / 2; ++y) {
        for (int x = 8; x < titleEnd; ++x) {
            // A grey level below 96 counts as a dark letter pixel; only the upper half of the
            // image is searched.
            if (qGray(image.pixel(x, y)) < 96) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    }
    // The title's letters must reach both above and below the line, so the line runs through it.
    EXPECT_LT(inkTop, line);
    EXPECT_GT(inkBottom, line);
    // The line is cleared just before the title and drawn before that.
    EXPECT_FALSE(drawn(7, line));
    EXPECT_TRUE(drawn(3, line));
}

TEST_F(ControlsTest, AutoSizedLabelFitsEveryCaption) {
    TLabel label(&form);
    // The 25-pixel width is the starting point; each caption is expected to widen the label to its
    // text while its left and top stay at 8 and 72.
    label.SetBounds(8, 72, 25, 13);
    for (const char* caption : {"Mot :", "Mot (Autre langue....) :", "Nbre enregistrements : 12345"}) {
        label.SetCaption(caption);
        const QFontMetrics metrics(label.Handle()->font());
        EXPECT_GE(label.Width(), metrics.horizontalAdvance(QString::fromUtf8(caption))) << caption;
        EXPECT_EQ(label.Left(), 8);
        EXPECT_EQ(label.Top(), 72);
    }
}

TEST_F(ControlsTest, ButtonsRaiseClicksForTheUserOnly) {
    TButton button(&form);
    TRadioButton radio1(&form), radio2(&form);
    radio1.SetBounds(10, 60, 80, 17);
    radio1.SetCaption("10");
    radio2.SetBounds(10, 80, 80, 17);
    radio2.SetCaption("20");
    std::vector<TObject*> senders;
    const auto record = [&senders](TObject* sender) { senders.push_back(sender); };
    button.OnClick = record;
    radio1.OnClick = record;
    radio2.OnClick = record;

    // None of these program calls may raise OnClick; checking radio2 unchecks radio1, as both have
    // the form as parent.
    radio1.SetChecked(true);
    radio2.SetChecked(true);
    button.SetCaption("OK");
    EXPECT_TRUE(senders.empty());
    EXPECT_FALSE(radio1.Checked()) << "radio buttons of one parent form one group";

    QTest::mouseClick(button.Handle(), Qt::LeftButton);
    // (6, 8) lies inside the left end of the 80 by 17 radio button.
    QTest::mouseClick(radio1.Handle(), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(senders, (std::vector<TObject*>{&button, &radio1}));
    EXPECT_TRUE(radio1.Checked());
    EXPECT_FALSE(radio2.Checked());
}

TEST_F(ControlsTest, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    TButton button(&form);
    int clicks = 0;
    button.OnClick = [&clicks](TObject*) {
        // Only the first click throws; a count of 2 shows the program goes on after the exception,
        // and its message shows with a full stop added.
        if (++clicks == 1) throw std::runtime_error("Accès au fichier refusé");
    };
    QTest::mouseClick(button.Handle(), Qt::LeftButton);
    QTest::mouseClick(button.Handle(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Accès au fichier refusé.");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);

    // A thrown value that is not a std::exception must still bring up an error box; its text is
    // not checked.
    button.OnClick = [](TObject*) { throw 42; };
    QTest::mouseClick(button.Handle(), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Icon, TMsgIcon::Error);
}

TEST_F(ControlsTest, TabFollowsTabOrderAndSkipsControlsWithoutTabStop) {
    TEdit first(&form), noStop(&form), hidden(&form);
    TGroupBox group(&form);
    TEdit inner2(&group), inner1(&group);
    TButton last(&form);
    first.SetTabOrder(0);
    noStop.SetTabOrder(1);
    noStop.SetTabStop(false);
    group.SetTabOrder(2);
    inner1.SetTabOrder(0);
    inner2.SetTabOrder(1);
    hidden.SetTabOrder(3);
    hidden.SetVisible(false);
    last.SetTabOrder(4);
    edit.SetTabOrder(5);
    // Called once every tab order is set.
    form.ApplyTabOrder();

    first.Handle()->setFocus();
    std::vector<QWidget*> visited;
    // From `first`, five Tabs are expected to skip noStop, enter the group at inner1 (order 0)
    // before inner2 although inner2 was created first, skip the hidden edit, reach last and edit,
    // and wrap back to first.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(form.Handle()->focusWidget(), Qt::Key_Tab);
        visited.push_back(form.Handle()->focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{inner1.Handle(), inner2.Handle(), last.Handle(),
                                              edit.Handle(), first.Handle()}));
}

}  // namespace
