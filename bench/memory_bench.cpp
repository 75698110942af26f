// The cost of recording an answer, against its floor in the same run: one
// answer recorded in mnemova.db (its review and its card, one transaction,
// WAL, synchronous FULL) <= 2 x appending the bytes the database wrote for it
// raw and flushing them with fdatasync. Also, for the record, what a
// revision's start adds to a quiz's on a 100,000-entry list with 200,000
// cards: the list's cards read and the session planned, against the floor of
// a quiz start (the list's bytes written and flushed twice, read once:
// bench/window_bench's floor); bench/revision_bench holds the revision's
// target through the window. And, for the record too, what the revision's
// judge costs on such a list: its first wrong answer and first near-miss of a
// session, which build its two indexes, and an answer after them. Prints the
// ratios and fails when the answer's target is missed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Clock.h"
#include "FichierGest.h"
#include "Figures.h"
#include "Judge.h"
#include "MemoryDb.h"
#include "RawFile.h"
#include "Session.h"
#include "Vocabulary.h"

namespace {

constexpr double kAnswerLimit = 2.0;
constexpr int kAnswers = 400;
constexpr int kEntries = 100000;
constexpr int kPlans = 15;

using Clock = std::chrono::steady_clock;
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

const std::string& Dir() { return ScratchFolder(); }

// Bytes this process has handed to write() so far.
long long WrittenBytes() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "wchar:") return value;
    return 0;
}

std::vector<std::string> keys;
const std::string kList = "Vocabulaire";

