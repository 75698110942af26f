#include "MemoryDb.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <unordered_set>
#include <string_view>
#include <utility>

#include "Days.h"
#include "Judge.h"
#include "KeyPositions.h"
#include "MemoryDbImpl.h"
#include "MemoryDbSql.h"

using namespace memdb;

namespace {

// One decoder per row shape. A card's columns from `first` on: stability,
// difficulty, last_ms, due_ms, reps, lapses.
Card CardFromRow(const Statement& s, const std::string& list, std::string key, int direction, int first) {
    Card c;
    c.list = list;
    c.key = std::move(key);
    c.direction = direction;
    c.stability = s.Real(first);
    c.difficulty = s.Real(first + 1);
    c.last_ms = s.Int(first + 2);
    c.due_ms = s.Int(first + 3);
    c.reps = static_cast<int>(s.Int(first + 4));
    c.lapses = static_cast<int>(s.Int(first + 5));
    return c;
}

// An answer's columns from `first` on: time_ms, correct, rating, duration_ms,
// mode.
Review ReviewFromRow(const Statement& s, const std::string& list, std::string key, int direction, int first) {
    Review r;
    r.time_ms = s.Int(first);
    r.list = list;
    r.key = std::move(key);
    r.direction = direction;
    r.correct = s.Int(first + 1) != 0;
    r.rating = static_cast<int>(s.Int(first + 2));
    r.duration_ms = s.Int(first + 3);
    r.mode = static_cast<int>(s.Int(first + 4));
    return r;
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

// Gives `note` each key of `list` answered since `fromMs`.
template <typename Note>
void ForEachAnsweredSince(Statement& s, const std::string& list, std::int64_t fromMs, Note note) {
    s.Use().Bind(1, list).Bind(2, fromMs);
    while (s.Step()) note(s.View(0));
}

// A set as WeightsText writes it; none for anything else (another tool may
// have written the row) or for a set no fit would give.
std::optional<FsrsParams> ParseWeights(std::string_view text) {
    FsrsParams params = kDefaultParams;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t i = 0; i < params.w.size(); ++i) {
        while (at != end && *at == ' ') ++at;
        const auto [next, ec] = std::from_chars(at, end, params.w[i]);
        if (ec != std::errc() || next == at) return std::nullopt;
        at = next;
    }
    while (at != end && *at == ' ') ++at;
    if (at != end || !WithinFitBounds(params)) return std::nullopt;
    return params;
}

}  // namespace

std::string WeightsText(const std::array<double, 21>& w) {
    std::string text;
    for (const double x : w) {
        // The shortest form that reads back to the same double, whatever the locale.
        char number[32];
        const auto end = std::to_chars(number, number + sizeof number, x).ptr;
        if (!text.empty()) text += ' ';
        text.append(number, end);
    }
    return text;
}

const FsrsParams& TMemoryDb::Impl::Params() {
    dataVersion.Use();
    const std::int64_t version = dataVersion.Step() ? dataVersion.Int(0) : 0;
    dataVersion.Reset();
    if (seenDataVersion != version) {
        LoadParams();
        seenDataVersion = version;
    }
    return params;
}

void TMemoryDb::Impl::LoadParams() {
    params = kDefaultParams;
    currentFit.reset();
    if (!hasParameters) return;
    auto& s = selectKeptParameters;
    s.Use();
    while (s.Step()) {
        if (const std::optional<FsrsParams> read = ParseWeights(s.View(2))) {
            params = *read;
            currentFit = FitRecord{s.Int(0), s.Int(1)};
            break;
        }
    }
    s.Reset();
}

