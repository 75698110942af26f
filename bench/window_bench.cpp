// What a user waits for in the main window on a list of 100,000 pairs, on the
// offscreen platform, in one run:
//   a press of "Enregistrer" (which looks the first term up in the whole list
//   and journals the pair, flushed to the disk) and a "Modifier" near the end
//   of the list (journaled the same way) (which takes the entry out,
//   appends the correction and walks the cursor back): each < 10 ms;
//   a quiz start at 50 questions (write the list back, read it again, draw,
//   copy, write it once more) <= 1.5 x two raw writes and one raw read of the
//   list's bytes.
// Prints the figures and fails when a target is missed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Collector.h"
#include "RawFile.h"
#include "ui/Unit1.h"
#include "vcl/Forms.h"

namespace {

constexpr int kRecords = 100000;
constexpr double kLimitMs = 10.0;
constexpr double kQuizStartLimit = 1.5;

void MakeList() {
    TInfos list("Base.vqz");
    for (int i = 0; i < kRecords; ++i) {
        const std::string first = "mot" + std::to_string(i);
        list.Add(first, first, "word" + std::to_string(i), i % 3 == 0 ? "remarque" : "", "");
    }
    list.SaveToFile();
}

// Ends the run of the window on show, if any, as "Quitter" does.
void Quit() {
    if (Form1 == nullptr) return;
    Application->Terminate();
    Application->Run();
}

// A fresh main window on the large list, in entry mode.
void Restart() {
    Quit();
    Application->CreateForm(Form1);
}

void BM_Enregistrer(benchmark::State& state) {
    Restart();
    Form1->Edit4.SetText("nouveau");
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Form1->Edit3.SetText("terme neuf " + std::to_string(n++));
        state.ResumeTiming();
        Form1->Button1.OnClick(&Form1->Button1);
    }
    if (Form1->CurrentList->Count() != kRecords + n) state.SkipWithError("pairs were not added");
}

void BM_ModifierNearTheEnd(benchmark::State& state) {
    Restart();
    Form1->Lecture1.OnClick(&Form1->Lecture1);
    // Some way before the end, so that every correction finds an entry after it.
    while (Form1->Counter < kRecords - 2000) Form1->Button2.OnClick(&Form1->Button2);
    for (auto _ : state) {
        state.PauseTiming();
        Form1->Edit4.SetText("corrigé");
        state.ResumeTiming();
        Form1->Button3.OnClick(&Form1->Button3);
    }
    if (Form1->Counter >= kRecords) state.SkipWithError("ran past the end of the list");
}

// The floor of a quiz start: the list's bytes written and flushed twice, read once.
void BM_TwoRawWritesOneRead(benchmark::State& state) {
    const std::string bytes = SlurpFile("Base.vqz");
    std::vector<char> buffer(kRawBlock);
    for (auto _ : state) {
        RawWriteFlush("raw.out", bytes);
        benchmark::DoNotOptimize(RawRead("raw.out", buffer));
        RawWriteFlush("raw.out", bytes);
    }
    std::filesystem::remove("raw.out");
}

void BM_QuizStart(benchmark::State& state) {
    Restart();
    Form1->QuestionsPerQuiz = 50;
    for (auto _ : state) {
        state.PauseTiming();
        // Back in entry mode with the list open, as before a first quiz.
        Form1->Enregistrement1.OnClick(&Form1->Enregistrement1);
        state.ResumeTiming();
        Form1->Interrogationsur2imemot1.OnClick(&Form1->Interrogationsur2imemot1);
    }
    if (Form1->QuizStore->Count() != 50) state.SkipWithError("no quiz of 50 questions");
}

BENCHMARK(BM_Enregistrer)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_ModifierNearTheEnd)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_TwoRawWritesOneRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_QuizStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The screenless platform says so for every window it cannot raise; that is noise here.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / "mnemova-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    MakeList();
    qInstallMessageHandler(QuietHandler);
    Application->Initialize();
    Application->SetTitle("Mnemova");
    // The confirmation boxes are built and shown as for a user, then closed at once.
    SetModalReceiver({[](const TMessageBoxInfo&) {}, [](TForm&) {}, [](TFileDialogInfo&) { return false; }});

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    Quit();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);

    auto& t = collector.times;
    bool ok = true;
    for (const char* name : {"BM_Enregistrer", "BM_ModifierNearTheEnd"}) {
        if (!t.count(name)) continue;
        const bool pass = t[name] < kLimitMs;
        ok = ok && pass;
        std::printf("%-40s %6.2f ms  (target < %.0f ms)  %s\n", name, t[name], kLimitMs, pass ? "ok" : "MISSED");
    }
    if (t.count("BM_QuizStart") && t.count("BM_TwoRawWritesOneRead")) {
        const double ratio = t["BM_QuizStart"] / t["BM_TwoRawWritesOneRead"];
        const bool pass = ratio <= kQuizStartLimit;
        ok = ok && pass;
        std::printf("%-40s %6.2f     (target <= %.2f)  %s\n", "quiz start / 2 raw writes + 1 raw read", ratio,
                    kQuizStartLimit, pass ? "ok" : "MISSED");
    }
    return ok ? 0 : 1;
}
