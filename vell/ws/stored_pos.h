#pragma once
// A frame's position as VellStoreWindowPos keeps it in the user profile: six little-endian 32-bit
// fields, the first a format tag. Read back from a file anyone can edit, so it is checked whole
// before a frame is placed by it.
#include "host/types.h"

namespace vell::ws {

struct StoredPos {
    ULONG tag;         // kStoredPosTag
    LONG x, y, cx, cy; // the frame as it stands (its restored rectangle when min/max)
    ULONG state;       // VSWP_MINIMIZE, VSWP_MAXIMIZE as they applied
};
constexpr ULONG kStoredPosTag = 0x31505756; // "VWP1"
constexpr ULONG kStoredPosSize = 24;

// Positions and sizes travel in 16-bit message fields (VM_SIZE, VM_MOVE), so a frame is never
// placed beyond them: a stored rectangle outside -32768..32767 (sizes 0..32767) is damaged data.
constexpr LONG kStoredPosLimit = 32767;

void encodeStoredPos(const StoredPos& pos, BYTE out[kStoredPosSize]);
// The stored position, when data is one of the right size, tag and range.
bool decodeStoredPos(const void* data, ULONG size, StoredPos* pos);

} // namespace vell::ws
