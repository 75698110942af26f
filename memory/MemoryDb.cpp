#include "MemoryDb.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Clock.h"
#include "Days.h"
#include "KeyPositions.h"

namespace {

// Every statement of the layer, one a purpose; values are always bound.
namespace sql {
constexpr const char* kQuickCheck = "PRAGMA quick_check";
constexpr const char* kUserVersion = "PRAGMA user_version";
constexpr const char* kSetUserVersion = "PRAGMA user_version = 1";
constexpr const char* kCountObjects = "SELECT count(*) FROM sqlite_schema";
constexpr const char* kWal = "PRAGMA journal_mode = WAL";
constexpr const char* kSynchronousFull = "PRAGMA synchronous = FULL";
// Reads through a mapping of the file rather than a copy of each page.
constexpr const char* kMapForReading = "PRAGMA mmap_size = 268435456";
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

constexpr const char* kCreateReviews =
    "CREATE TABLE IF NOT EXISTS reviews(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, list TEXT NOT NULL, "
    "key TEXT NOT NULL, direction INTEGER NOT NULL, correct INTEGER NOT NULL, rating INTEGER NOT NULL, "
    "duration_ms INTEGER NOT NULL, mode INTEGER NOT NULL)";
// Stored in primary-key order, so that a list's cards are one range of the
// table: reading 200,000 of them takes a tenth of the time that an index and
// a lookup for each row take.
constexpr const char* kCreateCards =
    "CREATE TABLE IF NOT EXISTS cards(list TEXT NOT NULL, key TEXT NOT NULL, direction INTEGER NOT NULL, "
    "stability REAL NOT NULL, difficulty REAL NOT NULL, last_ms INTEGER NOT NULL, due_ms INTEGER NOT NULL, "
    "reps INTEGER NOT NULL, lapses INTEGER NOT NULL, PRIMARY KEY(list, key, direction)) WITHOUT ROWID";
constexpr const char* kCreateSettings =
    "CREATE TABLE IF NOT EXISTS list_settings(list TEXT PRIMARY KEY, new_per_day INTEGER NOT NULL)";
// A list's due cards are a range of this index, which holds all that a
// revision's start needs of them (with the key and direction of the table's
// primary key).
constexpr const char* kCreateCardsDue =
    "CREATE INDEX IF NOT EXISTS cards_due ON cards(list, due_ms, stability, last_ms)";
// A card's answers in time order, for its replay and for what was new on a day.
constexpr const char* kCreateReviewsOfCard =
    "CREATE INDEX IF NOT EXISTS reviews_of_card ON reviews(list, key, direction, time_ms)";
// A list's answers in time order. It holds their direction and whether they
// were right, so that the progress window counts a day's answers within the
// index instead of looking up each row of the table (a tenth of the time).
constexpr const char* kCreateReviewsOfList =
    "CREATE INDEX IF NOT EXISTS reviews_of_list ON reviews(list, time_ms, id, direction, correct)";
// Files made before it held them have the narrower index of the same name.
constexpr const char* kCountReviewsOfListColumns = "SELECT count(*) FROM pragma_index_info('reviews_of_list')";
constexpr const char* kDropReviewsOfList = "DROP INDEX reviews_of_list";

constexpr const char* kInsertReview =
    "INSERT INTO reviews(time_ms, list, key, direction, correct, rating, duration_ms, mode) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kSelectCard =
    "SELECT stability, difficulty, last_ms, due_ms, reps, lapses FROM cards "
    "WHERE list = ?1 AND key = ?2 AND direction = ?3";
constexpr const char* kPutCard =
    "INSERT OR REPLACE INTO cards(list, key, direction, stability, difficulty, last_ms, due_ms, reps, lapses) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* kSelectReviewsOfCard =
    "SELECT time_ms, correct, rating, duration_ms, mode FROM reviews "
    "WHERE list = ?1 AND key = ?2 AND direction = ?3 ORDER BY time_ms, id";
constexpr const char* kSelectCardsOfList =
    "SELECT key, direction, stability, difficulty, last_ms, due_ms, reps, lapses FROM cards WHERE list = ?1";
constexpr const char* kSelectDueOfList =
    "SELECT key, direction, stability, last_ms FROM cards WHERE list = ?1 AND due_ms <= ?2";
constexpr const char* kSelectByDueOfList =
    "SELECT key, due_ms FROM cards WHERE list = ?1 ORDER BY due_ms";
constexpr const char* kSelectKeysOfList = "SELECT key, direction FROM cards WHERE list = ?1";
constexpr const char* kSelectProgressOfList =
    "SELECT key, direction, stability, last_ms, due_ms FROM cards WHERE list = ?1";
// SQLite counts them in the due index, narrower than the table.
constexpr const char* kCountCardsOfList = "SELECT count(*) FROM cards WHERE list = ?1";
constexpr const char* kSelectReviewsOfList =
    "SELECT time_ms, key, direction, correct, rating, duration_ms, mode FROM reviews "
    "WHERE list = ?1 ORDER BY time_ms, id";
constexpr const char* kCountAnswersBetween =
    "SELECT count(*), total(correct != 0) FROM reviews "
    "WHERE list = ?1 AND time_ms >= ?2 AND time_ms < ?3 AND (?4 = 0 OR direction = ?4)";
constexpr const char* kDeleteCardsOfKey = "DELETE FROM cards WHERE list = ?1 AND key = ?2";
constexpr const char* kRenameCards = "UPDATE cards SET key = ?3 WHERE list = ?1 AND key = ?2";
constexpr const char* kRenameReviews = "UPDATE reviews SET key = ?3 WHERE list = ?1 AND key = ?2";
constexpr const char* kDeleteCardsOfList = "DELETE FROM cards WHERE list = ?1";
constexpr const char* kDeleteSetting = "DELETE FROM list_settings WHERE list = ?1";
constexpr const char* kPutSetting = "INSERT OR REPLACE INTO list_settings(list, new_per_day) VALUES(?1, ?2)";
constexpr const char* kSelectSetting = "SELECT new_per_day FROM list_settings WHERE list = ?1";
// Cards answered on the day [?2, ?3) that had no answer before it.
constexpr const char* kCountIntroduced =
    "SELECT count(*) FROM (SELECT DISTINCT key, direction FROM reviews AS r "
    "WHERE list = ?1 AND time_ms >= ?2 AND time_ms < ?3 AND NOT EXISTS (SELECT 1 FROM reviews AS e "
    "WHERE e.list = r.list AND e.key = r.key AND e.direction = r.direction AND e.time_ms < ?2))";
constexpr const char* kSelectLists = "SELECT list FROM cards UNION SELECT list FROM reviews ORDER BY 1";
constexpr const char* kSelectAllCardIds = "SELECT list, key, direction FROM cards";
constexpr const char* kSelectAllReviews =
    "SELECT list, key, direction, time_ms, correct, rating, duration_ms, mode FROM reviews "
    "ORDER BY list, key, direction, time_ms, id";
}  // namespace sql

// Why the database cannot be written or read, in French, for the boxes.
std::string ReasonOf(sqlite3* db, int code) {
    const int err = db ? sqlite3_system_errno(db) : 0;
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "le disque est plein";
        case EROFS:
            return "le disque est en lecture seule";
        case EACCES:
        case EPERM:
            return "le dossier ou le fichier mnemova.db n'est pas accessible en écriture";
        case EIO:
            return "erreur d'entrée-sortie du disque";
        default:
            break;
    }
    switch (code & 0xff) {
        case SQLITE_FULL:
            return "le disque est plein";
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return "le dossier ou le fichier mnemova.db n'est pas accessible en écriture";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "la base mnemova.db est occupée par un autre programme";
        case SQLITE_IOERR:
            return "erreur d'entrée-sortie du disque";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "la base mnemova.db est endommagée";
        case SQLITE_NOMEM:
            return "mémoire insuffisante";
        default:
            return std::string("erreur de la base de données (") + sqlite3_errstr(code) + ")";
    }
}