// The list's file, and a database holding two cards for each of its entries
// and two answers for each card.
void Prepare() {
    std::mt19937 rng(42);
    TInfos list(Dir() + "/Vocabulaire.vqz");
    for (int i = 0; i < kEntries; ++i) {
        keys.push_back(Word(rng) + std::to_string(i));
        list.Add(keys.back(), keys.back(), "traduction", "", "");
    }
    list.SaveToFile();
    const std::string path = Dir() + "/" + kMemoryDbFileName;
    TMemoryDb::Open(path);  // the schema
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* review = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cards VALUES(?1, ?2, ?3, ?4, 5.0, ?5, ?6, 2, 0)", -1, &card, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO reviews(time_ms, list, key, direction, correct, rating, duration_ms, mode) "
                           "VALUES(?1, ?2, ?3, ?4, 1, 3, 2500, 4)", -1, &review, nullptr);
    const std::int64_t now = NowMs();
    const std::int64_t day = 86400000;
    for (int i = 0; i < kEntries; ++i) {
        for (int direction : {1, 2}) {
            // Ten words due, in one direction each (a revision asks a word in
            // one direction a day), the other cards over the coming months:
            // the session then looks for new words, which takes every card's
            // key, the slowest path of a revision's start.
            const double stability = 1.0 + static_cast<double>(rng() % 2000) / 10.0;
            const std::int64_t last = now - static_cast<std::int64_t>(1 + rng() % 30) * day;
            const bool dueNow = i < 10 && direction == 1 + i % 2;
            const std::int64_t due = dueNow ? now - day : now + (1 + static_cast<std::int64_t>(rng() % 200)) * day;
            sqlite3_bind_text(card, 1, kList.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(card, 2, keys[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(card, 3, direction);
            sqlite3_bind_double(card, 4, stability);
            sqlite3_bind_int64(card, 5, last);
            sqlite3_bind_int64(card, 6, due);
            sqlite3_step(card);
            sqlite3_reset(card);
            for (int n = 0; n < 2; ++n) {
                sqlite3_bind_int64(review, 1, last - n * 3 * day);
                sqlite3_bind_text(review, 2, kList.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(review, 3, keys[i].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(review, 4, direction);
                sqlite3_step(review);
                sqlite3_reset(review);
            }
        }
    }
    sqlite3_finalize(card);
    sqlite3_finalize(review);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double answerUs = 0, rawUs = 0;
long long answerBytes = 0;

// In pairs, one after the other, so that both meet the same disk: an answer
// recorded as the windows record it, and the floor, as many bytes as the
// database wrote for it appended to a file of their own and flushed.
void BM_RecordAnswerAgainstRawAppend(benchmark::State& state) {
    auto db = TMemoryDb::Open(Dir() + "/" + kMemoryDbFileName).db;
    if (!db) std::abort();
    const int raw = ::open((Dir() + "/raw.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    std::mt19937 rng(7);
    int n = 0;
    long long bytesTotal = 0;
    Clock::duration inDb{}, inRaw{};
    for (auto _ : state) {
        Review r;
        r.time_ms = NowMs();
        r.list = kList;
        // Not the ten words due, which the plan's benchmark asks: a word
        // answered today waits for tomorrow.
        r.key = keys[10 + rng() % (keys.size() - 10)];
        r.direction = 1 + static_cast<int>(rng() % 2);
        r.correct = rng() % 4 != 0;
        r.rating = RatingFor(r.correct);
        r.duration_ms = 3100;
        r.mode = kModeRevision;
        const long long before = WrittenBytes();
        const auto t0 = Clock::now();
        db->RecordAnswer(r);
        const auto t1 = Clock::now();
        const std::string bytes(static_cast<std::size_t>(WrittenBytes() - before), 'x');
        bytesTotal += static_cast<long long>(bytes.size());
        const auto t2 = Clock::now();
        RawAppendFlush(raw, bytes);
        const auto t3 = Clock::now();
        inDb += t1 - t0;
        inRaw += t3 - t2;
        ++n;
    }
    ::close(raw);
    answerUs = Micros(inDb) / n;
    rawUs = Micros(inRaw) / n;
    answerBytes = bytesTotal / n;
    state.counters["answer_us"] = answerUs;
    state.counters["raw_us"] = rawUs;
}

double loadMs = 0, planMs = 0, progressMs = 0;

// In pairs too: the floor of a quiz start on the list, then a session of at
// most 20 planned from its cards, as a revision adds it, then the progress
// window's counts. The median of each.
void BM_PlanSessionAgainstQuizStartFloor(benchmark::State& state) {
    auto db = TMemoryDb::Open(Dir() + "/" + kMemoryDbFileName).db;
    const std::string listFile = Dir() + "/Vocabulaire.vqz";
    const std::string bytes = SlurpFile(listFile);
    std::vector<std::string> listKeys;
    {
        TInfos list(listFile);
        list.Rewind();
        while (list.Next()) listKeys.emplace_back(list.Current()->Key());
    }
    std::vector<char> buffer(kRawBlock);
    std::vector<double> loads, plans, progresses;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RawWriteFlush(Dir() + "/floor.out", bytes);
        RawWriteFlush(Dir() + "/floor.out", bytes);
        if (RawRead(Dir() + "/floor.out", buffer) != bytes.size()) std::abort();
        const auto t1 = Clock::now();
        const std::vector<Question> plan = db->PlanRevision(kList, listKeys, 20, 20, NowMs());
        const auto t2 = Clock::now();
        const ListProgress progress = db->Progress(kList, listKeys, NowMs());
        const auto t3 = Clock::now();
        if (plan.size() != 10 || progress.second.entries != kEntries) std::abort();
        loads.push_back(Micros(t1 - t0) / 1000);
        plans.push_back(Micros(t2 - t1) / 1000);
        progresses.push_back(Micros(t3 - t2) / 1000);
    }
    std::sort(loads.begin(), loads.end());
    std::sort(plans.begin(), plans.end());
    std::sort(progresses.begin(), progresses.end());
    progressMs = progresses[progresses.size() / 2];
    loadMs = loads[loads.size() / 2];
    planMs = plans[plans.size() / 2];
    state.counters["floor_ms"] = loadMs;
    state.counters["plan_ms"] = planMs;
    state.counters["progress_ms"] = progressMs;
}

double indexesMs = 0, judgedUs = 0;

// A session's judge over the list's 100,000 entries: a right answer, then a
// wrong one (the shared questions' index built), then a near-miss (the
// guard's), timed together; then a mix of answers as a session goes on. The
// median of each.
void BM_JudgeOnTheList(benchmark::State& state) {
    std::mt19937 rng(11);
    std::vector<std::string> answers;
    for (int i = 0; i < kEntries; ++i) answers.push_back(Word(rng) + " " + Word(rng));
    const std::vector<std::string_view> answerViews(answers.begin(), answers.end());
    const std::vector<std::string_view> questionViews(keys.begin(), keys.end());
    std::vector<double> firsts, laters;
    for (auto _ : state) {
        TAnswerJudge judge(answerViews, questionViews);
        const std::size_t entry = rng() % answers.size();
        std::string slip = answers[entry];
        slip.erase(slip.size() / 2, 1);
        const auto t0 = Clock::now();
        const bool ok = judge.Judge(entry, answers[entry]).verdict == Verdict::Right &&
                        judge.Judge(entry, "rien de tel").verdict == Verdict::Wrong &&
                        judge.Judge(entry, slip).verdict != Verdict::Right;
        const auto t1 = Clock::now();
        for (int i = 0; i < 30; ++i) {
            const std::size_t e = rng() % answers.size();
            const std::string& term = answers[e];
            judge.Judge(e, i % 3 == 0 ? term : i % 3 == 1 ? term.substr(1) : std::string("rien"));
        }
        const auto t2 = Clock::now();
        if (!ok) state.SkipWithError("the judge's verdicts are not the expected ones");
        firsts.push_back(Micros(t1 - t0) / 1000);
        laters.push_back(Micros(t2 - t1) / 30);
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(laters.begin(), laters.end());
    indexesMs = firsts[firsts.size() / 2];
    judgedUs = laters[laters.size() / 2];
    state.counters["first_answers_ms"] = indexesMs;
    state.counters["answer_us"] = judgedUs;
}

BENCHMARK(BM_RecordAnswerAgainstRawAppend)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kAnswers);
BENCHMARK(BM_PlanSessionAgainstQuizStartFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPlans);
BENCHMARK(BM_JudgeOnTheList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPlans);

}  // namespace

int main(int argc, char** argv) {
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!std::getenv("MNEMOVA_BENCH_KEEP")) std::filesystem::remove_all(Dir());
    else std::printf("kept %s\n", Dir().c_str());
    bool pass = true;
    if (rawUs > 0) {
        std::printf("answer recorded %.0f us, raw append + fdatasync of its %lld bytes %.0f us\n", answerUs,
                    answerBytes, rawUs);
        pass = Figure("answer / raw append + fdatasync", answerUs / rawUs, TAim::AtMost,
                      kAnswerLimit) &&
               pass;
    }
    if (loadMs > 0) {
        std::printf("quiz start's floor on %d entries %.1f ms, a session planned from their %d cards %.1f ms\n",
                    kEntries, loadMs, 2 * kEntries, planMs);
        // For the record: the window's own benchmark holds the targets of the
        // revision's start and of the progress window, the drawing included.
        std::printf("%-40s %6.2f\n", "plan / quiz start floor", planMs / loadMs);
        std::printf("both directions' counts and forecasts %.1f ms, %.2f x the floor\n", progressMs,
                    progressMs / loadMs);
    }
    if (indexesMs > 0) {
        // For the record: the window's own benchmark holds the check step's target.
        std::printf("judge on %d entries: first answers of a session (its indexes built) %.1f ms, "
                    "an answer after them %.1f us\n",
                    kEntries, indexesMs, judgedUs);
        if (answerUs > 0) std::printf("%-40s %6.2f\n", "an answer judged / recorded", judgedUs / answerUs);
    }
    return pass ? 0 : 1;
}
