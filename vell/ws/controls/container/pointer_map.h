#pragma once
// A hash map from a non-null pointer to a small value, in one flat array (open addressing, linear
// probing, deletion by shifting back, no tombstones). A container keeps one entry per record, and
// inserting 100,000 records with a node allocated per entry cost more than the whole list view;
// here an insertion is a probe into memory already reserved.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vell::ws::cnr {

template <class V>
class PointerMap {
  public:
    size_t size() const { return count_; }

    V* find(const void* key) {
        if (!key || slots_.empty()) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }
    const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }

    // Adds key with value; false (and nothing changed) when key is there already. key: not null.
    bool insert(const void* key, V value) {
        reserve(count_ + 1);
        size_t i = home(key);
        for (; slots_[i].key; i = (i + 1) & mask())
            if (slots_[i].key == key) return false;
        slots_[i] = {key, value};
        ++count_;
        return true;
    }

    // The value of key, added as V{} when absent. key: not null.
    V& operator[](const void* key) {
        reserve(count_ + 1);
        size_t i = home(key);
        for (; slots_[i].key; i = (i + 1) & mask())
            if (slots_[i].key == key) return slots_[i].value;
        slots_[i] = {key, V{}};
        ++count_;
        return slots_[i].value;
    }

    bool erase(const void* key) {
        if (!key || slots_.empty()) return false;
        size_t i = home(key);
        for (; slots_[i].key != key; i = (i + 1) & mask())
            if (!slots_[i].key) return false;
        // Entries after the hole that would no longer be found from their home move into it.
        for (size_t j = (i + 1) & mask(); slots_[j].key; j = (j + 1) & mask()) {
            size_t h = home(slots_[j].key);
            bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = {};
        --count_;
        return true;
    }

    void clear() {
        slots_.clear();
        count_ = 0;
    }

    // Room for n entries without growing. The table is let fill to four fifths: a slot is 16
    // bytes, four to a cache line, so a longer probe costs less than the fresh pages of a table
    // twice the size.
    void reserve(size_t n) {
        if (5 * n <= 4 * slots_.size()) return;
        size_t cap = 16;
        while (4 * cap < 5 * n) cap *= 2;
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(cap, Slot{});
        count_ = 0;
        for (const Slot& s : old)
            if (s.key) insert(s.key, s.value);
    }

    // Calls f(key, value) for every entry, in no particular order.
    template <class F>
    void forEach(F f) const {
        for (const Slot& s : slots_)
            if (s.key) f(s.key, s.value);
    }

  private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };
    size_t mask() const { return slots_.size() - 1; }
    size_t home(const void* key) const {
        // Records are allocated at aligned addresses: mix the bits before masking.
        uint64_t x = uint64_t(uintptr_t(key));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return size_t(x) & mask();
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

} // namespace vell::ws::cnr
