/*
 * Runs a fit against the folder's database and turns its outcome into French status texts.
 * FitDatabase opens a connection of its own, checks AutomaticFitDue when the run is automatic,
 * then hands over to FitAndRecord, which reads every answer and the current set, fits, and records
 * the attempt unless the fit refused or was stopped. ReadModelReport reads the same answers for
 * the progress window, giving calibration bins and the revision success of the last kSuccessDays
 * days. TMemoryThread runs one such job at a time, stopping and joining the previous one first.
 */
#include "FitRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "Days.h"

namespace {

// "0,3214": a measure as the status line writes it.
std::string Decimal(double x) {
    char text[32];
    // Four decimals, then the point becomes a comma: 0.32141 gives "0,3214".
    std::snprintf(text, sizeof text, "%.4f", x);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

bool Stopped(const FitControl& control) {
    // With no flag given, the fit cannot be stopped.
    return control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed);
}

FitReport Refused(std::string why, std::int64_t answers = 0) {
    FitReport report;
    report.result.refusal = std::move(why);
    report.answers = answers;
    return report;
}

}  // namespace

bool AutomaticFitDue(const std::optional<FitRecord>& last, std::int64_t answers,
                     std::int64_t now_ms) {
    // With no fit recorded, only the answer count matters; whether enough of them are scored is
    // left to FitParameters.
    if (!last) return answers >= static_cast<std::int64_t>(kMinScoredAnswers);
    // Both are needed: after a fit at 1000 answers, 1249 is not due, and 1250 is due only on a
    // later local day than that fit.
    return answers - last->reviews >= kAnswersBetweenFits &&
           LocalDayNumber(now_ms) > LocalDayNumber(last->time_ms);
}

FitReport FitAndRecord(TMemoryDb& db, std::int64_t now_ms, const FitControl& control) {
    FitReport report;
    try {
        // One read gives answers that belong together; the set is the one
        // the cards were folded with then (fits do not run side by side).
        const std::vector<Review> answers = db.AllAnswers();
        const FsrsParams current = db.Parameters();
        report.answers = static_cast<std::int64_t>(answers.size());
        report.result = FitParameters(AnswerHistories(answers), current, control);
        // A refusal from FitParameters is passed on as it is, with the count of answers read, and
        // nothing is recorded.
        if (!report.result.Ran()) return report;
        // Checked again after the fit, so a stop that came during its last steps still leaves the
        // database untouched.
        if (Stopped(control)) return Refused("Ajustement interrompu.", report.answers);
        db.RecordFit(report.result, report.answers, now_ms);
    } catch (const EMemoryError& e) {
        // An error in reading or in recording becomes a refusal; the count is 0 when AllAnswers
        // itself failed.
        return Refused(std::string("Ajustement impossible : ") + e.what() + ".", report.answers);
    }
    return report;
}

FitReport FitDatabase(const std::string& path, bool automatic, std::int64_t now_ms,
                      const FitControl& control) {
    std::unique_ptr<TMemoryDb> db;
    try {
        db = TMemoryDb::OpenExisting(path);
        // The due check reads only the fit record and the answer count, so a run that is not due
        // reads no answers.
        if (automatic && !AutomaticFitDue(db->LastFit(), db->AnswerCount(), now_ms)) {
            FitReport report = Refused("Pas d'ajustement prévu maintenant.");
            report.due = false;
            return report;
        }
    } catch (const EMemoryError& e) {
        return Refused(std::string("Ajustement impossible : ") + e.what() + ".");
    }
    // The connection opened here closes when `db` goes out of scope, after the fit.
    return FitAndRecord(*db, now_ms, control);
}

