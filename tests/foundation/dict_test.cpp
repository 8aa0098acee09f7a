// The dictionary: first association wins, removal under open enumerations, non-associations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/ex_list.h"
#include "vell/ws/msgbox/recorder.h"

namespace {

// Key 7 is stored twice, and lookup, change and removal all act on the earlier association.
// Setting 111 leaves the later 300 alone, which shows once the first is removed. Two of the three
// associations are then left. A missing key reads as 0, so a stored 0 could not be told from no
// entry by the value alone.
TEST(ExDict, EarlierAssociationOfAKeyWinsUntilItIsRemoved) {
    VellMsgBoxRecorder rec;
    ExDict* d = ExDictNew();
    ASSERT_TRUE(ExListAddKey(d, 7, 100));
    ASSERT_TRUE(ExListAddKey(d, 8, 200));
    ASSERT_TRUE(ExListAddKey(d, 7, 300));
    EXPECT_EQ(ExDictQueryValue(d, 7), 100u);
    EXPECT_TRUE(ExDictSetValue(d, 7, 111));
    EXPECT_EQ(ExDictQueryValue(d, 7), 111u);
    EXPECT_TRUE(ExDictRemoveKey(d, 7));
    EXPECT_EQ(ExDictQueryValue(d, 7), 300u);
    EXPECT_EQ(ExDictQueryValue(d, 8), 200u);
    EXPECT_EQ(ExListCount(d), 2u);
    EXPECT_TRUE(ExDictRemoveKey(d, 7));
    EXPECT_FALSE(ExDictRemoveKey(d, 7));
    EXPECT_EQ(ExDictQueryValue(d, 7), 0u);
    EXPECT_TRUE(ExDictFree(d));
    EXPECT_EQ(rec.count(), 0u);
}

TEST(ExDict, SetValueOfAMissingKeyAddsNothing) {
    ExDict* d = ExDictNew();
    ExListAddKey(d, 1, 10);
    EXPECT_FALSE(ExDictSetValue(d, 2, 20));
    EXPECT_EQ(ExListCount(d), 1u);
    EXPECT_EQ(ExDictQueryValue(d, 2), 0u);
    ExDictFree(d);
}

// The key is 0x100000001, whose low 32 bits are 1. If keys were cut to 32 bits, looking up 1 would
// find it; the address of a local does the same duty for the value.
TEST(ExDict, KeysAndValuesArePointerWide) {
    ExDict* d = ExDictNew();
    const ExElement big = (ExElement(1) << 32) + 1;
    int object = 0;
    ExListAddKey(d, big, reinterpret_cast<ExElement>(&object));
    EXPECT_EQ(ExDictQueryValue(d, 1), 0u);
    EXPECT_EQ(ExDictQueryValue(d, big), reinterpret_cast<ExElement>(&object));
    ExDictFree(d);
}

// The walk stands on the first association when the second is removed. The node is only marked, so
// the walk can still step past it, yet a lookup no longer finds the key and the next step yields
// key 3.
TEST(ExDict, RemovingUnderAnOpenEnumerationDefersTheNodeButNotTheAssociation) {
    VellMsgBoxRecorder rec;
    ExDict* d = ExDictNew();
    for (ExElement k : {1, 2, 3}) ExListAddKey(d, k, k * 10);
    ExListEnum* walk = ExListBeginEnum(d);
    ExElement first = 0;
    ASSERT_TRUE(ExListNext(d, walk, &first));
    EXPECT_TRUE(ExDictRemoveKey(d, 2));
    EXPECT_EQ(d->removedCount, 1u) << "marked, because the walk is open";
    EXPECT_EQ(ExDictQueryValue(d, 2), 0u);
    ExElement x = 0;
    ASSERT_TRUE(ExListNext(d, walk, &x));
    EXPECT_EQ(reinterpret_cast<ExAssociation*>(x)->key, 3u) << "the walk skips the removed association";
    // Freeing with the walk still open must not free the removed association a second time.
    EXPECT_FALSE(ExDictFree(d));
    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ExListFree");
    // d has already gone through ExDictFree, so the walk is released directly instead of being
    // closed through the list.
    std::free(walk);
}

// Both records carry key 1, the key searched for, so a search that ignored the magic would find a
// match and return or change its value. The handles are small numbers rather than addresses, and
// reading through them would most likely crash.
TEST(ExDict, ElementThatIsNoAssociationStopsTheSearch) {
    struct NotAnAssociation {
        ULONG magic = 0xDEADBEEF;
        ExElement key = 1, value = 2;
    } a, b;
    // Plain handles cannot be read at all: the list's kind must be checked before an element is.
    struct Contents {
        const char* name;
        ExElement first, second;
    } contents[] = {
        {"records without the association magic", reinterpret_cast<ExElement>(&a), reinterpret_cast<ExElement>(&b)},
        {"plain object handles", 0x10003, 0x10004},
    };
    // The BOOL results are cast to ExElement, so one comparison with 0 covers both a missing value
    // and FALSE.
    struct Case {
        const char* op;
        std::function<ExElement(ExList*)> call;
    } cases[] = {
        {"ExDictQueryValue", [](ExList* l) { return ExDictQueryValue(l, 1); }},
        {"ExDictSetValue", [](ExList* l) { return ExElement(ExDictSetValue(l, 1, 5)); }},
        {"ExDictRemoveKey", [](ExList* l) { return ExElement(ExDictRemoveKey(l, 1)); }},
    };
    for (const Contents& k : contents) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.op);
            ExList* list = ExListNew();
            ExListAddLast(list, k.first);
            ExListAddLast(list, k.second);
            // Created after the list is filled, so the recorder sees only boxes shown by the
            // operation and not by the preparation.
            VellMsgBoxRecorder rec;
            EXPECT_EQ(c.call(list), 0u);
            auto boxes = rec.boxes();
            ASSERT_EQ(boxes.size(), 1u) << "the search stops at the first element";
            EXPECT_EQ(boxes[0].caption, "Not an association");
            EXPECT_EQ(boxes[0].text, c.op);
            EXPECT_EQ(ExListCount(list), 2u);
            EXPECT_EQ(list->enumCount, 0u) << "the operation's own enumeration is closed again";
            // ExDictSetValue was asked to store 5 under key 1; the untouched 2 shows that the
            // record was not written to.
            EXPECT_EQ(a.value, 2u);
            ExListFree(list);
        }
    }
}

// The elements are numbers and not allocated records, so freeing must not follow them as it would
// associations. No box may appear either, as a list without associations is a valid argument here.
TEST(ExDict, FreeingAListOfHandlesFreesOnlyItsNodes) {
    ExList* list = ExListNew();
    ExListAddLast(list, 0x10003);
    ExListAddLast(list, 0x10004);
    VellMsgBoxRecorder rec;
    EXPECT_TRUE(ExDictFree(list));
    EXPECT_TRUE(rec.boxes().empty());
}

} // namespace
