// The stored forms of a folder's groups: the walk over group save data (safe against damaged
// input), the record writer, the attribute's value, and the save record.
#include "shell/group_save_format.h"

#include <cstring>

namespace {

// Cuts a title to at most 47 bytes without splitting a UTF-8 sequence.
void cutTitle(char* out, const char* title, size_t length) {
    if (length > EX_SAVED_TITLE_MAX) {
        // title[length] is the first byte dropped; while it is a continuation byte, the cut lies
        // inside a character. With a two-byte character at bytes 46 and 47, the length steps from
        // 47 to 46 and the whole character goes.
        length = EX_SAVED_TITLE_MAX;
        while (length > 0 && (BYTE(title[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(out, title, length);
    out[length] = '\0';
}

} // namespace

ULONG ExGroupRecordSize(ULONG titleLength, ULONG count) { return 4 + 4 * count + titleLength + 1; }

BYTE* ExPutRecordTitle(BYTE* p, const char* title) {
    size_t n = std::strlen(title) + 1;
    std::memcpy(p, title, n);
    return p + n;
}

void ExPutAttrValue(BYTE* value, const void* data, ULONG length) {
    // The length goes into the upper half so that the type word comes first in memory: 10 bytes of
    // data give 0x000AFFFE, stored as FE FF 0A 00.
    std::memcpy(ExPutLong(value, EX_ATTR_TYPE_RAW | length << 16), data, length);
}

const BYTE* ExAttrData(const BYTE* value, ULONG size, ULONG* length) {
    if (size <= EX_ATTR_TYPE_AND_LENGTH) return nullptr;
    *length = size - EX_ATTR_TYPE_AND_LENGTH;
    return value + EX_ATTR_TYPE_AND_LENGTH;
}

uint64_t ExSaveFingerprint(const void* data, ULONG length) {
    uint64_t h = 0xcbf29ce484222325ull;
    const BYTE* p = static_cast<const BYTE*>(data);
    for (ULONG i = 0; i < length; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void ExPutSaveRecord(BYTE* out, const ExSaveRecord& record) {
    out = ExPutLong(out, ULONG(record.fingerprint));
    out = ExPutLong(out, ULONG(record.fingerprint >> 32));
    ExPutLong(out, record.miscPosition);
}

BOOL ExReadSaveRecord(const void* data, ULONG length, ExSaveRecord* out) {
    if (!data || length != EX_SAVE_RECORD_SIZE) return FALSE;
    const BYTE* p = static_cast<const BYTE*>(data);
    out->fingerprint = uint64_t(ExGetLong(p)) | uint64_t(ExGetLong(p + 4)) << 32;
    out->miscPosition = ExGetLong(p + 8);
    return TRUE;
}

ULONG ExWalkGroupSave(const void* data, ULONG length, ExSavedGroupVisitor visit, void* context, BOOL* complete) {
    const BYTE* p = static_cast<const BYTE*>(data);
    // Null data counts as empty: no visits, and complete is TRUE.
    size_t pos = 0, end = data ? length : 0;
    ULONG visited = 0;
    BOOL whole = TRUE;
    while (pos < end) {
        if (end - pos < 4) {
            whole = FALSE;
            break;
        }
        ExSavedGroup g;
        g.count = ExGetLong(p + pos);
        // 64-bit arithmetic: a count near 2^32 must not wrap around to a small offset.
        size_t titleAt = pos + 4 + 4 * size_t(g.count);
        // Even an empty title needs its zero byte, so a record whose handles end exactly at the
        // end of the data is damaged too.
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
        // Points into the caller's data, and g itself lasts only for this turn of the loop: a
        // visitor must copy what it wants to keep.
        g.members = p + pos + 4;
        cutTitle(g.title, reinterpret_cast<const char*>(p + titleAt), titleLength);
        if (visit) visit(context, g);
        ++visited;
        // Steps by the stored title length, not the cut one: a 60-byte title at offset 12 is cut
        // to 47, yet the next record starts at 73.
        pos = titleAt + titleLength + 1;
    }
    if (complete) *complete = whole;
    return visited;
}
