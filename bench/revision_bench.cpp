// What a learner waits for on a list of 100,000 pairs whose 200,000 cards
// (both directions of every entry) have a history, on the offscreen platform,
// in one run:
//   starting "Révision" (write the list back, read the cards, plan, close the
//   list) <= 1.2 x a quiz start on the same list;
//   opening "Progrès..." with its counts and charts drawn <= 0.25 x a quiz
//   start on it;
//   the check step of "Révision" (judge, record, show the verdict) <= 1.2 x
//   the quiz's check step (compare, record, show), the median of each over
//   the same mix of right, near and wrong answers, in alternate blocks. The
//   revision's judge builds its two indexes at the first answers that are not
//   right: these are given before the steps are timed, so that the figure is
//   the steady state of a session (bench/memory_bench times the first answers).
// Prints the figures and fails when a target is missed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>

#include "Figures.h"
#include "History.h"
#include "WindowBench.h"

namespace {

constexpr int kRecords = 100000;
constexpr double kRevisionStartLimit = 1.2;
constexpr double kProgressLimit = 0.25;
constexpr double kCheckLimit = 1.2;
constexpr int kCheckBlocks = 6;
constexpr int kChecksPerBlock = 30;

// Back in entry mode with the list open, as before a first quiz or revision.
void BackToEntry() { Form1->Enregistrement1.OnClick(&Form1->Enregistrement1); }

void BM_QuizStart(benchmark::State& state) {
    Restart();
    for (auto _ : state) {
        state.PauseTiming();
        BackToEntry();
        state.ResumeTiming();
        Form1->Interrogationsur2imemot1.OnClick(&Form1->Interrogationsur2imemot1);
    }
    if (Form1->QuizStore->Count() != Form1->QuestionsPerQuiz) state.SkipWithError("no quiz");
}

void BM_RevisionStart(benchmark::State& state) {
    Restart();
    for (auto _ : state) {
        state.PauseTiming();
        BackToEntry();
        state.ResumeTiming();
        Form1->Revision1.OnClick(&Form1->Revision1);
    }
    if (Form1->Mode != ModeRevision) state.SkipWithError("no revision");
}

void BM_ProgressOpen(benchmark::State& state) {
    Restart();
    int drawn = 0;
    // The window is laid out and drawn whole, charts included, before it closes.
    SetModalReceiver({[](const TMessageBoxInfo&) {},
                      [&drawn](TForm& form) {
                          QApplication::processEvents();
                          drawn += !form.Handle()->grab().isNull();
                      },
                      [](TFileDialogInfo&) { return false; }});
    for (auto _ : state) {
        Form1->Progres1.OnClick(&Form1->Progres1);
        // The fit's figures are worked out on a thread of their own once the
        // window has its counts, and again only when the answers change: a
        // user who opens the window again finds them done.
        state.PauseTiming();
        while (Form1->Form6->Label5.Caption().ends_with("calcul en cours..."))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
    }
    if (drawn != static_cast<int>(state.iterations())) state.SkipWithError("the window was not drawn");
    if (Form1->Form6->GroupBox1.Entries.Caption() != std::to_string(kRecords)) state.SkipWithError("no counts");
}

// The medians of the check steps of the quiz and of the revision.
double quizCheckMs = 0, revisionCheckMs = 0;

// What the learner types for the question on show, the i-th answer: right,
// one letter missing, or another word, in turn.
void TypeAnswer(int i) {
    TEdit& field = Form1->Edit3.Text().empty() ? Form1->Edit3 : Form1->Edit4;
    std::string term(&field == &Form1->Edit3 ? Form1->ShownRecord->Term1()
                                             : Form1->ShownRecord->Term2());
    if (i % 3 == 1) term.erase(0, 1);
    field.SetText(i % 3 == 2 ? std::string("rien de tel") : term);
}

// Presses "Suivant->" until a question is on show: past the end of a quiz or
// a session, the next press starts again.
void ToQuestion() {
    for (int presses = 0; !Form1->AwaitingAnswer && presses < 3; ++presses)
        Form1->Button2.OnClick(&Form1->Button2);
}

double Ms(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

struct Steps {
    std::vector<double> wall, cpu;  // ms
};

// `n` presses that judge the answer on show, each timed alone, after `warmUp`
// untimed ones; the answer typed goes on from `answer`.
bool TimeChecks(int n, int warmUp, int& answer, Steps& steps) {
    for (int i = 0; i < warmUp; ++i) {
        ToQuestion();
        TypeAnswer(2 - i % 2);  // wrong, then near
        Form1->Button2.OnClick(&Form1->Button2);
    }
    for (int i = 0; i < n; ++i) {
        ToQuestion();
        if (!Form1->AwaitingAnswer) return false;
        TypeAnswer(answer++);
        timespec wall0{}, wall1{}, cpu0{}, cpu1{};
        clock_gettime(CLOCK_MONOTONIC, &wall0);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        Form1->Button2.OnClick(&Form1->Button2);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        clock_gettime(CLOCK_MONOTONIC, &wall1);
        steps.wall.push_back(Ms(wall0, wall1));
        steps.cpu.push_back(Ms(cpu0, cpu1));
        if (Form1->AwaitingAnswer) return false;
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The quiz's check steps and the revision's, in alternate blocks, so that
// both meet the same disk: each answer's flush is most of a step, and what
// other programs write makes it vary from one second to the next. Each
// revision block starts a revision, whose judges are made afresh: the answers
// that build their indexes are given untimed first.
void BM_CheckSteps(benchmark::State& state) {
    Restart();
    Form1->QuestionsPerQuiz = 50;
    Steps quiz, revision;
    int answer = 0;
    for (auto _ : state) {
        for (int block = 0; block < kCheckBlocks; ++block) {
            Form1->Interrogationsur2imemot1.OnClick(&Form1->Interrogationsur2imemot1);
            bool ok = TimeChecks(kChecksPerBlock, 0, answer, quiz);
            Form1->Revision1.OnClick(&Form1->Revision1);
            ok = ok && Form1->Mode == ModeRevision &&
                 TimeChecks(kChecksPerBlock, 20, answer, revision);
            if (!ok) state.SkipWithError("an answer was not asked or not judged");
        }
    }
    quizCheckMs = Median(quiz.wall);
    revisionCheckMs = Median(revision.wall);
    state.counters["quiz_ms"] = quizCheckMs;
    state.counters["revision_ms"] = revisionCheckMs;
    state.counters["quiz_cpu_ms"] = Median(quiz.cpu);
    state.counters["revision_cpu_ms"] = Median(revision.cpu);
}

BENCHMARK(BM_QuizStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_RevisionStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_ProgressOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CheckSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    Collector collector;
    if (!RunWindowBenchmarks(
            &argc, argv, [] { MakeListAndHistory(kRecords); }, collector))
        return 2;

    auto& t = collector.times;
    bool ok = true;
    if (quizCheckMs > 0 && revisionCheckMs > 0) {
        ok = Figure("revision check / quiz check (medians)", revisionCheckMs / quizCheckMs, TAim::AtMost,
                    kCheckLimit);
    }
    if (!t.count("BM_QuizStart")) return ok ? 0 : 1;
    const std::tuple<const char*, const char*, double> targets[] = {
        {"BM_RevisionStart", "revision start / quiz start", kRevisionStartLimit},
        {"BM_ProgressOpen", "progress window / quiz start", kProgressLimit}};
    for (const auto& [name, what, limit] : targets) {
        if (!t.count(name)) continue;
        ok = Figure(what, t[name] / t["BM_QuizStart"], TAim::AtMost, limit) && ok;
    }
    return ok ? 0 : 1;
}
