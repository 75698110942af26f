// A seeded random user: function keys, clicks on whatever button is on show,
// random text typed into every edit and selector, items picked, every modal
// box answered and every dialog worked and closed. After each action no file
// may be half-written and no error may show but the one for a name that
// cannot be a file name. Whenever the user quits, and at the end, what the
// program held in memory must come back from its files after a restart; now
// and then the program is killed in place of quitting, and the restart must
// give it back all the same. Every answer whose verdict was shown is in the
// database of answers, after a quit or a kill alike.
//
// MNEMOVA_MONKEY_SEED and MNEMOVA_MONKEY_ACTIONS choose a run; a failure
// prints both with the number of the action, so that it can be replayed.
//
// The same monkey, run as a program of its own, is killed with SIGKILL at
// random moments: a start in its folder must give back what it held after
// its last finished action, every answer it judged among them.
// MNEMOVA_JOURNAL_KILLS (8) and
// MNEMOVA_JOURNAL_KILL_ACTIONS (150) size that run; MNEMOVA_KILL_SEED
// replays its moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "Process.h"
#include "ToolDatabase.h"
#include "Support.h"

namespace {

std::uint32_t EnvNumber(const char* name, std::uint32_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

// What the files must give back after a normal end.
struct Snapshot {
    int answers = 0;  // verdicts shown since the run began
    std::vector<Record> lists, infos;
    std::string listFile;  // empty when no list is open
    std::vector<Record> list;
};

// A short fingerprint of records, the same in every process.
std::uint64_t Fingerprint(const std::vector<Record>& records) {
    std::uint64_t h = 14695981039346656037ull;
    for (const Record& r : records) {
        for (const std::string* field : {&r.key, &r.term1, &r.term2, &r.comment, &r.extra}) {
            for (const char c : *field + '\x1f') h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    }
    return h;
}

// One line of a killed run's report: what the program held after an action.
struct Report {
    std::uint64_t lists = 0, infos = 0, list = 0;
    int answers = 0;
    std::string listFile;
    bool operator==(const Report&) const = default;
};

Report ReportOf(const Snapshot& s) {
    return {Fingerprint(s.lists), Fingerprint(s.infos), Fingerprint(s.list), s.answers, s.listFile};
}

std::string Line(const Report& r) {
    return std::to_string(r.lists) + " " + std::to_string(r.infos) + " " + std::to_string(r.list) + " " +
           std::to_string(r.answers) + " " + r.listFile + "\n";
}

// The whole lines of a report file; a line cut by the kill is left out.
std::vector<Report> ReadReports(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<Report> reports;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        std::istringstream line(bytes.substr(start, end - start));
        Report r;
        line >> r.lists >> r.infos >> r.list >> r.answers;
        line.get();
        std::getline(line, r.listFile);
        reports.push_back(r);
    }
    return reports;
}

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
        for (int i = 0; i < steps && form.Handle()->isVisible(); ++i) {
            ActOnSomeControl(form);
            ReportState();  // a dialog's handlers change the lists one by one
        }
        if (form.Handle()->isVisible() && Chance(50)) form.Handle()->close();
        --dialogDepth_;
    }

    // Short words most of the time, so that pairs repeat and quizzes can be answered right.
    QString Word() { return Chance(80) ? QString(QChar(u'a' + Below(6))) : RandomText(); }

    // The answers recorded in the folder's database, every list's, as
    // another program reads them: a start leaves the file closed until a
    // quiz or a window needs it.
    static int RecordedAnswers() {
        const std::vector<std::string> rows = QueryRows(kMemoryDbFileName, "SELECT count(*) FROM reviews");
        return rows.empty() ? 0 : std::stoi(rows[0]);
    }

    static bool Judged(const TEdit& field) {
        return field.Color() == clGreen || field.Color() == clAmber || field.Color() == clRed;
    }

    void Act() {
        TForm1& f = *Form1;
        // A verdict shows when a question on show is judged: its field turns green, amber or red.
        const bool awaiting = f.AwaitingAnswer && f.Mode >= ModeQuizSecond;
        ActOnce();
        if (Form1 != nullptr && awaiting && !Form1->AwaitingAnswer && (Judged(Form1->Edit3) || Judged(Form1->Edit4))) {
            ++answers_;
        }
    }

