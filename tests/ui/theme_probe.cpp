// Works the main window through each mode and opens each dialog under the
// desktop that its environment sets up (a platform theme, its palette and
// font, a scale factor), and checks what a user sees: the program's font on
// every control, every text inside its control, no label over another
// control, and every text at 4.5:1 or more against what is behind it. It
// prints where controls overlap or run off their parent, for theme_test to
// compare with the designed layout, and the lowest contrast of each window.
// theme_test.cpp runs it once for each desktop; it is no test of its own.
//
// MNEMOVA_FONT_PIXELS: the program font's height that the desktop should give
// (11 as designed; larger where the theme's font is larger).
// MNEMOVA_WINDOW_COLOUR: the window colour of the theme's palette, to show
// that the theme was in force.
#include <QChart>
#include <QChartView>
#include <QFontDatabase>
#include <QLegend>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Support.h"
#include "vcl/QtBridge.h"

namespace {

constexpr double kReadable = 4.5;

int FontPixels() {
    const char* value = std::getenv("MNEMOVA_FONT_PIXELS");
    return value != nullptr ? std::atoi(value) : 11;
}

QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return {};
}

void SetTextOf(QWidget* w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(text);
}

std::string Describe(QWidget* w) {
    return std::string(w->metaObject()->className()) + " \"" + TextOf(w).toStdString() + "\"";
}

// The room the style leaves for the text inside the control.
QRect TextRoom(QWidget* w) {
    QStyle* style = w->style();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // Qt keeps 2 pixels free beside the text and 1 above and below it.
        return contents.marginsRemoved(edit->textMargins()).adjusted(2, 1, -2, -1);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
        return style->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option,
            button);
    }
    if (qobject_cast<QGroupBox*>(w) != nullptr) {
        // The title sits on the frame's top line, 8 designed pixels in from either side.
        const int inset = vcl::Scaled(8);
        return QRect(inset, 0, w->width() - 2 * inset, QFontMetrics(w->font()).height());
    }
    return w->contentsRect();
}

// The contrast of the text as drawn: the control is drawn with its text and
// without it; where they differ are the text's pixels, and the commonest
// colour around them is its background.
double ShownContrast(QWidget* w) {
    const QString text = TextOf(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->deselect();
    const QImage with = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SetTextOf(w, QString());
    const QImage without = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SetTextOf(w, text);

    QRect around;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) around |= QRect(x, y, 1, 1);
        }
    }
    if (around.isEmpty()) return 1.0;  // nothing of the text shows
    std::map<QRgb, int> counts;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) ++counts[with.pixel(x, y)];
    }
    QRgb background = counts.begin()->first;
    for (const auto& [colour, count] : counts) {
        if (count > counts[background]) background = colour;
    }
    double best = 1.0;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                best = std::max(best, vcl::Contrast(QColor(with.pixel(x, y)), QColor(background)));
            }
        }
    }
    return best;
}

// The controls laid out on `parent`, as the forms place them.
std::vector<QWidget*> Placed(QWidget* parent) {
    std::vector<QWidget*> placed;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w != nullptr && !w->isWindow() && w->isVisibleTo(parent)) placed.push_back(w);
    }
    return placed;
}

// Prints each control that runs off its parent and each pair that overlaps:
// theme_test holds them to those of the designed layout, where a few do. A
// label, sized to its caption, overlaps nothing in the design; that is where
// a font that grew without its layout shows first.
void ReportPlacement(QWidget* parent, const std::string& where) {
    const std::vector<QWidget*> placed = Placed(parent);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        QWidget* a = placed[i];
        if (!parent->rect().contains(a->geometry())) {
            std::printf("  OUTSIDE %s: %s\n", where.c_str(), Describe(a).c_str());
        }
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            QWidget* b = placed[j];
            if (!a->geometry().intersects(b->geometry())) continue;
            std::printf("  OVERLAP %s: %s | %s\n", where.c_str(), Describe(a).c_str(),
                        Describe(b).c_str());
            EXPECT_FALSE(qobject_cast<QLabel*>(a) != nullptr || qobject_cast<QLabel*>(b) != nullptr)
                << where << ": " << Describe(a) << " overlaps " << Describe(b);
        }
        if (qobject_cast<QGroupBox*>(a) != nullptr) ReportPlacement(a, where);
    }
}

