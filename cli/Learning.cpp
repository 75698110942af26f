/*
 * Implements the commands that read and change the answer database: stats, reviews, rebuild and
 * fit. Each command checks its arguments first, then opens the database through OpenDatabase.
 * Reading commands get a null database in a folder that has none, and then work as if no answers
 * were given. Reviews formats each answer with IsoTime and CsvField into one CSV text, which it
 * writes to standard output or to a replaced file.
 */
#include "Learning.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "Clock.h"
#include "FichierGest.h"
#include "FitRun.h"
#include "Folder.h"
#include "ListNames.h"
#include "MemoryDb.h"
#include "Stats.h"
#include "SysFile.h"

namespace learning_commands {
namespace {

// The database, or none when the folder has never had one: reading commands
// create nothing.
std::unique_ptr<TMemoryDb> OpenDatabase(bool forWriting) {
    // Stats and Reviews pass false, so a folder without a database file returns null here instead
    // of gaining an empty database.
    if (!forWriting && !std::filesystem::exists(kMemoryDbFileName)) return nullptr;
    TOpenOutcome opened = TMemoryDb::Open();
    // A database set aside on opening is only reported; the command still goes on with what Open
    // returned.
    if (!opened.keptAs.empty()) std::cerr << KeptAsideMessage(opened.keptAs) << '\n';
    // A writing command stops when the database can be read but not written; every command stops
    // when no database could be opened at all.
    if (forWriting && !opened.unwritable.empty())
        throw std::runtime_error("mnemova.db ne peut pas être écrit : " + opened.unwritable);
    if (!opened.db) throw std::runtime_error("mnemova.db ne peut pas être lu : " + opened.unwritable);
    return std::move(opened.db);
}

// A field of RFC 4180 CSV: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
    // A field with none of these bytes is written unchanged. Otherwise quotes are doubled and the
    // whole field is quoted, so a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// ISO 8601 local time with milliseconds and the offset from UTC.
std::string IsoTime(std::int64_t ms) {
    // Rounds toward minus infinity so the milliseconds below stay in 0..999: for -1500, (-1500 -
    // 999) / 1000 is -2, and -1500 - (-2000) gives 500.
    const std::int64_t floorSeconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const std::tm local = LocalTime(ms);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // The offset is stored in seconds and becomes minutes here: 7200 gives 120, written +02:00,
    // and -19800 gives -330, written -05:30.
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s.%03d%c%02ld:%02ld", date, static_cast<int>(ms - floorSeconds * 1000),
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

}  // namespace

int Stats(const std::vector<std::string>& args) {
    // Takes either no argument, meaning every list, or one list name.
    if (args.size() > 1) throw std::runtime_error("stats : une seule liste à la fois (ou aucune pour toutes)");
    TInfos lists(kListsFile);
    std::vector<std::string> names;
    if (!args.empty()) {
        if (!lists.Exists(args[0])) throw std::runtime_error("Cette liste n'existe pas! (" + args[0] + ")");
        names.push_back(args[0]);
    } else {
        // The names are collected in the order the list of lists holds them.
        lists.Rewind();
        while (lists.Next()) names.emplace_back(lists.Current()->Key());
    }
    const auto db = OpenDatabase(false);
    const std::int64_t now = NowMs();
    std::cout << "liste\tsens\tentrées\tnouveaux\ten cours\tconnus\tà revoir\tretenus\n";
    for (const std::string& name : names) {
        const std::vector<std::string> keys = KeysOf(TInfos(ListFileName(name)));
        // Without a database, both directions are counted against an empty answer history, and the
        // remaining members of ListProgress stay empty.
        const ListProgress progress =
            db ? db->Progress(name, keys, now)
               : ListProgress{ComputeStats(keys, {}, kAskSecond, now), ComputeStats(keys, {}, kAskFirst, now), {}, {}};
        // The second direction's row is printed before the first, and each row shows the
        // direction's constant value.
        for (int direction : {kAskSecond, kAskFirst}) {
            const DirectionStats& s = direction == kAskSecond ? progress.second : progress.first;
            std::cout << name << '\t' << direction << '\t' << s.entries << '\t' << s.fresh << '\t' << s.learning
                      << '\t' << s.known << '\t' << s.due << '\t' << s.recallNow << '\n';
        }
    }
    return 0;
}

int Reviews(const std::vector<std::string>& args, const std::function<std::string(const std::string&)>& userPath) {
    if (args.size() != 2) throw std::runtime_error("reviews : il faut le nom de la liste et le fichier");
    const std::string& name = args[0];
    const auto db = OpenDatabase(false);
    // Without a database there are no answers, so the list must then exist to get the CSV header
    // alone.
    const std::vector<Review> reviews = db ? db->Reviews(name) : std::vector<Review>();
    // A removed list's answers are history and can still be written out.
    if (reviews.empty() && !TInfos(kListsFile).Exists(name))
        throw std::runtime_error("Cette liste n'existe pas! (" + name + ")");
    std::string csv = "time,key,direction,correct,rating,duration_ms\n";
    for (const Review& r : reviews) {
        csv += IsoTime(r.time_ms) + ',' + CsvField(r.key) + ',' + std::to_string(r.direction) + ',' +
               (r.correct ? "1" : "0") + ',' + std::to_string(r.rating) + ',' + std::to_string(r.duration_ms) + '\n';
    }
    // "-" sends the CSV to standard output, and a failed flush is reported as an error rather than
    // lost.
    if (args[1] == "-") {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        if (std::fflush(stdout) != 0) throw std::runtime_error("écriture sur la sortie standard impossible");
        return 0;
    }
    // Written whole or not at all, as the export writes its files.
    sysfile::Replacer out(userPath(args[1]));
    out.Write(csv.data(), csv.size());
    out.Commit();
    return 0;
}

int Rebuild(const std::vector<std::string>& args) {
    if (!args.empty()) throw std::runtime_error("rebuild : argument inattendu " + args[0]);
    // Opening for writing throws instead of returning null, so db can be used without a check.
    const auto db = OpenDatabase(true);
    db->Rebuild();
    std::cout << "Cartes recalculées à partir des réponses.\n";
    return 0;
}

int Fit(const std::vector<std::string>& args) {
    if (!args.empty()) throw std::runtime_error("fit : argument inattendu " + args[0]);
    // A folder without answers gets no database for it.
    if (!std::filesystem::exists(kMemoryDbFileName))
        throw std::runtime_error(FitParameters(AnswerHistories({}), kDefaultParams).refusal);
    const auto db = OpenDatabase(true);
    const FitReport report = FitAndRecord(*db, NowMs());
    const FitResult& r = report.result;
    // When the fit could not run, its refusal is the error and the command exits 1.
    if (!r.Ran()) throw std::runtime_error(r.refusal);
    char measures[160];
    std::snprintf(measures, sizeof measures, "perte logarithmique\t%.4f\t%.4f\nerreur de calibration\t%.4f\t%.4f\n",
                  r.before.logLoss, r.after.logLoss, r.before.rmseBins, r.after.rmseBins);
    // Prints tab-separated rows: the answer count, the answers scored, both measures before and
    // after, whether the fitted set was kept, and its weights.
    std::cout << "réponses\t" << report.answers << "\nréponses évaluées\t" << r.scored << '\n'
              << measures << "retenu\t" << (r.kept ? "oui" : "non") << "\nparamètres\t" << WeightsText(r.fitted.w)
              << '\n';
    return 0;
}

}  // namespace learning_commands
