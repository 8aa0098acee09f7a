// The member index against a plain map: the same adds and removals must leave both answering the
// same for every handle, across growth, removals that shift entries back over the table's end,
// and handle 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "model/member_index.h"

namespace {

// Makes up a distinct address per handle and version; the tests only compare it and never follow
// it. The added 8 keeps handle 0 with version 0 from being null, which stands for absent. Versions
// 0 to 6 fit in the 64 bytes of one handle: handle 0 ends at 56 and handle 1 starts at 72.
ExListNode* nodeFor(HOBJECT h, unsigned version) {
    return reinterpret_cast<ExListNode*>(uintptr_t(h) * 64 + version * 8 + 8);
}

// Asks for every handle from 0 to upTo, so absent handles are checked as well. upTo must be below
// the largest HOBJECT, or h wraps to 0 and the loop never ends.
void expectSame(const ExMemberIndex& index, const std::map<HOBJECT, ExListNode*>& reference, HOBJECT upTo,
                const char* step) {
    ASSERT_EQ(index.size(), reference.size()) << step;
    for (HOBJECT h = 0; h <= upTo; ++h) {
        auto it = reference.find(h);
        ExListNode* want = it == reference.end() ? nullptr : it->second;
        ASSERT_EQ(index.node(h), want) << step << ": handle " << h;
        ASSERT_EQ(index.contains(h), want != nullptr) << step << ": handle " << h;
    }
}

struct Case {
    const char* name;
    HOBJECT low, high; // handles drawn from this range
    int steps;
    // The loop removes where i % (removeOneIn + 1) is 0: with 1 that is steps 0, 2, 4, with 5 one
    // step in six. Step 0 therefore removes from an empty index.
    int removeOneIn; // every how many steps removes instead of adding
    bool reserveFirst;
};

TEST(MemberIndexTest, AnswersLikeAPlainMapThroughAddsAndRemovals) {
    const Case cases[] = {
        {"few handles, many collisions of repeats", 0, 40, 4000, 2, false},
        {"consecutive handles as a restore makes them", 0x100000, 0x100000 + 3000, 6000, 5, true},
        {"mostly removals after growth", 1, 700, 5000, 1, false},
        {"wide handles", 0xFFFF0000u, 0xFFFFFFFFu, 3000, 3, false},
    };
    for (const Case& c : cases) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<HOBJECT> pick(c.low, c.high);
        ExMemberIndex index;
        std::map<HOBJECT, ExListNode*> reference;
        if (c.reserveFirst) index.reserve(size_t(c.high - c.low));
        for (int i = 0; i < c.steps; ++i) {
            HOBJECT h = pick(random);
            if (i % (c.removeOneIn + 1) == 0) {
                index.remove(h);
                reference.erase(h);
            } else {
                // A handle drawn again may still be present; the add must then replace its node
                // without raising the size. The changing version shows up a stale node.
                index.add(h, nodeFor(h, unsigned(i % 7)));
                reference[h] = nodeFor(h, unsigned(i % 7));
            }
        }
        for (auto& [h, node] : reference) ASSERT_EQ(index.node(h), node) << c.name << ": handle " << h;
        ASSERT_EQ(index.size(), reference.size()) << c.name;
        // The wide range spans 65535 and is left out here, since a sweep from 0 up to its high end
        // would not finish.
        if (c.high - c.low < 10000) expectSame(index, reference, c.high, c.name);
        // Emptied one by one: every removal shifts the entries behind it, and none is lost.
        std::vector<HOBJECT> order;
        for (auto& [h, node] : reference) order.push_back(h);
        std::shuffle(order.begin(), order.end(), random);
        for (size_t i = 0; i < order.size(); ++i) {
            index.remove(order[i]);
            reference.erase(order[i]);
            // The full comparison runs after removals 0, 97, 194 and so on, as it costs a pass
            // over all that is left.
            if (i % 97 != 0) continue;
            for (auto& [h, node] : reference) ASSERT_EQ(index.node(h), node) << c.name << ": handle " << h;
        }
        EXPECT_EQ(index.size(), 0u) << c.name;
        EXPECT_FALSE(index.contains(c.low)) << c.name;
    }
}

TEST(MemberIndexTest, ClearForgetsEverythingAndTheIndexIsUsableAfter) {
    ExMemberIndex index;
    for (HOBJECT h = 0; h < 100; ++h) index.add(h, nodeFor(h, 0));
    EXPECT_EQ(index.size(), 100u);
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    for (HOBJECT h = 0; h < 100; ++h) ASSERT_FALSE(index.contains(h)) << h;
    // Version 1 differs from the version 0 added before the clear, so an old node coming back
    // would be noticed.
    index.add(7, nodeFor(7, 1));
    EXPECT_EQ(index.node(7), nodeFor(7, 1));
    EXPECT_EQ(index.size(), 1u);
}

} // namespace
