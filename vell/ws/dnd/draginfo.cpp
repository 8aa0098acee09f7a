// Drag information, its items and string handles, and the type and rendering checks.
#include <cstdlib>
#include <cstring>
#include <vector>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "host/ws/dragdrop.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

std::mutex g_m;
std::set<VellDragInfo*> g_infos;
std::map<HSTR, std::string> g_strings;
HSTR g_nextString = 1;

// Trims blanks around a piece of a type or rendering list.
std::string trim(std::string s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        out.push_back(trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::string stringOf(HSTR h) {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = g_strings.find(h);
    return it == g_strings.end() ? std::string() : it->second;
}

// The (mechanism, format) pairs a rendering string offers: "<M,F>" pairs, or "(M1,M2)x(F1,F2)"
// cross products, in any sequence.
std::vector<std::pair<std::string, std::string>> renderings(const std::string& rmf) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < rmf.size()) {
        if (rmf[i] == '<') {
            size_t end = rmf.find('>', i);
            if (end == std::string::npos) break;
            auto parts = splitList(rmf.substr(i + 1, end - i - 1));
            if (parts.size() == 2) out.emplace_back(parts[0], parts[1]);
            i = end + 1;
        } else if (rmf[i] == '(') {
            size_t end1 = rmf.find(')', i);
            size_t open2 = end1 == std::string::npos ? end1 : rmf.find('(', end1);
            size_t end2 = open2 == std::string::npos ? open2 : rmf.find(')', open2);
            if (end2 == std::string::npos) break;
            for (auto& m : splitList(rmf.substr(i + 1, end1 - i - 1)))
                for (auto& f : splitList(rmf.substr(open2 + 1, end2 - open2 - 1)))
                    out.emplace_back(m, f);
            i = end2 + 1;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

VellDragInfo* VellAllocDragInfo(ULONG cditem) {
    if (cditem == 0 || cditem > 0xFFFF) {
        setWsError(VWSERR_BAD_PARAMETER);
        return nullptr;
    }
    // One block: the header, then the items, so the size the header gives is the truth.
    size_t size = sizeof(VellDragInfo) + size_t(cditem) * sizeof(VellDragItem);
    auto* info = static_cast<VellDragInfo*>(std::calloc(1, size));
    if (!info) return nullptr;
    info->cbDraginfo = ULONG(size);
    info->cbDragitem = sizeof(VellDragItem);
    info->usOperation = VDO_DEFAULT;
    info->cditem = cditem;
    info->items = reinterpret_cast<VellDragItem*>(info + 1);
    std::lock_guard<std::mutex> lock(g_m);
    g_infos.insert(info);
    return info;
}

BOOL VellFreeDragInfo(VellDragInfo* info) {
    {
        std::lock_guard<std::mutex> lock(g_m);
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
    return ULONG(text.size());
}

BOOL VellDeleteDragInfoStrHandles(VellDragInfo* info) {
    if (!info) return FALSE;
    std::lock_guard<std::mutex> lock(g_m);
    for (ULONG i = 0; i < info->cditem; ++i) {
        VellDragItem& it = info->items[i];
        for (HSTR* h : {&it.hstrType, &it.hstrRMF, &it.hstrContainerName, &it.hstrSourceName, &it.hstrTargetName}) {
            g_strings.erase(*h);
            *h = 0;
        }
    }
    return TRUE;
}

BOOL VellVerifyType(const VellDragItem* item, const char* type) {
    if (!item || !type) return FALSE;
    std::string have = stringOf(item->hstrType);
    for (auto& want : splitList(type))
        for (auto& mine : splitList(have))
            if (!want.empty() && want == mine) return TRUE;
    return FALSE;
}

BOOL VellVerifyRMF(const VellDragItem* item, const char* mechanism, const char* format) {
    if (!item) return FALSE;
    for (auto& [m, f] : renderings(stringOf(item->hstrRMF)))
        if ((!mechanism || m == mechanism) && (!format || f == format)) return TRUE;
    return FALSE;
}
