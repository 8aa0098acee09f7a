// The walk over group save data: whole records, damaged records, over-long titles; the attribute's
// value around the data. (The walk's fuzz corpus
// is replayed by restore_fuzzer_corpus_tests, tests/shell/fuzz.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/group_save_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Walked {
    std::vector<std::string> titles;
    std::vector<std::vector<HOBJECT>> members;
    BOOL complete = FALSE;
};

Walked walk(const Bytes& data) {
    Walked w;
    auto visit = [](void* context, const ExSavedGroup& g) {
        auto* out = static_cast<Walked*>(context);
        out->titles.push_back(g.title);
        out->members.emplace_back();
        for (ULONG i = 0; i < g.count; ++i) out->members.back().push_back(ExSavedMember(g, i));
    };
    // An exact-size heap copy, so that the sanitizer build sees any read past the end.
    auto* copy = new unsigned char[data.size() ? data.size() : 1];
    std::copy(data.begin(), data.end(), copy);
    ExWalkGroupSave(copy, ULONG(data.size()), visit, &w, &w.complete);
    delete[] copy;
    return w;
}

Bytes record(ULONG count, std::vector<HOBJECT> members, const std::string& title, bool terminated = true) {
    Bytes b;
    for (int i = 0; i < 4; ++i) b.push_back(BYTE(count >> (8 * i)));
    for (HOBJECT h : members)
        for (int i = 0; i < 4; ++i) b.push_back(BYTE(h >> (8 * i)));
    b.insert(b.end(), title.begin(), title.end());
    if (terminated) b.push_back(0);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SaveFormat, WholeRecordsComeBackInOrder) {
    Walked w = walk(record(2, {0x1A, 0x1B}, "Other") + record(0, {}, "Games"));
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(w.titles, (std::vector<std::string>{"Other", "Games"}));
    EXPECT_EQ(w.members, (std::vector<std::vector<HOBJECT>>{{0x1A, 0x1B}, {}}));
}

// A damaged record ends the walk; the whole records before it come back.
TEST(SaveFormat, DamagedRecordsEndTheWalk) {
    const Bytes good = record(1, {0x2A}, "A");
    struct Case {
        const char* what;
        Bytes data;
        size_t records; // whole records visited before the walk ended
        BOOL complete;
    } const cases[] = {
        {"empty", {}, 0, TRUE},
        {"count cut short", good + Bytes{1, 0}, 1, FALSE},
        {"handles cut short", good + record(3, {0x1, 0x2}, "B"), 1, FALSE},
        {"count past the end", good + record(0x40000000, {}, "B"), 1, FALSE},
        {"count that wraps 32 bits", good + record(0xFFFFFFFF, {}, "B"), 1, FALSE},
        {"title without zero", good + record(0, {}, "B", false), 1, FALSE},
        {"nothing after the handles", good + record(1, {0x3}, "", false), 1, FALSE},
        {"empty title, then a good one", record(0, {}, "") + good, 2, TRUE},
    };
    for (const Case& c : cases) {
        Walked w = walk(c.data);
        EXPECT_EQ(w.titles.size(), c.records) << c.what;
        EXPECT_EQ(w.complete, c.complete) << c.what;
        if (!w.titles.empty()) {
            EXPECT_EQ(w.titles.back(), "A") << c.what;
            EXPECT_EQ(w.members.back(), (std::vector<HOBJECT>{0x2A})) << c.what;
        }
    }
}

// A title of more than 47 characters is cut, never at the middle of a character, and its record
// keeps its members.
TEST(SaveFormat, OverLongTitlesAreCut) {
    std::string ascii(60, 'x');
    std::string umlauts;
    for (int i = 0; i < 30; ++i) umlauts += "\xC3\xA4"; // 2 bytes each: 47 would split one
    Walked w = walk(record(1, {0x5}, ascii) + record(0, {}, umlauts) + record(0, {}, "Next"));
    ASSERT_TRUE(w.complete);
    ASSERT_EQ(w.titles.size(), 3u);
    EXPECT_EQ(w.titles[0], std::string(47, 'x'));
    EXPECT_EQ(w.members[0], (std::vector<HOBJECT>{0x5}));
    EXPECT_EQ(w.titles[1], umlauts.substr(0, 46));
    EXPECT_EQ(w.titles[2], "Next");
}

// The value is the type word 0xFFFE, the data's 16-bit length, then the data; the reader takes all
// that follows the 4 bytes, whatever the words say.
TEST(SaveFormat, AttributeValueCarriesTheData) {
    Bytes data = record(1, {0x12345678}, "Other") + record(0, {}, "Games");
    Bytes value(ExAttrValueSize(ULONG(data.size())));
    ExPutAttrValue(value.data(), data.data(), ULONG(data.size()));
    ASSERT_EQ(value.size(), data.size() + 4);
    EXPECT_EQ(ExGetLong(value.data()), 0xFFFEu | ULONG(data.size()) << 16);
    EXPECT_EQ(Bytes(value.begin() + 4, value.end()), data);

    struct Case {
        const char* name;
        Bytes value;
        Bytes data; // empty: the value holds none
    } cases[] = {
        {"as written", value, data},
        {"other words", Bytes{0, 0, 0, 0, 7}, Bytes{7}},
        {"the words alone", Bytes{0xFE, 0xFF, 0, 0}, {}},
        {"shorter than the words", Bytes{0xFE, 0xFF}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG length = 0;
        const BYTE* at = ExAttrData(c.value.data(), ULONG(c.value.size()), &length);
        if (c.data.empty()) {
            EXPECT_EQ(at, nullptr);
        } else {
            ASSERT_NE(at, nullptr);
            EXPECT_EQ(Bytes(at, at + length), c.data);
        }
    }
}

} // namespace