class ThemeProbe : public MainWindowTest {
protected:
    // A chart draws its texts itself: each in the program's font, and readable
    // on the chart's background.
    static void CheckCharts(QWidget* window, const std::string& where) {
        for (auto* view : window->findChildren<QChartView*>()) {
            QChart* chart = view->chart();
            const std::string what = where + ": chart \"" + chart->title().toStdString() + "\"";
            const QColor background = chart->backgroundBrush().color();
            std::vector<std::pair<QColor, QFont>> texts = {{chart->titleBrush().color(), chart->titleFont()},
                                                           {chart->legend()->labelColor(), chart->legend()->font()}};
            for (QAbstractAxis* axis : chart->axes()) {
                texts.emplace_back(axis->labelsBrush().color(), axis->labelsFont());
                texts.emplace_back(axis->titleBrush().color(), axis->titleFont());
            }
            for (const auto& [colour, font] : texts) {
                EXPECT_GE(vcl::Contrast(colour, background), kReadable) << what;
                EXPECT_EQ(font.pixelSize(), FontPixels()) << what;
            }
            EXPECT_EQ(background, view->palette().color(QPalette::Window)) << what << " follows the palette";
        }
    }

    // Everything the user sees of `form` now.
    void Check(TForm& form, const std::string& where, int designedWidth, int designedHeight) {
        QApplication::processEvents();
        const double scale = FontPixels() / 11.0;
        EXPECT_EQ(form.ClientWidth(), std::lround(designedWidth * scale)) << where;
        EXPECT_EQ(form.ClientHeight(), std::lround(designedHeight * scale)) << where;

        QWidget* window = form.Handle();
        std::vector<QWidget*> all = {window};
        // The selector's drop-down list is a window of its own, shown only when opened.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() == window) all.push_back(w);
        }
        // The menus, as they drop down from the bar.
        if (auto* bar = window->findChild<QMenuBar*>()) {
            for (QAction* item : bar->actions()) {
                if (item->menu() != nullptr) all.push_back(item->menu());
            }
        }
        const bool tahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"));
        const int score = static_cast<int>(std::lround(19 * scale));
        for (QWidget* w : all) {
            const int wanted = w == Form1->Label8.Handle() ? score : FontPixels();
            EXPECT_EQ(w->font().pixelSize(), wanted) << where << ": " << Describe(w);
            if (tahoma) {
                EXPECT_EQ(QFontInfo(w->font()).family(), QStringLiteral("Tahoma"))
                    << where << ": " << Describe(w);
            }
        }

        ReportPlacement(form.ClientWidget(), where);
        CheckCharts(window, where);

        double lowest = 21.0;
        std::string lowestAt;
        for (QWidget* w : all) {
            const QString text = TextOf(w);
            if (text.isEmpty() || !w->isVisibleTo(window) || qobject_cast<QMenu*>(w) != nullptr)
                continue;
            const QFontMetrics metrics(w->font());
            const QRect room = TextRoom(w);
            // A label that wraps its text needs no line as wide as the text.
            const auto* wrapping = qobject_cast<QLabel*>(w);
            if (wrapping == nullptr || !wrapping->wordWrap()) {
                EXPECT_LE(metrics.horizontalAdvance(text), room.width())
                    << where << ": " << Describe(w) << " is cut";
            }
            EXPECT_LE(metrics.height(), room.height()) << where << ": " << Describe(w) << " is cut";
            // A control the user cannot use now may be dimmed, as every desktop does.
            if (!w->isEnabled()) continue;
            const double contrast = ShownContrast(w);
            EXPECT_GE(contrast, kReadable) << where << ": " << Describe(w);
            if (contrast < lowest) {
                lowest = contrast;
                lowestAt = Describe(w);
            }
        }
        std::printf("  %-34s lowest contrast %5.2f:1  (%s)\n", where.c_str(), lowest,
                    lowestAt.c_str());
    }
};