bool IsDamage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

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

void Exec(sqlite3* db, const char* text) {
    Statement s(db, text);
    s.Run();
}

std::int64_t SingleInt(sqlite3* db, const char* text) {
    Statement s(db, text);
    const std::int64_t value = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return value;
}

std::string DatedName(const std::string& path) {
    const std::tm local = LocalTime(NowMs());
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::string name = path + "." + stamp;
    for (int n = 2; std::filesystem::exists(name) || std::filesystem::exists(name + "-wal"); ++n)
        name = path + "." + stamp + "-" + std::to_string(n);
    return name;
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

Card CardFromRow(const Statement& s, const std::string& list, const std::string& key, int direction, int first) {
    Card c;
    c.list = list;
    c.key = key;
    c.direction = direction;
    c.stability = s.Real(first);
    c.difficulty = s.Real(first + 1);
    c.last_ms = s.Int(first + 2);
    c.due_ms = s.Int(first + 3);
    c.reps = static_cast<int>(s.Int(first + 4));
    c.lapses = static_cast<int>(s.Int(first + 5));
    return c;
}

// Goes through the rows of `s`, whose first column is a card's key, and
// gives `note` each row's position in the list (-1 for none) with what `read`
// kept of the row. In batches: the keys, copied out of SQLite, are looked up
// together (KeyPositions::FindMany), and an entry's two cards, which come one
// after the other, once.
template <typename Read, typename Note>
void ForEachCardByKey(Statement& s, const KeyPositions& index, Read read, Note note) {
    using Kept = decltype(read(s));
    constexpr std::size_t kBatch = 256;
    std::string text;                               // the batch's distinct keys, end to end
    std::vector<std::size_t> ends;                  // where each ends in `text`
    std::vector<std::pair<std::size_t, Kept>> rows;  // each row's key (its index) and what was kept
    std::vector<std::string_view> views;
    std::vector<int> positions;
    auto flush = [&] {
        views.clear();
        for (std::size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++])
            views.emplace_back(text.data() + begin, ends[i] - begin);
        positions.resize(views.size());
        index.FindMany(views.data(), views.size(), positions.data());
        for (const auto& [key, kept] : rows) note(positions[key], kept);
        text.clear();
        ends.clear();
        rows.clear();
    };
    while (s.Step()) {
        const std::string_view key = s.View(0);
        const std::size_t start = ends.size() < 2 ? 0 : ends[ends.size() - 2];
        if (ends.empty() || std::string_view(text).substr(start) != key) {
            if (ends.size() == kBatch) flush();
            text.append(key);
            ends.push_back(text.size());
        }
        rows.emplace_back(ends.size() - 1, read(s));
    }
    flush();
}

}  // namespace

