// The group content block (shell/group_content_format.h).
#include "shell/group_content_format.h"

#include <cstdint>
#include <cstring>

#include "shell/little_endian.h"

ULONG ExGroupContentLength(const std::vector<ExContentGroup>& groups) {
    uint64_t length = 8;
    for (const ExContentGroup& g : groups) length += 12 + 4 * uint64_t(g.members.size()) + std::strlen(g.title) + 1;
    return length > UINT32_MAX ? 0 : ULONG(length);
}

BOOL ExWriteGroupContent(BYTE* block, ULONG size, ULONG base, BOOL whole, const std::vector<ExContentGroup>& groups) {
    ULONG length = ExGroupContentLength(groups);
    if (size < 4 || length == 0) return FALSE;
    ExPutLong(block, length);
    if (!whole) return TRUE;
    if (size < length) return FALSE;
    ULONG members = 0;
    for (const ExContentGroup& g : groups) members += ULONG(g.members.size());
    ExPutLong(block + 4, ULONG(groups.size()));
    BYTE* entry = block + 8;
    BYTE* handle = entry + 12 * groups.size();
    BYTE* title = handle + 4 * size_t(members);
    for (const ExContentGroup& g : groups) {
        ULONG count = ULONG(g.members.size());
        ExPutLong(entry + 4, count);
        ExPutLong(entry + 8, count ? base + ULONG(handle - block) : 0);
        for (HOBJECT h : g.members) handle = ExPutLong(handle, h);
        size_t n = std::strlen(g.title) + 1;
        std::memcpy(title, g.title, n);
        ExPutLong(entry, base + ULONG(title - block));
        title += n;
        entry += 12;
    }
    return TRUE;
}
