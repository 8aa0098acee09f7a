// The list: deferred removal under open enumerations, purge at the last end, misuse boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/ex_list.h"
#include "vell/ws/msgbox/recorder.h"

namespace {

// The live elements in order, walked through the list's own enumeration.
std::vector<ExElement> elements(ExList* list) {
    // The walk opens an enumeration of its own, so it can run beside others already open on the
    // same list. Nodes that are only marked as removed are skipped, which is why the tests compare
    // this result with the raw count field separately.
    std::vector<ExElement> out;
    ExListEnum* e = ExListBeginEnum(list);
    ExElement x = 0;
    while (ExListNext(list, e, &x)) out.push_back(x);
    // Leaving this enumeration open would keep enumCount above zero: later removals would only
    // mark their nodes, and ExListFree would answer FALSE with a warning box.
    ExListEndEnum(list, e);
    return out;
}

// Builds an identity list in the order given, duplicates included. The caller owns the result and
// gives it back with ExListFree.
ExList* listOf(std::initializer_list<ExElement> values) {
    ExList* list = ExListNew();
    for (ExElement v : values) ExListAddLast(list, v);
    return list;
}

using V = std::vector<ExElement>;

TEST(ExList, EnumerationRemovingEachElementVisitsAllOnceAndEndsEmpty) {
    VellMsgBoxRecorder rec;
    ExList* list = listOf({1, 2, 3, 4, 5});
    ExListEnum* e = ExListBeginEnum(list);
    V seen;
    ExElement x = 0;
    while (ExListNext(list, e, &x)) {
        seen.push_back(x);
        // Removes the element just handed out. ExListNext has already moved the cursor on, and
        // with e open the node is only marked, so the walk still finds its way to the next
        // element.
        ASSERT_TRUE(ExListRemove(list, x));
    }
    EXPECT_EQ(seen, (V{1, 2, 3, 4, 5}));
    // The count field counts linked nodes, marked ones included, while ExListCount counts live
    // elements. Here five nodes are linked and all five are marked, so the two answers are 5 and 0
    // until the enumeration ends.
    EXPECT_EQ(list->count, 5u) << "nodes stay linked while the enumeration is open";
    EXPECT_EQ(ExListCount(list), 0u);
    EXPECT_TRUE(ExListEndEnum(list, e));
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(list->removedCount, 0u);
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(list->tail, nullptr);
    EXPECT_TRUE(ExListFree(list));
    // The recorder has been listening since the start of the test, so a count of zero shows that
    // removing during a walk is ordinary use and raises no misuse box.
    EXPECT_EQ(rec.count(), 0u);
}

// Two walks stand at different places when 3 is marked: outer has handed out 1, inner nothing yet.
// Both must pass over 3, and only the end that brings enumCount from 1 to 0 may unlink it, because
// the other walk could still be standing on that node.
TEST(ExList, NestedEnumerationsSkipARemovalAndPurgeOnlyAtTheLastEnd) {
    ExList* list = listOf({1, 2, 3, 4});
    ExListEnum* outer = ExListBeginEnum(list);
    ExListEnum* inner = ExListBeginEnum(list);
    ExElement x = 0;
    ASSERT_TRUE(ExListNext(list, outer, &x));
    EXPECT_EQ(x, 1u);
    ASSERT_TRUE(ExListRemove(list, 3));

    V innerSeen;
    while (ExListNext(list, inner, &x)) innerSeen.push_back(x);
    EXPECT_EQ(innerSeen, (V{1, 2, 4}));
    EXPECT_TRUE(ExListEndEnum(list, inner));
    EXPECT_EQ(list->count, 4u) << "the outer enumeration is still open: the node stays";
    EXPECT_EQ(list->removedCount, 1u);

    V outerSeen;
    while (ExListNext(list, outer, &x)) outerSeen.push_back(x);
    EXPECT_EQ(outerSeen, (V{2, 4}));
    EXPECT_TRUE(ExListEndEnum(list, outer));
    // Four nodes were linked and one was marked, so the purge leaves three and resets removedCount
    // to 0.
    EXPECT_EQ(list->count, 3u);
    EXPECT_EQ(list->removedCount, 0u);
    EXPECT_EQ(elements(list), (V{1, 2, 4}));
    ExListFree(list);
}

// A walk holds its position as the next node to hand out. Whatever is linked from that node
// onwards is still seen, and whatever lands earlier is missed by this walk but present for the
// next one.
TEST(ExList, AdditionsDuringAnEnumerationAreSeenOnlyBehindTheCursor) {
    ExList* list = listOf({1, 2, 3});
    ExListEnum* e = ExListBeginEnum(list);
    ExElement x = 0;
    ASSERT_TRUE(ExListNext(list, e, &x)); // cursor now at 2
    ExListAddLast(list, 9);
    ExListAddFirst(list, 0);
    // The new element comes first and the reference second: 7 goes in front of 3. "Behind the
    // cursor" means further along the list, so the walk has still to reach it.
    ExListAddBefore(list, 7, 3); // behind the cursor
    // 8 lands between 1 and 2. The cursor already stands on 2, so this walk never returns 8,
    // although the full order afterwards is 0, 1, 8, 2, 7, 3, 9.
    ExListAddAfter(list, 8, 1);  // before the cursor
    EXPECT_EQ(ExListCount(list), 7u);
    V rest;
    while (ExListNext(list, e, &x)) rest.push_back(x);
    EXPECT_EQ(rest, (V{2, 7, 3, 9}));
    ExListEndEnum(list, e);
    EXPECT_EQ(elements(list), (V{0, 1, 8, 2, 7, 3, 9}));
    ExListFree(list);
}

TEST(ExList, AddNextToAReferenceThatIsMissingOrOnlyMarkedAddsNothing) {
    // Both functions share one signature (list, new element, reference), so the same steps can
    // check each of them.
    struct Case {
        const char* name;
        std::function<BOOL(ExList*, ExElement, ExElement)> add;
    };
    for (const Case& c : {Case{"ExListAddAfter", ExListAddAfter}, Case{"ExListAddBefore", ExListAddBefore}}) {
        SCOPED_TRACE(c.name);
        ExList* list = listOf({1, 2});
        // No element 42 exists, so there is no place to put 5; the call answers FALSE instead of
        // falling back to either end of the list.
        EXPECT_FALSE(c.add(list, 5, 42));
        ExListEnum* e = ExListBeginEnum(list);
        ExListRemove(list, 2); // only marked while e is open
        EXPECT_FALSE(c.add(list, 5, 2));
        // The two linked nodes are 1 and the marked 2. A count of 3 would mean that 5 had been
        // linked next to a node about to be purged.
        EXPECT_EQ(list->count, 2u);
        ExListEndEnum(list, e);
        EXPECT_EQ(elements(list), (V{1}));
        ExListFree(list);
    }
}

TEST(ExList, IdentityListKeepsDuplicatesAndRemovesTheFirst) {
    ExList* list = listOf({5, 6, 5});
    // From 5, 6, 5 the leading 5 goes and 6, 5 is left. One call removes one match, so a value
    // stored twice needs two removals before ExListIncludes answers FALSE.
    EXPECT_TRUE(ExListRemove(list, 5));
    EXPECT_EQ(elements(list), (V{6, 5}));
    EXPECT_TRUE(ExListIncludes(list, 5));
    EXPECT_TRUE(ExListRemove(list, 5));
    EXPECT_FALSE(ExListIncludes(list, 5));
    EXPECT_FALSE(ExListRemove(list, 5));
    ExListFree(list);
}

TEST(ExList, IdentityCompareUsesTheWholePointerWidth) {
    // Values that agree in their low 32 bits, or whose difference truncates to 0 or flips sign.
    const ExElement big = ExElement(1) << 32;
    // With big = 0x100000000, big + 5 and 5 share their low 32 bits, and big - 0 cut to 32 bits is
    // 0. In the fourth row the difference is 0xFFFFFFFF80000000, whose low half reads as a
    // negative 32-bit number. A compare that returned a narrowed difference would go wrong on such
    // pairs.
    struct Case {
        const char* name;
        ExElement stored, key;
        bool match;
    } cases[] = {
        {"high bits set in the stored value only", big + 5, 5, false},
        {"high bits set in the key only", 5, big + 5, false},
        {"difference truncates to zero", big, 0, false},
        {"difference flips the sign of 32 bits", ~ExElement(0), 0x7FFFFFFF, false},
        {"equal and wide", big + 5, big + 5, true},
        {"both zero", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": " << std::hex << c.stored << " vs " << c.key);
        ExList* list = listOf({c.stored});
        // The same pair is checked through a list and through the compare function itself, where 0
        // means equal, so a failure shows whether the search or the compare is at fault.
        EXPECT_EQ(bool(ExListIncludes(list, c.key)), c.match);
        EXPECT_EQ(ExListCompareIdentity(c.stored, c.key) == 0, c.match);
        ExListFree(list);
    }
}

TEST(ExList, RemoveFirstAndRemoveAllRespectMarkedNodes) {
    ExList* list = listOf({1, 2, 3});
    ExListEnum* e = ExListBeginEnum(list);
    ExListRemove(list, 1);
    // 1 is still the head node but marked, so the first live element is 2. Taking the head without
    // looking at the mark would hand out 1 a second time.
    EXPECT_EQ(ExListRemoveFirst(list), 2u) << "the marked first node is not live";
    EXPECT_TRUE(ExListRemoveAll(list));
    EXPECT_EQ(ExListCount(list), 0u);
    // 0 is the answer when no live element is left, even though three marked nodes are still
    // linked at this point.
    EXPECT_EQ(ExListRemoveFirst(list), 0u);
    // 77 is in no node of this list, so finding it unchanged proves that ExListNext did not write
    // to x when it answered FALSE.
    ExElement x = 77;
    EXPECT_FALSE(ExListNext(list, e, &x));
    EXPECT_EQ(x, 77u) << "the end leaves the out argument alone";
    ExListEndEnum(list, e);
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(list->removedCount, 0u);
    ExListFree(list);
}

TEST(ExList, FreeWithAnOpenEnumerationWarnsAndFreesAllTheSame) {
    VellMsgBoxRecorder rec;
    ExList* list = listOf({1, 2});
    ExListEnum* e = ExListBeginEnum(list); // never ended: dead with the list
    // FALSE here reports the open enumeration; it does not mean that the list survived. The list
    // must not be used after this call, and neither may e be passed to ExListEndEnum, since the
    // list it belongs to is gone.
    EXPECT_FALSE(ExListFree(list));
    std::free(e); // the caller's memory; no list operation may touch it any more
    auto boxes = rec.boxes();
    // An ASSERT, because the lines below index boxes[0], which would be out of range if no box had
    // been shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ExListFree");
    EXPECT_EQ(boxes[0].text, "ExListFree warning: ExListBeginEnum called 1 times without calling ExListEndEnum");
}

// One refused call stands for the whole family here: this test fixes every property of the box,
// while the others compare just the caption and text. The refusal itself is visible to the caller
// only as the result 0.
TEST(ExList, ErrorBoxIsTheFoundationsInformationBox) {
    VellMsgBoxRecorder rec;
    EXPECT_EQ(ExListCount(nullptr), 0u);
    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const VellRecordedBox& b = boxes[0];
    EXPECT_EQ(b.caption, "Invalid List");
    EXPECT_EQ(b.text, "ExListCount");
    EXPECT_EQ(b.parent, HWND_DESKTOP);
    EXPECT_EQ(b.owner, HWND_DESKTOP);
    EXPECT_EQ(b.id, 20u);
    EXPECT_EQ(b.buttons, VELL_MB_OK);
    EXPECT_EQ(b.icon, VELL_MB_ICON_INFORMATION);
    EXPECT_EQ(b.modality, VELL_MB_APPLICATION_MODAL);
    EXPECT_TRUE(b.movable);
}

TEST(ExList, EveryOperationRefusesAnInvalidListWithItsOwnBox) {
    // All other fields are zero, so the header looks like an empty list in everything but its
    // magic. It lives on the stack, so ExListFree and ExDictFree must refuse it before they
    // release anything.
    ExList wrongMagic{}; // a header that is not (or no longer) a list
    wrongMagic.magic = 0x12345678;
    // Results of type BOOL, ULONG, element and pointer are all turned into uintptr_t, so a single
    // check for 0 covers every kind of refusal.
    struct Case {
        const char* text;
        std::function<uintptr_t(ExList*)> call;
    } cases[] = {
        {"ExListFree", [](ExList* l) { return uintptr_t(ExListFree(l)); }},
        {"ExListCount", [](ExList* l) { return uintptr_t(ExListCount(l)); }},
        {"ExListIncludes", [](ExList* l) { return uintptr_t(ExListIncludes(l, 1)); }},
        {"ExListAddLast", [](ExList* l) { return uintptr_t(ExListAddLast(l, 1)); }},
        {"ExListAddFirst", [](ExList* l) { return uintptr_t(ExListAddFirst(l, 1)); }},
        {"ExListAddAfter", [](ExList* l) { return uintptr_t(ExListAddAfter(l, 1, 2)); }},
        {"ExListAddBefore", [](ExList* l) { return uintptr_t(ExListAddBefore(l, 1, 2)); }},
        {"ExListRemove", [](ExList* l) { return uintptr_t(ExListRemove(l, 1)); }},
        {"ExListRemoveFirst", [](ExList* l) { return uintptr_t(ExListRemoveFirst(l)); }},
        {"ExListRemoveAll", [](ExList* l) { return uintptr_t(ExListRemoveAll(l)); }},
        {"ExListBeginEnum", [](ExList* l) { return uintptr_t(ExListBeginEnum(l)); }},
        {"ExListAddKey", [](ExList* l) { return uintptr_t(ExListAddKey(l, 1, 2)); }},
        {"ExDictQueryValue", [](ExList* l) { return uintptr_t(ExDictQueryValue(l, 1)); }},
        {"ExDictSetValue", [](ExList* l) { return uintptr_t(ExDictSetValue(l, 1, 2)); }},
        {"ExDictRemoveKey", [](ExList* l) { return uintptr_t(ExDictRemoveKey(l, 1)); }},
        {"ExDictRemoveKey", [](ExList* l) { return uintptr_t(ExDictFree(l)); }}, // ExDictFree's text
    };
    for (ExList* bad : {static_cast<ExList*>(nullptr), &wrongMagic}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (bad ? " (wrong magic)" : " (NULL)"));
            // A new recorder for each call makes "exactly one box" mean one box from this call,
            // with nothing carried over from the previous row.
            VellMsgBoxRecorder rec;
            EXPECT_EQ(c.call(bad), 0u);
            auto boxes = rec.boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Invalid List");
            EXPECT_EQ(boxes[0].text, c.text);
        }
    }
    // The refused calls must leave a foreign header as they found it; a changed magic or head
    // would mean that something was written before the check.
    EXPECT_EQ(wrongMagic.magic, 0x12345678u);
    EXPECT_EQ(wrongMagic.head, nullptr);
}

