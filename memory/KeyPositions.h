// Where each key stands in a list: what the session and the counts use to go
// through a large list fast.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
