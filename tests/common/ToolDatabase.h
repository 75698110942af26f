// The database read and written straight through SQLite, as another tool
// would: the tests' view of what the program stored, and histories the
// program did not record.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "MemoryDb.h"

// Writes `answers` into the reviews of the database at `path` (made by the
// program already) in one transaction, with a placeholder card for each card
// they name, which the program's rebuild then makes right. `durationMs` and
// `mode`, where given, stand for every answer's own.
inline void WriteForeignAnswers(const std::string& path, const std::vector<Review>& answers,
                                std::optional<std::int64_t> durationMs = {}, std::optional<int> mode = {}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO reviews(time_ms, list, key, direction, correct, rating, duration_ms, mode) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    for (const Review& r : answers) {
        sqlite3_bind_int64(s, 1, r.time_ms);
        sqlite3_bind_text(s, 2, r.list.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, r.key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, r.direction);
        sqlite3_bind_int(s, 5, r.correct);
        sqlite3_bind_int(s, 6, r.rating);
        sqlite3_bind_int64(s, 7, durationMs.value_or(r.duration_ms));
        sqlite3_bind_int(s, 8, mode.value_or(r.mode));
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "INSERT OR IGNORE INTO cards SELECT list, key, direction, 1, 5, 0, 0, 0, 0 FROM reviews; COMMIT",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Every row of `query` on the database at `path` as text, its columns each
// followed by '|', doubles by their exact bits, NULL as nothing; none where
// the file cannot be opened.
inline std::vector<std::string> QueryRows(const std::string& path, const std::string& query) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (sqlite3_column_type(s, i) == SQLITE_FLOAT) {
                    char bits[32];
                    std::snprintf(bits, sizeof bits, "%a", sqlite3_column_double(s, i));
                    row += bits;
                } else if (sqlite3_column_type(s, i) != SQLITE_NULL) {
                    row += reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                }
                row += '|';
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}
