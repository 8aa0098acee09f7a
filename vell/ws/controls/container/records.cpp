/*
 * Keeps a container's records in order, with an index from each record to its position and
 * emphasis, and tracks which records it allocated. New records are staged in the index first and
 * then inserted; each change of the order then renumbers the entries that moved and repairs the
 * links in owned records' headers. Records allocated elsewhere are counted in a process-wide table
 * under a mutex, and that count tells an allocator whether a record may be freed.
 */
#include "vell/ws/controls/container/records.h"

#include <cstdlib>
#include <mutex>

namespace vell::ws::cnr {
namespace {

std::mutex g_m;
PointerMap<int>& holders() {
    static auto* h = new PointerMap<int>; // containers may go after static destruction began
    return *h;
}

} // namespace

// Counts one more holder for each record; a new entry starts at 0 and becomes 1. Callers pass only
// records they do not own, and one call per batch takes the lock once.
void noteHeld(const std::vector<VellRecordCore*>& recs) {
    if (recs.empty()) return;
    std::lock_guard<std::mutex> lock(g_m);
    holders().reserve(holders().size() + recs.size());
    for (VellRecordCore* r : recs) ++holders()[r];
}

void noteReleased(const std::vector<VellRecordCore*>& recs) {
    if (recs.empty()) return;
    std::lock_guard<std::mutex> lock(g_m);
    // An entry goes when its count reaches zero, because heldElsewhere tests only for presence.
    // With two holders the count drops from 2 to 1 and the record still counts as held.
    for (VellRecordCore* r : recs)
        if (int* n = holders().find(r); n && --*n <= 0) holders().erase(r);
}

bool heldElsewhere(const VellRecordCore* r) {
    std::lock_guard<std::mutex> lock(g_m);
    return holders().contains(r);
}

Records::~Records() {
    // Must come before the freeing below, since it writes to the headers of owned records and
    // gives up the hold on foreign ones.
    clear();
    // A record this container made but another container still shows stays allocated for it.
    std::vector<VellRecordCore*> mine;
    mine.reserve(owned_.size());
    owned_.forEach([&](const void* r, bool) { mine.push_back(static_cast<VellRecordCore*>(const_cast<void*>(r))); });
    for (VellRecordCore* r : mine)
        if (!heldElsewhere(r)) std::free(r);
}

// Stops at the first failed allocation and returns the shorter chain, or null when nothing was
// made. cb covers the base structure only, not the extra bytes.
VellRecordCore* Records::allocate(ULONG extra, ULONG count) {
    std::vector<VellRecordCore*> made;
    made.reserve(count);
    for (ULONG i = 0; i < count; ++i) {
        auto* r = static_cast<VellRecordCore*>(std::calloc(1, sizeof(VellRecordCore) + extra));
        if (!r) break;
        r->cb = sizeof(VellRecordCore);
        if (!made.empty()) made.back()->preccNextRecord = r;
        made.push_back(r);
    }
    owned_.reserve(owned_.size() + made.size());
    for (VellRecordCore* r : made) owned_.insert(r, true);
    return made.empty() ? nullptr : made.front();
}

void Records::free(VellRecordCore* r) {
    // Ownership is given up first, so a foreign or already freed pointer is ignored.
    if (owned_.erase(r)) std::free(r);
}

size_t Records::indexOf(const VellRecordCore* r) const {
    const Entry* e = pos_.find(r);
    return e && e->index < order_.size() ? e->index : order_.size(); // a staged record is not in yet
}

// Needs an index entry for every record from i on; find would return null for one without.
void Records::reindexFrom(size_t i) {
    for (; i < order_.size(); ++i)
        pos_.find(order_[i])->index = uint32_t(i);
}

void Records::relink(size_t i) {
    // Only records this container allocated carry its order in their header.
    if (i < order_.size() && owns(order_[i]))
        order_[i]->preccNextRecord = i + 1 < order_.size() ? order_[i + 1] : nullptr;
}

bool Records::stage(const std::vector<VellRecordCore*>& recs) {
    pos_.reserve(pos_.size() + recs.size());
    for (size_t k = 0; k < recs.size(); ++k) {
        if (recs[k] && pos_.insert(recs[k], Entry{UINT32_MAX, 0})) continue;
        // Undoes only the entries added by this call. For A, B, A the third insertion fails and A
        // and B are erased; a record that was present before keeps its entry.
        for (size_t j = 0; j < k; ++j) pos_.erase(recs[j]);
        return false;
    }
    return true;
}

void Records::insert(size_t i, const std::vector<VellRecordCore*>& recs) {
    if (i > order_.size()) i = order_.size();
    order_.insert(order_.begin() + long(i), recs.begin(), recs.end());
    std::vector<VellRecordCore*> foreign;
    for (size_t k = i; k < i + recs.size(); ++k) {
        VellRecordCore* r = order_[k];
        *pos_.find(r) = Entry{uint32_t(k), 0};
        if (!owns(r)) {
            foreign.push_back(r);
            continue;
        }
        // Only records this container allocated carry its order in their header.
        r->flRecordAttr = 0;
        r->preccNextRecord = k + 1 < order_.size() ? order_[k + 1] : nullptr;
    }
    reindexFrom(i + recs.size());
    // The record in front of the insertion still points to its old successor.
    if (i > 0) relink(i - 1);
    noteHeld(foreign);
}

size_t Records::remove(VellRecordCore* r) {
    size_t i = indexOf(r);
    if (i == order_.size()) return i;
    order_.erase(order_.begin() + long(i));
    pos_.erase(r);
    reindexFrom(i);
    if (i > 0) relink(i - 1);
    if (owns(r))
        r->preccNextRecord = nullptr, r->flRecordAttr = 0;
    else
        noteReleased({r});
    return i;
}

// Closes the gaps by moving kept records down to out. Removing positions 1 and 3 from A B C D E
// moves C to 1 and E to 2, then relinks positions 0 and 1, whose successors went.
void Records::removeAt(const std::vector<size_t>& at) {
    if (at.empty()) return;
    std::vector<VellRecordCore*> foreign;
    std::vector<size_t> relinked; // kept records whose next record went
    size_t out = at.front(), k = 0;
    for (size_t i = at.front(); i < order_.size(); ++i) {
        VellRecordCore* r = order_[i];
        if (k < at.size() && at[k] == i) {
            ++k;
            pos_.erase(r);
            if (owns(r))
                r->preccNextRecord = nullptr, r->flRecordAttr = 0;
            else
                foreign.push_back(r);
            // Neighbouring removals share one predecessor, so it is noted once. Relinking waits
            // until the order is final.
            if (out > 0 && (relinked.empty() || relinked.back() != out - 1)) relinked.push_back(out - 1);
            continue;
        }
        order_[out] = r;
        pos_.find(r)->index = uint32_t(out);
        ++out;
    }
    order_.resize(out);
    for (size_t i : relinked)
        relink(i);
    noteReleased(foreign);
}

void Records::clear() {
    // With nothing owned there are no headers to reset, so the whole order can be released at
    // once.
    if (owned_.size() == 0) {
        // Only others' records (a pane of shared object records): all of them were held here.
        noteReleased(order_);
        order_.clear();
        pos_.clear();
        return;
    }
    std::vector<VellRecordCore*> foreign;
    for (VellRecordCore* r : order_)
        if (owns(r))
            r->preccNextRecord = nullptr, r->flRecordAttr = 0;
        else
            foreign.push_back(r);
    noteReleased(foreign);
    order_.clear();
    pos_.clear();
}

void Records::reorder(std::vector<VellRecordCore*> order) {
    order_ = std::move(order);
    reindexFrom(0);
    for (size_t i = 0; i < order_.size(); ++i)
        relink(i);
}

ULONG Records::emphasis(const VellRecordCore* r) const {
    const Entry* e = pos_.find(r);
    return e ? e->attr : 0;
}

void Records::setEmphasis(VellRecordCore* r, ULONG attr) {
    Entry* e = pos_.find(r);
    if (!e) return;
    e->attr = attr;
    // Only an owned record's header mirrors the emphasis; a foreign one belongs to its allocator.
    if (owns(r)) r->flRecordAttr = attr;
}

} // namespace vell::ws::cnr
