// The list operations of ExList. Nodes come from the list's own chunks (see ex_list.h).
#include "foundation/ex_list.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ex_error_box.h"

namespace {

bool listValid(ExList* list) { return list && list->magic == EX_LIST_MAGIC; }

// Checks the list and reports a bad one under the operation's name.
bool checkList(ExList* list, const char* op) {
    if (listValid(list)) return true;
    ExShowErrorBox("Invalid List", op);
    return false;
}

bool checkEnum(ExList* list, ExListEnum* e, const char* op) {
    if (list && e && e->magic == EX_LIST_ENUM_MAGIC && e->list == list) return true;
    ExShowErrorBox("Invalid List Enum", op);
    return false;
}

ExListNode* findLive(ExList* list, ExElement key) {
    for (ExListNode* n = list->head; n; n = n->next)
        if (!n->removed && list->compare(n->element, key) == 0) return n;
    return nullptr;
}

// The calling thread's open enumerations, oldest first, each with its list (kept here so that
// forgetting the enumerations of a list never reads an enumerator) and a serial number that grows
// with every enumeration the thread begins. A fixed array: no allocation and nothing to destroy at
// thread exit. Enumerations beyond its size are simply not tracked (a fault inside one of them
// leaks it, as it would without the table).
struct OpenEnum {
    ExListEnum* e;
    ExList* list;
    uint64_t serial; // 64 bits: never wraps
};
constexpr ULONG MAX_TRACKED_ENUMS = 64;
thread_local OpenEnum t_openEnums[MAX_TRACKED_ENUMS];
thread_local ULONG t_openEnumCount = 0;
thread_local uint64_t t_nextSerial = 1;

void trackEnum(ExListEnum* e, ExList* list) {
    uint64_t serial = t_nextSerial++;
    if (t_openEnumCount < MAX_TRACKED_ENUMS) t_openEnums[t_openEnumCount++] = {e, list, serial};
}

// Forgets the enumeration e, or (e NULL) every enumeration of the list; newest first, since the
// usual case is the newest entry.
void untrackEnums(ExListEnum* e, ExList* list) {
    for (ULONG i = t_openEnumCount; i-- > 0;) {
        const OpenEnum& each = t_openEnums[i];
        if (e ? each.e != e : each.list != list) continue;
        for (ULONG k = i + 1; k < t_openEnumCount; ++k) t_openEnums[k - 1] = t_openEnums[k];
        --t_openEnumCount;
        if (e) return;
    }
}

} // namespace

// A block of nodes the list owns: the first `used` of its `capacity` nodes (which follow the header)
// have been handed out, and are linked or on the free list. Nodes not handed out, and those on the
// free list, are poisoned under AddressSanitizer, so a read of a freed node is still caught.
struct ExListChunk {
    ExListChunk* next;
    ULONG capacity;
    ULONG used;
};

