#pragma once
// ExList: a doubly linked list of pointer-sized elements (pointers or 32-bit handles) with a compare
// callback per list. Removal while an enumeration of the list is open only marks the node, so every
// open cursor stays valid; the last ExListEndEnum unlinks and frees the marked nodes. The list never
// owns its elements. ExDict is an ExList of key/value associations.
//
// Nodes are carved from chunks the list owns (a chunk twice as large as the one before, up to a
// limit) rather than allocated one by one: a restore of many members made one heap call per node.
// A freed node goes to the list's free list and is handed out again before a chunk is touched;
// chunks are given back when the list holds no node any more, and by ExListFree.
//
// Every record a caller holds starts with a magic number; misuse shows an error box (caption
// "Invalid List", "Invalid List Enum", ...) and the operation returns its failure result.
// No locks: one thread at a time per list.
#include <cstdint>

#include "host/types.h"

typedef uintptr_t ExElement;

// Called with (element of a node, key given by the caller); 0 when the two match. Only equality
// is ever used.
typedef LONG (*ExListCompareFn)(ExElement element, ExElement key);

constexpr ULONG EX_LIST_MAGIC = 0x4E109D30;
constexpr ULONG EX_LIST_ENUM_MAGIC = 0x74C01283;
constexpr ULONG EX_ASSOCIATION_MAGIC = 0xF7A52033;

struct ExListNode {
    ExElement element; // the caller's value; not owned
    ExListNode* next;
    ExListNode* prev;
    ULONG removed; // 1 = marked removed while enumerations are open
};

struct ExListChunk; // a block of nodes; see ex_list.cpp

struct ExList {
    ULONG magic;        // EX_LIST_MAGIC while alive, 0 once freed
    ULONG count;        // linked nodes, marked ones included
    ULONG enumCount;    // open enumerations
    ULONG removedCount; // linked nodes marked removed
    ExListNode* head;
    ExListNode* tail;
    ExListCompareFn compare;
    ExListChunk* chunks;    // newest first; every node of the list lies in one of them
    ExListNode* freeNodes;  // unlinked nodes to hand out again, chained through next
};

struct ExListEnum {
    ULONG magic; // EX_LIST_ENUM_MAGIC while open, 0 once closed
    ExList* list;
    ExListNode* cursor; // next node to look at, NULL at the end
};

// The element type of a dictionary; belongs to the dictionary.
struct ExAssociation {
    ULONG magic; // EX_ASSOCIATION_MAGIC
    ExElement key;
    ExElement value;
};

typedef ExList ExDict;

// Constructors; NULL when memory runs out. ExListNew compares elements for identity, ExDictNew
// compares association keys; ExListNewCompare takes the caller's compare (NULL is refused).
ExList* ExListNew();
ExList* ExListNewCompare(ExListCompareFn compare);
ExDict* ExDictNew();

// The two compares behind ExListNew and ExDictNew.
LONG ExListCompareIdentity(ExElement element, ExElement key);
LONG ExListCompareAssociationKey(ExElement element, ExElement key);

BOOL ExListFree(ExList* list);
ULONG ExListCount(ExList* list);
BOOL ExListIncludes(ExList* list, ExElement key);
BOOL ExListAddLast(ExList* list, ExElement element);
// ExListAddLast that answers the new node (NULL on failure), for a caller that keeps an index of
// its elements' nodes.
ExListNode* ExListAddLastNode(ExList* list, ExElement element);
BOOL ExListAddFirst(ExList* list, ExElement element);
BOOL ExListAddAfter(ExList* list, ExElement element, ExElement reference);
BOOL ExListAddBefore(ExList* list, ExElement element, ExElement reference);
BOOL ExListRemove(ExList* list, ExElement key);
ExElement ExListRemoveFirst(ExList* list);
// Removes the given node in constant time, as ExListRemove removes the node it finds: marked while
// enumerations are open, unlinked and freed otherwise. The node must be a live node of this list
// (as ExListAddLastNode or ExListFindNode gave it); FALSE for NULL or a node already marked.
BOOL ExListRemoveNode(ExList* list, ExListNode* node);
// The first live node that matches the key, or NULL.
ExListNode* ExListFindNode(ExList* list, ExElement key);
BOOL ExListRemoveAll(ExList* list);

ExListEnum* ExListBeginEnum(ExList* list);
// out must point to storage; it is written only when TRUE is returned.
BOOL ExListNext(ExList* list, ExListEnum* listEnum, ExElement* out);
BOOL ExListEndEnum(ExList* list, ExListEnum* listEnum);

// The enumerations the calling thread has open: a guarded routine takes a mark when it starts, and
// its fault path ends every enumeration begun since that are still open (ExListEndEnumsSince), so
// that a fault inside a walk neither leaks the enumerator nor leaves the list's marked nodes for
// good. An enumeration counts for the thread that began it.
uint64_t ExListEnumMark();
void ExListEndEnumsSince(uint64_t mark);

BOOL ExListAddKey(ExDict* dict, ExElement key, ExElement value);
ExElement ExDictQueryValue(ExDict* dict, ExElement key);
BOOL ExDictSetValue(ExDict* dict, ExElement key, ExElement value);
BOOL ExDictRemoveKey(ExDict* dict, ExElement key);
BOOL ExDictFree(ExDict* dict);