void TMemoryDb::Impl::Refold() {
    const FsrsParams& with = Params();
    // Every card is written again, so the fold keeps its days at hand.
    LocalDays days;
    Statement all(db, sql::kSelectAllReviews);
    std::optional<Card> card;
    auto flush = [&] {
        if (!card) return;
        const Card& c = *card;
        updateCard.Use()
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
        card.reset();
    };
    while (all.Step()) {
        const int direction = static_cast<int>(all.Int(2));
        if (card && (card->direction != direction || card->key != all.View(1) || card->list != all.View(0))) flush();
        Review r = card ? ReviewFromRow(all, card->list, card->key, direction, 3)
                        : ReviewFromRow(all, all.Text(0), all.Text(1), direction, 3);
        card = ApplyReview(card, r, with, days);
    }
    flush();
}

std::optional<Card> TMemoryDb::Impl::LoadCard(const std::string& list, const std::string& key, int direction) {
    selectCard.Use().Bind(1, list).Bind(2, key).Bind(3, direction);
    if (!selectCard.Step()) return std::nullopt;
    Card c = CardFromRow(selectCard, list, key, direction, 0);
    selectCard.Reset();
    return c;
}

void TMemoryDb::Impl::StoreCard(const Card& c) {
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

std::optional<Card> TMemoryDb::Impl::Replay(const std::string& list, const std::string& key, int direction) {
    std::optional<Card> card;
    reviewsOfCard.Use().Bind(1, list).Bind(2, key).Bind(3, direction);
    const FsrsParams& with = Params();
    while (reviewsOfCard.Step())
        card = ApplyReview(card, ReviewFromRow(reviewsOfCard, list, key, direction, 0), with);
    return card;
}

TMemoryDb::TMemoryDb(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TMemoryDb::~TMemoryDb() = default;

bool TMemoryDb::ReadOnly() const { return impl_->readOnly; }

std::string TMemoryDb::Path() const {
    const char* path = sqlite3_db_filename(impl_->db, "main");
    return path ? path : "";
}

std::pair<std::int64_t, std::int64_t> TMemoryDb::ChangeStamp() {
    return impl_->Read([&] {
        auto& v = impl_->dataVersion;
        v.Use();
        const std::int64_t others = v.Step() ? v.Int(0) : 0;
        v.Reset();
        return std::pair<std::int64_t, std::int64_t>{sqlite3_total_changes64(impl_->db), others};
    });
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
            card = ApplyReview(card, review, impl_->Params());
        else
            card = impl_->Replay(review.list, review.key, review.direction);
        impl_->StoreCard(*card);
        return *card;
    });
}

