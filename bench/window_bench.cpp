// What a user waits for in the main window on a list of 100,000 pairs, on the
// offscreen platform: a press of "Enregistrer" (which looks the first term up
// in the whole list) and a "Modifier" near the end of the list (which takes the
// entry out, appends the correction and walks the cursor back to its place).
// Prints each and fails when one takes 10 ms or more.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "ui/Unit1.h"
#include "vcl/Forms.h"

namespace {

constexpr int kRecords = 100000;
constexpr double kLimitMs = 10.0;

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

BENCHMARK(BM_Enregistrer)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_ModifierNearTheEnd)->Unit(benchmark::kMillisecond)->Iterations(500);

// The screenless platform says so for every window it cannot raise; that is noise here.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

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
    SetModalReceiver({[](const TMessageBoxInfo&) {}, [](TForm&) {}});

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    Quit();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);

    bool ok = true;
    for (const auto& [name, ms] : collector.times) {
        const bool pass = ms < kLimitMs;
        ok = ok && pass;
        std::printf("%-36s %6.2f ms  (target < %.0f ms)  %s\n", name.c_str(), ms, kLimitMs, pass ? "ok" : "MISSED");
    }
    return ok ? 0 : 1;
}
