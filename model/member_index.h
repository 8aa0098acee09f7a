#pragma once
// The members of a group by handle, each with its live node in the member list, so that a
// membership test does not walk the list and a removal unlinks the node in constant time. Changed
// only where the member list changes, and only when that change succeeded; a node marked removed
// (while a walk is open) is no longer in the index, so the index never leads to a node that the
// last end of a walk purges.
//
// One flat table with linear probing: an entry costs no allocation of its own, which is most of
// what a restore of many members spends once the list nodes are made. Handle 0 marks a free slot
// (no member is ever 0, but it is kept apart anyway rather than trusted); a removal shifts the
// entries behind it back, so there are no tombstones and a lookup stops at the first free slot.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/ex_list.h"
#include "host/types.h"

class ExMemberIndex {
public:
    bool contains(HOBJECT h) const { return node(h) != nullptr; }

    // The handle's live node, or NULL.
    ExListNode* node(HOBJECT h) const {
        if (h == 0) return zero_;
        if (slots_.empty()) return nullptr;
        for (size_t i = home(h);; i = next(i)) {
            const Slot& s = slots_[i];
            if (s.handle == h) return s.node;
            if (s.handle == 0) return nullptr;
        }
    }

    // Enters the handle with its node, or gives a handle already there its new node.
    void add(HOBJECT h, ExListNode* node) {
        if (h == 0) {
            if (!zero_) ++size_;
            zero_ = node;
            return;
        }
        if ((size_ + 1) * 2 > slots_.size()) grow(size_ + 1);
        size_t i = home(h);
        while (slots_[i].handle != 0 && slots_[i].handle != h) i = next(i);
        if (slots_[i].handle == 0) ++size_;
        slots_[i] = Slot{h, node};
    }

    void remove(HOBJECT h) {
        if (h == 0) {
            if (zero_) --size_;
            zero_ = nullptr;
            return;
        }
        if (slots_.empty()) return;
        size_t i = home(h);
        while (slots_[i].handle != h) {
            if (slots_[i].handle == 0) return;
            i = next(i);
        }
        // Every entry behind the hole whose home lies at or before the hole moves into it.
        for (size_t j = next(i);; j = next(j)) {
            if (slots_[j].handle == 0) break;
            size_t k = home(slots_[j].handle);
            bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = Slot{};
        --size_;
    }

    void clear() {
        slots_.assign(slots_.size(), Slot{});
        zero_ = nullptr;
        size_ = 0;
    }

    // Room for n handles without growing on the way.
    void reserve(size_t n) {
        if (n * 2 > slots_.size()) grow(n);
    }

    size_t size() const { return size_; }

private:
    // No member initialisers: a new table is value-initialised, which zeroes it in one sweep
    // instead of constructing slot by slot.
    struct Slot {
        HOBJECT handle;
        ExListNode* node;
    };

    // Fibonacci hashing: handles are often consecutive, the product spreads them over the table.
    size_t home(HOBJECT h) const { return size_t((uint64_t(h) * 0x9E3779B97F4A7C15ull) >> shift_); }
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    // A table of at least 2n slots (a power of two, 16 at least), the entries moved over.
    void grow(size_t n) {
        size_t capacity = 16;
        unsigned bits = 4;
        while (capacity < n * 2) {
            capacity *= 2;
            ++bits;
        }
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        shift_ = 64 - bits;
        for (const Slot& s : old) {
            if (s.handle == 0) continue;
            size_t i = home(s.handle);
            while (slots_[i].handle != 0) i = next(i);
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    unsigned shift_ = 60; // 64 minus the bits of the table size
    ExListNode* zero_ = nullptr; // handle 0's node, kept out of the table
    size_t size_ = 0;
};
