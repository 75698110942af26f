// The list of the learning benchmarks and its history: 100,000 pairs of
// typical vocabulary whose 200,000 cards each have an answer, written straight
// into the program's database and rebuilt by the program.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Clock.h"
#include "FichierGest.h"
#include "MemoryDb.h"
#include "Vocabulary.h"

inline void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(2);
    }
}

// The list "Base" of `records` pairs, and one answer for each card, right
// four times in five, over the last 60 days, from which the program
// rebuilds the cards.
inline void MakeListAndHistory(int records) {
    std::mt19937 rng(20261217);
    TInfos list("Base.vqz");
    std::vector<std::string> keys;
    for (int i = 0; i < records; ++i) {
        keys.push_back(Word(rng) + " " + std::to_string(i));
        list.Add(keys.back(), keys.back(), Word(rng), i % 3 == 0 ? "remarque" : "", "");
    }
    list.SaveToFile();

    // The program makes the file, with its own tables and indexes.
    if (!TMemoryDb::Open(kMemoryDbFileName).db) std::exit(2);
    sqlite3* db = nullptr;
    if (sqlite3_open(kMemoryDbFileName, &db) != SQLITE_OK) std::exit(2);
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO reviews(time_ms, list, key, direction, correct, rating, duration_ms, mode) "
        "VALUES (?, 'Base', ?, ?, ?, ?, 4000, 4)",
        -1, &insert, nullptr);
    const std::int64_t now = NowMs();
    constexpr std::int64_t kDay = 86400000;
    for (const std::string& key : keys) {
        for (int direction : {kAskSecond, kAskFirst}) {
            const bool correct = rng() % 5 != 0;
            sqlite3_bind_int64(insert, 1, now - static_cast<std::int64_t>(1 + rng() % 60) * kDay);
            sqlite3_bind_text(insert, 2, key.c_str(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, direction);
            sqlite3_bind_int(insert, 4, correct);
            sqlite3_bind_int(insert, 5, RatingFor(correct));
            if (sqlite3_step(insert) != SQLITE_DONE) std::exit(2);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    // A row for each card, which the program's rebuild fills from the answers.
    Exec(db,
         "INSERT INTO cards SELECT list, key, direction, 1, 5, time_ms, time_ms, 1, 0 FROM reviews;"
         "COMMIT");
    sqlite3_close(db);

    TOpenOutcome outcome = TMemoryDb::Open(kMemoryDbFileName);
    if (!outcome.db || !outcome.unwritable.empty()) std::exit(2);
    outcome.db->Rebuild();
}