TEST(ExList, EndEnumWithAnotherListsEnumeratorChangesNothing) {
    VellMsgBoxRecorder rec;
    ExList* a = listOf({1, 2});
    ExList* b = listOf({3});
    ExListEnum* ea = ExListBeginEnum(a);
    // The mark gives a purge something to do: if the wrong call below ended ea or purged a,
    // removedCount would drop from 1 to 0 and show it.
    ExListRemove(a, 1);
    EXPECT_FALSE(ExListEndEnum(b, ea));
    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Invalid List Enum");
    EXPECT_EQ(boxes[0].text, "ExListEndEnum");
    EXPECT_EQ(a->enumCount, 1u);
    EXPECT_EQ(a->removedCount, 1u);
    EXPECT_EQ(b->enumCount, 0u);
    ExElement x = 0;
    ASSERT_TRUE(ExListNext(a, ea, &x)) << "the enumerator is still open on its own list";
    EXPECT_EQ(x, 2u);
    // Ending on the right list still works after the refused call and purges the marked 1, which
    // leaves one node.
    EXPECT_TRUE(ExListEndEnum(a, ea));
    EXPECT_EQ(a->count, 1u);
    ExListFree(a);
    ExListFree(b);
}

TEST(ExList, NextAndEndEnumReportABadListAndABadEnumeratorSeparately) {
    ExList* list = listOf({1});
    ExListEnum* e = ExListBeginEnum(list);
    // Its list pointer is right and only the magic is wrong, so it is the magic that has to refuse
    // it.
    ExListEnum closed{}; // magic 0: closed or never opened
    closed.list = list;
    struct Case {
        const char* op;
        ExList* list;
        ExListEnum* e;
        // A NULL list does not stop the check of the enumerator: e belongs to list, not to NULL,
        // so a second box follows the first. With a good list only the enumerator's box appears.
        std::vector<std::string> captions;
    } cases[] = {
        {"ExListNext", nullptr, e, {"Invalid List", "Invalid List Enum"}},
        {"ExListNext", list, nullptr, {"Invalid List Enum"}},
        {"ExListNext", list, &closed, {"Invalid List Enum"}},
        {"ExListEndEnum", nullptr, e, {"Invalid List", "Invalid List Enum"}},
        {"ExListEndEnum", list, &closed, {"Invalid List Enum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " / " + c.captions.back());
        VellMsgBoxRecorder rec;
        ExElement x = 0;
        BOOL r = std::string(c.op) == "ExListNext" ? ExListNext(c.list, c.e, &x) : ExListEndEnum(c.list, c.e);
        EXPECT_FALSE(r);
        std::vector<std::string> captions;
        for (const auto& b : rec.boxes()) {
            captions.push_back(b.caption);
            EXPECT_EQ(b.text, c.op);
        }
        EXPECT_EQ(captions, c.captions);
    }
    // The refused ExListEndEnum calls, one of them given e itself, must not have counted as an
    // end: the one real enumeration is still open.
    EXPECT_EQ(list->enumCount, 1u);
    EXPECT_TRUE(ExListEndEnum(list, e));
    ExListFree(list);
}

// Nodes come from chunks of 8, 16, ... up to 1,024 nodes: sizes on both sides of those boundaries.
// A node removed while a walk is open stays marked (never handed out again) until the walk ends;
// after the purge the freed nodes are the ones the next additions get; an emptied list starts over.
TEST(ExList, NodesFromChunksKeepOrderAndFreedNodesAreUsedAgainOnlyAfterThePurge) {
    // The chunks add up to 8, then 8 + 16 = 24, and with every size up to 1,024 to 2,040. So 8, 24
    // and 2,040 fill their last chunk exactly, 9, 25 and 2,041 need one node from a new chunk, and
    // 5,000 goes on into further chunks.
    for (ExElement n : {ExElement(1), ExElement(8), ExElement(9), ExElement(24), ExElement(25), ExElement(2040),
                        ExElement(2041), ExElement(5000)}) {
        SCOPED_TRACE(testing::Message() << n << " elements");
        ExList* list = ExListNew();
        std::vector<ExListNode*> nodes;
        V want;
        for (ExElement i = 1; i <= n; ++i) {
            // Element i is stored at nodes[i - 1]; the removals below depend on that shift by one.
            nodes.push_back(ExListAddLastNode(list, i));
            ASSERT_NE(nodes.back(), nullptr);
            want.push_back(i);
        }
        ASSERT_EQ(std::set<ExListNode*>(nodes.begin(), nodes.end()).size(), n) << "every node its own";
        ASSERT_EQ(elements(list), want);

        // A walk halfway through; every odd element removed by its node, then new ones appended.
        ExListEnum* e = ExListBeginEnum(list);
        ExElement x = 0;
        // The walk hands out 1 to n / 2. For n = 9 that is four steps, and the cursor then stands
        // on 5; for n = 1 no step is taken and the cursor stays on the first node.
        for (ExElement i = 0; i < n / 2; ++i) ASSERT_TRUE(ExListNext(list, e, &x));
        std::set<ExListNode*> removed;
        // Even indexes hold the odd elements: for n = 9 the nodes of 1, 3, 5, 7 and 9 are marked.
        // The cursor's own node, 5, is among them, so the walk must also step over a node that is
        // marked while it stands there.
        for (ExElement i = 0; i < n; i += 2) {
            ASSERT_TRUE(ExListRemoveNode(list, nodes[i]));
            removed.insert(nodes[i]);
        }
        V rest; // what the walk still sees: the even elements behind the cursor, then the additions
        // For n = 9 this starts at 5 and gives 6 and 8, followed by the three additions.
        for (ExElement i = n / 2 + 1; i <= n; ++i)
            if (i % 2 == 0) rest.push_back(i);
        for (ExElement i = 0; i < 3; ++i) {
            ExListNode* added = ExListAddLastNode(list, 100000 + i);
            EXPECT_EQ(removed.count(added), 0u) << "a marked node is still linked";
            rest.push_back(100000 + i);
        }
        V seen;
        while (ExListNext(list, e, &x)) seen.push_back(x);
        EXPECT_EQ(seen, rest);
        ASSERT_TRUE(ExListEndEnum(list, e));
        EXPECT_EQ(list->removedCount, 0u);

        want.clear();
        for (ExElement i = 2; i <= n; i += 2) want.push_back(i);
        for (ExElement i = 0; i < 3; ++i) want.push_back(100000 + i);
        // The purged nodes come back before any new memory is touched.
        std::set<ExListNode*> reused;
        // As many additions as there were purged nodes, so every one of them must come back. For n
        // = 9 the second chunk still has unused nodes, yet the five freed ones are taken first.
        // Sets are compared because the order of reuse is not part of the promise.
        for (ExElement i = 0; i < removed.size(); ++i) {
            reused.insert(ExListAddLastNode(list, 200000 + i));
            want.push_back(200000 + i);
        }
        EXPECT_EQ(reused, removed);
        EXPECT_EQ(elements(list), want);
        EXPECT_EQ(ExListCount(list), want.size());

        // Emptied, the list gives its chunks back and fills again from nothing.
        ASSERT_TRUE(ExListRemoveAll(list));
        // No walk is open, so RemoveAll need not mark anything and can release the memory at once.
        // Both pointers must be cleared, or the next addition would take a node from a released
        // chunk.
        EXPECT_EQ(list->chunks, nullptr);
        EXPECT_EQ(list->freeNodes, nullptr);
        ExListAddFirst(list, 2);
        ExListAddFirst(list, 1);
        ExListAddAfter(list, 3, 2);
        EXPECT_EQ(elements(list), (V{1, 2, 3}));
        EXPECT_TRUE(ExListFree(list)); // chunks, linked and freed nodes alike (the sanitizer build checks)
    }
}

// Without a compare function no search could work, so the constructor gives back no list at all,
// and there is nothing to free.
TEST(ExList, ConstructorRefusesAMissingCompare) { EXPECT_EQ(ExListNewCompare(nullptr), nullptr); }

} // namespace
