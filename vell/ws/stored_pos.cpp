// A frame's stored position (vell/ws/stored_pos.h).
#include "vell/ws/stored_pos.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace vell::ws {

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of the data matters.
ULONG get(const BYTE* p) {
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

// Returns the position after the field, which lets encodeStoredPos chain its writes.
BYTE* put(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
    return p + 4;
}

bool inRange(LONG v, LONG low) { return v >= low && v <= kStoredPosLimit; }

} // namespace

ScreenRect fitInside(const ScreenRect& client, const FrameEdges& e, const ScreenRect& area) {
    ScreenRect r = client;
    LONG extraX = e.left + e.right, extraY = e.top + e.bottom;
    r.cx = std::max<LONG>(1, std::min(r.cx, area.cx - extraX));
    r.cy = std::max<LONG>(1, std::min(r.cy, area.cy - extraY));
    // The frame's origin, kept at or after the area's and its far edge at or before the area's.
    LONG fx = std::max(area.x, std::min(r.x - e.left, area.x + area.cx - (r.cx + extraX)));
    // With an area 1000 wide at 0, side edges of 5 and a 400 wide client at x 900, the frame is
    // 410 wide and moves from 895 to 590, so the client lands at 595. The outer max wins when even
    // the smallest frame is too large.
    LONG fy = std::max(area.y, std::min(r.y - e.top, area.y + area.cy - (r.cy + extraY)));
    r.x = fx + e.left;
    r.y = fy + e.top;
    return r;
}

void encodeStoredPos(const StoredPos& pos, BYTE out[kStoredPosSize]) {
    BYTE* p = out;
    // The order must match the offsets decodeStoredPos reads.
    for (ULONG v : {pos.tag, ULONG(pos.x), ULONG(pos.y), ULONG(pos.cx), ULONG(pos.cy), pos.state}) p = put(p, v);
}

bool decodeStoredPos(const void* data, ULONG size, StoredPos* pos) {
    if (!data || size != kStoredPosSize) return false;
    const auto* p = static_cast<const BYTE*>(data);
    // Going through int32_t restores the sign: 0xFFFFFFFF becomes -1 even where LONG is wider.
    StoredPos s{get(p), LONG(int32_t(get(p + 4))), LONG(int32_t(get(p + 8))), LONG(int32_t(get(p + 12))),
                LONG(int32_t(get(p + 16))), get(p + 20)};
    if (s.tag != kStoredPosTag || !inRange(s.x, -kStoredPosLimit - 1) || !inRange(s.y, -kStoredPosLimit - 1) ||
        !inRange(s.cx, 0) || !inRange(s.cy, 0))
        return false;
    *pos = s;
    return true;
}

} // namespace vell::ws
