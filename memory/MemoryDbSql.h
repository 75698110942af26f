// The schema of mnemova.db, which other tools read (the README documents it),
// and every statement the layer runs, one a purpose; values are always bound.
#pragma once

namespace memdb::sql {
constexpr const char* kQuickCheck = "PRAGMA quick_check";
constexpr const char* kUserVersion = "PRAGMA user_version";
constexpr const char* kSetUserVersion = "PRAGMA user_version = 2";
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
// How the revision judges a near-miss of each kind: 1 "presque juste", 0 "faux".
constexpr const char* kCreateSettings =
    "CREATE TABLE IF NOT EXISTS list_settings(list TEXT PRIMARY KEY, new_per_day INTEGER NOT NULL, "
    "case_near INTEGER NOT NULL DEFAULT 1, accents_near INTEGER NOT NULL DEFAULT 1, "
    "slips_near INTEGER NOT NULL DEFAULT 1)";
// Files made before the judge's options have the settings table without
// them: each column missing is added with its default.
constexpr const char* kSettingsColumns = "SELECT name FROM pragma_table_info('list_settings')";
struct AddedColumn {
    const char* name;
    const char* add;
};
constexpr AddedColumn kJudgeColumns[] = {
    {"case_near", "ALTER TABLE list_settings ADD COLUMN case_near INTEGER NOT NULL DEFAULT 1"},
    {"accents_near",
     "ALTER TABLE list_settings ADD COLUMN accents_near INTEGER NOT NULL DEFAULT 1"},
    {"slips_near", "ALTER TABLE list_settings ADD COLUMN slips_near INTEGER NOT NULL DEFAULT 1"},
};
// Every fit of the model's parameters to the answers, kept or not: `w` holds
// the 21 numbers in order, separated by blanks, each as it reads back to the
// same double. The set in use is the last kept one.
constexpr const char* kCreateParameters =
    "CREATE TABLE IF NOT EXISTS parameters(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, "
    "reviews INTEGER NOT NULL, w TEXT NOT NULL, log_loss_before REAL, log_loss_after REAL, rmse_before REAL, "
    "rmse_after REAL, kept INTEGER NOT NULL)";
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
// A card folded again keeps its place, and a deleted one stays deleted.
constexpr const char* kUpdateCard =
    "UPDATE cards SET stability = ?4, difficulty = ?5, last_ms = ?6, due_ms = ?7, reps = ?8, lapses = ?9 "
    "WHERE list = ?1 AND key = ?2 AND direction = ?3";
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
    "SELECT key, direction, stability, last_ms, due_ms, lapses FROM cards WHERE list = ?1";
// The same, split at a key: the progress window reads the two ranges on two
// connections at once.
constexpr const char* kSelectProgressBelow =
    "SELECT key, direction, stability, last_ms, due_ms, lapses FROM cards WHERE list = ?1 AND key < ?2";
constexpr const char* kSelectProgressFrom =
    "SELECT key, direction, stability, last_ms, due_ms, lapses FROM cards WHERE list = ?1 AND key >= ?2";
// SQLite counts them in the due index, narrower than the table.
constexpr const char* kCountCardsOfList = "SELECT count(*) FROM cards WHERE list = ?1";
constexpr const char* kSelectReviewsOfList =
    "SELECT key, direction, time_ms, correct, rating, duration_ms, mode FROM reviews "
    "WHERE list = ?1 ORDER BY time_ms, id";
constexpr const char* kCountAnswersBetween =
    "SELECT count(*), total(correct != 0) FROM reviews "
    "WHERE list = ?1 AND time_ms >= ?2 AND time_ms < ?3 AND (?4 = 0 OR direction = ?4)";
constexpr const char* kDeleteCardsOfKey = "DELETE FROM cards WHERE list = ?1 AND key = ?2";
constexpr const char* kRenameCards = "UPDATE cards SET key = ?3 WHERE list = ?1 AND key = ?2";
constexpr const char* kRenameReviews = "UPDATE reviews SET key = ?3 WHERE list = ?1 AND key = ?2";
constexpr const char* kDeleteCardsOfList = "DELETE FROM cards WHERE list = ?1";
constexpr const char* kDeleteSetting = "DELETE FROM list_settings WHERE list = ?1";
// Each setting is changed on its own, keeping the list's others.
constexpr const char* kPutSetting =
    "INSERT INTO list_settings(list, new_per_day) VALUES(?1, ?2) "
    "ON CONFLICT(list) DO UPDATE SET new_per_day = excluded.new_per_day";
constexpr const char* kSelectSetting = "SELECT new_per_day FROM list_settings WHERE list = ?1";
constexpr const char* kPutJudgeOptions =
    "INSERT INTO list_settings(list, new_per_day, case_near, accents_near, slips_near) "
    "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(list) DO UPDATE SET case_near = excluded.case_near, "
    "accents_near = excluded.accents_near, slips_near = excluded.slips_near";
constexpr const char* kSelectJudgeOptions =
    "SELECT case_near, accents_near, slips_near FROM list_settings WHERE list = ?1";
// The answer just recorded for a card, overruled by the learner: its row is
// the card's last one of that moment.
constexpr const char* kCountAsRight =
    "UPDATE reviews SET correct = 1, rating = ?5 WHERE id = (SELECT max(id) FROM reviews "
    "WHERE list = ?1 AND key = ?2 AND direction = ?3 AND time_ms = ?4)";
// Words answered on the day [?2, ?3) that had no answer, in either
// direction, before it, once for each answer: the day's range of the list's
// answers, each looked up among its card's. With DISTINCT, SQLite would read
// all the list's answers in key order, and with the time's range it would look
// for each earlier answer among all the list's before the day (the + keeps it
// to the card's own).
constexpr const char* kCountIntroduced =
    "SELECT key FROM reviews AS r WHERE list = ?1 AND time_ms >= ?2 AND time_ms < ?3 AND NOT EXISTS "
    "(SELECT 1 FROM reviews AS e WHERE e.list = r.list AND e.key = r.key AND +e.time_ms < ?2) "
    "ORDER BY time_ms";
// Words answered since ?2 (today's local midnight), once for each answer: a
// range of the list's answers in time order (with DISTINCT, SQLite would read
// all of them in key order instead).
constexpr const char* kSelectAnsweredSince =
    "SELECT key FROM reviews WHERE list = ?1 AND time_ms >= ?2 ORDER BY time_ms";
constexpr const char* kSelectLists = "SELECT list FROM cards UNION SELECT list FROM reviews ORDER BY 1";
constexpr const char* kSelectAllReviews =
    "SELECT list, key, direction, time_ms, correct, rating, duration_ms, mode FROM reviews "
    "ORDER BY list, key, direction, time_ms, id";

constexpr const char* kInsertParameters =
    "INSERT INTO parameters(time_ms, reviews, w, log_loss_before, log_loss_after, rmse_before, rmse_after, kept) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
// Newest first: the first that reads as a set is the one in use.
constexpr const char* kSelectKeptParameters =
    "SELECT time_ms, reviews, w FROM parameters WHERE kept != 0 ORDER BY id DESC";
constexpr const char* kSelectLastFit = "SELECT time_ms, reviews FROM parameters ORDER BY id DESC LIMIT 1";
// Changes when another connection (a fit's) has committed.
constexpr const char* kDataVersion = "PRAGMA data_version";
constexpr const char* kCountReviews = "SELECT count(*) FROM reviews";
// What a fit reads: every answer, in the order recorded.
constexpr const char* kSelectAnswers =
    "SELECT list, key, direction, time_ms, correct, rating, duration_ms, mode FROM reviews ORDER BY id";
}  // namespace memdb::sql