std::string KeptAsideMessage(const std::string& keptAs) {
    return "La base des réponses mnemova.db était endommagée ou d'une version plus récente de Mnemova. "
           "Elle est conservée sous le nom " +
           keptAs + " et une nouvelle base commence.";
}

std::string NotRecordedMessage(const std::string& reason) {
    return "Les réponses ne sont pas enregistrées : " + reason;
}

struct TMemoryDb::Impl {
    // The connection goes after the statements that belong to it.
    Connection connection;
    sqlite3*& db = connection.db;
    bool readOnly = false;
    bool hasSettings = false;
    Statement begin, commit, rollback;
    Statement insertReview, selectCard, putCard, reviewsOfCard, countCardsOfList, cardsOfList, dueOfList;
    Statement keysOfList, byDueOfList, progressOfList;
    Statement reviewsOfList, countAnswersBetween;
    Statement deleteCardsOfKey, renameCards, renameReviews, deleteCardsOfList;
    Statement deleteSetting, putSetting, selectSetting, countIntroduced, selectLists;

    void Prepare() {
        if (!readOnly) {
            begin = Statement(db, sql::kBegin);
            commit = Statement(db, sql::kCommit);
            rollback = Statement(db, sql::kRollback);
            insertReview = Statement(db, sql::kInsertReview);
            putCard = Statement(db, sql::kPutCard);
            deleteCardsOfKey = Statement(db, sql::kDeleteCardsOfKey);
            renameCards = Statement(db, sql::kRenameCards);
            renameReviews = Statement(db, sql::kRenameReviews);
            deleteCardsOfList = Statement(db, sql::kDeleteCardsOfList);
            deleteSetting = Statement(db, sql::kDeleteSetting);
            putSetting = Statement(db, sql::kPutSetting);
        }
        // A file opened for reading only may predate the settings table.
        try {
            selectSetting = Statement(db, sql::kSelectSetting);
            hasSettings = true;
        } catch (const SqlFailure&) {
            if (!readOnly) throw;
        }
        selectCard = Statement(db, sql::kSelectCard);
        reviewsOfCard = Statement(db, sql::kSelectReviewsOfCard);
        countCardsOfList = Statement(db, sql::kCountCardsOfList);
        cardsOfList = Statement(db, sql::kSelectCardsOfList);
        dueOfList = Statement(db, sql::kSelectDueOfList);
        keysOfList = Statement(db, sql::kSelectKeysOfList);
        byDueOfList = Statement(db, sql::kSelectByDueOfList);
        progressOfList = Statement(db, sql::kSelectProgressOfList);
        reviewsOfList = Statement(db, sql::kSelectReviewsOfList);
        countAnswersBetween = Statement(db, sql::kCountAnswersBetween);
        countIntroduced = Statement(db, sql::kCountIntroduced);
        selectLists = Statement(db, sql::kSelectLists);
    }

