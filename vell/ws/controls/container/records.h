#pragma once
// A container's records in item order, with the emphasis each has in this container. Plain data:
// no Qt, no messages. Positions are kept in an index beside the order, so finding a record, the
// next one and inserting at the end all stay cheap with 100,000 records; a chain of records goes in
// with one pass over the index.
#include <cstdint>
#include <vector>

#include "host/ws/container.h"
#include "vell/ws/controls/container/pointer_map.h"

namespace vell::ws::cnr {

// How many containers of this process hold a record they did not allocate. A record allocated by
// one container may be inserted into others, and its allocator frees it only when it is in none:
// in none of them and not in its own (heldByAnyContainer). Inserting a container's own records
// touches nothing shared.
void noteHeld(const std::vector<VellRecordCore*>& recs);
void noteReleased(const std::vector<VellRecordCore*>& recs);
bool heldElsewhere(const VellRecordCore* r);

class Records {
  public:
    ~Records();

    // Allocation: zero-filled records with extra bytes, linked by preccNextRecord.
    VellRecordCore* allocate(ULONG extra, ULONG count);
    bool owns(const VellRecordCore* r) const { return owned_.contains(r); }
    // Whether a record this container allocated is in this or any other container.
    bool inAnyContainer(const VellRecordCore* r) const { return contains(r) || heldElsewhere(r); }
    // Frees a record this container allocated and that is in no container (the caller checks the
    // latter with inAnyContainer).
    void free(VellRecordCore* r);

    size_t size() const { return order_.size(); }
    VellRecordCore* at(size_t i) const { return order_[i]; }
    bool contains(const VellRecordCore* r) const { return indexOf(r) < order_.size(); }
    // Position in item order; size() when absent.
    size_t indexOf(const VellRecordCore* r) const;

    // Claims the index entries of records about to go in, before the view is told: false (and
    // nothing claimed) when one is null, in this container already or in recs twice. insert()
    // then puts them in the order; they are not in it until then.
    bool stage(const std::vector<VellRecordCore*>& recs);
    // Inserts staged records at position i (in the order given).
    void insert(size_t i, const std::vector<VellRecordCore*>& recs);
    // Removes one record; returns its former position.
    size_t remove(VellRecordCore* r);
    // Removes the records at these positions (ascending, each once) in one pass over the order.
    void removeAt(const std::vector<size_t>& positions);
    void clear();
    // Reorders (a permutation of the present records).
    void reorder(std::vector<VellRecordCore*> order);

    ULONG emphasis(const VellRecordCore* r) const;
    void setEmphasis(VellRecordCore* r, ULONG attr);

  private:
    struct Entry {
        uint32_t index; // in order_
        ULONG attr;     // emphasis in this container
    };
    void reindexFrom(size_t i);
    void relink(size_t i); // preccNextRecord of the owned record at position i
    std::vector<VellRecordCore*> order_;
    PointerMap<Entry> pos_;
    PointerMap<bool> owned_;
};

} // namespace vell::ws::cnr
