#include "vell/ws/controls/container/records.h"

#include <cstdlib>
#include <mutex>

namespace vell::ws::cnr {
namespace {

std::mutex g_m;
std::unordered_map<const VellRecordCore*, int> g_holders;

} // namespace

void noteInserted(VellRecordCore* r) {
    std::lock_guard<std::mutex> lock(g_m);
    ++g_holders[r];
}

void noteRemoved(VellRecordCore* r) {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = g_holders.find(r);
    if (it != g_holders.end() && --it->second <= 0) g_holders.erase(it);
}

bool inAnyContainer(const VellRecordCore* r) {
    std::lock_guard<std::mutex> lock(g_m);
    return g_holders.count(r) != 0;
}

Records::~Records() {
    clear();
    // A record this container made but another container still shows stays allocated for it.
    for (VellRecordCore* r : owned_)
        if (!inAnyContainer(r)) std::free(r);
}

VellRecordCore* Records::allocate(ULONG extra, ULONG count) {
    VellRecordCore* first = nullptr;
    VellRecordCore* prev = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        auto* r = static_cast<VellRecordCore*>(std::calloc(1, sizeof(VellRecordCore) + extra));
        if (!r) break;
        r->cb = sizeof(VellRecordCore);
        owned_.insert(r);
        if (prev)
            prev->preccNextRecord = r;
        else
            first = r;
        prev = r;
    }
    return first;
}

void Records::free(VellRecordCore* r) {
    if (owned_.erase(r)) std::free(r);
}

size_t Records::indexOf(const VellRecordCore* r) const {
    auto it = pos_.find(const_cast<VellRecordCore*>(r));
    return it == pos_.end() ? order_.size() : it->second;
}

void Records::reindexFrom(size_t i) {
    for (; i < order_.size(); ++i)
        pos_[order_[i]] = i;
}

void Records::relink(size_t i) {
    // Only records this container allocated carry its order in their header.
    if (i > 0 && owns(order_[i - 1])) order_[i - 1]->preccNextRecord = i < order_.size() ? order_[i] : nullptr;
    if (i < order_.size() && owns(order_[i]))
        order_[i]->preccNextRecord = i + 1 < order_.size() ? order_[i + 1] : nullptr;
}

void Records::insert(size_t i, const std::vector<VellRecordCore*>& recs) {
    if (i > order_.size()) i = order_.size();
    order_.insert(order_.begin() + long(i), recs.begin(), recs.end());
    reindexFrom(i);
    for (size_t k = i; k < i + recs.size(); ++k) {
        attr_[order_[k]] = 0;
        if (owns(order_[k])) order_[k]->flRecordAttr = 0;
        relink(k);
        noteInserted(order_[k]);
    }
}

size_t Records::remove(VellRecordCore* r) {
    size_t i = indexOf(r);
    if (i == order_.size()) return i;
    order_.erase(order_.begin() + long(i));
    pos_.erase(r);
    attr_.erase(r);
    reindexFrom(i);
    relink(i);
    if (owns(r)) r->preccNextRecord = nullptr, r->flRecordAttr = 0;
    noteRemoved(r);
    return i;
}

void Records::clear() {
    for (VellRecordCore* r : order_) {
        if (owns(r)) r->preccNextRecord = nullptr, r->flRecordAttr = 0;
        noteRemoved(r);
    }
    order_.clear();
    pos_.clear();
    attr_.clear();
}

void Records::reorder(std::vector<VellRecordCore*> order) {
    order_ = std::move(order);
    reindexFrom(0);
    for (size_t i = 0; i < order_.size(); ++i)
        relink(i);
}

ULONG Records::emphasis(const VellRecordCore* r) const {
    auto it = attr_.find(const_cast<VellRecordCore*>(r));
    return it == attr_.end() ? 0 : it->second;
}

void Records::setEmphasis(VellRecordCore* r, ULONG attr) {
    attr_[r] = attr;
    if (owns(r)) r->flRecordAttr = attr;
}

} // namespace vell::ws::cnr
