// The walk over the group save data, safe against damaged input.
#include "shell/group_save_format.h"

#include <cstring>

namespace {

ULONG readLong(const BYTE* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

// Cuts a title to at most 47 bytes without splitting a UTF-8 sequence.
void cutTitle(char* out, const char* title, size_t length) {
    if (length > EX_SAVED_TITLE_MAX) {
        length = EX_SAVED_TITLE_MAX;
        while (length > 0 && (BYTE(title[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(out, title, length);
    out[length] = '\0';
}

} // namespace

ULONG ExGroupRecordSize(ULONG titleLength, ULONG count) { return 4 + 4 * count + titleLength + 1; }

ULONG ExWalkGroupSave(const void* data, ULONG length, ExSavedGroupVisitor visit, void* context, BOOL* complete) {
    const BYTE* p = static_cast<const BYTE*>(data);
    size_t pos = 0, end = data ? length : 0;
    ULONG visited = 0;
    BOOL whole = TRUE;
    while (pos < end) {
        if (end - pos < 4) {
            whole = FALSE;
            break;
        }
        ExSavedGroup g;
        g.count = readLong(p + pos);
        // 64-bit arithmetic: a count near 2^32 must not wrap around to a small offset.
        size_t titleAt = pos + 4 + 4 * size_t(g.count);
        if (titleAt >= end) {
            whole = FALSE;
            break;
        }
        const void* zero = std::memchr(p + titleAt, 0, end - titleAt);
        if (!zero) {
            whole = FALSE;
            break;
        }
        size_t titleLength = static_cast<const BYTE*>(zero) - (p + titleAt);
        g.members = p + pos + 4;
        cutTitle(g.title, reinterpret_cast<const char*>(p + titleAt), titleLength);
        if (visit) visit(context, g);
        ++visited;
        pos = titleAt + titleLength + 1;
    }
    if (complete) *complete = whole;
    return visited;
}