TEST_F(ThemeProbe, EveryWindowReadsAndNothingIsCut) {
    Start();
    TForm1& f = *Form1;
    // The platform theme applies its settings once the event loop runs, as it does for the user.
    QApplication::processEvents();
    if (const char* window = std::getenv("MNEMOVA_WINDOW_COLOUR")) {
        ASSERT_EQ(QApplication::palette().color(QPalette::Window),
                  QColor(QString::fromLatin1(window)))
            << "the theme's palette is not in force";
    }
    std::printf("  style %s, desktop font %s, device pixel ratio %.2f\n",
                qPrintable(QApplication::style()->name()),
                qPrintable(QFontDatabase::systemFont(QFontDatabase::GeneralFont).toString()),
                f.Handle()->devicePixelRatioF());

    TypeInto(f.Edit3, QStringLiteral("le chat"));
    TypeInto(f.Edit4, QStringLiteral("the cat"));
    TypeInto(f.Edit5, QStringLiteral("félin domestique"));
    Check(f, "Enregistrement", 435, 416);
    Click(f.Button1);
    TypeInto(f.Edit3, QStringLiteral("la vache"));
    TypeInto(f.Edit4, QStringLiteral("the cow"));
    TypeInto(f.Edit5, QStringLiteral("elle donne du lait"));
    Click(f.Button1);

    Press(Qt::Key_F7);
    Click(f.Button2);
    Check(f, "Lecture", 435, 416);

    // A revision, with a wrong answer; before the quizzes, which answer
    // both words today, so that the revision has a new word to ask.
    Press(Qt::Key_F10);
    ASSERT_EQ(f.Mode, ModeRevision);
    Click(f.Button2);
    TypeInto(f.Edit3.Text().empty() ? f.Edit3 : f.Edit4, QStringLiteral("faux"));
    Click(f.Button2);
    ASSERT_TRUE(f.Edit3.Color() == clRed || f.Edit4.Color() == clRed);
    Check(f, "Révision (faux)", 435, 416);

    // A near answer, in amber, the expected term beside it.
    Click(f.Button2);
    ASSERT_TRUE(f.ShownRecord);
    TEdit& blank = f.Edit3.Text().empty() ? f.Edit3 : f.Edit4;
    const std::string expected(&blank == &f.Edit3 ? f.ShownRecord->Term1()
                                                  : f.ShownRecord->Term2());
    TypeInto(blank, QString::fromStdString(expected).toUpper());
    Click(f.Button2);
    ASSERT_EQ(blank.Color(), clAmber);
    Check(f, "Révision (presque)", 435, 416);

    // A wrong answer, in red beside the right one.
    Press(Qt::Key_F8);
    Click(f.Button2);
    TypeInto(f.Edit4, QStringLiteral("the cot"));
    Click(f.Button2);
    ASSERT_EQ(f.Edit4.Color(), clRed);
    Check(f, "Interrogation sur 2ième mot (faux)", 435, 416);

    // A right answer, in green.
    Press(Qt::Key_F9);
    Click(f.Button2);
    ASSERT_TRUE(f.ShownRecord);
    TypeInto(f.Edit3, QString::fromStdString(std::string(f.ShownRecord->Term1())));
    Click(f.Button2);
    ASSERT_EQ(f.Edit3.Color(), clGreen);
    Check(f, "Interrogation sur 1ier mot (juste)", 435, 416);

    Press(Qt::Key_F6);
    onDialog = [this, &f](TForm& form) {
        if (&form == f.Form2.get()) {
            // A list picked, so that its name and description fill the fields.
            auto* lists = static_cast<QComboBox*>(f.Form2->ComboBox1.Handle());
            lists->showPopup();
            QAbstractItemView* view = lists->view();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(0, 0)).center());
            Check(form, "Gestion des listes", 444, 178);
        } else if (&form == f.Form4.get()) {
            Check(form, "Mots par interrogation", 149, 194);
        } else if (&form == f.Form5.get()) {
            Check(form, "Importer une liste", 560, 536);
            Click(f.Form5->CancelButton);
        } else if (&form == f.Form6.get()) {
            // Drawn by the charts' plugin, loaded as the window first showed.
            EXPECT_EQ(form.Handle()->findChildren<QChartView*>().size(), 3);
            Check(form, "Progrès", 880, 500);
        } else if (&form == f.Form8.get()) {
            Check(form, "Réglages de la révision", 320, 295);
        } else if (&form == f.Form7.get()) {
            Check(form, "Tableau de la liste", 800, 460);
        } else {
            Check(form, "A propos de", 323, 190);
        }
    };
    Press(Qt::Key_F2);
    Choose(f.Nombredequestions1);
    Choose(f.MnemovaV1001);
    // An import with something in every part: a header, an id column, a
    // refused line, a comment left out, a line read as Windows-1252, and a
    // description that changes on the way.
    WriteBytes("Vokabeln kartičky (1).csv", "Nr;Deutsch;Französisch;Aussprache\n1;Haus;maison;[haʊs]\n"
                                   "2;;vide;\n3;B\xE4r;ours;\n4;Kind;enfant;[kint]\n");
    onFileDialog = [](TFileDialogInfo& info) {
        info.FileName = "Vokabeln kartičky (1).csv";
        return true;
    };
    Choose(f.Importeruneliste1);
    Choose(f.Progres1);
    Choose(f.Reglagesdelarevision1);
    Choose(f.Tableaudelaliste1);
    EXPECT_EQ(dialogs, 7);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