    // Runs `body` as one transaction; a failure rolls it back and is thrown
    // as EMemoryError with its reason.
    template <typename F>
    auto Transaction(F&& body) {
        if (readOnly) throw EMemoryError(ReasonOf(nullptr, SQLITE_READONLY));
        try {
            begin.Use().Run();
        } catch (const SqlFailure& f) {
            throw EMemoryError(ReasonOf(db, f.code));
        }
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commit.Use().Run();
            } else {
                auto result = body();
                commit.Use().Run();
                return result;
            }
        } catch (const SqlFailure& f) {
            const std::string reason = ReasonOf(db, f.code);
            if (!sqlite3_get_autocommit(db)) rollback.Use().Run();
            throw EMemoryError(reason);
        }
    }

    // Reads that fail throw EMemoryError too.
    template <typename F>
    auto Read(F&& body) {
        try {
            return body();
        } catch (const SqlFailure& f) {
            throw EMemoryError(ReasonOf(db, f.code));
        }
    }

    // For showing what the file holds where it cannot be written.
    static std::unique_ptr<Impl> OpenReadOnly(const std::string& path) {
        // In a URI, '%', '?' and '#' of the name must be escaped.
        std::string name;
        for (const char c : path) {
            if (c == '%' || c == '?' || c == '#') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
                name += escaped;
            } else {
                name += c;
            }
        }
        // A WAL file in a folder that cannot be written opens read-only only
        // where its shared-memory file exists; otherwise it is read as it is
        // on the disk (immutable).
        for (const char* options : {"?mode=ro", "?immutable=1"}) {
            const std::string uri = "file:" + name + options;
            sqlite3* db = nullptr;
            const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                           nullptr);
            auto impl = std::make_unique<Impl>();
            impl->db = db;
            impl->readOnly = true;
            if (rc != SQLITE_OK) continue;
            try {
                impl->Prepare();
                return impl;
            } catch (const SqlFailure&) {
            }
        }
        return nullptr;
    }

    std::optional<Card> LoadCard(const std::string& list, const std::string& key, int direction) {
        selectCard.Use().Bind(1, list).Bind(2, key).Bind(3, direction);
        if (!selectCard.Step()) return std::nullopt;
        Card c = CardFromRow(selectCard, list, key, direction, 0);
        selectCard.Reset();
        return c;
    }

    void StoreCard(const Card& c) {
        putCard.Use()
            .Bind(1, c.list)
            .Bind(2, c.key)
            .Bind(3, c.direction)
            .Bind(4, c.stability)
            .Bind(5, c.difficulty)
            .Bind(6, c.last_ms)
            .Bind(7, c.due_ms)
            .Bind(8, c.reps)
            .Bind(9, c.lapses)
            .Run();
    }

    // The card as the fold of all its answers in time order.
    std::optional<Card> Replay(const std::string& list, const std::string& key, int direction) {
        std::optional<Card> card;
        reviewsOfCard.Use().Bind(1, list).Bind(2, key).Bind(3, direction);
        while (reviewsOfCard.Step()) {
            Review r;
            r.time_ms = reviewsOfCard.Int(0);
            r.list = list;
            r.key = key;
            r.direction = direction;
            r.correct = reviewsOfCard.Int(1) != 0;
            r.rating = static_cast<int>(reviewsOfCard.Int(2));
            card = ApplyReview(card, r);
        }
        return card;
    }
};

