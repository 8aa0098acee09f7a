// Group membership: objects and handles in and out of groups, which groups hold an object, and the
// misc group.
#include "model/support.h"

namespace {
// Keeps each group's ordered member list and its index in step while objects enter, leave and are
// looked up. The methods that take an object ask it for its handle; adding and removing then go
// through the handle methods, which change list and index, and queue the view notification on top.
// Each method opens its own ExFolderFrame, so a nested call takes the folder lock once more and
// gives back only its own hold. The queries ask the indexes of the groups in group-list order,
// without walking members.
const char* const LOC_ADD = "Vantrel: exAddObjectToGroup";
const char* const LOC_ADD_HANDLE = "Vantrel: exAddObjectHandleToGroup";
const char* const LOC_REMOVE = "Vantrel: exRemoveObjectFromGroup";
const char* const LOC_MISC = "Vantrel: exQueryMiscGroup";

// Removes handle from the group's members; TRUE when it was there. The index leads to the node,
// so no walk: a member is there at most once.
BOOL removeMember(Group* group, HOBJECT handle) {
    ExListNode* node = group->index->node(handle);
    // The index entry goes only after the list has given up the node, so a refused removal leaves
    // both as they were.
    if (!node || !ExListRemoveNode(group->members, node)) return FALSE;
    group->index->remove(handle);
    return TRUE;
}
} // namespace

// One hold spans the removal, the addition and the notification, so no other thread holding the
// folder lock finds the object missing halfway through a move. With members A, B, C, adding A
// again gives B, C, A, and an open Group View is sent a removal followed by an addition.
BOOL ExGroupModel::exAddObjectToGroup(VellObject* object, Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        HOBJECT handle = object->vellQueryHandle();
        // Already a member: the addition becomes a move to the end.
        if (exGroupObjectListIncludes(group, handle)) exRemoveObjectFromGroup(object, group);
        BOOL added = exAddObjectHandleToGroup(handle, group);
        if (EX_ASSERT_TRUE(added, LOC_ADD))
            exNotifyOpenViews(EXM_OBJECT_ADDED, MPARAM(object), MPARAM(group), EX_PANE_CONTENTS);
        g.release();
        if (added) exmodel::saveLater(this);
        return added;
    });
}

// Changes list and index only. Unlike the handle removal below, it asks for no save, and it
// refuses a handle already present instead of moving it, so a caller that wants a move must remove
// first.
BOOL ExGroupModel::exAddObjectHandleToGroup(HOBJECT handle, Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        BOOL added = FALSE;
        // A duplicate has to be refused because the index keeps one node per handle: a second list
        // node would replace the first in the index, and a later removal would unlink just one of
        // them.
        if (EX_ASSERT_NONNULL(handle, LOC_ADD_HANDLE) &&
            EX_ASSERT_FALSE(group->index->contains(handle), LOC_ADD_HANDLE)) {
            ExListNode* node = ExListAddLastNode(group->members, ExElement(handle));
            added = node ? TRUE : FALSE;
            if (node) group->index->add(handle, node);
        }
        g.release();
        return added;
    });
}

// A NULL group means every group that holds the object. With a group given, a missing member is
// reported; in the sweep, groups without the object are passed over silently. An object in two of
// five groups yields two notifications, one per group, and TRUE.
BOOL ExGroupModel::exRemoveObjectFromGroup(VellObject* object, Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        HOBJECT handle = object->vellQueryHandle();
        BOOL removed = FALSE;
        if (group) {
            removed = exRemoveObjectHandleFromGroup(handle, group);
            if (EX_ASSERT_TRUE(removed, LOC_REMOVE))
                exNotifyOpenViews(EXM_OBJECT_REMOVED, MPARAM(object), MPARAM(group), EX_PANE_CONTENTS);
        } else if (ExListEnum* e = exGroupListBeginEnum()) {
            Group* each = nullptr;
            // Removing a member changes that group's member list, not the group list being walked,
            // so the walk can go on.
            while (exGroupListNext(e, &each)) {
                if (!exRemoveObjectHandleFromGroup(handle, each)) continue;
                removed = TRUE;
                exNotifyOpenViews(EXM_OBJECT_REMOVED, MPARAM(object), MPARAM(each), EX_PANE_CONTENTS);
            }
            exGroupListEndEnum(e);
        }
        g.release();
        if (removed) exmodel::saveLater(this);
        return removed;
    });
}

