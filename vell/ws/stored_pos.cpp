// A frame's stored position (vell/ws/stored_pos.h).
#include "vell/ws/stored_pos.h"

#include <cstdint>
#include <initializer_list>

namespace vell::ws {

namespace {

ULONG get(const BYTE* p) {
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

BYTE* put(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
    return p + 4;
}

bool inRange(LONG v, LONG low) { return v >= low && v <= kStoredPosLimit; }

} // namespace

void encodeStoredPos(const StoredPos& pos, BYTE out[kStoredPosSize]) {
    BYTE* p = out;
    for (ULONG v : {pos.tag, ULONG(pos.x), ULONG(pos.y), ULONG(pos.cx), ULONG(pos.cy), pos.state}) p = put(p, v);
}

bool decodeStoredPos(const void* data, ULONG size, StoredPos* pos) {
    if (!data || size != kStoredPosSize) return false;
    const auto* p = static_cast<const BYTE*>(data);
    StoredPos s{get(p), LONG(int32_t(get(p + 4))), LONG(int32_t(get(p + 8))), LONG(int32_t(get(p + 12))),
                LONG(int32_t(get(p + 16))), get(p + 20)};
    if (s.tag != kStoredPosTag || !inRange(s.x, -kStoredPosLimit - 1) || !inRange(s.y, -kStoredPosLimit - 1) ||
        !inRange(s.cx, 0) || !inRange(s.cy, 0))
        return false;
    *pos = s;
    return true;
}

} // namespace vell::ws