TMemoryDb::TMemoryDb(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TMemoryDb::~TMemoryDb() = default;

bool TMemoryDb::ReadOnly() const { return impl_->readOnly; }

namespace {

enum class Verdict { Usable, SetAside, Unwritable };

// Whether the file at `path` is ours and sound: not a database, damaged,
// newer, or a database of some other program are set aside.
Verdict Check(sqlite3* db, int& code) {
    try {
        {
            Statement check(db, sql::kQuickCheck);
            while (check.Step()) {
                if (check.Text(0) != "ok") return Verdict::SetAside;
            }
        }
        const std::int64_t version = SingleInt(db, sql::kUserVersion);
        if (version > kMemoryDbVersion) return Verdict::SetAside;
        if (version < kMemoryDbVersion && SingleInt(db, sql::kCountObjects) > 0) return Verdict::SetAside;
    } catch (const SqlFailure& f) {
        code = f.code;
        return IsDamage(f.code) ? Verdict::SetAside : Verdict::Unwritable;
    }
    return Verdict::Usable;
}

// Brings the file to the current schema, adding what is missing. Taking the
// write lock tells at once whether answers can be recorded; a file that needs
// nothing is not written to.
void Setup(sqlite3* db) {
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_db_readonly(db, "main") == 1) throw SqlFailure{SQLITE_READONLY};
    {
        Statement wal(db, sql::kWal);
        const std::string mode = wal.Step() ? wal.Text(0) : std::string();
        wal.Reset();
        if (mode != "wal") throw SqlFailure{SQLITE_READONLY};
    }
    Exec(db, sql::kSynchronousFull);
    Exec(db, sql::kMapForReading);
    Exec(db, sql::kBegin);
    try {
        const std::int64_t reviewsOfListColumns = SingleInt(db, sql::kCountReviewsOfListColumns);
        if (reviewsOfListColumns > 0 && reviewsOfListColumns < 5) Exec(db, sql::kDropReviewsOfList);
        for (const char* statement : {sql::kCreateReviews, sql::kCreateCards, sql::kCreateSettings,
                                      sql::kCreateCardsDue, sql::kCreateReviewsOfCard, sql::kCreateReviewsOfList})
            Exec(db, statement);
        if (SingleInt(db, sql::kUserVersion) != kMemoryDbVersion) Exec(db, sql::kSetUserVersion);
        Exec(db, sql::kCommit);
    } catch (const SqlFailure&) {
        if (!sqlite3_get_autocommit(db)) Exec(db, sql::kRollback);
        throw;
    }
}

void SetAside(const std::string& path, std::string& keptAs, std::string& failure) {
    const std::string name = DatedName(path);
    std::error_code ec;
    std::filesystem::rename(path, name, ec);
    if (ec) {
        failure = ec.value() == ENOSPC ? "le disque est plein"
                                       : "la base mnemova.db, illisible, ne peut pas être mise de côté";
        return;
    }
    // The write-ahead log belongs to the file it was written for.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (std::filesystem::exists(path + suffix)) std::filesystem::rename(path + suffix, name + suffix, ec);
    }
    keptAs = name;
}

}  // namespace

TOpenOutcome TMemoryDb::Open(const std::string& path) {
    TOpenOutcome outcome;
    for (int round = 0; round < 2; ++round) {
        auto impl = std::make_unique<Impl>();
        const int rc = sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            outcome.unwritable = ReasonOf(impl->db, rc);
            outcome.db.reset();
            if (auto ro = Impl::OpenReadOnly(path)) outcome.db.reset(new TMemoryDb(std::move(ro)));
            return outcome;
        }
        sqlite3_extended_result_codes(impl->db, 1);
        int code = SQLITE_OK;
        Verdict verdict = Check(impl->db, code);
        if (verdict == Verdict::Usable) {
            try {
                Setup(impl->db);
                impl->Prepare();
                outcome.db.reset(new TMemoryDb(std::move(impl)));
                return outcome;
            } catch (const SqlFailure& f) {
                code = f.code;
                verdict = IsDamage(f.code) || (f.code & 0xff) == SQLITE_ERROR ? Verdict::SetAside
                                                                                : Verdict::Unwritable;
            }
        }
        const std::string reason = ReasonOf(impl->db, code);
        impl.reset();  // closes the file before it is renamed
        if (verdict == Verdict::Unwritable || round == 1) {
            outcome.unwritable = reason;
            if (auto ro = Impl::OpenReadOnly(path)) outcome.db.reset(new TMemoryDb(std::move(ro)));
            return outcome;
        }
        std::string failure;
        SetAside(path, outcome.keptAs, failure);
        if (!failure.empty()) {
            outcome.unwritable = failure;
            return outcome;
        }
    }
    return outcome;
}

