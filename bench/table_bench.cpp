// What a learner waits for in the table of a list of 100,000 pairs whose
// 200,000 cards have a history, on the offscreen platform, in one run:
//   opening "Tableau de la liste..." (the list's rows, the cards read and
//   placed, the window drawn) <= 0.25 x a quiz start on the same list;
//   one keystroke in "Rechercher" (the rows filtered, the table drawn)
//   <= 0.05 x a quiz start;
//   a sort by the first term's title (drawn) <= 0.25 x a quiz start;
//   one correction in place, journaled, <= 1.2 x the same correction by
//   "Modifier" in reading mode.
// Prints the figures and fails when a target is missed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <string>

#include "Figures.h"
#include "History.h"
#include "WindowBench.h"

namespace {

constexpr int kRecords = 100000;
constexpr double kOpenLimit = 0.25;
constexpr double kKeystrokeLimit = 0.05;
constexpr double kSortLimit = 0.25;
constexpr double kEditLimit = 1.2;

void BM_QuizStart(benchmark::State& state) {
    Restart();
    for (auto _ : state) {
        state.PauseTiming();
        Form1->Enregistrement1.OnClick(&Form1->Enregistrement1);
        state.ResumeTiming();
        Form1->Interrogationsur2imemot1.OnClick(&Form1->Interrogationsur2imemot1);
    }
    if (Form1->QuizStore->Count() != Form1->QuestionsPerQuiz) state.SkipWithError("no quiz");
}

// Opens the table from the menu and runs `work` in it before it closes.
void WithTable(const std::function<void(TForm7&)>& work) {
    SetModalReceiver({[](TMessageBoxInfo&) {},
                      [&work](TForm& form) {
                          QApplication::processEvents();
                          work(static_cast<TForm7&>(form));
                      },
                      [](TFileDialogInfo&) { return false; }});
    Form1->Tableaudelaliste1.OnClick(&Form1->Tableaudelaliste1);
    SetModalReceiver(
        {[](TMessageBoxInfo&) {}, [](TForm&) {}, [](TFileDialogInfo&) { return false; }});
}

// What the user sees once the table has done its work.
bool Drawn(TForm7& table) {
    QApplication::processEvents();
    return !table.Grid.Handle()->grab().isNull();
}

void Press(QWidget* widget, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void BM_TableOpen(benchmark::State& state) {
    Restart();
    int drawn = 0;
    for (auto _ : state) {
        WithTable([&drawn](TForm7& table) { drawn += Drawn(table); });
    }
    if (drawn != static_cast<int>(state.iterations()))
        state.SkipWithError("the table was not drawn");
    if (Form1->Form7->ShownCount() != kRecords) state.SkipWithError("not every entry shown");
}

// The first letter typed into an empty search: every row is looked through.
void BM_SearchKeystroke(benchmark::State& state) {
    Restart();
    WithTable([&state](TForm7& table) {
        QWidget* field = table.SearchEdit.Handle();
        int found = 0;
        for (auto _ : state) {
            Press(field, Qt::Key_E, QStringLiteral("e"));
            if (!Drawn(table)) state.SkipWithError("the table was not drawn");
            state.PauseTiming();
            found = table.ShownCount();
            Press(field, Qt::Key_Backspace);
            state.ResumeTiming();
        }
        if (found == 0 || found == kRecords) state.SkipWithError("the search did not filter");
    });
}

// Each click on the title sorts the other way: every row is put in its place.
void BM_Sort(benchmark::State& state) {
    Restart();
    WithTable([&state](TForm7& table) {
        for (auto _ : state) {
            table.GridTitleClick(TForm7::kColTerm1);
            if (!Drawn(table)) state.SkipWithError("the table was not drawn");
        }
        if (table.EntryAt(0) == 0) state.SkipWithError("not sorted");
    });
}

// The second term of an entry near the end corrected, and Enter pressed.
void BM_EditInPlace(benchmark::State& state) {
    Restart();
    WithTable([&state](TForm7& table) {
        const int row = kRecords - 2000;
        int n = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const std::string text = "corrigé " + std::to_string(n++ % 2);
            table.Grid.EditCell(TForm7::kColTerm2, row, &text);
            // The editors closed before wait for the event loop to go.
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : table.Grid.Handle()->findChildren<QLineEdit*>()) {
                if (e->isVisible()) editor = e;
            }
            if (editor == nullptr) {
                state.SkipWithError("no editor");
                break;
            }
            state.ResumeTiming();
            Press(editor, Qt::Key_Return);
        }
        if (!Form1->CurrentList->At(row).Term2().starts_with("corrigé"))
            state.SkipWithError("not corrected");
    });
}

// The same correction by "Modifier", near the end of the list.
void BM_ModifierSameChange(benchmark::State& state) {
    Restart();
    Form1->Lecture1.OnClick(&Form1->Lecture1);
    while (Form1->Counter < kRecords - 2000) Form1->Button2.OnClick(&Form1->Button2);
    for (auto _ : state) {
        state.PauseTiming();
        Form1->Edit4.SetText("corrigé");
        state.ResumeTiming();
        Form1->Button3.OnClick(&Form1->Button3);
    }
    if (Form1->Counter >= kRecords) state.SkipWithError("ran past the end of the list");
}

BENCHMARK(BM_QuizStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_TableOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(16);
BENCHMARK(BM_EditInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_ModifierSameChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    Collector collector;
    if (!RunWindowBenchmarks(
            &argc, argv, [] { MakeListAndHistory(kRecords); }, collector))
        return 2;

    auto& t = collector.times;
    bool ok = true;
    struct Target {
        const char* name;
        const char* floor;
        double limit;
    };
    const Target targets[] = {{"BM_TableOpen", "BM_QuizStart", kOpenLimit},
                              {"BM_SearchKeystroke", "BM_QuizStart", kKeystrokeLimit},
                              {"BM_Sort", "BM_QuizStart", kSortLimit},
                              {"BM_EditInPlace", "BM_ModifierSameChange", kEditLimit}};
    for (const Target& target : targets) {
        if (!t.count(target.name) || !t.count(target.floor)) continue;
        ok = Figure(std::string(target.name + 3) + " / " + (target.floor + 3),
                    t[target.name] / t[target.floor], TAim::AtMost, target.limit) &&
             ok;
    }
    return ok ? 0 : 1;
}