namespace {

static_assert(sizeof(ExListChunk) % alignof(ExListNode) == 0, "nodes follow the header aligned");

// Small lists are the common case (a group's few members, a notification batch); a large one gets
// chunks of 32 KiB, so a 100,000-member group makes about a hundred allocations, not 100,000.
constexpr ULONG FIRST_CHUNK_NODES = 8;
constexpr ULONG MAX_CHUNK_NODES = 1024;

ExListNode* nodesOf(ExListChunk* c) { return reinterpret_cast<ExListNode*>(c + 1); }

bool addChunk(ExList* list) {
    ULONG capacity = list->chunks ? list->chunks->capacity * 2 : FIRST_CHUNK_NODES;
    if (capacity > MAX_CHUNK_NODES) capacity = MAX_CHUNK_NODES;
    auto* c = static_cast<ExListChunk*>(std::malloc(sizeof(ExListChunk) + capacity * sizeof(ExListNode)));
    if (!c) return false;
    *c = {list->chunks, capacity, 0};
    ASAN_POISON_MEMORY_REGION(nodesOf(c), capacity * sizeof(ExListNode));
    list->chunks = c;
    return true;
}

void freeChunks(ExList* list) {
    for (ExListChunk* c = list->chunks; c;) {
        ExListChunk* next = c->next;
        ASAN_UNPOISON_MEMORY_REGION(nodesOf(c), c->capacity * sizeof(ExListNode));
        std::free(c);
        c = next;
    }
    list->chunks = nullptr;
    list->freeNodes = nullptr;
}

// A zeroed node holding element: a freed one first, else the next unused one of the newest chunk.
ExListNode* newNode(ExList* list, ExElement element) {
    ExListNode* n = list->freeNodes;
    if (n) {
        ASAN_UNPOISON_MEMORY_REGION(n, sizeof *n);
        list->freeNodes = n->next;
    } else {
        if ((!list->chunks || list->chunks->used == list->chunks->capacity) && !addChunk(list)) return nullptr;
        n = nodesOf(list->chunks) + list->chunks->used++;
        ASAN_UNPOISON_MEMORY_REGION(n, sizeof *n);
    }
    *n = ExListNode{element, nullptr, nullptr, 0};
    return n;
}

// An unlinked node back to the list. The last one out gives every chunk back: an emptied list
// holds no memory beyond its header, as before nodes came in chunks.
void freeNode(ExList* list, ExListNode* n) {
    if (list->count == 0) {
        freeChunks(list);
        return;
    }
    n->next = list->freeNodes;
    list->freeNodes = n;
    ASAN_POISON_MEMORY_REGION(n, sizeof *n);
}

void linkFirstNode(ExList* list, ExListNode* n) {
    list->head = list->tail = n;
    list->count = 1;
}

void linkBehind(ExList* list, ExListNode* ref, ExListNode* n) {
    n->prev = ref;
    n->next = ref->next;
    if (ref->next) ref->next->prev = n;
    ref->next = n;
    if (list->tail == ref) list->tail = n;
    list->count++;
}

void linkInFront(ExList* list, ExListNode* ref, ExListNode* n) {
    n->next = ref;
    n->prev = ref->prev;
    if (ref->prev) ref->prev->next = n;
    ref->prev = n;
    if (list->head == ref) list->head = n;
    list->count++;
}

void unlinkAndFree(ExList* list, ExListNode* n) {
    list->count--;
    if (list->head == n) list->head = n->next;
    if (list->tail == n) list->tail = n->prev;
    if (n->prev) n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    if (n->removed) list->removedCount--;
    freeNode(list, n);
}

// While an enumeration is open the node only gets its mark, so every cursor stays valid.
void removeNode(ExList* list, ExListNode* n) {
    if (list->enumCount > 0) {
        n->removed = 1;
        list->removedCount++;
        return;
    }
    unlinkAndFree(list, n);
}

void purgeMarked(ExList* list) {
    ExListNode* n = list->head;
    while (n && list->removedCount > 0) {
        ExListNode* next = n->next;
        if (n->removed) unlinkAndFree(list, n);
        n = next;
    }
}

} // namespace

LONG ExListCompareIdentity(ExElement element, ExElement key) {
    // Not a subtraction: the difference of two pointers does not fit 32 bits.
    return element == key ? 0 : (element < key ? -1 : 1);
}

ExList* ExListNewCompare(ExListCompareFn compare) {
    if (!compare) return nullptr;
    auto* list = static_cast<ExList*>(std::calloc(1, sizeof(ExList)));
    if (!list) return nullptr;
    list->compare = compare;
    list->magic = EX_LIST_MAGIC;
    return list;
}

ExList* ExListNew() { return ExListNewCompare(ExListCompareIdentity); }

BOOL ExListFree(ExList* list) {
    if (!checkList(list, "ExListFree")) return FALSE;
    BOOL result = TRUE;
    if (list->enumCount > 0) {
        untrackEnums(nullptr, list); // the enumerators are the caller's; they can no longer be ended
        char warning[128];
        std::snprintf(warning, sizeof warning,
                      "ExListFree warning: ExListBeginEnum called %u times without calling ExListEndEnum",
                      unsigned(list->enumCount));
        ExShowErrorBox("ExListFree", warning);
        result = FALSE;
    }
    freeChunks(list);
    std::memset(list, 0, sizeof *list);
    std::free(list);
    return result;
}

ULONG ExListCount(ExList* list) {
    if (!checkList(list, "ExListCount")) return 0;
    return list->count - list->removedCount;
}

BOOL ExListIncludes(ExList* list, ExElement key) {
    if (!checkList(list, "ExListIncludes")) return FALSE;
    return findLive(list, key) ? TRUE : FALSE;
}

BOOL ExListAddLast(ExList* list, ExElement element) { return ExListAddLastNode(list, element) ? TRUE : FALSE; }

ExListNode* ExListAddLastNode(ExList* list, ExElement element) {
    if (!checkList(list, "ExListAddLast")) return nullptr;
    ExListNode* n = newNode(list, element);
    if (!n) return nullptr;
    if (!list->head) linkFirstNode(list, n);
    else linkBehind(list, list->tail, n);
    return n;
}