Card TMemoryDb::RecordAnswer(const Review& review) {
    return impl_->Transaction([&] {
        impl_->insertReview.Use()
            .Bind(1, review.time_ms)
            .Bind(2, review.list)
            .Bind(3, review.key)
            .Bind(4, review.direction)
            .Bind(5, review.correct ? 1 : 0)
            .Bind(6, review.rating)
            .Bind(7, review.duration_ms)
            .Bind(8, review.mode)
            .Run();
        std::optional<Card> card = impl_->LoadCard(review.list, review.key, review.direction);
        // An answer dated before the card's last one (the clock was put back),
        // or a card made anew for answers that have a history, is replayed
        // whole, so the row stays the fold of its answers in time order.
        if (card && review.time_ms >= card->last_ms)
            card = ApplyReview(card, review);
        else
            card = impl_->Replay(review.list, review.key, review.direction);
        impl_->StoreCard(*card);
        return *card;
    });
}

void TMemoryDb::RenameKey(const std::string& list, const std::string& oldKey, const std::string& newKey) {
    if (oldKey == newKey) return;
    impl_->Transaction([&] {
        impl_->deleteCardsOfKey.Use().Bind(1, list).Bind(2, newKey).Run();
        impl_->renameCards.Use().Bind(1, list).Bind(2, oldKey).Bind(3, newKey).Run();
        // The entry's answers follow it, so that its cards remain their fold.
        impl_->renameReviews.Use().Bind(1, list).Bind(2, oldKey).Bind(3, newKey).Run();
        // Answers already under the new key (an entry deleted earlier) join
        // them: the cards are folded again from all of them.
        for (int direction : {kAskFirst, kAskSecond}) {
            if (!impl_->LoadCard(list, newKey, direction)) continue;
            if (const std::optional<Card> card = impl_->Replay(list, newKey, direction)) impl_->StoreCard(*card);
        }
    });
}

void TMemoryDb::DeleteKey(const std::string& list, const std::string& key) {
    impl_->Transaction([&] { impl_->deleteCardsOfKey.Use().Bind(1, list).Bind(2, key).Run(); });
}

void TMemoryDb::DeleteList(const std::string& list) {
    impl_->Transaction([&] {
        impl_->deleteCardsOfList.Use().Bind(1, list).Run();
        impl_->deleteSetting.Use().Bind(1, list).Run();
    });
}

void TMemoryDb::SetNewPerDay(const std::string& list, int newPerDay) {
    impl_->Transaction(
        [&] { impl_->putSetting.Use().Bind(1, list).Bind(2, std::clamp(newPerDay, 0, kMaxNewPerDay)).Run(); });
}

std::vector<Card> TMemoryDb::Cards(const std::string& list) {
    return impl_->Read([&] {
        std::vector<Card> cards;
        // Counted first: a vector that grows moves its cards and touches
        // fresh memory at each step, which costs more than the count.
        auto& count = impl_->countCardsOfList;
        count.Use().Bind(1, list);
        if (count.Step()) cards.reserve(static_cast<std::size_t>(count.Int(0)));
        count.Reset();
        auto& s = impl_->cardsOfList;
        s.Use().Bind(1, list);
        while (s.Step()) {
            Card& c = cards.emplace_back();
            c.list = list;
            c.key = s.Text(0);
            c.direction = static_cast<int>(s.Int(1));
            c.stability = s.Real(2);
            c.difficulty = s.Real(3);
            c.last_ms = s.Int(4);
            c.due_ms = s.Int(5);
            c.reps = static_cast<int>(s.Int(6));
            c.lapses = static_cast<int>(s.Int(7));
        }
        return cards;
    });
}

