// Fuzz target for what the Group View reads back from the user profile: its stored split position
// (view/split_position.cpp) and its frame's stored position (vell/ws/stored_pos.h), and what the
// layout makes of both. The profile is a file anyone can edit.
//
// Input: the length of the split bytes (first byte, taken modulo 9), the split bytes, then the
// frame's bytes. Each is handed over in a buffer of exactly its size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vell/ws/stored_pos.h"
#include "view/group_view.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::unique_ptr<BYTE[]> copyOf(const uint8_t* data, size_t size) {
    auto copy = std::make_unique<BYTE[]>(size ? size : 1);
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t splitSize = std::min<size_t>(data[0] % 9, size - 1);
    auto splitBytes = copyOf(data + 1, splitSize);
    auto frameBytes = copyOf(data + 1 + splitSize, size - 1 - splitSize);
    ULONG frameSize = ULONG(size - 1 - splitSize);

    LONG split = 0;
    bool splitRead = ExDecodeSplitPosition(splitBytes.get(), ULONG(splitSize), &split);
    check(!splitRead || (split >= 0 && split <= 32767));
    if (!splitRead) split = 0; // the view keeps the default proportions

    vell::ws::StoredPos pos{};
    if (!vell::ws::decodeStoredPos(frameBytes.get(), frameSize, &pos)) return 0;
    // What is accepted is exactly what would be stored for it.
    BYTE again[vell::ws::kStoredPosSize];
    vell::ws::encodeStoredPos(pos, again);
    check(frameSize == sizeof again && std::memcmp(again, frameBytes.get(), sizeof again) == 0);
    check(pos.cx >= 0 && pos.cy >= 0);

    // The frame's client is never larger than the frame: the panes of the largest client the stored
    // frame allows, at its stored place, shared out by the stored split.
    VellSwp client{0, pos.x, pos.y, pos.cx, pos.cy, 0, 0};
    VellSwp groups{}, bar{}, contents{};
    const LONG minPane = 40; // what the split bar keeps from the frame's edges on a usual display
    ExSplitClient(client, split, pos.cx, minPane, &groups, &bar, &contents);
    check(groups.x == client.x);
    check(bar.x == groups.x + groups.cx && bar.cx == 3);
    check(contents.x == bar.x + bar.cx);
    check(contents.x + contents.cx == client.x + client.cx);
    // Whatever was stored, the split used lies within the bar's own bounds.
    LONG used = ExUsableSplit(pos.cx, split, minPane);
    check(used == 0 || (used >= minPane && used <= pos.cx - minPane && groups.cx == used - 4));
    LONG left = ExSplitClientLeft(client.x, client.x + client.cx - 1, split, pos.cx, minPane);
    check(used != 0 || left == contents.x);
    return 0;
}