BOOL ExGroupModel::exRemoveObjectHandleFromGroup(HOBJECT handle, Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        BOOL removed = FALSE;
        if (group) {
            removed = removeMember(group, handle);
        } else {
            ExListEnum* e = ExListBeginEnum(data_.groupList);
            ExElement each = 0;
            // The sweep does not stop at the first hit, since an object may belong to several
            // groups; one hit is enough for TRUE.
            while (e && ExListNext(data_.groupList, e, &each))
                if (removeMember(reinterpret_cast<Group*>(each), handle)) removed = TRUE;
            if (e) ExListEndEnum(data_.groupList, e);
        }
        g.release();
        if (removed) exmodel::saveLater(this);
        return removed;
    });
}

namespace exmodel {

ULONG appendMembers(ExGroupModel* folder, Group* group, ULONG count, HandleAtFn handleAt, const void* context) {
    ExFolderFrame g(folder);
    return ExGuarded(__LINE__, g, [&]() -> ULONG {
        if (!g.lock()) return 0;
        // Sizes the table for the case that no handle is skipped. With 10 members and 20 to come,
        // reserve(30) needs 60 slots and grows a smaller table to 64, so the loop never rehashes.
        group->index->reserve(group->index->size() + count);
        ULONG appended = 0;
        for (ULONG i = 0; i < count; ++i) {
            HOBJECT h = handleAt(context, i);
            // The index already holds what this loop has appended, so repeats within the input are
            // caught too: 5, 7, 5 appends 5 and 7 and answers 2.
            if (!h || group->index->contains(h)) continue;
            ExListNode* node = ExListAddLastNode(group->members, ExElement(h));
            if (!node) break; // out of memory: what was appended stays consistent
            group->index->add(h, node);
            ++appended;
        }
        g.release();
        return appended;
    });
}

} // namespace exmodel

Group* ExGroupModel::exQueryObjectGroup(VellObject* object) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> Group* {
        // The frame's own hold covers the walk, so that a fault inside it frees the lock.
        if (!g.lock()) return nullptr;
        HOBJECT handle = object->vellQueryHandle();
        Group* found = nullptr;
        if (ExListEnum* e = exGroupListBeginEnum()) {
            Group* each = nullptr;
            // found is tested first, so the walk stops at the earliest group in list order and is
            // still closed below.
            while (!found && exGroupListNext(e, &each))
                if (each->index->contains(handle)) found = each;
            exGroupListEndEnum(e);
        }
        g.release();
        return found;
    });
}

// Counts groups, not occurrences: a handle is in a group at most once. 0 is also the answer when
// the lock cannot be had.
ULONG ExGroupModel::exGroupsIncludeCount(VellObject* object) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> ULONG {
        if (!g.lock()) return 0;
        HOBJECT handle = object->vellQueryHandle();
        ULONG count = 0;
        ExListEnum* e = ExListBeginEnum(data_.groupList);
        ExElement each = 0;
        while (e && ExListNext(data_.groupList, e, &each))
            if (reinterpret_cast<Group*>(each)->index->contains(handle)) ++count;
        if (e) ExListEndEnum(data_.groupList, e);
        g.release();
        return count;
    });
}

// Resolves the misc group on first need and remembers it: the first group titled miscTitle, or
// else a new one. Once the pointer is set, titles are no longer compared here. Search and creation
// share one hold, so two threads cannot each add a group.
Group* ExGroupModel::exQueryMiscGroup() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> Group* {
        // Without the lock there is neither search nor creation, just the remembered pointer,
        // which may still be NULL.
        if (!g.lock()) return data_.miscGroup;
        if (!data_.miscGroup) {
            Group* found = nullptr;
            if (ExListEnum* e = exGroupListBeginEnum()) {
                Group* each = nullptr;
                while (!found && exGroupListNext(e, &each))
                    if (data_.miscTitle && exmodel::compareTitles(each->title, data_.miscTitle) == 0) found = each;
                exGroupListEndEnum(e);
            }
            // Added only after the walk has ended, so the group list does not grow under this
            // method's own walk.
            if (!found) found = exAddGroupAfter(data_.miscTitle, nullptr);
            data_.miscGroup = found;
            EX_ASSERT_NONNULL(data_.miscGroup, LOC_MISC);
        }
        g.release();
        return data_.miscGroup;
    });
}
