// The containers' flat pointer map against std::unordered_map: long random runs of inserts and
// erases over few keys, so that probe runs wrap around the table and erasing shifts entries back.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "vell/ws/controls/container/pointer_map.h"

namespace {

using vell::ws::cnr::PointerMap;

TEST(PointerMapTest, AgreesWithAStandardMapThroughInsertsErasesAndGrowth) {
    struct Case {
        const char* name;
        size_t keys; // distinct keys drawn from
        int steps;
    } cases[] = {
        {"a small table, crowded and wrapping", 12, 20000},
        {"growth past several sizes", 5000, 60000},
    };
    static char arena[8 * 5000]; // keys: aligned addresses, as records are
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::mt19937 rng(42);
        PointerMap<int> map;
        std::unordered_map<const void*, int> ref;
        for (int step = 0; step < k.steps; ++step) {
            const void* key = arena + 8 * (rng() % k.keys);
            switch (rng() % 3) {
            case 0:
                EXPECT_EQ(map.insert(key, step), ref.emplace(key, step).second);
                break;
            case 1:
                EXPECT_EQ(map.erase(key), ref.erase(key) == 1);
                break;
            default:
                map[key] += 1;
                ref[key] += 1;
            }
            ASSERT_EQ(map.size(), ref.size()) << "step " << step;
        }
        for (size_t i = 0; i < k.keys; ++i) {
            const void* key = arena + 8 * i;
            auto it = ref.find(key);
            const int* v = map.find(key);
            ASSERT_EQ(v != nullptr, it != ref.end()) << "key " << i;
            if (v) {
                EXPECT_EQ(*v, it->second);
            }
        }
        size_t seen = 0;
        map.forEach([&](const void* key, int v) {
            ++seen;
            EXPECT_EQ(ref.at(key), v);
        });
        EXPECT_EQ(seen, ref.size());
        EXPECT_EQ(map.find(nullptr), nullptr);
    }
}

} // namespace
