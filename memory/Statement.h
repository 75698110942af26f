// The few calls of SQLite's C interface that the layer makes, behind a
// statement that is prepared once and bound for each use, and the failure
// that carries SQLite's code until it is told in French.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace memdb {

// Why the database cannot be written or read, in French, for the boxes.
std::string ReasonOf(sqlite3* db, int code);

// A file that is not a database, or one that is damaged.
inline bool IsDamage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

// A failure carrying SQLite's code, turned into EMemoryError at the edge.
struct SqlFailure {
    int code;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* text) : db_(db) {
        const int rc = sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        if (rc != SQLITE_OK) throw SqlFailure{rc};
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        std::swap(db_, other.db_);
        std::swap(stmt_, other.stmt_);
        return *this;
    }

    // Starts a use of the statement: its last results and bindings go.
    Statement& Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return *this;
    }
    Statement& Bind(int i, const std::string& text) {
        Check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    Statement& Bind(int i, int value) { return Bind(i, static_cast<std::int64_t>(value)); }
    Statement& Bind(int i, double value) {
        Check(sqlite3_bind_double(stmt_, i, value));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) throw SqlFailure{rc};
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    double Real(int col) const { return sqlite3_column_double(stmt_, col); }
    // Valid until the next step.
    std::string_view View(int col) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                    : std::string_view();
    }
    std::string Text(int col) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    void Reset() { sqlite3_reset(stmt_); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw SqlFailure{rc};
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

inline void Exec(sqlite3* db, const char* text) {
    Statement s(db, text);
    s.Run();
}

inline std::int64_t SingleInt(sqlite3* db, const char* text) {
    Statement s(db, text);
    const std::int64_t value = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return value;
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

}  // namespace memdb
