#pragma once
// A container's records in item order, with the emphasis each has in this container. Plain data:
// no Qt, no messages. Positions are kept in an index beside the order, so finding a record, the
// next one and inserting at the end all stay cheap with 100,000 records.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/ws/container.h"

namespace vell::ws::cnr {

class Records {
  public:
    ~Records();

    // Allocation: zero-filled records with extra bytes, linked by preccNextRecord.
    VellRecordCore* allocate(ULONG extra, ULONG count);
    bool owns(const VellRecordCore* r) const { return owned_.count(const_cast<VellRecordCore*>(r)) != 0; }
    // Frees a record this container allocated and that is in no container (the caller checks the
    // latter with inAnyContainer).
    void free(VellRecordCore* r);

    size_t size() const { return order_.size(); }
    VellRecordCore* at(size_t i) const { return order_[i]; }
    bool contains(const VellRecordCore* r) const { return pos_.count(const_cast<VellRecordCore*>(r)) != 0; }
    // Position in item order; size() when absent.
    size_t indexOf(const VellRecordCore* r) const;

    // Inserts records at position i (in the order given).
    void insert(size_t i, const std::vector<VellRecordCore*>& recs);
    // Removes one record; returns its former position.
    size_t remove(VellRecordCore* r);
    void clear();
    // Reorders (a permutation of the present records).
    void reorder(std::vector<VellRecordCore*> order);

    ULONG emphasis(const VellRecordCore* r) const;
    void setEmphasis(VellRecordCore* r, ULONG attr);

  private:
    void reindexFrom(size_t i);
    void relink(size_t i); // preccNextRecord of owned records around position i
    std::vector<VellRecordCore*> order_;
    std::unordered_map<VellRecordCore*, size_t> pos_;
    std::unordered_map<VellRecordCore*, ULONG> attr_;
    std::unordered_set<VellRecordCore*> owned_;
};

// Every record a container of this process holds, with how many containers hold it (a record
// allocated by one container may be inserted into others; it is freed only when in none).
void noteInserted(VellRecordCore* r);
void noteRemoved(VellRecordCore* r);
bool inAnyContainer(const VellRecordCore* r);

} // namespace vell::ws::cnr
