// What the session and the counts use to go through a large list fast: where
// each key stands in the list, and the local day of a time. Internal to the
// layer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Fsrs.h"
#include "Session.h"
#include "Stats.h"

// Asks for memory ahead of its use where the compiler can.
inline void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// The position of each key in a list, in one flat table probed in place: a
// list of 100,000 entries is looked up 200,000 times at each revision start.
// A key listed twice is found at its first place.
class KeyPositions {
public:
    explicit KeyPositions(const std::vector<std::string>& keys) : keys_(keys) {
        std::size_t capacity = 16;
        while (capacity < keys.size() * 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        first_.assign(keys.size(), true);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t hash = std::hash<std::string_view>{}(keys[i]);
            for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
                Slot& slot = slots_[at];
                if (slot.position == 0) {
                    slot = {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(hash)};
                    break;
                }
                if (slot.hash == static_cast<std::uint32_t>(hash) && keys_[slot.position - 1] == keys[i]) {
                    first_[i] = false;
                    break;
                }
            }
        }
    }
    // Whether the key at `position` is not listed before it.
    bool IsFirst(std::size_t position) const { return first_[position]; }
    // The positions of `n` keys, or -1 each: the table's and the keys'
    // memory is asked for ahead, so that the waits for it overlap.
    void FindMany(const std::string_view* keys, std::size_t n, int* positions) const {
        constexpr std::size_t kMax = 64;
        std::size_t hashes[kMax];
        for (std::size_t done = 0; done < n; done += kMax) {
            const std::size_t m = std::min(kMax, n - done);
            for (std::size_t i = 0; i < m; ++i) {
                hashes[i] = std::hash<std::string_view>{}(keys[done + i]);
                Prefetch(&slots_[hashes[i] & mask_]);
            }
            for (std::size_t i = 0; i < m; ++i) {
                const std::uint32_t p = slots_[hashes[i] & mask_].position;
                if (p != 0) Prefetch(&keys_[p - 1]);
            }
            for (std::size_t i = 0; i < m; ++i) positions[done + i] = Find(keys[done + i], hashes[i]);
        }
    }
    // The key's position, or -1.
    int Find(std::string_view key) const { return Find(key, std::hash<std::string_view>{}(key)); }
    int Find(std::string_view key, std::size_t hash) const {
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.position == 0) return -1;
            if (slot.hash == static_cast<std::uint32_t>(hash) && keys_[slot.position - 1] == key)
                return static_cast<int>(slot.position - 1);
        }
    }

private:
    struct Slot {
        std::uint32_t position = 0;  // from 1; 0 is empty
        std::uint32_t hash = 0;
    };
    const std::vector<std::string>& keys_;
    std::vector<Slot> slots_;
    std::vector<bool> first_;
    std::size_t mask_ = 0;
};

// LocalDayNumber with the answers of the last quarter-hours kept: every
// offset from UTC is a whole number of quarter-hours, so a quarter-hour lies
// within one local day. For one pass over many cards; it does not follow a
// change of time zone made meanwhile.
class LocalDays {
public:
    std::int64_t Of(std::int64_t ms) {
        const std::int64_t quarter = ms >= 0 ? ms / kQuarter : (ms - kQuarter + 1) / kQuarter;
        Entry& e = entries_[static_cast<std::size_t>(quarter) & (entries_.size() - 1)];
        if (!e.valid || e.quarter != quarter) e = {quarter, LocalDayNumber(quarter * kQuarter), true};
        return e.day;
    }

private:
    static constexpr std::int64_t kQuarter = 15 * 60 * 1000;
    struct Entry {
        std::int64_t quarter = 0, day = 0;
        bool valid = false;
    };
    std::array<Entry, 1024> entries_{};
};

// The rules of PlanSession, fed card by card, so that the database can give
// a revision's start only what it needs: every card's key and direction, and
// the due cards in full.
class SessionPlanner {
public:
    SessionPlanner(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms, const FsrsParams& params);
    // A card of `key` in `direction`; its position in the list, or -1 for a
    // key the list does not hold.
    int NoteCard(std::string_view key, int direction);
    // A card at a known position of the list (FindMany's), or none for -1.
    void NoteAt(int position, int direction) {
        if (position >= 0) hasCard_[static_cast<std::size_t>(position)] |= direction == kAskFirst ? 1 : 2;
    }
    const KeyPositions& Index() const { return index_; }
    // A card due now, noted as a card too; false for a key not in the list.
    bool NoteDue(std::string_view key, int direction, double stability, std::int64_t last_ms);
    std::vector<Question> Plan(int newAllowanceLeft, int maxQuestions);

private:
    struct Due {
        double recall;
        int position;
        int direction;
    };
    const std::vector<std::string>& keys_;
    KeyPositions index_;
    LocalDays days_;
    std::vector<unsigned char> hasCard_;
    std::vector<Due> due_;
    std::int64_t today_;
    const FsrsParams& params_;
    // The last key found: a list's cards come by key, both directions of an
    // entry one after the other.
    int lastPosition_ = -1;
};

// The counts and the due forecast of ComputeStats and DueForecast, fed card
// by card, for both directions at once: the progress window's figures, read
// from the database without making every card.
class ProgressCounter {
public:
    ProgressCounter(const std::vector<std::string>& keysInListOrder, std::int64_t now_ms, int days,
                    const FsrsParams& params);
    void Note(std::string_view key, int direction, double stability, std::int64_t last_ms, std::int64_t due_ms);
    // A card at a known position of the list (FindMany's), or none for -1.
    void NoteAt(int position, int direction, double stability, std::int64_t last_ms, std::int64_t due_ms);
    const KeyPositions& Index() const { return index_; }
    DirectionStats Stats(int direction) const;
    std::vector<int> Forecast(int direction) const;

private:
    struct PerDirection {
        DirectionStats stats;
        double recall = 0;
        std::vector<int> forecast;
    };
    PerDirection& Of(int direction) { return direction == kAskFirst ? first_ : second_; }
    const PerDirection& Of(int direction) const { return direction == kAskFirst ? first_ : second_; }

    KeyPositions index_;
    LocalDays days_;
    std::int64_t now_, today_, end_;
    int entries_ = 0;
    const FsrsParams& params_;
    PerDirection first_, second_;
    int lastPosition_ = -1;
    const std::vector<std::string>& keys_;
};
