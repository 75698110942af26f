// A seeded random user: function keys, clicks on whatever button is on show,
// random text typed into every edit and selector, items picked, every modal
// box answered and every dialog worked and closed. After each action no file
// may be half-written and no error may show but the one for a name that
// cannot be a file name. Whenever the user quits, and at the end, what the
// program held in memory must come back from its files after a restart.
//
// MNEMOVA_MONKEY_SEED and MNEMOVA_MONKEY_ACTIONS choose a run; a failure
// prints both with the number of the action, so that it can be replayed.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "Support.h"

namespace {

std::uint32_t EnvNumber(const char* name, std::uint32_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

// What the files must give back after a normal end.
struct Snapshot {
    std::vector<Record> lists, infos;
    std::string listFile;  // empty when no list is open
    std::vector<Record> list;
};

class Monkey : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        seed_ = EnvNumber("MNEMOVA_MONKEY_SEED", 20261217);
        actions_ = EnvNumber("MNEMOVA_MONKEY_ACTIONS", 2500);
        rng_.seed(seed_);
        // Boxes are answered at once; dialogs are worked by the monkey itself.
        onDialog = [this](TForm& form) { WorkDialog(form); };
    }

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Below(100) < percent; }

    // Text a user might type or paste: letters of the file's character set,
    // characters outside it, blanks, brackets, characters that file names
    // refuse, and now and then far more than an edit takes.
    QString RandomText() {
        static const QStringList pieces = {
            "a", "b", "m", "Z", "0", "é", "è", "ç", "œ", "€", "Ÿ", "ß", " ", " ", "\u00A0", "(", ")", "Ω",
            "日", "😀", ":", "?", "*", "\"", "<", "|", "/", "\\", "Base", "x(y)", ".",
        };
        const int length = Chance(3) ? 240 + Below(80) : Below(12);
        QString text;
        for (int i = 0; i < length; ++i) text += pieces[Below(static_cast<int>(pieces.size()))];
        return text;
    }

    static void Visit(TWinControl& parent, const std::function<void(TControl&)>& each) {
        for (TControl* control : parent.Controls()) {
            if (!control->Handle()->isVisible() || !control->Handle()->isEnabled()) continue;
            each(*control);
            if (auto* inner = dynamic_cast<TWinControl*>(control)) Visit(*inner, each);
        }
    }

    // One thing a user does to a control of a window.
    void ActOn(TControl& control) {
        if (auto* edit = dynamic_cast<TEdit*>(&control)) {
            switch (Below(4)) {
                case 0: TypeInto(*edit, RandomText()); break;
                case 1: TypeText(edit->Handle(), RandomText()); break;
                case 2: TypeInto(*edit, ""); break;
                default: QTest::keyClick(edit->Handle(), Qt::Key_Backspace); break;
            }
        } else if (auto* button = dynamic_cast<TButton*>(&control)) {
            QTest::mouseClick(button->Handle(), Qt::LeftButton);
        } else if (auto* radio = dynamic_cast<TRadioButton*>(&control)) {
            QTest::mouseClick(radio->Handle(), Qt::LeftButton, {}, QPoint(6, radio->Height() / 2));
        } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
            auto* box = static_cast<QComboBox*>(combo->Handle());
            if (Chance(50) && box->count() > 0) {
                box->showPopup();
                QAbstractItemView* view = box->view();
                const QRect row = view->visualRect(view->model()->index(Below(box->count()), 0));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
                box->hidePopup();
            } else if (Chance(30)) {
                QTest::keyClick(box, Qt::Key_Backspace);
            } else {
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                TypeText(box, RandomText());
            }
        }
    }

    void ActOnSomeControl(TForm& form) {
        std::vector<TControl*> controls;
        Visit(form, [&](TControl& c) {
            if (dynamic_cast<TEdit*>(&c) || dynamic_cast<TButton*>(&c) || dynamic_cast<TRadioButton*>(&c) ||
                dynamic_cast<TComboBox*>(&c)) {
                controls.push_back(&c);
            }
        });
        if (!controls.empty()) ActOn(*controls[Below(static_cast<int>(controls.size()))]);
    }

    // A dialog shown modally: a few actions in it, then "OK" or its close box.
    void WorkDialog(TForm& form) {
        ++dialogDepth_;
        const int steps = Below(8);
        for (int i = 0; i < steps && form.Handle()->isVisible(); ++i) ActOnSomeControl(form);
        if (form.Handle()->isVisible() && Chance(50)) form.Handle()->close();
        --dialogDepth_;
    }

    // Short words most of the time, so that pairs repeat and quizzes can be answered right.
    QString Word() { return Chance(80) ? QString(QChar(u'a' + Below(6))) : RandomText(); }

    void Act() {
        TForm1& f = *Form1;
        const int pick = Below(1000);
        if (pick < 250) {
            static const Qt::Key keys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6,
                                           Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F6};
            Press(keys[Below(8)]);
        } else if (pick < 253) {
            Press(Qt::Key_F4);
        } else if (pick < 256) {
            Form1->Handle()->close();
        } else if (pick < 265) {
            Choose(Form1->MnemovaV1001);
        } else if (pick < 450) {
            // A pair typed and stored, as most of a user's work goes.
            TypeInto(f.Edit3, Word());
            TypeInto(f.Edit4, Word());
            if (Chance(30)) TypeInto(f.Edit5, RandomText());
            if (f.Button1.Handle()->isVisible()) QTest::mouseClick(f.Button1.Handle(), Qt::LeftButton);
        } else if (pick < 600) {
            // An answer, or a page turned.
            if (f.Mode == ModeQuizSecond || f.Mode == ModeQuizFirst) {
                TypeInto(f.Mode == ModeQuizSecond ? f.Edit4 : f.Edit3, Word());
            }
            if (f.Button2.Handle()->isVisible()) QTest::mouseClick(f.Button2.Handle(), Qt::LeftButton);
        } else {
            ActOnSomeControl(f);
        }
    }

    Snapshot Take() {
        Snapshot s;
        if (Form1->ListsStore) s.lists = RecordsOf(*Form1->ListsStore);
        if (Form1->InfoStore) s.infos = RecordsOf(*Form1->InfoStore);
        if (Form1->CurrentList) {
            s.listFile = Form1->CurrentList->FileName();
            s.list = RecordsOf(*Form1->CurrentList);
        }
        return s;
    }

    // Quits as the user asked, then starts again in the same folder.
    void QuitAndCheck(const std::string& where) {
        const Snapshot before = Take();
        const std::size_t boxesBefore = boxes.size();
        Shutdown();
        for (std::size_t i = boxesBefore; i < boxes.size(); ++i) ADD_FAILURE() << where << ": " << boxes[i].Text;
        EXPECT_EQ(ReadStore("listes.vqz"), before.lists) << where;
        EXPECT_EQ(ReadStore("info.vqz"), before.infos) << where;
        if (!before.listFile.empty()) {
            EXPECT_EQ(ReadStore(before.listFile), before.list) << where;
        }
        EXPECT_EQ(Bytes("random.vqz").size(), 0u) << where;
        Start();
        if (!before.lists.empty()) {
            EXPECT_EQ(RecordsOf(*Form1->ListsStore), before.lists) << where;
        }
    }

    // No file half-written, no stray temporary file, no error but a refused name.
    void CheckAfterAction(const std::string& where) {
        for (const auto& [name, size] : Listing()) {
            if (name == kJournalFileName) continue;
            EXPECT_EQ(size % kRecordSize, 0u) << where << ": " << name;
            EXPECT_NE(name.rfind(".mnemova-", 0), 0u) << where << ": temporary file " << name;
        }
        for (; checkedBoxes_ < boxes.size(); ++checkedBoxes_) {
            const TMessageBoxInfo& box = boxes[checkedBoxes_];
            if (box.Icon == TMsgIcon::Error) {
                EXPECT_EQ(box.Text, "Nom de fichier incorrect.") << where;
            }
        }
    }

    std::mt19937 rng_;
    std::uint32_t seed_ = 0;
    std::uint32_t actions_ = 0;
    int dialogDepth_ = 0;
    std::size_t checkedBoxes_ = 0;
};

