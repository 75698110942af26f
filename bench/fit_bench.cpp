// Fitting the memory model to a learner's answers, from the answers as the
// database gives them to the kept set: 20,000 answers (a year of heavy use)
// in at most 3 s of CPU time on one core, 100,000 in at most 15 s. The
// answers are a simulated learner's whose memory is unlike FSRS's average, so
// that the fit has work to do. CPU time, since the machine may be busy; the
// fit runs on one thread. Prints each figure beside its target and fails when
// one is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "Figures.h"
#include "Fit.h"
#include "SimulatedAnswers.h"

namespace {

struct Size {
    std::size_t answers;
    int newPerDay;
    double limitSeconds;
};
constexpr Size kSizes[] = {{20000, 4, 3.0}, {100000, 10, 15.0}};

struct Measured {
    double seconds = 0;  // the median CPU time of a fit
    std::size_t scored = 0;
    long days = 0;
    FitResult result;
};
Measured measured[2];

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_Fit(benchmark::State& state) {
    const Size& size = kSizes[state.range(0)];
    Measured& m = measured[state.range(0)];
    // First memories a third as strong, slower growth.
    SimulatedLearning how;
    for (int i = 0; i < 4; ++i) how.truth.w[i] *= 0.3;
    how.truth.w[8] -= 0.6;
    how.answers = size.answers;
    how.newPerDay = size.newPerDay;
    const std::vector<Review> answers = SimulatedAnswers(how);
    m.days = static_cast<long>((answers.back().time_ms - answers.front().time_ms) / 86'400'000) + 1;
    std::vector<double> times;
    for (auto _ : state) {
        const double start = CpuSeconds();
        const AnswerHistories histories(answers);
        m.result = FitParameters(histories, kDefaultParams);
        times.push_back(CpuSeconds() - start);
        m.scored = histories.Scored();
    }
    std::sort(times.begin(), times.end());
    m.seconds = times[times.size() / 2];
    state.counters["cpu_s"] = m.seconds;
}

BENCHMARK(BM_Fit)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fit)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bool pass = true;
    for (std::size_t k = 0; k < 2; ++k) {
        const Size& size = kSizes[k];
        const Measured& m = measured[k];
        if (m.seconds == 0) continue;
        std::printf(
            "fit of %zu answers over %ld days (%zu scored): log loss %.4f -> %.4f, "
            "calibration error %.4f -> %.4f%s\n",
            size.answers, m.days, m.scored, m.result.before.logLoss, m.result.after.logLoss,
            m.result.before.rmseBins, m.result.after.rmseBins,
            m.result.Ran() ? "" : (" REFUSED: " + m.result.refusal).c_str());
        const bool met = Figure("fit of " + std::to_string(size.answers) + " answers, CPU",
                                m.seconds, TAim::AtMost, size.limitSeconds, "s");
        pass = pass && met && m.result.Ran();
    }
    return pass ? 0 : 1;
}
