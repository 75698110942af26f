// Opening mnemova.db: the check of what the file holds, the schema brought up
// to date, a damaged or newer file set aside under a dated name, and the
// read-only fallback where the file cannot be written.
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "Clock.h"
#include "MemoryDbImpl.h"
#include "MemoryDbSql.h"

using namespace memdb;

namespace {

// SQLite's logs beside the file, which go with it when it is set aside.
constexpr std::array<std::string_view, 2> kLogFiles = {"-wal", "-shm"};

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
        // Version 1 is brought up to date; a file without a version holding
        // anything is some other program's.
        if (version < 1 && SingleInt(db, sql::kCountObjects) > 0) return Verdict::SetAside;
    } catch (const SqlFailure& f) {
        code = f.code;
        return IsDamage(f.code) ? Verdict::SetAside : Verdict::Unwritable;
    }
    return Verdict::Usable;
}

// The settings' columns that a file made before them lacks.
void AddMissingColumns(sqlite3* db) {
    std::set<std::string> present;
    {
        Statement columns(db, sql::kSettingsColumns);
        while (columns.Step()) present.insert(columns.Text(0));
    }
    for (const sql::AddedColumn& column : sql::kJudgeColumns) {
        if (!present.contains(column.name)) Exec(db, column.add);
    }
}

// Brings the file to the current schema, adding what is missing, in one
// transaction: a version-1 file gains the fits' table and becomes version 2,
// or stays as it was. Taking the write lock tells at once whether answers can
// be recorded; a file that needs nothing is not written to.
void Setup(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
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
                                      sql::kCreateCardsDue, sql::kCreateReviewsOfCard, sql::kCreateReviewsOfList,
                                      sql::kCreateParameters})
            Exec(db, statement);
        AddMissingColumns(db);
        if (SingleInt(db, sql::kUserVersion) != kMemoryDbVersion) Exec(db, sql::kSetUserVersion);
        Exec(db, sql::kCommit);
    } catch (const SqlFailure&) {
        if (!sqlite3_get_autocommit(db)) Exec(db, sql::kRollback);
        throw;
    }
}

void SetAside(const std::string& path, std::string& keptAs, std::string& failure) {
    const std::string name = DatedName(path, kLogFiles);
    std::error_code ec;
    std::filesystem::rename(path, name, ec);
    if (ec) {
        failure = ec.value() == ENOSPC ? "le disque est plein"
                                       : "la base mnemova.db, illisible, ne peut pas être mise de côté";
        return;
    }
    // The write-ahead log belongs to the file it was written for.
    for (const std::string_view log : kLogFiles) {
        const std::string suffix(log);
        if (std::filesystem::exists(path + suffix)) std::filesystem::rename(path + suffix, name + suffix, ec);
    }
    keptAs = name;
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

void TMemoryDb::Impl::Prepare() {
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
        putJudgeOptions = Statement(db, sql::kPutJudgeOptions);
        countAsRight = Statement(db, sql::kCountAsRight);
    }
    // A file opened for reading only may predate the settings table.
    try {
        selectSetting = Statement(db, sql::kSelectSetting);
        hasSettings = true;
    } catch (const SqlFailure&) {
        if (!readOnly) throw;
    }
    try {
        selectJudgeOptions = Statement(db, sql::kSelectJudgeOptions);
        hasJudgeOptions = true;
    } catch (const SqlFailure&) {
        if (!readOnly) throw;
    }
    // So may one without the fits' table: its cards are folded with the defaults.
    try {
        selectKeptParameters = Statement(db, sql::kSelectKeptParameters);
        selectLastFit = Statement(db, sql::kSelectLastFit);
        hasParameters = true;
    } catch (const SqlFailure&) {
        if (!readOnly) throw;
    }
    if (!readOnly) {
        insertParameters = Statement(db, sql::kInsertParameters);
        updateCard = Statement(db, sql::kUpdateCard);
    }
    dataVersion = Statement(db, sql::kDataVersion);
    countReviews = Statement(db, sql::kCountReviews);
    selectAnswers = Statement(db, sql::kSelectAnswers);
    selectCard = Statement(db, sql::kSelectCard);
    reviewsOfCard = Statement(db, sql::kSelectReviewsOfCard);
    countCardsOfList = Statement(db, sql::kCountCardsOfList);
    cardsOfList = Statement(db, sql::kSelectCardsOfList);
    dueOfList = Statement(db, sql::kSelectDueOfList);
    keysOfList = Statement(db, sql::kSelectKeysOfList);
    byDueOfList = Statement(db, sql::kSelectByDueOfList);
    progressOfList = Statement(db, sql::kSelectProgressOfList);
    progressBelow = Statement(db, sql::kSelectProgressBelow);
    reviewsOfList = Statement(db, sql::kSelectReviewsOfList);
    countAnswersBetween = Statement(db, sql::kCountAnswersBetween);
    countIntroduced = Statement(db, sql::kCountIntroduced);
    answeredSince = Statement(db, sql::kSelectAnsweredSince);
    selectLists = Statement(db, sql::kSelectLists);
}

TMemoryDb::Impl* TMemoryDb::Impl::Reader() {
    if (readerTried) return reader.get();
    readerTried = true;
    // A file opened for reading only may have needed more than its name to
    // be read (OpenReadOnly): it is read on its one connection.
    const char* const path = readOnly ? nullptr : sqlite3_db_filename(db, "main");
    if (path == nullptr || *path == '\0') return nullptr;
    auto opened = std::make_unique<Impl>();
    if (sqlite3_open_v2(path, &opened->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_extended_result_codes(opened->db, 1);
    sqlite3_busy_timeout(opened->db, 5000);
    opened->readOnly = true;  // it only reads
    try {
        opened->countAnswersBetween = Statement(opened->db, sql::kCountAnswersBetween);
        opened->progressFrom = Statement(opened->db, sql::kSelectProgressFrom);
    } catch (const SqlFailure&) {
        return nullptr;
    }
    reader = std::move(opened);
    return reader.get();
}

std::unique_ptr<TMemoryDb::Impl> TMemoryDb::Impl::OpenReadOnly(const std::string& path) {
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

std::unique_ptr<TMemoryDb> TMemoryDb::OpenExisting(const std::string& path, bool write) {
    if (!write) {
        if (auto ro = Impl::OpenReadOnly(path)) return std::unique_ptr<TMemoryDb>(new TMemoryDb(std::move(ro)));
        throw EMemoryError(ReasonOf(nullptr, SQLITE_CANTOPEN));
    }
    auto impl = std::make_unique<Impl>();
    const int rc = sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK) throw SqlFailure{rc};
        sqlite3_extended_result_codes(impl->db, 1);
        // Waits for the other connection's transaction, an answer's or a
        // fit's, rather than failing.
        sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);
        Exec(impl->db, sql::kSynchronousFull);
        Exec(impl->db, sql::kMapForReading);
        if (SingleInt(impl->db, sql::kUserVersion) != kMemoryDbVersion) throw SqlFailure{SQLITE_CORRUPT};
        impl->Prepare();
    } catch (const SqlFailure& f) {
        throw EMemoryError(ReasonOf(impl->db, f.code));
    }
    return std::unique_ptr<TMemoryDb>(new TMemoryDb(std::move(impl)));
}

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