std::vector<Question> TMemoryDb::PlanRevision(const std::string& list,
                                              const std::vector<std::string>& keysInListOrder, int newAllowanceLeft,
                                              int maxQuestions, std::int64_t now_ms) {
    return impl_->Read([&] {
        SessionPlanner planner(keysInListOrder, now_ms, kDefaultParams);
        auto& due = impl_->dueOfList;
        due.Use().Bind(1, list).Bind(2, now_ms);
        int dueCount = 0;
        while (due.Step())
            dueCount += planner.NoteDue(due.View(0), static_cast<int>(due.Int(1)), due.Real(2), due.Int(3));
        // Which entries have no card yet, only when new ones may be asked.
        if (newAllowanceLeft > 0 && dueCount < maxQuestions) {
            impl_->keysOfList.Use().Bind(1, list);
            ForEachCardByKey(
                impl_->keysOfList, planner.Index(), [](const Statement& row) { return static_cast<int>(row.Int(1)); },
                [&](int position, int direction) { planner.NoteAt(position, direction); });
        }
        return planner.Plan(newAllowanceLeft, maxQuestions);
    });
}

std::optional<NextDue> TMemoryDb::NextReview(const std::string& list,
                                             const std::vector<std::string>& keysInListOrder, std::int64_t now_ms) {
    return impl_->Read([&]() -> std::optional<NextDue> {
        const KeyPositions index(keysInListOrder);
        const std::int64_t today = LocalDayNumber(now_ms);
        std::int64_t firstDay = 0;
        int count = 0;
        auto& s = impl_->byDueOfList;
        s.Use().Bind(1, list);
        while (s.Step()) {
            const std::int64_t due = s.Int(1);
            // Cards due already are due today, as NextReview counts them.
            const std::int64_t day = due <= now_ms ? today : LocalDayNumber(due);
            if (count > 0 && day > firstDay) break;
            if (index.Find(s.View(0)) < 0) continue;
            firstDay = day;
            ++count;
        }
        s.Reset();
        if (count == 0) return std::nullopt;
        return NextDue{LocalMidnightMs(firstDay), count};
    });
}

ListProgress TMemoryDb::Progress(const std::string& list, const std::vector<std::string>& keysInListOrder,
                                std::int64_t now_ms, int days) {
    return impl_->Read([&] {
        ProgressCounter counter(keysInListOrder, now_ms, days, kDefaultParams);
        struct Kept {
            int direction;
            double stability;
            std::int64_t last_ms, due_ms;
        };
        impl_->progressOfList.Use().Bind(1, list);
        ForEachCardByKey(
            impl_->progressOfList, counter.Index(),
            [](const Statement& row) { return Kept{static_cast<int>(row.Int(1)), row.Real(2), row.Int(3), row.Int(4)}; },
            [&](int position, const Kept& k) { counter.NoteAt(position, k.direction, k.stability, k.last_ms, k.due_ms); });
        return ListProgress{counter.Stats(kAskSecond), counter.Stats(kAskFirst), counter.Forecast(kAskSecond),
                            counter.Forecast(kAskFirst)};
    });
}

namespace {
std::vector<Review> ReadReviews(Statement& s, const std::string& list) {
    std::vector<Review> reviews;
    while (s.Step()) {
        Review& r = reviews.emplace_back();
        r.time_ms = s.Int(0);
        r.list = list;
        r.key = s.Text(1);
        r.direction = static_cast<int>(s.Int(2));
        r.correct = s.Int(3) != 0;
        r.rating = static_cast<int>(s.Int(4));
        r.duration_ms = s.Int(5);
        r.mode = static_cast<int>(s.Int(6));
    }
    return reviews;
}
}  // namespace

std::vector<Review> TMemoryDb::Reviews(const std::string& list) {
    return impl_->Read([&] {
        impl_->reviewsOfList.Use().Bind(1, list);
        return ReadReviews(impl_->reviewsOfList, list);
    });
}