std::optional<Card> TMemoryDb::CountAsRight(const Review& recorded) {
    return impl_->Transaction([&]() -> std::optional<Card> {
        impl_->countAsRight.Use()
            .Bind(1, recorded.list)
            .Bind(2, recorded.key)
            .Bind(3, recorded.direction)
            .Bind(4, recorded.time_ms)
            .Bind(5, static_cast<int>(Rating::Good))
            .Run();
        if (sqlite3_changes(impl_->db) == 0) return std::nullopt;
        std::optional<Card> card = impl_->Replay(recorded.list, recorded.key, recorded.direction);
        if (card) impl_->StoreCard(*card);
        return card;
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

void TMemoryDb::DeleteKeys(const std::string& list, const std::vector<std::string>& keys) {
    impl_->Transaction([&] {
        for (const std::string& key : keys)
            impl_->deleteCardsOfKey.Use().Bind(1, list).Bind(2, key).Run();
    });
}

void TMemoryDb::RestoreKeys(const std::string& list, const std::vector<std::string>& keys) {
    impl_->Transaction([&] {
        for (const std::string& key : keys) {
            for (int direction : {kAskFirst, kAskSecond}) {
                if (const std::optional<Card> card = impl_->Replay(list, key, direction))
                    impl_->StoreCard(*card);
            }
        }
    });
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

void TMemoryDb::SetJudgeOptions(const std::string& list, const JudgeOptions& options) {
    const auto near = [](Tolerance t) { return t == Tolerance::Near ? 1 : 0; };
    impl_->Transaction([&] {
        impl_->putJudgeOptions.Use()
            .Bind(1, list)
            .Bind(2, kDefaultNewPerDay)
            .Bind(3, near(options.letterCase))
            .Bind(4, near(options.accents))
            .Bind(5, near(options.slips))
            .Run();
    });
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
        while (s.Step()) cards.push_back(CardFromRow(s, list, s.Text(0), static_cast<int>(s.Int(1)), 2));
        return cards;
    });
}

std::vector<Question> TMemoryDb::PlanRevision(const std::string& list,
                                              const std::vector<std::string>& keysInListOrder,
                                              int newWordsLeft, int maxQuestions,
                                              std::int64_t now_ms) {
    return impl_->Read([&] {
        SessionPlanner planner(keysInListOrder, now_ms, impl_->Params());
        ForEachAnsweredSince(impl_->answeredSince, list, LocalMidnightMs(LocalDayNumber(now_ms)),
                             [&](std::string_view key) { planner.NoteAnsweredToday(key); });
        auto& due = impl_->dueOfList;
        due.Use().Bind(1, list).Bind(2, now_ms);
        while (due.Step())
            planner.NoteDue(due.View(0), static_cast<int>(due.Int(1)), due.Real(2), due.Int(3));
        // Which entries have cards in which direction, only when the due
        // cards leave room for others.
        if (planner.DueAsked(maxQuestions) < maxQuestions) {
            impl_->keysOfList.Use().Bind(1, list);
            ForEachCardByKey(
                impl_->keysOfList, planner.Index(), [](const Statement& row) { return static_cast<int>(row.Int(1)); },
                [&](int position, int direction) { planner.NoteAt(position, direction); });
        }
        return planner.Plan(newWordsLeft, maxQuestions);
    });
}

std::optional<NextDue> TMemoryDb::NextReview(const std::string& list,
                                             const std::vector<std::string>& keysInListOrder, std::int64_t now_ms) {
    return impl_->Read([&]() -> std::optional<NextDue> {
        const KeyPositions index(keysInListOrder);
        const std::int64_t today = LocalDayNumber(now_ms);
        std::vector<unsigned char> answeredToday(keysInListOrder.size(), 0);
        ForEachAnsweredSince(impl_->answeredSince, list, LocalMidnightMs(today),
                             [&](std::string_view key) {
                                 if (const int position = index.Find(key); position >= 0)
                                     answeredToday[static_cast<std::size_t>(position)] = 1;
                             });
        NextDueCounter next;
        // A word begun today in one direction is asked in the other tomorrow.
        for (std::size_t i = 0; i < answeredToday.size(); ++i) {
            if (!answeredToday[i]) continue;
            const std::string& key = keysInListOrder[i];
            if (!impl_->LoadCard(list, key, kAskFirst) || !impl_->LoadCard(list, key, kAskSecond))
                next.Note(today + 1, static_cast<int>(i));
        }
        auto& s = impl_->byDueOfList;
        s.Use().Bind(1, list);
        while (s.Step()) {
            const std::int64_t due = s.Int(1);
            // Cards due already are due today, or tomorrow when their word
            // was answered today, as NextReview counts them; the later ones
            // come in day order.
            const std::int64_t day = due <= now_ms ? today : LocalDayNumber(due);
            if (due > now_ms && !next.Empty() && day > next.FirstDay()) break;
            const int position = index.Find(s.View(0));
            if (position < 0) continue;
            next.Note(due <= now_ms && answeredToday[static_cast<std::size_t>(position)] ? today + 1
                                                                                         : day,
                      position);
        }
        s.Reset();
        return next.Result();
    });
}

namespace {
// What the progress counts of a card's row (progressOfList and its ranges).
struct KeptCard {
    int direction;
    double stability;
    std::int64_t last_ms, due_ms;
    int lapses;
};
KeptCard KeepCard(const Statement& row) {
    return KeptCard{static_cast<int>(row.Int(1)), row.Real(2), row.Int(3), row.Int(4),
                    static_cast<int>(row.Int(5))};
}
void Count(ProgressCounter& counter, int position, const KeptCard& k) {
    counter.NoteAt(position, k.direction, k.stability, k.last_ms, k.due_ms, k.lapses);
}
ListProgress ProgressOf(const ProgressCounter& counter) {
    return ListProgress{counter.Stats(kAskSecond), counter.Stats(kAskFirst),
                        counter.Forecast(kAskSecond), counter.Forecast(kAskFirst)};
}

// The share of the cards, by key, that the window's thread reads while the
// second connection reads the rest and then counts the answers, so that the
// two end together (from a profile of 100,000 entries with 200,000 cards:
// the answers cost about half as much as the cards, and counting a card
// handed over a sixth of reading it).
constexpr double kCardsBelowSplit = 0.6;

// A key with about `share` of the list's keys below it, in SQLite's order of
// text (bytes, then length, as string_view compares).
std::string SplitKey(const std::vector<std::string>& keys, double share) {
    std::vector<std::string_view> views(keys.begin(), keys.end());
    const auto at =
        views.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(views.size() - 1) * share);
    std::nth_element(views.begin(), at, views.end());
    return std::string(*at);
}
}  // namespace

ListProgress TMemoryDb::Progress(const std::string& list,
                                 const std::vector<std::string>& keysInListOrder,
                                 std::int64_t now_ms, int days) {
    return impl_->Read([&] {
        ProgressCounter counter(keysInListOrder, now_ms, days, impl_->Params());
        impl_->progressOfList.Use().Bind(1, list);
        ForEachCardByKey(impl_->progressOfList, counter.Index(), KeepCard,
                         [&](int position, const KeptCard& k) { Count(counter, position, k); });
        return ProgressOf(counter);
    });
}

namespace {
std::vector<Review> ReadReviews(Statement& s, const std::string& list) {
    std::vector<Review> reviews;
    while (s.Step()) reviews.push_back(ReviewFromRow(s, list, s.Text(0), static_cast<int>(s.Int(1)), 2));
    return reviews;
}
}  // namespace

std::vector<Review> TMemoryDb::Reviews(const std::string& list) {
    return impl_->Read([&] {
        impl_->reviewsOfList.Use().Bind(1, list);
        return ReadReviews(impl_->reviewsOfList, list);
    });
}

std::vector<DayAnswers> TMemoryDb::Impl::CountAnswers(const std::string& list, int direction, std::int64_t now_ms,
                                                      int days) {
    std::vector<DayAnswers> history;
    if (days <= 0) return history;
    const std::int64_t today = LocalDayNumber(now_ms);
    const std::int64_t first = today - days + 1;
    history.reserve(static_cast<std::size_t>(days));
    for (std::int64_t day = first; day <= today; ++day) history.push_back({LocalMidnightMs(day), 0, 0});
    return Read([&] {
        Statement& s = countAnswersBetween;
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

std::vector<DayAnswers> TMemoryDb::AnswerHistory(const std::string& list, int direction, std::int64_t now_ms,
                                                 int days) {
    return impl_->CountAnswers(list, direction, now_ms, days);
}

TMemoryDb::Overview TMemoryDb::ListOverview(const std::string& list,
                                            const std::vector<std::string>& keysInListOrder,
                                            std::int64_t now_ms, int days, int historyDays) {
    Impl* const reader = impl_->Reader();
    const auto onOneConnection = [&] {
        return Overview{Progress(list, keysInListOrder, now_ms, days),
                        AnswerHistory(list, kBothDirections, now_ms, historyDays)};
    };
    if (reader == nullptr || keysInListOrder.empty()) return onOneConnection();
    // The two connections read the same committed file; nothing writes
    // meanwhile, since the writer is this thread. The second finds the
    // entries of its cards in this thread's index, which nothing changes
    // until it is done, and hands them over to be counted here.
    struct Upper {
        std::vector<std::pair<int, KeptCard>> cards;
        std::vector<DayAnswers> history;
    };
    const std::string split = SplitKey(keysInListOrder, kCardsBelowSplit);
    return impl_->Read([&] {
        ProgressCounter counter(keysInListOrder, now_ms, days, impl_->Params());
        // Declared after the counter: an exception here waits for the thread
        // before the counter goes.
        std::future<Upper> upper = std::async(std::launch::async, [&] {
            Upper got;
            reader->Read([&] {
                reader->progressFrom.Use().Bind(1, list).Bind(2, split);
                ForEachCardByKey(reader->progressFrom, counter.Index(), KeepCard,
                                 [&](int position, const KeptCard& k) {
                                     if (position >= 0) got.cards.emplace_back(position, k);
                                 });
            });
            got.history = reader->CountAnswers(list, kBothDirections, now_ms, historyDays);
            return got;
        });
        impl_->progressBelow.Use().Bind(1, list).Bind(2, split);
        ForEachCardByKey(impl_->progressBelow, counter.Index(), KeepCard,
                         [&](int position, const KeptCard& k) { Count(counter, position, k); });
        Upper got;
        try {
            got = upper.get();
        } catch (const EMemoryError&) {
            // What the second connection could not read, the first may.
            return onOneConnection();
        }
        for (const auto& [position, k] : got.cards) Count(counter, position, k);
        return Overview{ProgressOf(counter), std::move(got.history)};
    });
}

std::vector<PlacedCard> TMemoryDb::PlacedCards(const std::string& list,
                                               const std::vector<std::string>& keysInListOrder) {
    Impl* const reader = impl_->Reader();
    return impl_->Read([&] {
        std::vector<PlacedCard> placed;
        auto& count = impl_->countCardsOfList;
        count.Use().Bind(1, list);
        if (count.Step()) placed.reserve(static_cast<std::size_t>(count.Int(0)));
        count.Reset();
        const KeyPositions index(keysInListOrder);
        const auto place = [](std::vector<PlacedCard>& to) {
            return [&to](int position, const KeptCard& k) {
                if (position >= 0)
                    to.push_back(PlacedCard{position, k.direction, k.stability, k.last_ms, k.due_ms, k.lapses});
            };
        };
        // Half the cards, by key, on the second connection at once, as the
        // progress window reads them; in key order as one range would give.
        bool read = false;
        if (reader != nullptr && !keysInListOrder.empty()) {
            const std::string split = SplitKey(keysInListOrder, 0.5);
            std::future<std::vector<PlacedCard>> upper = std::async(std::launch::async, [&] {
                std::vector<PlacedCard> got;
                reader->Read([&] {
                    reader->progressFrom.Use().Bind(1, list).Bind(2, split);
                    ForEachCardByKey(reader->progressFrom, index, KeepCard, place(got));
                });
                return got;
            });
            impl_->progressBelow.Use().Bind(1, list).Bind(2, split);
            ForEachCardByKey(impl_->progressBelow, index, KeepCard, place(placed));
            try {
                const std::vector<PlacedCard> got = upper.get();
                placed.insert(placed.end(), got.begin(), got.end());
                read = true;
            } catch (const EMemoryError&) {
                // What the second connection could not read, the first may.
                placed.clear();
            }
        }
        if (!read) {
            impl_->progressOfList.Use().Bind(1, list);
            ForEachCardByKey(impl_->progressOfList, index, KeepCard, place(placed));
        }
        // An entry whose key an earlier entry has shares that entry's cards.
        std::vector<std::pair<int, int>> shared;  // (first entry of the key, entry)
        for (std::size_t i = 0; i < keysInListOrder.size(); ++i) {
            if (!index.IsFirst(i))
                shared.emplace_back(index.Find(keysInListOrder[i]), static_cast<int>(i));
        }
        std::sort(shared.begin(), shared.end());
        for (std::size_t c = 0, n = placed.size(); c < n && !shared.empty(); ++c) {
            const auto from =
                std::lower_bound(shared.begin(), shared.end(), std::pair{placed[c].position, -1});
            for (auto at = from; at != shared.end() && at->first == placed[c].position; ++at) {
                PlacedCard copy = placed[c];
                copy.position = at->second;
                placed.push_back(copy);
            }
        }
        return placed;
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

JudgeOptions TMemoryDb::JudgeOptionsOf(const std::string& list) {
    if (!impl_->hasJudgeOptions) return {};
    return impl_->Read([&] {
        auto& s = impl_->selectJudgeOptions;
        s.Use().Bind(1, list);
        JudgeOptions options;
        if (!s.Step()) return options;
        const auto tolerance = [&](int col) {
            return s.Int(col) != 0 ? Tolerance::Near : Tolerance::Wrong;
        };
        options.letterCase = tolerance(0);
        options.accents = tolerance(1);
        options.slips = tolerance(2);
        s.Reset();
        return options;
    });
}

int TMemoryDb::NewIntroducedOn(const std::string& list, std::int64_t dayStartMs) {
    return impl_->Read([&] {
        auto& s = impl_->countIntroduced;
        s.Use().Bind(1, list).Bind(2, dayStartMs).Bind(3, LocalMidnightMs(LocalDayNumber(dayStartMs) + 1));
        std::unordered_set<std::string> keys;
        while (s.Step()) keys.emplace(s.View(0));
        return static_cast<int>(keys.size());
    });
}

int TMemoryDb::NewWordsLeftToday(const std::string& list, std::int64_t now_ms) {
    return NewAllowanceLeft(NewPerDay(list),
                            NewIntroducedOn(list, LocalMidnightMs(LocalDayNumber(now_ms))));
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
    impl_->Transaction([&] { impl_->Refold(); });
}

FsrsParams TMemoryDb::Parameters() {
    return impl_->Read([&] { return impl_->Params(); });
}

std::optional<FitRecord> TMemoryDb::CurrentFit() {
    return impl_->Read([&] {
        impl_->Params();
        return impl_->currentFit;
    });
}

std::optional<FitRecord> TMemoryDb::LastFit() {
    if (!impl_->hasParameters) return std::nullopt;
    return impl_->Read([&]() -> std::optional<FitRecord> {
        auto& s = impl_->selectLastFit;
        s.Use();
        if (!s.Step()) return std::nullopt;
        const FitRecord last{s.Int(0), s.Int(1)};
        s.Reset();
        return last;
    });
}

std::int64_t TMemoryDb::AnswerCount() {
    return impl_->Read([&] {
        auto& s = impl_->countReviews;
        s.Use();
        const std::int64_t count = s.Step() ? s.Int(0) : 0;
        s.Reset();
        return count;
    });
}

std::vector<Review> TMemoryDb::AllAnswers() {
    return impl_->Read([&] {
        std::vector<Review> answers;
        auto& s = impl_->selectAnswers;
        s.Use();
        while (s.Step()) answers.push_back(ReviewFromRow(s, s.Text(0), s.Text(1), static_cast<int>(s.Int(2)), 3));
        return answers;
    });
}

void TMemoryDb::RecordFit(const FitResult& fit, std::int64_t answers, std::int64_t time_ms) {
    try {
        impl_->Transaction([&] {
            impl_->insertParameters.Use()
                .Bind(1, time_ms)
                .Bind(2, answers)
                .Bind(3, WeightsText(fit.fitted.w))
                .Bind(4, fit.before.logLoss)
                .Bind(5, fit.after.logLoss)
                .Bind(6, fit.before.rmseBins)
                .Bind(7, fit.after.rmseBins)
                .Bind(8, fit.kept ? 1 : 0)
                .Run();
            if (!fit.kept) return;
            // The row just written holds the set in use from now on; another
            // connection sees it at the commit.
            impl_->LoadParams();
            impl_->Refold();
        });
    } catch (const EMemoryError&) {
        // Rolled back: the set in use is read again at its next use.
        impl_->seenDataVersion.reset();
        throw;
    }
}
