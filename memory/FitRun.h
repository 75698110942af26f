// A fit of the folder's database as the program and the tool run it: the
// answers read, the parameters fitted, the attempt recorded and, when the new
// set is kept, every card folded again with it; when the program runs one by
// itself; the texts that tell how it went; and the thread the window runs it
// and its other long reads on, through a connection of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Fit.h"
#include "MemoryDb.h"

// The program fits by itself once kMinScoredAnswers answers can be scored,
// then each time this many more answers are recorded, at most once a day.
inline constexpr std::int64_t kAnswersBetweenFits = 250;

struct FitReport {
    // result.refusal says why no fit ran; nothing was changed then.
    FitResult result;
    std::int64_t answers = 0;  // the answers read
    // False for an automatic fit that was not due: nothing was read.
    bool due = true;
};

// Whether the program fits by itself now, given the last fit recorded and the
// answers there are: the first once there are enough answers (the fit itself
// then tells whether enough are scored), the next ones after
// kAnswersBetweenFits more answers and on a later local day.
bool AutomaticFitDue(const std::optional<FitRecord>& last, std::int64_t answers,
                     std::int64_t now_ms);

// Fits the model to every answer in `db` and records the attempt at `now_ms`
// (RecordFit). A fit that cannot run, or that the database refuses to record,
// changes nothing and says why in the report.
FitReport FitAndRecord(TMemoryDb& db, std::int64_t now_ms, const FitControl& control = {});

// The same through a connection of its own to the database at `path`, which
// the program's own connection has made ready; `automatic` fits only when
// AutomaticFitDue says so.
FitReport FitDatabase(const std::string& path, bool automatic, std::int64_t now_ms,
                      const FitControl& control = {});

// "1 840": a count with its thousands set apart by a blank, as the program's
// texts write them.
std::string CountText(std::int64_t count);
// The status line of a fit: what it came to, or why it did not run.
std::string FitReportText(const FitReport& report);
// "Mémoire ajustée le 12/01/2027 sur 1 840 réponses", or "Paramètres par
// défaut" when no fit is in use.
std::string FittedText(const std::optional<FitRecord>& fit);

// What the progress window shows of the memory model, over every list (a
// folder is one learner): the set in use, how its reviews went, and how well
// it predicts the answers.
struct ModelReport {
    std::optional<FitRecord> fit;  // the kept fit in use; none for the defaults
    double aim = kDefaultParams.desiredRetention;
    // Revision answers of the last 30 days to cards due, that is answered on
    // a later local day than their answer before, and of them those recalled.
    int reviews = 0, recalled = 0;
    // The answers a fit scores, in ten bins of the recall the set in use
    // predicted for them.
    std::array<CalibrationBin, 10> calibration{};
    std::size_t scored = 0;
};
inline constexpr int kSuccessDays = 30;
// Reads them; `stop`, when set, cuts the reading short (the report is then
// not to be shown).
ModelReport ReadModelReport(TMemoryDb& db, std::int64_t now_ms,
                            const std::atomic<bool>* stop = nullptr);
// "Réussite aux révisions (30 jours) : 84 % (visée : 90 %)", or with "aucune"
// in place of the share when there was no review.
std::string SuccessText(const ModelReport& report);

// Runs one job at a time on a thread of its own; the job does its own
// reporting (a window queues what it tells on its own thread). A job is told,
// through the flag it is given, when it should stop.
class TMemoryThread {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;
    TMemoryThread() = default;
    ~TMemoryThread();
    TMemoryThread(const TMemoryThread&) = delete;
    TMemoryThread& operator=(const TMemoryThread&) = delete;
    // Starts `job`, after a job still running has been told to stop and has ended.
    void Run(Job job);
    // Tells a job running to stop and waits for its end.
    void Stop();

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
