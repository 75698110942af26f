// The journal's cost per change, against its floor in the same run: a pair
// added through the journal (one entry appended and flushed with fdatasync)
// <= 1.5 x appending the same number of bytes raw and flushing them the same
// way. Prints the ratio and fails when the target is missed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Figures.h"
#include "Journal.h"
#include "RawFile.h"

namespace {

constexpr double kLimit = 1.5;
constexpr int kChanges = 400;

std::size_t entryBytes = 0;

const std::string& Dir() { return ScratchFolder(); }

using Clock = std::chrono::steady_clock;
double journalUs = 0, rawUs = 0;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// In pairs, one after the other, so that both meet the same disk: a pair of
// typical vocabulary added through the journal, as "Enregistrer" adds it, and
// the floor, as many bytes appended to a file of their own and flushed the
// same way, with nothing else.
void BM_JournalAddAgainstRawAppend(benchmark::State& state) {
    const std::string path = Dir() + "/mnemova.journal";
    TJournal journal;
    journal.Open(path);
    TInfos list(Dir() + "/list.vqz");
    journal.Add(list, "avant", "avant", "before", "", "");  // creates the file
    const int raw = ::open((Dir() + "/raw.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    int n = 0;
    Clock::duration inJournal{}, inRaw{};
    for (auto _ : state) {
        const auto size = std::filesystem::file_size(path);
        const std::string first = "mot" + std::to_string(n++);
        const auto t0 = Clock::now();
        journal.Add(list, first, first, "word, a translation", "remarque", "");
        const auto t1 = Clock::now();
        const std::string bytes(std::filesystem::file_size(path) - size, 'x');
        entryBytes = bytes.size();
        const auto t2 = Clock::now();
        RawAppendFlush(raw, bytes);
        const auto t3 = Clock::now();
        inJournal += t1 - t0;
        inRaw += t3 - t2;
    }
    ::close(raw);
    journal.Close();
    journalUs = Micros(inJournal) / n;
    rawUs = Micros(inRaw) / n;
    state.counters["journal_us"] = journalUs;
    state.counters["raw_us"] = rawUs;
}

BENCHMARK(BM_JournalAddAgainstRawAppend)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kChanges);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(Dir());
    if (rawUs <= 0) return 0;
    const double ratio = journalUs / rawUs;
    std::printf("journal add %.0f us, raw append + fdatasync of its %zu bytes %.0f us\n", journalUs, entryBytes,
                rawUs);
    return Figure("journal add / raw append + fdatasync", ratio, TAim::AtMost, kLimit) ? 0 : 1;
}
