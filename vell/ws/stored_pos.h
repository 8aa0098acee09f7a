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

// A rectangle on the screen: origin and size.
struct ScreenRect {
    LONG x, y, cx, cy;
    bool operator==(const ScreenRect&) const = default;
};
// Decorations around a client: what the window manager's frame adds on each side.
struct FrameEdges {
    LONG left, top, right, bottom;
};

// The client rectangle placed so that its frame (the client and its edges) lies inside area: moved
// in as far as it sticks out, and shrunk first where the frame is larger than the area (never below
// one pixel). A screen smaller than the one a rectangle was stored on, or a larger scale, gives a
// stored rectangle that no longer fits.
ScreenRect fitInside(const ScreenRect& client, const FrameEdges& edges, const ScreenRect& area);

void encodeStoredPos(const StoredPos& pos, BYTE out[kStoredPosSize]);
// The stored position, when data is one of the right size, tag and range.
bool decodeStoredPos(const void* data, ULONG size, StoredPos* pos);

} // namespace vell::ws
