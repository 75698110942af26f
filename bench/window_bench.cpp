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
#include <utility>
#include <vector>

#include "Figures.h"
#include "RawFile.h"
#include "WindowBench.h"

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

}  // namespace

int main(int argc, char** argv) {
    Collector collector;
    if (!RunWindowBenchmarks(&argc, argv, MakeList, collector)) return 2;

    auto& t = collector.times;
    bool ok = true;
    const std::pair<const char*, const char*> changes[] = {
        {"BM_Enregistrer", "\"Enregistrer\" on 100,000 pairs"},
        {"BM_ModifierNearTheEnd", "\"Modifier\" near the end"}};
    for (const auto& [name, what] : changes) {
        if (!t.count(name)) continue;
        ok = Figure(what, t[name], TAim::Below, kLimitMs, "ms") && ok;
    }
    if (t.count("BM_QuizStart") && t.count("BM_TwoRawWritesOneRead")) {
        ok = Figure("quiz start / 2 raw writes + 1 raw read",
                    t["BM_QuizStart"] / t["BM_TwoRawWritesOneRead"], TAim::AtMost,
                    kQuizStartLimit) &&
             ok;
    }
    return ok ? 0 : 1;
}
