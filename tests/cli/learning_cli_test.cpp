// mnemova-lists' commands on the answers: the counts of each list, a list's
// answers as CSV, the rebuild of the cards, the fit of the model, run as a
// script runs them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "FichierGest.h"
#include "Journal.h"
#include "MemoryDb.h"
#include "Process.h"
#include "SimulatedAnswers.h"
#include "SysFile.h"
#include "TempDir.h"
#include "ToolDatabase.h"

namespace {

class LearningCommands : public InTempDir {
protected:
    void SetUp() override {
        ::setenv("TZ", "Europe/Paris", 1);
        ::tzset();
        TInfos lists("listes.vqz");
        lists.Add("Animaux", "Animaux", "Des bêtes", "", "");
        lists.Add("Vide", "Vide", "", "", "");
        lists.SaveToFile();
        TInfos animals("Animaux.vqz");
        for (const char* key : {"chien", "chat, \"le\"", "souris"}) animals.Add(key, key, "x", "", "");
        animals.SaveToFile();
        TInfos("Vide.vqz").SaveToFile();
    }

    int Run(const std::string& args) {
        const std::string command = std::string("'") + MNEMOVA_LISTS + "' " + args + " >stdout.txt 2>stderr.txt";
        const int status = std::system(command.c_str());
        out = ReadBytes("stdout.txt");
        err = ReadBytes("stderr.txt");
        std::remove("stdout.txt");
        std::remove("stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Noon, `days` local days before today.
    static std::int64_t DaysAgo(int days) {
        return LocalMidnightMs(LocalDayNumber(NowMs()) - days) + 12 * 3600000LL;
    }

    static Review Answer(const std::string& key, int direction, bool correct, std::int64_t time) {
        Review r;
        r.time_ms = time;
        r.list = "Animaux";
        r.key = key;
        r.direction = direction;
        r.correct = correct;
        r.rating = RatingFor(correct);
        r.duration_ms = 2300;
        r.mode = kModeQuizSecond;
        return r;
    }

    std::string out, err;
};

TEST_F(LearningCommands, StatsCountEachDirectionOfEachList) {
    // Without answers: every entry is new, and no database is made.
    ASSERT_EQ(Run("stats Animaux"), 0) << err;
    EXPECT_EQ(out,
              "liste\tsens\tentrées\tnouveaux\ten cours\tconnus\tà revoir\tretenus\n"
              "Animaux\t2\t3\t3\t0\t0\t0\t0\n"
              "Animaux\t1\t3\t3\t0\t0\t0\t0\n");
    EXPECT_FALSE(std::filesystem::exists(kMemoryDbFileName));

    {
        auto db = TMemoryDb::Open().db;
        // Right two days ago: stability 2.3 days, due today, recall 0.91.
        db->RecordAnswer(Answer("chien", kAskSecond, true, DaysAgo(2)));
        // Wrong two days ago: stability 0.21, due since yesterday, recall 0.70.
        db->RecordAnswer(Answer("chat, \"le\"", kAskSecond, false, DaysAgo(2)));
        // Right 60 days ago and 20 days later: stability over 21 days, known.
        db->RecordAnswer(Answer("souris", kAskFirst, true, DaysAgo(60)));
        db->RecordAnswer(Answer("souris", kAskFirst, true, DaysAgo(58)));
        db->RecordAnswer(Answer("souris", kAskFirst, true, DaysAgo(40)));
        // An entry no longer in the list does not count.
        db->RecordAnswer(Answer("ours", kAskSecond, true, DaysAgo(1)));
        ASSERT_GE(db->Cards("Animaux").back().stability, 0.0);
    }
    ASSERT_EQ(Run("stats"), 0) << err;
    EXPECT_EQ(out,
              "liste\tsens\tentrées\tnouveaux\ten cours\tconnus\tà revoir\tretenus\n"
              "Animaux\t2\t3\t1\t2\t0\t2\t2\n"
              "Animaux\t1\t3\t2\t0\t1\t0\t1\n"
              "Vide\t2\t0\t0\t0\t0\t0\t0\n"
              "Vide\t1\t0\t0\t0\t0\t0\t0\n");

    EXPECT_EQ(Run("stats Absente"), 1);
    EXPECT_EQ(err, "mnemova-lists : Cette liste n'existe pas! (Absente)\n");
}

TEST_F(LearningCommands, ReviewsAreWrittenAsCsvWhereTheToolWasStarted) {
    {
        auto db = TMemoryDb::Open().db;
        db->RecordAnswer(Answer("chat, \"le\"", kAskSecond, false, LocalMidnightMs(LocalDayNumber(NowMs())) - 1));
        Review later = Answer("chien", kAskFirst, true, 1781604000123);  // 2026-06-16 12:00:00.123 in summer time
        later.mode = kModeRevision;
        db->RecordAnswer(later);
    }
    std::filesystem::create_directory("ailleurs");
    std::filesystem::rename("listes.vqz", "ailleurs/listes.vqz");
    std::filesystem::rename("Animaux.vqz", "ailleurs/Animaux.vqz");
    std::filesystem::rename(kMemoryDbFileName, std::string("ailleurs/") + kMemoryDbFileName);

    ASSERT_EQ(Run("-C ailleurs reviews Animaux réponses.csv"), 0) << err;
    const std::string csv = ReadBytes("réponses.csv");
    EXPECT_FALSE(std::filesystem::exists("ailleurs/réponses.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "time,key,direction,correct,rating,duration_ms\n");
    EXPECT_NE(csv.find("2026-06-16T12:00:00.123+02:00,chien,1,1,3,2300\n"), std::string::npos) << csv;
    // Yesterday's last millisecond, in winter or summer time.
    EXPECT_NE(csv.find("T23:59:59.999+0"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"chat, \"\"le\"\"\",2,0,1,2300\n"), std::string::npos) << csv;

    ASSERT_EQ(Run("-C ailleurs reviews Animaux -"), 0) << err;
    EXPECT_EQ(out, csv);
    // A list without answers: the header alone.
    std::filesystem::rename("Vide.vqz", "ailleurs/Vide.vqz");
    ASSERT_EQ(Run("-C ailleurs reviews Vide -"), 0) << err;
    EXPECT_EQ(out, "time,key,direction,correct,rating,duration_ms\n");
    EXPECT_EQ(Run("-C ailleurs reviews Absente -"), 1);
    EXPECT_EQ(err, "mnemova-lists : Cette liste n'existe pas! (Absente)\n");
}

// Near answers of a revision are Hard: the rebuild replays them with the
// model's Hard formulas, to the values of the model's own table.
TEST_F(LearningCommands, RebuildPutsBackTheCardsTheAnswersMake) {
    std::vector<Card> cards;
    {
        auto db = TMemoryDb::Open().db;
        for (int day = 30; day > 0; day -= 4) {
            db->RecordAnswer(Answer("chien", kAskSecond, day % 3 != 0, DaysAgo(day)));
            Review souris = Answer("souris", kAskFirst, day % 2 != 0, DaysAgo(day));
            if (day % 5 == 0) {
                souris.correct = true;
                souris.rating = static_cast<int>(Rating::Hard);
            }
            db->RecordAnswer(souris);
        }
        // Good, then Hard two days later.
        Review hard = Answer("chat, \"le\"", kAskFirst, true, DaysAgo(4));
        db->RecordAnswer(hard);
        hard.time_ms = DaysAgo(2);
        hard.rating = static_cast<int>(Rating::Hard);
        db->RecordAnswer(hard);
        cards = db->Cards("Animaux");
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(kMemoryDbFileName, &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE cards SET stability = 99, difficulty = 1, due_ms = 0", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    ASSERT_EQ(Run("rebuild"), 0) << err;
    EXPECT_EQ(out, "Cartes recalculées à partir des réponses.\n");
    const std::vector<Card> rebuilt = TMemoryDb::Open().db->Cards("Animaux");
    EXPECT_EQ(rebuilt, cards);
    ASSERT_EQ(rebuilt.size(), 3u);
    EXPECT_EQ(rebuilt[0].key, "chat, \"le\"");
    EXPECT_NEAR(rebuilt[0].stability, 7.513320, 5e-6);
    EXPECT_NEAR(rebuilt[0].difficulty, 4.752858, 5e-6);
    EXPECT_EQ(rebuilt[0].lapses, 0);
}

// Answers written as another tool would write them, and the cards the
// program makes of them.
void WriteAnswers(const std::vector<Review>& answers) {
    TMemoryDb::Open();
    WriteForeignAnswers(kMemoryDbFileName, answers, 3000, 4);
    TMemoryDb::Open().db->Rebuild();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(LearningCommands, FitPrintsTheMeasuresAndTheSetAndKeepsABetterOne) {
    // No database, or too few answers: nothing changes, and why is said.
    const std::string tooFew = "mnemova-lists : Pas encore assez de réponses pour ajuster la mémoire : ";
    EXPECT_EQ(Run("fit"), 1);
    EXPECT_EQ(err.substr(0, tooFew.size()), tooFew) << err;
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::filesystem::exists(kMemoryDbFileName));
    SimulatedLearning learner;
    // First memories a third as strong, slower growth.
    for (int i = 0; i < 4; ++i) learner.truth.w[i] *= 0.3;
    learner.truth.w[8] -= 0.6;
    learner.answers = 90;
    WriteAnswers(SimulatedAnswers(learner));
    EXPECT_EQ(Run("fit"), 1);
    EXPECT_EQ(err.substr(0, tooFew.size()), tooFew) << err;
    EXPECT_EQ(TMemoryDb::Open().db->LastFit(), std::nullopt);

    std::filesystem::remove(kMemoryDbFileName);
    std::filesystem::remove(std::string(kMemoryDbFileName) + "-wal");
    std::filesystem::remove(std::string(kMemoryDbFileName) + "-shm");
    learner.answers = 1500;
    WriteAnswers(SimulatedAnswers(learner));
    ASSERT_EQ(Run("fit"), 0) << err;
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], "réponses\t1500");
    const std::string scored = "réponses évaluées\t";
    ASSERT_EQ(lines[1].substr(0, scored.size()), scored);
    EXPECT_GE(std::stoi(lines[1].substr(scored.size())), 100);
    double before = 0, after = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "perte logarithmique\t%lf\t%lf", &before, &after), 2) << lines[2];
    EXPECT_LT(after, before);
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "erreur de calibration\t%lf\t%lf", &before, &after), 2) << lines[3];
    EXPECT_EQ(lines[4], "retenu\toui");
    // The set as the program now uses it, each number exactly.
    auto db = TMemoryDb::Open().db;
    EXPECT_EQ(lines[5], "paramètres\t" + WeightsText(db->Parameters().w));
    EXPECT_NE(db->Parameters().w, kDefaultParams.w);
    const std::vector<Card> cards = db->Cards("Mots");
    db->Rebuild();
    EXPECT_EQ(db->Cards("Mots"), cards);
}

// A fit killed at any moment, while it computes or while it writes, leaves
// every answer, and cards that are the fold of the answers with the set in
// use: the old set and its cards, or the new set with the cards it folded.
TEST_F(LearningCommands, AKillDuringAFitLosesNothing) {
    SimulatedLearning learner;
    for (int i = 0; i < 4; ++i) learner.truth.w[i] *= 0.3;
    learner.truth.w[8] -= 0.6;
    learner.answers = 6000;
    WriteAnswers(SimulatedAnswers(learner));
    const std::vector<Card> defaultCards = TMemoryDb::Open().db->Cards("Mots");
    namespace fs = std::filesystem;
    fs::copy_file(kMemoryDbFileName, "answered.db");
    auto restore = [] {
        for (const char* extra : {"-wal", "-shm"})
            fs::remove(std::string(kMemoryDbFileName) + extra);
        fs::copy_file("answered.db", kMemoryDbFileName, fs::copy_options::overwrite_existing);
    };
    // How long a whole fit takes here, so that the kills fall across it.
    const auto start = std::chrono::steady_clock::now();
    {
        Process whole({MNEMOVA_LISTS, "fit"});
        ASSERT_TRUE(whole.Finish());
        ASSERT_EQ(whole.exitCode, 0);
    }
    const auto wholeFit = std::chrono::steady_clock::now() - start;
    std::mt19937 moments(std::random_device{}());
    int keptSeen = 0;
    for (int kill = 0; kill < 5; ++kill) {
        restore();
        Process fit({MNEMOVA_LISTS, "fit"});
        const auto at = std::chrono::duration_cast<std::chrono::microseconds>(wholeFit) *
                        std::uniform_int_distribution<int>(10, 105)(moments) / 100;
        std::this_thread::sleep_for(at);
        fit.Kill();
        fit.Finish();

        TOpenOutcome outcome = TMemoryDb::Open();
        ASSERT_TRUE(outcome.db) << outcome.unwritable;
        EXPECT_TRUE(outcome.keptAs.empty()) << "the database survives the kill whole";
        TMemoryDb& db = *outcome.db;
        EXPECT_EQ(db.AnswerCount(), 6000) << "kill " << kill;
        const std::vector<Card> cards = db.Cards("Mots");
        if (db.CurrentFit()) {
            ++keptSeen;
            EXPECT_NE(db.Parameters().w, kDefaultParams.w);
        } else {
            EXPECT_EQ(cards, defaultCards) << "kill " << kill;
        }
        db.Rebuild();
        EXPECT_EQ(db.Cards("Mots"), cards)
            << "kill " << kill << ": the cards are the fold with the set in use";
    }
    RecordProperty("killed after the fit was kept", keptSeen);
}

TEST_F(LearningCommands, ADamagedDatabaseIsKeptAsideAndSaidSo) {
    WriteBytes(kMemoryDbFileName, "ceci n'est pas une base de données, mais un texte assez long pour en avoir l'air");
    ASSERT_EQ(Run("stats Animaux"), 0) << err;
    EXPECT_NE(err.find("Elle est conservée sous le nom mnemova.db.20"), std::string::npos) << err;
    EXPECT_NE(out.find("Animaux\t2\t3\t3\t0\t0\t0\t0\n"), std::string::npos) << out;
    EXPECT_EQ(Listing().size(), 6u);  // three lists, the lock, the kept file and the new database
}

TEST_F(LearningCommands, RefusedWhileMnemovaHoldsTheFolder) {
    const sysfile::FolderLock program(kLockFileName);
    ASSERT_EQ(program.Lock(), sysfile::FolderLock::State::Taken);
    for (const char* args : {"stats", "reviews Animaux -", "rebuild", "fit"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args), 1);
        EXPECT_EQ(err, "mnemova-lists : Mnemova est ouvert dans ce dossier : fermez-le d'abord\n");
    }
    EXPECT_FALSE(std::filesystem::exists(kMemoryDbFileName));
}

}  // namespace