std::vector<DayAnswers> TMemoryDb::AnswerHistory(const std::string& list, int direction, std::int64_t now_ms,
                                                 int days) {
    std::vector<DayAnswers> history;
    if (days <= 0) return history;
    const std::int64_t today = LocalDayNumber(now_ms);
    const std::int64_t first = today - days + 1;
    history.reserve(static_cast<std::size_t>(days));
    for (std::int64_t day = first; day <= today; ++day) history.push_back({LocalMidnightMs(day), 0, 0});
    return impl_->Read([&] {
        Statement& s = impl_->countAnswersBetween;
        auto count = [&](std::int64_t from, std::int64_t to, std::int64_t day) {
            if (day < first || day > today || from >= to) return;
            s.Use().Bind(1, list).Bind(2, from).Bind(3, to).Bind(4, direction);
            if (s.Step()) {
                auto& slot = history[static_cast<std::size_t>(day - first)];
                const int right = static_cast<int>(std::llround(s.Real(1)));
                slot.right += right;
                slot.wrong += static_cast<int>(s.Int(0)) - right;
            }
            s.Reset();
        };
        // A range of the index for each stretch of one local day, found a
        // quarter-hour at a time as AnswerHistory finds an answer's day: a
        // clock set back across midnight returns to the day before for an
        // hour, and that hour counts there.
        const std::int64_t from = history.front().day_ms;
        std::int64_t quarter = QuarterHourOf(from);
        std::int64_t start = from, startDay = LocalDayNumber(quarter * kQuarterHourMs);
        for (;;) {
            const std::int64_t at = ++quarter * kQuarterHourMs;
            const std::int64_t day = LocalDayNumber(at);
            if (day == startDay) continue;
            count(start, at, startDay);
            start = at;
            startDay = day;
            if (day > today && at > now_ms) break;
        }
        return history;
    });
}

int TMemoryDb::NewPerDay(const std::string& list) {
    if (!impl_->hasSettings) return kDefaultNewPerDay;
    return impl_->Read([&] {
        auto& s = impl_->selectSetting;
        s.Use().Bind(1, list);
        if (!s.Step()) return kDefaultNewPerDay;
        const int value = static_cast<int>(std::clamp<std::int64_t>(s.Int(0), 0, kMaxNewPerDay));
        s.Reset();
        return value;
    });
}

int TMemoryDb::NewIntroducedOn(const std::string& list, std::int64_t dayStartMs) {
    return impl_->Read([&] {
        auto& s = impl_->countIntroduced;
        s.Use().Bind(1, list).Bind(2, dayStartMs).Bind(3, LocalMidnightMs(LocalDayNumber(dayStartMs) + 1));
        const int count = s.Step() ? static_cast<int>(s.Int(0)) : 0;
        s.Reset();
        return count;
    });
}

std::vector<std::string> TMemoryDb::Lists() {
    return impl_->Read([&] {
        std::vector<std::string> lists;
        auto& s = impl_->selectLists;
        s.Use();
        while (s.Step()) lists.push_back(s.Text(0));
        return lists;
    });
}

void TMemoryDb::Rebuild() {
    impl_->Transaction([&] {
        // The cards there are now: a deleted entry's answers stay as history
        // without bringing its cards back.
        std::set<std::tuple<std::string, std::string, int>> existing;
        {
            Statement ids(impl_->db, sql::kSelectAllCardIds);
            while (ids.Step()) existing.emplace(ids.Text(0), ids.Text(1), static_cast<int>(ids.Int(2)));
        }
        Statement all(impl_->db, sql::kSelectAllReviews);
        std::optional<Card> card;
        std::tuple<std::string, std::string, int> current;
        auto flush = [&] {
            if (card && existing.contains(current)) impl_->StoreCard(*card);
            card.reset();
        };
        while (all.Step()) {
            std::tuple<std::string, std::string, int> id{all.Text(0), all.Text(1), static_cast<int>(all.Int(2))};
            if (id != current) {
                flush();
                current = std::move(id);
            }
            Review r;
            r.time_ms = all.Int(3);
            r.list = std::get<0>(current);
            r.key = std::get<1>(current);
            r.direction = std::get<2>(current);
            r.correct = all.Int(4) != 0;
            r.rating = static_cast<int>(all.Int(5));
            card = ApplyReview(card, r);
        }
        flush();
    });
}
