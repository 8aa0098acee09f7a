// Drag information, its items and string handles, and the type and rendering checks.
#include <cstdlib>
#include <cstring>
#include <vector>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "host/ws/dragdrop.h"
#include "vell/ws/dnd/rendering.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// Keeps the drag information blocks and the strings their items refer to by handle. One mutex
// guards both the set of live blocks and the string table, though not the contents of a block.
// Blocks and strings have separate lifetimes: freeing a block leaves its strings in the table, so
// they have to be deleted while the block can still be read. The type and rendering checks turn an
// item's handles back into text before comparing.
std::mutex g_m;
std::set<VellDragInfo*> g_infos;
std::map<HSTR, std::string> g_strings;
HSTR g_nextString = 1;

// Takes the lock itself, and g_m is not recursive, so it must not be called with the lock held.
// The result is a copy, which stays valid if the handle is deleted meanwhile; an unknown handle
// gives an empty string.
std::string stringOf(HSTR h) {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = g_strings.find(h);
    return it == g_strings.end() ? std::string() : it->second;
}

} // namespace

VellDragInfo* VellAllocDragInfo(ULONG cditem) {
    if (cditem == 0 || cditem > 0xFFFF) {
        setWsError(VWSERR_BAD_PARAMETER);
        return nullptr;
    }
    // One block: the header, then the items, so the size the header gives is the truth.
    size_t size = sizeof(VellDragInfo) + size_t(cditem) * sizeof(VellDragItem);
    // Zeroed memory means that every item starts with 0 in its string handles.
    auto* info = static_cast<VellDragInfo*>(std::calloc(1, size));
    if (!info) return nullptr;
    info->cbDraginfo = ULONG(size);
    info->cbDragitem = sizeof(VellDragItem);
    info->usOperation = VDO_DEFAULT;
    info->cditem = cditem;
    // The items begin right behind the header in the same block, so one free releases both.
    info->items = reinterpret_cast<VellDragItem*>(info + 1);
    std::lock_guard<std::mutex> lock(g_m);
    g_infos.insert(info);
    return info;
}

BOOL VellFreeDragInfo(VellDragInfo* info) {
    {
        std::lock_guard<std::mutex> lock(g_m);
        // Erasing doubles as the check: a pointer that is not in the set, such as one already
        // freed, is refused without being read.
        if (!info || !g_infos.erase(info)) {
            setWsError(VWSERR_BAD_PARAMETER);
            return FALSE;
        }
    }
    std::free(info);
    return TRUE;
}

VellDragItem* VellQueryDragItemPtr(VellDragInfo* info, ULONG index) {
    if (!info || index >= info->cditem) {
        setWsError(VWSERR_BAD_PARAMETER);
        return nullptr;
    }
    return &info->items[index];
}

ULONG VellQueryDragItemCount(const VellDragInfo* info) {
    return info ? info->cditem : 0;
}

BOOL VellSetDragItem(VellDragInfo* info, const VellDragItem* item, ULONG index) {
    VellDragItem* slot = VellQueryDragItemPtr(info, index);
    if (!slot || !item) return FALSE;
    *slot = *item;
    return TRUE;
}

HSTR VellCreateStrHandle(const char* text) {
    if (!text) return 0;
    std::lock_guard<std::mutex> lock(g_m);
    // Counting starts at 1, which leaves 0 to mean no string.
    HSTR h = g_nextString++;
    g_strings.emplace(h, text);
    return h;
}

BOOL VellDeleteStrHandle(HSTR hstr) {
    std::lock_guard<std::mutex> lock(g_m);
    return g_strings.erase(hstr) ? TRUE : FALSE;
}

ULONG VellQueryStrHandle(HSTR hstr, ULONG size, char* buffer) {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = g_strings.find(hstr);
    std::string text = it == g_strings.end() ? std::string() : it->second;
    if (buffer && size) {
        size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    // The full length is returned even when the copy was cut: "container" with size 4 puts "con"
    // in the buffer and returns 9.
    return ULONG(text.size());
}

BOOL VellDeleteDragInfoStrHandles(VellDragInfo* info) {
    if (!info) return FALSE;
    std::lock_guard<std::mutex> lock(g_m);
    for (ULONG i = 0; i < info->cditem; ++i) {
        VellDragItem& it = info->items[i];
        for (HSTR* h : {&it.hstrType, &it.hstrRMF, &it.hstrContainerName, &it.hstrSourceName, &it.hstrTargetName}) {
            // Items may share a handle; erasing it a second time does nothing.
            g_strings.erase(*h);
            *h = 0;
        }
    }
    return TRUE;
}

BOOL VellVerifyType(const VellDragItem* item, const char* type) {
    if (!item || !type) return FALSE;
    return dnd::typesMatch(stringOf(item->hstrType), type) ? TRUE : FALSE;
}

BOOL VellVerifyRMF(const VellDragItem* item, const char* mechanism, const char* format) {
    if (!item) return FALSE;
    // Both parts must match within one pair: an item offering (A, B) and (C, D) does not satisfy a
    // request for A with D. A null mechanism or format matches any.
    for (auto& [m, f] : dnd::renderings(stringOf(item->hstrRMF)))
        if ((!mechanism || m == mechanism) && (!format || f == format)) return TRUE;
    return FALSE;
}
