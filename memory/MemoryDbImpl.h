// What a TMemoryDb holds: the connection and its statements, prepared once.
// The file's opening (MemoryDbOpen.cpp) and its reads and writes
// (MemoryDb.cpp) share it; nothing outside the layer sees it.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "MemoryDb.h"
#include "Statement.h"

// How long a connection waits for the other's transaction before it fails:
// well beyond the longest a fit holds the file to record its set and fold
// every card again, so that an answer waits for it and is never refused.
inline constexpr int kBusyTimeoutMs = 10000;

struct TMemoryDb::Impl {
    using Statement = memdb::Statement;

    // The connection goes after the statements that belong to it.
    memdb::Connection connection;
    sqlite3*& db = connection.db;
    bool readOnly = false;
    bool hasSettings = false;
    bool hasJudgeOptions = false;
    Statement begin, commit, rollback;
    Statement insertReview, selectCard, putCard, reviewsOfCard, countCardsOfList, cardsOfList, dueOfList;
    Statement keysOfList, byDueOfList, progressOfList, progressBelow;
    Statement reviewsOfList, countAnswersBetween;
    Statement deleteCardsOfKey, renameCards, renameReviews, deleteCardsOfList;
    Statement deleteSetting, putSetting, selectSetting, countIntroduced, selectLists;
    Statement putJudgeOptions, selectJudgeOptions, countAsRight;
    Statement answeredSince;
    // The fits: the set in use, read again whenever another connection has
    // committed (a fit running beside the program's own connection).
    bool hasParameters = false;
    Statement updateCard, insertParameters, selectKeptParameters, selectLastFit, dataVersion, countReviews, selectAnswers;
    std::optional<std::int64_t> seenDataVersion;
    FsrsParams params = kDefaultParams;
    std::optional<FitRecord> currentFit;

    // Prepares the statements; a file opened for reading only gets only
    // those that read.
    void Prepare();

    // Runs `body` as one transaction; a failure rolls it back and is thrown
    // as EMemoryError with its reason.
    template <typename F>
    auto Transaction(F&& body) {
        if (readOnly) throw EMemoryError(memdb::ReasonOf(nullptr, SQLITE_READONLY));
        try {
            begin.Use().Run();
        } catch (const memdb::SqlFailure& f) {
            throw EMemoryError(memdb::ReasonOf(db, f.code));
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
        } catch (const memdb::SqlFailure& f) {
            const std::string reason = memdb::ReasonOf(db, f.code);
            if (!sqlite3_get_autocommit(db)) rollback.Use().Run();
            throw EMemoryError(reason);
        }
    }

    // Reads that fail throw EMemoryError too.
    template <typename F>
    auto Read(F&& body) {
        try {
            return body();
        } catch (const memdb::SqlFailure& f) {
            throw EMemoryError(memdb::ReasonOf(db, f.code));
        }
    }

    // For showing what the file holds where it cannot be written.
    static std::unique_ptr<Impl> OpenReadOnly(const std::string& path);
    // A second connection to the same file that counts answers
    // (countAnswersBetween) and reads the upper range of a list's cards
    // (progressFrom), made at its first need; none where it cannot be.
    Impl* Reader();
    Statement progressFrom;        // the reader's only
    std::unique_ptr<Impl> reader;  // last: closed before this connection
    bool readerTried = false;

    // AnswerHistory on this connection, which may be the reader.
    std::vector<DayAnswers> CountAnswers(const std::string& list, int direction, std::int64_t now_ms, int days);

    // The set in use; within a transaction, the one of its snapshot.
    const FsrsParams& Params();
    void LoadParams();
    // Folds every card again from its answers, as Rebuild does.
    void Refold();

    std::optional<Card> LoadCard(const std::string& list, const std::string& key, int direction);
    void StoreCard(const Card& c);
    // The card as the fold of all its answers in time order.
    std::optional<Card> Replay(const std::string& list, const std::string& key, int direction);
};
