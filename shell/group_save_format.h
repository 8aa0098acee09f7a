#pragma once
// The group save data: one record per group, back to back, no header and no padding.
//   member count n (4 bytes, little-endian), n persistent handles (4 bytes each), title, zero byte.
// The walk below never reads past the end of the data, whatever the data holds: it has no host
// dependencies, so the fuzz target and the benchmark link it alone.
#include <cstddef>

#include "host/types.h"

// Titles hold at most 47 characters and the terminating zero.
constexpr ULONG EX_SAVED_TITLE_MAX = 47;

struct ExSavedGroup {
    char title[EX_SAVED_TITLE_MAX + 1]; // terminated; an over-long title is cut (see below)
    const BYTE* members;                // count handles of 4 bytes, little-endian, unaligned
    ULONG count;
};

// The handle at position i of a record's members.
inline HOBJECT ExSavedMember(const ExSavedGroup& g, ULONG i) {
    const BYTE* p = g.members + 4 * size_t(i);
    return HOBJECT(p[0]) | HOBJECT(p[1]) << 8 | HOBJECT(p[2]) << 16 | HOBJECT(p[3]) << 24;
}

// Walks the records in order and hands each whole one to visit. Decisions for damaged data:
//  - a record whose count, handles or terminated title do not lie wholly inside the data ends the
//    walk: records carry no length of their own, so nothing after a broken one can be trusted;
//  - a title longer than 47 characters is cut to 47 (at a UTF-8 character boundary) and the
//    record kept, so that its members are not lost.
// Returns the number of records visited; *complete (may be NULL) is TRUE when the walk reached the
// end of the data without meeting a damaged record.
typedef void (*ExSavedGroupVisitor)(void* context, const ExSavedGroup& group);
ULONG ExWalkGroupSave(const void* data, ULONG length, ExSavedGroupVisitor visit, void* context,
                      BOOL* complete = nullptr);

// The bytes one record takes.
ULONG ExGroupRecordSize(ULONG titleLength, ULONG count);