    void ActOnce() {
        TForm1& f = *Form1;
        const int pick = Below(1000);
        if (pick < 250) {
            static const Qt::Key keys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7,
                                           Qt::Key_F8, Qt::Key_F9, Qt::Key_F6, Qt::Key_F10};
            Press(keys[Below(9)]);
        } else if (pick < 253) {
            Press(Qt::Key_F4);
        } else if (pick < 256) {
            Form1->Handle()->close();
        } else if (pick < 259) {
            // "Compter ma réponse juste", whenever; it acts only on a revision's verdict.
            QTest::keyClick(f.Handle(), Qt::Key_J, Qt::ControlModifier);
        } else if (pick < 265) {
            Choose(Form1->MnemovaV1001);
        } else if (pick < 270) {
            Choose(Form1->Progres1);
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
            } else if (f.Mode == ModeRevision) {
                TypeInto(f.Edit3.Text().empty() ? f.Edit3 : f.Edit4, Word());
            }
            if (f.Button2.Handle()->isVisible()) QTest::mouseClick(f.Button2.Handle(), Qt::LeftButton);
        } else {
            ActOnSomeControl(f);
        }
    }

    Snapshot Take() {
        Snapshot s;
        s.answers = answers_;
        if (Form1->ListsStore) s.lists = RecordsOf(*Form1->ListsStore);
        if (Form1->InfoStore) s.infos = RecordsOf(*Form1->InfoStore);
        if (Form1->CurrentList) {
            s.listFile = Form1->CurrentList->FileName();
            s.list = RecordsOf(*Form1->CurrentList);
        }
        return s;
    }

    // Quits as the user asked, then starts again in the same folder; now and
    // then the program is killed instead.
    void QuitAndCheck(const std::string& where) {
        const Snapshot before = Take();
        const std::size_t boxesBefore = boxes.size();
        // Not in a run that is itself being killed: the folder is not as a
        // kill leaves it while it is put back.
        const bool killed = Chance(30) && report_ < 0;
        if (killed) {
            Kill();
            ++kills_;
        } else {
            Shutdown();
            for (std::size_t i = boxesBefore; i < boxes.size(); ++i) ADD_FAILURE() << where << ": " << boxes[i].Text;
            EXPECT_EQ(ReadStore("listes.vqz"), before.lists) << where;
            EXPECT_EQ(ReadStore("info.vqz"), before.infos) << where;
            if (!before.listFile.empty()) {
                EXPECT_EQ(ReadStore(before.listFile), before.list) << where;
            }
            EXPECT_EQ(Bytes("random.vqz").size(), 0u) << where;
        }
        Start();
        Form1->SetQuizSeed(seed_);
        EXPECT_EQ(RecordedAnswers(), answers_) << where << ": every answer judged is recorded";
        if (!before.lists.empty()) {
            EXPECT_EQ(RecordsOf(*Form1->ListsStore), before.lists) << where;
        }
        if (killed) {
            // A kill writes nothing: the start gets it all from the files and the journal.
            if (!before.infos.empty()) {
                EXPECT_EQ(RecordsOf(*Form1->InfoStore), before.infos) << where;
            }
            if (!before.listFile.empty()) {
                EXPECT_EQ(ReadStore(before.listFile), before.list) << where;
            }
        }
    }

    // After each action of a run that is to be killed, what it holds, on the
    // disk at once: the report outlives the kill.
    void ReportState() {
        if (report_ < 0) return;
        const std::string line = Line(ReportOf(Take()));
        ASSERT_EQ(::write(report_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // The monkey's whole run; each action ends with its check and report.
    void RunActions() {
        Start();
        Form1->SetQuizSeed(seed_);
        ReportState();
        for (std::uint32_t action = 1; action <= actions_; ++action) {
            std::ostringstream where;
            where << "seed " << seed_ << ", action " << action;
            Act();
            if (Application->Terminated()) {
                // "Quitter", F4 or the close box: the end of a run.
                ++restarts_;
                QuitAndCheck(where.str());
                checkedBoxes_ = boxes.size();
            }
            CheckAfterAction(where.str());
            ReportState();
            if (HasFailure()) {
                std::printf("Replay with MNEMOVA_MONKEY_SEED=%u MNEMOVA_MONKEY_ACTIONS=%u\n", seed_, action);
                return;
            }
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
    int restarts_ = 0;
    int kills_ = 0;
    int answers_ = 0;
    int report_ = -1;
};

TEST_F(Monkey, NothingLostNothingHalfWrittenNoCrash) {
    RunActions();
    if (HasFailure()) return;
    std::size_t pairs = Form1->CurrentList ? Form1->CurrentList->Count() : 0;
    QuitAndCheck("end of the run, seed " + std::to_string(seed_));
    std::size_t errors = 0;
    for (const TMessageBoxInfo& box : boxes) errors += box.Icon == TMsgIcon::Error;
    std::printf("seed %u: %u actions, %d restarts (%d of them after a kill), %d dialogs, %zu boxes (%zu errors), "
                "%zu pairs in the last list, %d answers judged\n",
                seed_, actions_, restarts_, kills_, dialogs, boxes.size(), errors, pairs, answers_);
}

// The monkey as a program of its own, for the test below to kill: it works
// in the folder it is given and reports beside it after each action, and
// after each action in a dialog.
TEST_F(Monkey, RunToBeKilled) {
    const char* folder = std::getenv("MNEMOVA_KILLED_FOLDER");
    if (folder == nullptr) GTEST_SKIP() << "started by AKillLosesNothingThatAnActionFinished only";
    dir_.reset();  // a killed run cannot remove a folder of its own
    std::filesystem::current_path(folder);
    report_ = ::open((std::string(folder) + ".report").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(report_, 0);
    RunActions();
    ::close(report_);
}

TEST_F(Monkey, AKillLosesNothingThatAnActionFinished) {
    const auto kills = static_cast<int>(EnvNumber("MNEMOVA_JOURNAL_KILLS", 8));
    const std::uint32_t actions = EnvNumber("MNEMOVA_JOURNAL_KILL_ACTIONS", 150);
    const std::uint32_t killSeed = EnvNumber("MNEMOVA_KILL_SEED", std::random_device{}());
    std::printf("kills %d, actions %u, MNEMOVA_MONKEY_SEED=%u MNEMOVA_KILL_SEED=%u\n", kills, actions, seed_,
                killSeed);
    std::mt19937 moments(killSeed);
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::filesystem::path here = std::filesystem::current_path();

    using Clock = std::chrono::steady_clock;
    // Runs the monkey in a fresh folder; killed after `delay` unless it is done.
    auto run = [&](const std::string& name, std::optional<Clock::duration> delay) {
        const std::string folder = (here / name).string();
        std::filesystem::create_directory(folder);
        setenv("MNEMOVA_KILLED_FOLDER", folder.c_str(), 1);
        setenv("MNEMOVA_MONKEY_ACTIONS", std::to_string(actions).c_str(), 1);
        setenv("MNEMOVA_MONKEY_SEED", std::to_string(seed_).c_str(), 1);
        Process child({self, "--gtest_filter=Monkey.RunToBeKilled"});
        unsetenv("MNEMOVA_KILLED_FOLDER");
        unsetenv("MNEMOVA_MONKEY_ACTIONS");
        unsetenv("MNEMOVA_MONKEY_SEED");
        if (delay) {
            std::this_thread::sleep_for(*delay);
            child.Kill();
        }
        const bool finished = child.Finish();
        if (!delay) {
            EXPECT_TRUE(finished && child.exitCode == 0) << child.output;
        }
        return std::make_pair(folder, ReadReports(folder + ".report"));
    };

    // The whole run once, unkilled: what the program holds after each action.
    const auto start = Clock::now();
    const std::vector<Report> expected = run("whole", std::nullopt).second;
    const auto span = Clock::now() - start;
    ASSERT_GT(expected.size(), actions) << "a report at the start and after every action";

    int recovered = 0, inAction = 0;
    for (int i = 0; i < kills; ++i) {
        const auto delay = std::chrono::duration_cast<Clock::duration>(span * std::uniform_real_distribution<>(0, 1)(moments));
        const auto [folder, reports] = run("killed-" + std::to_string(i), delay);
        const std::string where = "kill " + std::to_string(i) + " after " +
                                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
                                  " ms, " + std::to_string(reports.size()) + " steps reported";
        // The same seed makes the same run: the reports are the whole run's.
        ASSERT_LE(reports.size(), expected.size()) << where;
        for (std::size_t k = 0; k < reports.size(); ++k) {
            ASSERT_EQ(reports[k], expected[k]) << where << ", step " << k;
        }

        // Killed after step k, or during step k + 1, whose changes are each
        // whole on their own: every store has what it held after one of the two.
        const std::size_t k = reports.empty() ? 0 : reports.size() - 1;
        const Report& done = expected[k];
        const Report& next = expected[std::min(k + 1, expected.size() - 1)];
        std::filesystem::current_path(folder);
        Start();
        if (!boxes.empty()) ++recovered;
        boxes.clear();
        const std::uint64_t lists = Fingerprint(RecordsOf(*Form1->ListsStore));
        const std::uint64_t infos = Fingerprint(RecordsOf(*Form1->InfoStore));
        EXPECT_TRUE(lists == done.lists || lists == next.lists) << where << ": the lists of lists";
        EXPECT_TRUE(infos == done.infos || infos == next.infos) << where << ": the labels";
        if (!done.listFile.empty()) {
            const std::uint64_t list = Fingerprint(ReadStore(done.listFile));
            EXPECT_TRUE(list == done.list || (next.listFile == done.listFile && list == next.list))
                << where << ": the pairs of " << done.listFile;
        }
        if (!next.listFile.empty() && next.listFile != done.listFile) {
            EXPECT_EQ(Fingerprint(ReadStore(next.listFile)), next.list) << where << ": the pairs of " << next.listFile;
        }
        const int answers = RecordedAnswers();
        EXPECT_TRUE(answers == done.answers || answers == next.answers)
            << where << ": " << answers << " answers recorded, " << done.answers << " judged";
        inAction += lists != done.lists || infos != done.infos;
        Shutdown();
        std::filesystem::current_path(here);
        std::filesystem::remove_all(folder);
        if (HasFailure()) return;
    }
    std::printf("%d kills within %lld ms of a run of %u actions: %d starts recovered changes, %d found a change of the "
                "action that was cut\n",
                kills, static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()),
                actions, recovered, inAction);
}

}  // namespace
