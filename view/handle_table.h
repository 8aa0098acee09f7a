#pragma once
// Persistent object handle -> awake object, in one flat array (open addressing, linear probing).
// A fill indexes every awake object of a folder that may hold 100,000; a node allocated per
// object cost more than the look-ups it spared. Handle 0 names nothing and marks a free slot;
// entries are never removed one by one, only all at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/types.h"

class VellObject;

class HandleTable {
  public:
    size_t size() const { return count_; }

    // The object of h, or NULL.
    VellObject* find(HOBJECT h) const {
        if (!h || slots_.empty()) return nullptr;
        for (size_t i = home(h);; i = (i + 1) & mask()) {
            if (slots_[i].handle == h) return slots_[i].object;
            if (!slots_[i].handle) return nullptr;
        }
    }

    // h now names object (a handle met again keeps its latest object). h 0 is ignored.
    void put(HOBJECT h, VellObject* object) {
        if (!h) return;
        reserve(count_ + 1);
        size_t i = home(h);
        for (; slots_[i].handle; i = (i + 1) & mask())
            if (slots_[i].handle == h) {
                slots_[i].object = object;
                return;
            }
        slots_[i] = {h, object};
        ++count_;
    }

    // Empty again, keeping its room.
    void clear() {
        if (count_) slots_.assign(slots_.size(), Slot{});
        count_ = 0;
    }

    // Room for n entries without growing; at most half the slots are used, so a miss (a member
    // that is not awake) ends after a short probe.
    void reserve(size_t n) {
        if (2 * n <= slots_.size()) return;
        size_t cap = 16;
        while (cap < 2 * n) cap *= 2;
        std::vector<Slot> old(cap);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& s : old)
            if (s.handle) put(s.handle, s.object);
    }

  private:
    struct Slot {
        HOBJECT handle = 0;
        VellObject* object = nullptr;
    };
    size_t mask() const { return slots_.size() - 1; }
    // Handles are handed out in sequence: Fibonacci hashing spreads runs of them over the table.
    size_t home(HOBJECT h) const { return size_t((uint64_t(h) * 0x9E3779B97F4A7C15ULL) >> 32) & mask(); }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};
