// Importing a 100,000-line CSV into a new list and exporting a 100,000-entry
// list, measured against floors taken in the same run. Prints the ratios and
// fails when a target is missed:
//   import <= 2 x (reading the CSV raw + one save of the resulting list)
//   export <= 2 x writing the export's bytes raw and flushing them
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Collector.h"
#include "Cp1252.h"
#include "Exchange.h"
#include "FichierGest.h"
#include "Figures.h"
#include "RawFile.h"
#include "Vocabulary.h"

namespace {

constexpr int kLines = 100000;

// The folder is made on the first call, and every path below lies in it; main removes it after the
// runs. A failed mkdtemp aborts.
std::filesystem::path Dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mnemova-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

std::string CsvPath() { return (Dir() / "words.csv").string(); }
std::string ListPath() { return (Dir() / "list.vqz").string(); }

// As French Excel saves it: Windows-1252, ";", CRLF, a header, a comment on
// one line in three, a quoted field holding the separator on one in ten.
void MakeFiles() {
    // Every benchmark calls MakeFiles; the flag makes the files once per process, and the fixed
    // seed gives the same words on every run.
    static bool made = false;
    if (made) return;
    std::mt19937 rng(42);
    std::string csv = "Fran\u00E7ais;Anglais;Commentaire\r\n";
    TInfos list(ListPath());
    for (int i = 0; i < kLines; ++i) {
        const std::string first = Word(rng) + " " + std::to_string(i);
        const std::string second =
            i % 10 == 0 ? Word(rng) + "; " + Word(rng) : Word(rng) + " " + Word(rng);
        const std::string comment = i % 3 == 0 ? Word(rng) : "";
        csv += first + ";" + (i % 10 == 0 ? "\"" + second + "\"" : second) + ";" + comment + "\r\n";
        // The list gets the same pairs, keyed by the first term, so BM_SaveList saves a list of
        // the import's size and content.
        list.Add(first, first, second, comment, "");
    }
    const std::string bytes = Utf8ToCp1252(csv);
    // Binary mode keeps the CRLF line ends as written.
    std::FILE* f = std::fopen(CsvPath().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    list.SaveToFile();
    made = true;
}

void BM_RawReadCsv(benchmark::State& state) {
    MakeFiles();
    std::vector<char> buffer(kRawBlock);
    // DoNotOptimize keeps the byte count, so the read cannot be dropped.
    for (auto _ : state) benchmark::DoNotOptimize(RawRead(CsvPath(), buffer));
}

// One save of the list that the import makes.
void BM_SaveList(benchmark::State& state) {
    MakeFiles();
    TInfos list(ListPath());
    const std::string out = (Dir() / "saved.vqz").string();
    TInfos target(out);
    list.Rewind();
    // Entries are copied into a second list once, outside the timing, so each iteration measures
    // only SaveToFile overwriting the same file.
    while (list.Next()) {
        const auto r = list.Current();
        target.Add(r->Key(), r->Term1(), r->Term2(), r->Comment(), r->Extra());
    }
    for (auto _ : state) target.SaveToFile();
    std::filesystem::remove(out);
}

void BM_Import(benchmark::State& state) {
    MakeFiles();
    const std::string out = (Dir() / "imported.vqz").string();
    for (auto _ : state) {
        // Removing the previous output is left out of the timing, so each import starts with no
        // list file.
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        const exchange::TImport r = exchange::ReadList(exchange::ReadFileBytes(CsvPath()));
        // The count must be exactly kLines, so the header line must not come out as a pair.
        if (r.pairs.size() != static_cast<std::size_t>(kLines)) std::abort();
        TInfos list(out);
        exchange::AddPairs(list, r.pairs);
        list.SaveToFile();
    }
    std::filesystem::remove(out);
}

void BM_RawWriteFlushExport(benchmark::State& state) {
    MakeFiles();
    TInfos list(ListPath());
    // The export's bytes are made once, with the same format and labels as BM_Export, so the floor
    // writes the same number of bytes.
    const std::string bytes = exchange::WriteList(list, exchange::TExportFormat::Csv, "a", "b");
    const std::string out = (Dir() / "raw.csv").string();
    for (auto _ : state) RawWriteFlush(out, bytes);
    std::filesystem::remove(out);
}

void BM_Export(benchmark::State& state) {
    MakeFiles();
    TInfos list(ListPath());
    const std::string out = (Dir() / "export.csv").string();
    for (auto _ : state) exchange::ExportList(list, out, exchange::TExportFormat::Csv, "a", "b");
    std::filesystem::remove(out);
}

// All of these report real time in milliseconds; the ones that write to disk run a fixed number of
// iterations instead of a minimum time.
BENCHMARK(BM_RawReadCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_RawWriteFlushExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(16);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(16);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // The folder goes before the figures, which need only the collected times.
    std::filesystem::remove_all(Dir());

    auto& t = collector.times;
    bool ok = true;
    auto check = [&](const char* what, double value, double limit) {
        // Figure is called before the &&, so every figure is printed even after a miss.
        ok = Figure(what, value, TAim::AtMost, limit) && ok;
    };
    // A ratio is checked only when all its benchmarks ran, since a filter may skip some. For
    // example, an import of 300 ms against a 20 ms read plus a 130 ms save gives 2.0, which still
    // meets the target.
    if (t.count("BM_Import") && t.count("BM_RawReadCsv") && t.count("BM_SaveList"))
        check("import / (raw read + save)",
              t["BM_Import"] / (t["BM_RawReadCsv"] + t["BM_SaveList"]), 2.0);
    if (t.count("BM_Export") && t.count("BM_RawWriteFlushExport"))
        check("export / raw write and flush", t["BM_Export"] / t["BM_RawWriteFlushExport"], 2.0);
    // Any missed target makes the exit status 1.
    return ok ? 0 : 1;
}
