// The fill's table of awake objects by handle: found after growing, misses among neighbours and
// colliding handles, cleared without losing its room.
#include <gtest/gtest.h>

#include <vector>

#include "view/handle_table.h"

namespace {
VellObject* fake(size_t i) { return reinterpret_cast<VellObject*>(uintptr_t(0x1000 + 16 * i)); }
} // namespace

TEST(HandleTable, FindsEveryHandleAfterGrowingAndMissesTheOthers) {
    struct Case {
        const char* name;
        HOBJECT first, step; // handles first, first + step, ...
        size_t count, reserved;
    };
    const Case cases[] = {
        {"a run, room made first", 1, 1, 5000, 5000},
        {"a run, grown from nothing", 70000, 1, 5000, 0},
        {"large strides (same low bits)", 1u << 20, 1u << 16, 3000, 100},
        {"the highest handles", 0xFFFFFFFFu - 2999, 1, 3000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandleTable t;
        t.reserve(c.reserved);
        for (size_t i = 0; i < c.count; ++i) t.put(HOBJECT(c.first + c.step * i), fake(i));
        EXPECT_EQ(t.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(t.find(HOBJECT(c.first + c.step * i)), fake(i)) << i;
        }
        if (c.step > 1) {
            EXPECT_EQ(t.find(HOBJECT(c.first + 1)), nullptr);
        }
        EXPECT_EQ(t.find(HOBJECT(c.first - 1)), nullptr);
        EXPECT_EQ(t.find(0), nullptr);
    }
}

TEST(HandleTable, AHandleMetAgainKeepsItsLatestObjectAndClearEmptiesIt) {
    HandleTable t;
    EXPECT_EQ(t.find(7), nullptr); // empty, never reserved
    t.put(7, fake(1));
    t.put(7, fake(2));
    t.put(0, fake(3)); // names nothing
    EXPECT_EQ(t.size(), 1u);
    EXPECT_EQ(t.find(7), fake(2));
    EXPECT_EQ(t.find(0), nullptr);
    for (HOBJECT h = 100; h < 200; ++h) t.put(h, fake(h));
    t.clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.find(7), nullptr);
    EXPECT_EQ(t.find(150), nullptr);
    t.put(150, fake(4)); // usable again after a clear
    EXPECT_EQ(t.find(150), fake(4));
}
