// The list operations of ExList. Nodes come zero-filled from the process heap.
#include "foundation/ex_list.h"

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

ExListNode* newNode(ExElement element) {
    auto* n = static_cast<ExListNode*>(std::calloc(1, sizeof(ExListNode)));
    if (n) n->element = element;
    return n;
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
    std::free(n);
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
        char warning[128];
        std::snprintf(warning, sizeof warning,
                      "ExListFree warning: ExListBeginEnum called %u times without calling ExListEndEnum",
                      unsigned(list->enumCount));
        ExShowErrorBox("ExListFree", warning);
        result = FALSE;
    }
    for (ExListNode* n = list->head; n;) {
        ExListNode* next = n->next;
        std::free(n);
        n = next;
    }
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

BOOL ExListAddLast(ExList* list, ExElement element) {
    if (!checkList(list, "ExListAddLast")) return FALSE;
    ExListNode* n = newNode(element);
    if (!n) return FALSE;
    if (!list->head) linkFirstNode(list, n);
    else linkBehind(list, list->tail, n);
    return TRUE;
}

BOOL ExListAddFirst(ExList* list, ExElement element) {
    if (!checkList(list, "ExListAddFirst")) return FALSE;
    ExListNode* n = newNode(element);
    if (!n) return FALSE;
    if (!list->head) linkFirstNode(list, n);
    else linkInFront(list, list->head, n);
    return TRUE;
}

BOOL ExListAddAfter(ExList* list, ExElement element, ExElement reference) {
    if (!checkList(list, "ExListAddAfter")) return FALSE;
    ExListNode* ref = findLive(list, reference);
    if (!ref) return FALSE;
    ExListNode* n = newNode(element);
    if (!n) return FALSE;
    linkBehind(list, ref, n);
    return TRUE;
}

BOOL ExListAddBefore(ExList* list, ExElement element, ExElement reference) {
    if (!checkList(list, "ExListAddBefore")) return FALSE;
    ExListNode* ref = findLive(list, reference);
    if (!ref) return FALSE;
    ExListNode* n = newNode(element);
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
    std::memset(listEnum, 0, sizeof *listEnum);
    std::free(listEnum);
    if (list->enumCount > 0) list->enumCount--;
    if (list->enumCount == 0 && list->removedCount > 0) purgeMarked(list);
    return TRUE;
}