BOOL ExListAddFirst(ExList* list, ExElement element) {
    if (!checkList(list, "ExListAddFirst")) return FALSE;
    ExListNode* n = newNode(list, element);
    if (!n) return FALSE;
    if (!list->head) linkFirstNode(list, n);
    else linkInFront(list, list->head, n);
    return TRUE;
}

BOOL ExListAddAfter(ExList* list, ExElement element, ExElement reference) {
    if (!checkList(list, "ExListAddAfter")) return FALSE;
    ExListNode* ref = findLive(list, reference);
    if (!ref) return FALSE;
    ExListNode* n = newNode(list, element);
    if (!n) return FALSE;
    linkBehind(list, ref, n);
    return TRUE;
}

BOOL ExListAddBefore(ExList* list, ExElement element, ExElement reference) {
    if (!checkList(list, "ExListAddBefore")) return FALSE;
    ExListNode* ref = findLive(list, reference);
    if (!ref) return FALSE;
    ExListNode* n = newNode(list, element);
    if (!n) return FALSE;
    linkInFront(list, ref, n);
    return TRUE;
}

BOOL ExListRemove(ExList* list, ExElement key) {
    if (!checkList(list, "ExListRemove")) return FALSE;
    ExListNode* n = findLive(list, key);
    if (!n) return FALSE;
    removeNode(list, n);
    return TRUE;
}

BOOL ExListRemoveNode(ExList* list, ExListNode* node) {
    if (!checkList(list, "ExListRemove")) return FALSE;
    if (!node || node->removed) return FALSE;
    removeNode(list, node);
    return TRUE;
}

ExListNode* ExListFindNode(ExList* list, ExElement key) {
    if (!checkList(list, "ExListIncludes")) return nullptr;
    return findLive(list, key);
}

ExElement ExListRemoveFirst(ExList* list) {
    if (!checkList(list, "ExListRemoveFirst")) return 0;
    for (ExListNode* n = list->head; n; n = n->next) {
        if (n->removed) continue;
        ExElement element = n->element;
        removeNode(list, n);
        return element;
    }
    return 0;
}

BOOL ExListRemoveAll(ExList* list) {
    if (!checkList(list, "ExListRemoveAll")) return FALSE;
    for (ExListNode* n = list->head; n;) {
        ExListNode* next = n->next;
        if (!n->removed) removeNode(list, n);
        n = next;
    }
    return TRUE;
}

ExListEnum* ExListBeginEnum(ExList* list) {
    if (!checkList(list, "ExListBeginEnum")) return nullptr;
    auto* e = static_cast<ExListEnum*>(std::calloc(1, sizeof(ExListEnum)));
    if (!e) return nullptr;
    e->magic = EX_LIST_ENUM_MAGIC;
    e->list = list;
    e->cursor = list->head;
    list->enumCount++;
    trackEnum(e, list);
    return e;
}

BOOL ExListNext(ExList* list, ExListEnum* listEnum, ExElement* out) {
    // Both checks run, so that each failure gets its own box.
    bool listOk = checkList(list, "ExListNext");
    bool enumOk = checkEnum(list, listEnum, "ExListNext");
    if (!listOk || !enumOk) return FALSE;
    ExListNode* n = listEnum->cursor;
    while (n && n->removed) n = n->next;
    if (!n) {
        listEnum->cursor = nullptr;
        return FALSE;
    }
    *out = n->element;
    listEnum->cursor = n->next;
    return TRUE;
}

BOOL ExListEndEnum(ExList* list, ExListEnum* listEnum) {
    bool listOk = checkList(list, "ExListEndEnum");
    bool enumOk = checkEnum(list, listEnum, "ExListEndEnum");
    if (!listOk || !enumOk) return FALSE;
    untrackEnums(listEnum, nullptr);
    std::memset(listEnum, 0, sizeof *listEnum);
    std::free(listEnum);
    if (list->enumCount > 0) list->enumCount--;
    if (list->enumCount == 0 && list->removedCount > 0) purgeMarked(list);
    return TRUE;
}

uint64_t ExListEnumMark() { return t_nextSerial; }

void ExListEndEnumsSince(uint64_t mark) {
    // Serials grow along the table, so the ones begun since the mark are its tail.
    while (t_openEnumCount > 0 && t_openEnums[t_openEnumCount - 1].serial >= mark) {
        OpenEnum open = t_openEnums[--t_openEnumCount]; // first: a failing end cannot loop
        ExListEndEnum(open.list, open.e);
    }
}