TEST_F(Monkey, NothingLostNothingHalfWrittenNoCrash) {
    Start();
    int restarts = 0;
    for (std::uint32_t action = 1; action <= actions_; ++action) {
        std::ostringstream where;
        where << "seed " << seed_ << ", action " << action;
        Act();
        if (Application->Terminated()) {
            // "Quitter", F4 or the close box: the end of a run.
            ++restarts;
            QuitAndCheck(where.str());
            checkedBoxes_ = boxes.size();
        }
        CheckAfterAction(where.str());
        if (HasFailure()) {
            std::printf("Replay with MNEMOVA_MONKEY_SEED=%u MNEMOVA_MONKEY_ACTIONS=%u\n", seed_, action);
            return;
        }
    }
    std::size_t pairs = Form1->CurrentList ? Form1->CurrentList->Count() : 0;
    QuitAndCheck("end of the run, seed " + std::to_string(seed_));
    std::size_t errors = 0;
    for (const TMessageBoxInfo& box : boxes) errors += box.Icon == TMsgIcon::Error;
    std::printf("seed %u: %u actions, %d restarts, %d dialogs, %zu boxes (%zu errors), %zu pairs in the last list\n",
                seed_, actions_, restarts, dialogs, boxes.size(), errors, pairs);
}

}  // namespace
