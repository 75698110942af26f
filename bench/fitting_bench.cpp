// What a learner waits for while the memory is being fitted: the presses of
// "Suivant->" in a revision (the one that shows a question, and the one that
// judges the answer and records it) through the real window, on a database of
// 100,000 answers, during a whole fit of those answers on its own thread,
// against the same presses with no fit running, in one run:
//   a press during a fit <= 1.2 x a press without (the medians);
// the slowest during the fit is printed too: the one that waits for the fit's
// write, when one does. Prints the figures and fails when the target is
// missed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Figures.h"
#include "SimulatedAnswers.h"
#include "WindowBench.h"

namespace {

constexpr std::size_t kAnswers = 100000;
constexpr double kPressLimit = 1.2;
constexpr int kPresses = 300;

std::int64_t simulatedNow = 0;

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(2);
    }
}

// A year and more of a learner's answers on the list "Mots", written as the
// program writes them, its cards rebuilt, and a fit already tried today, so
// that no fit starts by itself.
void MakeHistory() {
    SimulatedLearning how;
    for (int i = 0; i < 4; ++i) how.truth.w[i] *= 0.3;
    how.truth.w[8] -= 0.6;
    how.answers = kAnswers;
    how.newPerDay = 10;
    const std::vector<Review> answers = SimulatedAnswers(how);
    int words = 0;
    for (const Review& r : answers) words = std::max(words, std::atoi(r.key.c_str() + 3) + 1);
    {
        TInfos lists("listes.vqz");
        lists.Add("Mots", "Mots", "Des mots", "", "");
        lists.SaveToFile();
        TInfos list("Mots.vqz");
        for (int i = 0; i < words; ++i) {
            const std::string key = "mot" + std::to_string(i);
            list.Add(key, key, "t" + std::to_string(i), "", "");
        }
        list.SaveToFile();
    }
    if (!TMemoryDb::Open(kMemoryDbFileName).db) std::exit(2);
    sqlite3* db = nullptr;
    if (sqlite3_open(kMemoryDbFileName, &db) != SQLITE_OK) std::exit(2);
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO reviews(time_ms, list, key, direction, correct, rating, duration_ms, mode) "
        "VALUES (?, ?, ?, ?, ?, ?, 4000, 4)",
        -1, &insert, nullptr);
    for (const Review& r : answers) {
        sqlite3_bind_int64(insert, 1, r.time_ms);
        sqlite3_bind_text(insert, 2, r.list.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, r.key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, r.direction);
        sqlite3_bind_int(insert, 5, r.correct);
        sqlite3_bind_int(insert, 6, r.rating);
        if (sqlite3_step(insert) != SQLITE_DONE) std::exit(2);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db,
         "INSERT OR IGNORE INTO cards SELECT list, key, direction, 1, 5, 0, 0, 0, 0 FROM reviews; "
         "COMMIT");
    simulatedNow = answers.back().time_ms + 86'400'000;
    const std::string tried = "INSERT INTO parameters(time_ms, reviews, w, kept) VALUES(" +
                              std::to_string(simulatedNow) + ", " + std::to_string(kAnswers) +
                              ", '" + WeightsText(kDefaultParams.w) + "', 0)";
    Exec(db, tried.c_str());
    sqlite3_close(db);
    TOpenOutcome outcome = TMemoryDb::Open(kMemoryDbFileName);
    if (!outcome.db || !outcome.unwritable.empty()) std::exit(2);
    outcome.db->Rebuild();
}

void Turn() { QCoreApplication::processEvents(); }

// A revision running on the list, long enough for every press measured.
void StartRevision() {
    Restart();
    SetClockForTesting([] { return simulatedNow; });
    Form1->QuestionsPerQuiz = 100000;
    while (Form1->FitRunning()) Turn();  // the opening's check: nothing due
    Form1->Revision1.OnClick(&Form1->Revision1);
    if (Form1->Mode != ModeRevision) std::exit(2);
}

// The learner's presses, a question shown and its answer judged, each pair
// timed: without a fit, and during a whole fit, from its start to its end,
// its write included.
std::vector<double> pairs[2];
int fits = 0;

double Pair() {
    simulatedNow += 2000;
    const auto start = std::chrono::steady_clock::now();
    Form1->Button2.OnClick(&Form1->Button2);
    const auto shown = std::chrono::steady_clock::now();
    if (!Form1->AwaitingAnswer) std::exit(2);
    (Form1->Edit3.Text().empty() ? Form1->Edit3 : Form1->Edit4).SetText("x");
    simulatedNow += 2000;
    const auto typed = std::chrono::steady_clock::now();
    Form1->Button2.OnClick(&Form1->Button2);
    const auto judged = std::chrono::steady_clock::now();
    Turn();
    return std::chrono::duration<double, std::milli>((shown - start) + (judged - typed)).count();
}

void BM_PressWithoutFit(benchmark::State& state) {
    StartRevision();
    for (auto _ : state)
        for (int i = 0; i < kPresses; ++i) pairs[0].push_back(Pair());
}

void BM_PressDuringFit(benchmark::State& state) {
    StartRevision();
    for (auto _ : state) {
        Form1->StartFit(false);
        ++fits;
        while (Form1->FitRunning()) pairs[1].push_back(Pair());
    }
}

BENCHMARK(BM_PressWithoutFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PressDuringFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

double Median(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    return xs.empty() ? 0 : xs[xs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Collector collector;
    if (!RunWindowBenchmarks(&argc, argv, MakeHistory, collector)) return 2;
    if (pairs[0].empty() || pairs[1].empty()) return 0;
    const double without = Median(pairs[0]), during = Median(pairs[1]);
    std::printf(
        "a question and its answer: %.2f ms without a fit (%zu), %.2f ms during one (%zu, "
        "medians); "
        "slowest during it %.1f ms\n",
        without, pairs[0].size(), during, pairs[1].size(),
        *std::max_element(pairs[1].begin(), pairs[1].end()));
    return Figure("press during a fit / without (medians)", during / without, TAim::AtMost, kPressLimit) ? 0
                                                                                                          : 1;
}
