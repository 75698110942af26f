// Loading and saving a large word list, measured against the raw cost of
// moving the same bytes, in one run. Prints the ratios and fails when a
// target is missed:
//   load  <= 3 x reading the file raw in 1 MiB blocks
//   save  <= 2 x writing the same bytes raw and flushing them
//   a loaded list of typical vocabulary takes <= 1/4 of its file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Collector.h"
#include "FichierGest.h"
#include "Figures.h"
#include "RawFile.h"
#include "Vocabulary.h"

namespace {

constexpr int kRecords = 100000;

std::filesystem::path Dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mnemova-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

std::string ListPath() { return (Dir() / "list.vqz").string(); }

// Typical vocabulary (Vocabulary.h), a comment on one pair in three: fields
// of at most 30 characters.
void MakeList() {
    static bool made = false;
    if (made) return;
    std::mt19937 rng(42);
    TInfos store(ListPath());
    for (int i = 0; i < kRecords; ++i) {
        const std::string first = Word(rng) + " " + std::to_string(i);
        store.Add(first, first, Word(rng) + " " + Word(rng), i % 3 == 0 ? Word(rng) : "", "");
    }
    store.SaveToFile();
    made = true;
}

void BM_RawRead(benchmark::State& state) {
    MakeList();
    std::vector<char> buffer(kRawBlock);
    for (auto _ : state) benchmark::DoNotOptimize(RawRead(ListPath(), buffer));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(ListPath())));
}

void BM_Load(benchmark::State& state) {
    MakeList();
    for (auto _ : state) {
        TInfos store(ListPath());
        benchmark::DoNotOptimize(store.Count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(ListPath())));
}

void BM_RawWriteFlush(benchmark::State& state) {
    MakeList();
    const std::string bytes = SlurpFile(ListPath());
    const std::string out = (Dir() / "raw.out").string();
    for (auto _ : state) RawWriteFlush(out, bytes);
    std::filesystem::remove(out);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Save(benchmark::State& state) {
    MakeList();
    const std::string out = (Dir() / "saved.vqz").string();
    std::filesystem::copy_file(ListPath(), out, std::filesystem::copy_options::overwrite_existing);
    TInfos store(out);
    for (auto _ : state) store.SaveToFile();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(out)));
    std::filesystem::remove(out);
}

// Heap taken by a loaded list, as a share of its file's size.
double MemoryShare() {
    MakeList();
    ::malloc_trim(0);
    const auto before = ::mallinfo2().uordblks;
    auto store = std::make_unique<TInfos>(ListPath());
    const auto after = ::mallinfo2().uordblks;
    return static_cast<double>(after - before) / static_cast<double>(std::filesystem::file_size(ListPath()));
}

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RawWriteFlush)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double share = MemoryShare();
    std::filesystem::remove_all(Dir());

    auto& t = collector.times;
    bool ok = true;
    auto check = [&](const char* what, double value, double limit) {
        ok = Figure(what, value, TAim::AtMost, limit) && ok;
    };
    if (t.count("BM_Load") && t.count("BM_RawRead")) check("load / raw read", t["BM_Load"] / t["BM_RawRead"], 3.0);
    if (t.count("BM_Save") && t.count("BM_RawWriteFlush"))
        check("save / raw write and flush", t["BM_Save"] / t["BM_RawWriteFlush"], 2.0);
    check("loaded list memory / file size", share, 0.25);
    return ok ? 0 : 1;
}
