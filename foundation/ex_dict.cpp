// ExDict: an ExList whose elements are ExAssociation records owned by the dictionary. The lookups
// walk with an enumeration of their own, so a dictionary may change while others enumerate it.
#include "foundation/ex_list.h"

#include <cstdlib>
#include <cstring>

#include "foundation/ex_error_box.h"

namespace {

// Only a list made by ExDictNew holds records: the elements of any other list (object handles, for
// one) may not be readable at all, so the list's kind is checked before an element is touched.
bool holdsAssociations(ExList* list) { return list->compare == ExListCompareAssociationKey; }

bool isAssociation(ExList* list, ExElement element) {
    // A zero element cannot be read at all; anything else in a dictionary is trusted to be a
    // readable record.
    return holdsAssociations(list) && element != 0 &&
           reinterpret_cast<ExAssociation*>(element)->magic == EX_ASSOCIATION_MAGIC;
}

void freeAssociation(ExAssociation* a) {
    std::memset(a, 0, sizeof *a);
    std::free(a);
}

// The first association with the key, on the open enumeration e; NULL when there is none or when an
// element that is no association stopped the search (then *broken is set and the box shown).
ExAssociation* findAssociation(ExDict* dict, ExListEnum* e, ExElement key, const char* op, bool* broken) {
    *broken = false;
    ExElement element = 0;
    while (ExListNext(dict, e, &element)) {
        if (!isAssociation(dict, element)) {
            ExShowErrorBox("Not an association", op);
            *broken = true;
            return nullptr;
        }
        auto* a = reinterpret_cast<ExAssociation*>(element);
        if (a->key == key) return a;
    }
    return nullptr;
}

bool checkDict(ExDict* dict, const char* op) {
    if (dict && dict->magic == EX_LIST_MAGIC) return true;
    ExShowErrorBox("Invalid List", op);
    return false;
}

} // namespace

LONG ExListCompareAssociationKey(ExElement element, ExElement key) {
    ExElement a = reinterpret_cast<ExAssociation*>(element)->key;
    ExElement b = reinterpret_cast<ExAssociation*>(key)->key;
    return a == b ? 0 : (a < b ? -1 : 1);
}

ExDict* ExDictNew() { return ExListNewCompare(ExListCompareAssociationKey); }

BOOL ExListAddKey(ExDict* dict, ExElement key, ExElement value) {
    if (!checkDict(dict, "ExListAddKey")) return FALSE;
    auto* a = static_cast<ExAssociation*>(std::calloc(1, sizeof(ExAssociation)));
    if (!a) return FALSE;
    *a = {EX_ASSOCIATION_MAGIC, key, value};
    if (ExListAddLast(dict, reinterpret_cast<ExElement>(a))) return TRUE;
    freeAssociation(a);
    return FALSE;
}

ExElement ExDictQueryValue(ExDict* dict, ExElement key) {
    if (!checkDict(dict, "ExDictQueryValue")) return 0;
    ExListEnum* e = ExListBeginEnum(dict);
    if (!e) return 0;
    bool broken = false;
    ExAssociation* a = findAssociation(dict, e, key, "ExDictQueryValue", &broken);
    ExElement value = a ? a->value : 0;
    ExListEndEnum(dict, e);
    return value;
}

BOOL ExDictSetValue(ExDict* dict, ExElement key, ExElement value) {
    if (!checkDict(dict, "ExDictSetValue")) return FALSE;
    ExListEnum* e = ExListBeginEnum(dict);
    if (!e) return FALSE;
    bool broken = false;
    ExAssociation* a = findAssociation(dict, e, key, "ExDictSetValue", &broken);
    if (a) a->value = value;
    ExListEndEnum(dict, e);
    return a ? TRUE : FALSE;
}

BOOL ExDictRemoveKey(ExDict* dict, ExElement key) {
    if (!checkDict(dict, "ExDictRemoveKey")) return FALSE;
    ExListEnum* e = ExListBeginEnum(dict);
    if (!e) return FALSE;
    bool broken = false;
    ExAssociation* a = findAssociation(dict, e, key, "ExDictRemoveKey", &broken);
    if (a) {
        // The node is only marked while our enumeration is open and its element is never read
        // again, so the association can go at once; ending the enumeration purges the node.
        ExListRemove(dict, reinterpret_cast<ExElement>(a));
        freeAssociation(a);
    }
    ExListEndEnum(dict, e);
    return a ? TRUE : FALSE;
}

BOOL ExDictFree(ExDict* dict) {
    if (!checkDict(dict, "ExDictRemoveKey")) return FALSE;
    // Only live nodes still own their association: a marked node's was freed by ExDictRemoveKey.
    // An element that is no association (or any element of a list that is no dictionary) is not
    // ours to free.
    for (ExListNode* n = dict->head; n; n = n->next)
        if (!n->removed && isAssociation(dict, n->element)) freeAssociation(reinterpret_cast<ExAssociation*>(n->element));
    return ExListFree(dict);
}
