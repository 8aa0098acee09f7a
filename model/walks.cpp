// Walks, counts and membership tests of the group list and of a group's members. A walk holds the
// folder lock from its begin method to its end method.
#include "model/support.h"

// On success the lock taken here is still held when the method returns, and only
// exGroupListEndEnum gives it back. A caller that gets a walk must therefore end it on every path,
// while a null result leaves nothing to end.
ExListEnum* ExGroupModel::exGroupListBeginEnum() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> ExListEnum* {
        if (!g.lock()) return nullptr;
        ExListEnum* e = ExListBeginEnum(data_.groupList);
        if (!e) g.release(); // the hold stays with the walk only when there is one
        return e;
    });
}

// Takes no lock of its own and relies on the hold that the begin method left. At the end of the
// list it returns FALSE and leaves *group as it was.
BOOL ExGroupModel::exGroupListNext(ExListEnum* listEnum, Group** group) {
    ExElement e = 0;
    if (!ExListNext(data_.groupList, listEnum, &e)) return FALSE;
    *group = reinterpret_cast<Group*>(e);
    return TRUE;
}

BOOL ExGroupModel::exGroupListEndEnum(ExListEnum* listEnum) {
    // A null walk comes from a begin that kept no hold, so there is nothing to give back.
    if (!listEnum) return FALSE;
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        // This frame never calls lock(); it takes over the hold left by the begin method, so that
        // the release below ends that one.
        g.adoptWalkHold();
        BOOL result = ExListEndEnum(data_.groupList, listEnum);
        g.release();
        return result;
    });
}

ULONG ExGroupModel::exGroupListCount() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> ULONG {
        // A failed lock also gives 0, so a caller cannot tell it from an empty list.
        if (!g.lock()) return 0;
        ULONG n = ExListCount(data_.groupList);
        g.release();
        return n;
    });
}

BOOL ExGroupModel::exGroupListIncludes(Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        // The pointer is passed on as a plain element value and is not dereferenced here.
        BOOL found = ExListIncludes(data_.groupList, ExElement(group));
        g.release();
        return found;
    });
}

ExListEnum* ExGroupModel::exGroupObjectListBeginEnum(Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> ExListEnum* {
        if (!g.lock()) return nullptr;
        // A null group takes the same path as a failed begin: no walk, and the lock is released.
        ExListEnum* e = group ? ExListBeginEnum(group->members) : nullptr;
        if (!e) g.release();
        return e;
    });
}

BOOL ExGroupModel::exGroupObjectListNext(Group* group, ExListEnum* listEnum, HOBJECT* handle) {
    ExElement e = 0;
    if (!group || !ExListNext(group->members, listEnum, &e)) return FALSE;
    *handle = HOBJECT(e);
    return TRUE;
}

BOOL ExGroupModel::exGroupObjectListEndEnum(Group* group, ExListEnum* listEnum) {
    if (!listEnum) return FALSE;
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        g.adoptWalkHold();
        // Even with a null group the release below still runs, so the hold does not outlast the
        // walk.
        BOOL result = ExListEndEnum(group ? group->members : nullptr, listEnum);
        g.release();
        return result;
    });
}

ULONG ExGroupModel::exGroupObjectListCount(Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> ULONG {
        if (!g.lock()) return 0;
        ULONG n = ExListCount(group->members);
        g.release();
        return n;
    });
}

BOOL ExGroupModel::exGroupObjectListIncludes(Group* group, HOBJECT handle) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        // The index answers what ExListIncludes would, without walking the members.
        BOOL found = group->index->contains(handle) ? TRUE : FALSE;
        g.release();
        return found;
    });
}

// Hands out the model's own list pointer, not a copy, and takes no lock for the caller.
ExList* ExGroupModel::exQueryGroupList() { return data_.groupList; }