std::string CountText(std::int64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    const std::size_t sign = count < 0 ? 1 : 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A blank goes before each digit that has a multiple of three digits left, never before
        // the first digit or right after the sign: "1840" gives "1 840", "-1840" gives "-1 840".
        if (i > sign && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}

std::string FitReportText(const FitReport& report) {
    const FitResult& r = report.result;
    if (!r.Ran()) return r.refusal;
    const std::string measures = "perte logarithmique " + Decimal(r.before.logLoss) + " avant, " +
                                 Decimal(r.after.logLoss) + " après ; erreur de calibration " +
                                 Decimal(r.before.rmseBins) + " avant, " +
                                 Decimal(r.after.rmseBins) + " après";
    const std::string on = " sur " + CountText(report.answers) + " réponses";
    // The measures are given either way; only the sentence around them depends on the keep rule.
    if (r.kept)
        return "Mémoire ajustée" + on + " : les nouveaux paramètres sont retenus (" + measures +
               ").";
    return "Ajustement" + on +
           " : les paramètres actuels prédisent aussi bien vos réponses et restent (" + measures +
           ").";
}

std::string FittedText(const std::optional<FitRecord>& fit) {
    if (!fit) return "Paramètres par défaut";
    return "Mémoire ajustée le " + FrenchDate(fit->time_ms) + " sur " + CountText(fit->reviews) +
           " réponses";
}

ModelReport ReadModelReport(TMemoryDb& db, std::int64_t now_ms, const std::atomic<bool>* stop) {
    auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    ModelReport report;
    const std::vector<Review> answers = db.AllAnswers();
    const FsrsParams params = db.Parameters();
    report.fit = db.CurrentFit();
    report.aim = params.desiredRetention;
    // Returning early leaves the report half filled.
    if (stopped()) return report;

    const AnswerHistories histories(answers);
    if (stopped()) return report;
    report.calibration = Calibration(histories, params);
    report.scored = histories.Scored();

    // Each card's answers in time order, ties in the order recorded, as the
    // cards are folded: an answer on a later day than the one before was to
    // a card due, when the revision asked it.
    std::vector<std::size_t> order(answers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting by card and then time puts each card's answers next to each other; the stable sort
    // keeps equal times in recorded order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Review& x = answers[a];
        const Review& y = answers[b];
        return std::tie(x.list, x.key, x.direction, x.time_ms) <
               std::tie(y.list, y.key, y.direction, y.time_ms);
    });
    LocalDays days;
    const std::int64_t today = days.Of(now_ms);
    // The window starts at local midnight of the first of the last kSuccessDays days: with today
    // as day 100 and 30 days, days 71 to 100 count.
    const std::int64_t from = LocalMidnightMs(today - kSuccessDays + 1);
    // Each answer is compared with its neighbour before it, so the first in the order is never
    // counted.
    for (std::size_t k = 1; k < order.size(); ++k) {
        const Review& r = answers[order[k]];
        const Review& before = answers[order[k - 1]];
        if (r.mode != kModeRevision || r.time_ms < from || r.time_ms > now_ms) continue;
        // A neighbour of another card means this is its card's first answer.
        if (r.list != before.list || r.key != before.key || r.direction != before.direction)
            continue;
        // Same-day answers are left out: only an answer on a later day was to a card due.
        if (days.Of(r.time_ms) <= days.Of(before.time_ms)) continue;
        ++report.reviews;
        report.recalled += r.correct ? 1 : 0;
    }
    return report;
}

std::string SuccessText(const ModelReport& report) {
    const std::string aim = " (visée : " + std::to_string(std::lround(100 * report.aim)) + " %)";
    const std::string title =
        "Réussite aux révisions (" + std::to_string(kSuccessDays) + " jours) : ";
    // This also keeps the share below from dividing by zero.
    if (report.reviews == 0) return title + "aucune révision" + aim;
    // 42 recalled of 50 reviews gives 84 %.
    return title + std::to_string(std::lround(100.0 * report.recalled / report.reviews)) + " %" +
           aim;
}

// Joining here matters: destroying a joinable std::thread calls std::terminate, and the job holds
// `this`.
TMemoryThread::~TMemoryThread() { Stop(); }

void TMemoryThread::Run(Job job) {
    Stop();
    // Cleared only after the old job has ended, so that job still saw its stop and the new one
    // starts unstopped.
    stop_ = false;
    // The job gets a reference to stop_, which lives as long as this object; the destructor's join
    // keeps it valid.
    thread_ = std::thread([this, job = std::move(job)] { job(stop_); });
}

void TMemoryThread::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}
