// Group list editing: creating, removing, moving and renaming groups, and reordering a group's
// members.
#include <cstdio>
#include <cstring>

#include "model/support.h"

namespace {
const char* const LOC_ADD = "Vantrel: exAddGroupAfter";
const char* const LOC_REMOVE = "Vantrel: exRemoveGroup";
const char* const LOC_MOVE = "Vantrel: exMoveGroupAfter";
const char* const LOC_MOVE_OBJECT = "Vantrel: exMoveGroupObjectAfter";

// The live element in front of element, or 0 when it is the first.
ExElement predecessor(ExList* list, ExElement element) {
    ExElement prev = 0, each = 0;
    ExListEnum* e = ExListBeginEnum(list);
    while (e && ExListNext(list, e, &each)) {
        if (each == element) break;
        prev = each;
    }
    if (e) ExListEndEnum(list, e);
    return prev;
}

// Takes element out and puts it behind `after` (0: at the front). When the new place does not
// exist, the element goes back where it was: a move never loses it. FALSE when it was not in the
// list or could not be placed; every failure is reported under location.
BOOL moveElement(ExList* list, ExElement element, ExElement after, const char* location) {
    ExElement prev = predecessor(list, element);
    if (!EX_ASSERT_TRUE(ExListRemove(list, element), location)) return FALSE;
    BOOL placed = after ? ExListAddAfter(list, element, after) : ExListAddFirst(list, element);
    if (EX_ASSERT_TRUE(placed, location)) return TRUE;
    if (prev && !ExListAddAfter(list, element, prev)) ExListAddLast(list, element);
    if (!prev) ExListAddFirst(list, element);
    return FALSE;
}
} // namespace

Group* ExGroupModel::exAddGroupAfter(const char* title, Group* after) {
    // A longer title would not fit the buffer; it is refused rather than cut. An empty title would
    // give a record nobody can see or pick; it is refused too (no title gives the default one).
    if (title && (!*title || std::strlen(title) >= EX_TITLE_SIZE)) return nullptr;
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> Group* {
        if (!g.lock()) return nullptr;
        Group* group = exmodel::newGroupRecord(this, LOC_ADD);
        if (group) {
            if (title) {
                exmodel::copyTitle(group->title, title);
            } else {
                // The first "Group n" that no group carries yet.
                for (unsigned long n = 1;; ++n) {
                    std::snprintf(group->title, EX_TITLE_SIZE, exmodel::defaultGroupTitleFormat(), n);
                    bool taken = false;
                    if (ExListEnum* e = exGroupListBeginEnum()) {
                        Group* each = nullptr;
                        while (!taken && exGroupListNext(e, &each))
                            taken = exmodel::compareTitles(each->title, group->title) == 0;
                        exGroupListEndEnum(e);
                    }
                    if (!taken) break;
                }
            }
            BOOL linked = after ? ExListAddAfter(data_.groupList, ExElement(group), ExElement(after))
                                : ExListAddLast(data_.groupList, ExElement(group));
            if (EX_ASSERT_TRUE(linked, LOC_ADD)) {
                exNotifyOpenViews(EXM_GROUP_ADDED, MPARAM(group), MPARAM(after), EX_PANE_GROUPS);
            } else {
                exmodel::freeGroupRecord(this, group);
                group = nullptr;
            }
        }
        g.release();
        if (group) exmodel::saveLater(this);
        return group;
    });
}

BOOL ExGroupModel::exRemoveGroup(Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        Group* misc = exQueryMiscGroup();
        BOOL removed = FALSE;
        // The misc group takes the members of every other group, so it is never removed itself.
        if (EX_ASSERT_TRUE(exGroupListIncludes(group), LOC_REMOVE) && EX_ASSERT_NONNULL(misc, LOC_REMOVE) &&
            EX_ASSERT_FALSE(group == misc, LOC_REMOVE)) {
            if (ExListEnum* e = exGroupObjectListBeginEnum(group)) {
                HOBJECT handle = 0;
                while (exGroupObjectListNext(group, e, &handle)) {
                    VellObject* object = vellGetClass()->vellclsQueryObject(handle);
                    if (!object) continue; // goes with the group
                    if (!EX_ASSERT_TRUE(exRemoveObjectFromGroup(object, group), LOC_REMOVE)) continue;
                    if (!exGroupObjectListIncludes(misc, handle)) exAddObjectToGroup(object, misc);
                }
                exGroupObjectListEndEnum(group, e);
            }
            removed = ExListRemove(data_.groupList, ExElement(group));
            if (removed) {
                exNotifyOpenViews(EXM_GROUP_REMOVED, MPARAM(group), 0, EX_PANE_GROUPS);
                // Records of this batch may name the group; its memory goes only after delivery.
                bool retired = false;
                if (data_.pending) {
                    auto* record = static_cast<ExNotification*>(vellAllocMem(sizeof(ExNotification), nullptr));
                    if (record) {
                        *record = ExNotification{exmodel::EXM_RETIRED_GROUP, MPARAM(group), 0};
                        retired = ExListAddLast(data_.pending, ExElement(record));
                        if (!retired) vellFreeMem(record);
                    }
                }
                if (!retired) exmodel::freeGroupRecord(this, group);
            }
        }
        g.release();
        if (removed) exmodel::saveLater(this);
        return removed;
    });
}

BOOL ExGroupModel::exMoveGroupAfter(Group* group, Group* after) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        BOOL moved = moveElement(data_.groupList, ExElement(group), ExElement(after), LOC_MOVE);
        if (moved) exNotifyOpenViews(EXM_GROUP_MOVED, MPARAM(group), MPARAM(after), EX_PANE_GROUPS);
        g.release();
        if (moved) exmodel::saveLater(this);
        return moved;
    });
}

BOOL ExGroupModel::exMoveGroupObjectAfter(Group* group, VellObject* object, VellObject* after) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        HOBJECT handle = object->vellQueryHandle();
        HOBJECT afterHandle = after ? after->vellQueryHandle() : 0;
        BOOL moved = moveElement(group->members, ExElement(handle), ExElement(afterHandle), LOC_MOVE_OBJECT);
        // The member has a new node (or, after an allocation failure while putting it back, none).
        if (group->index->contains(handle)) {
            if (ExListNode* node = ExListFindNode(group->members, ExElement(handle))) group->index->add(handle, node);
            else group->index->remove(handle);
        }
        if (moved) exNotifyOpenViews(EXM_OBJECT_MOVED, MPARAM(group), MPARAM(object), EX_PANE_CONTENTS);
        g.release();
        if (moved) exmodel::saveLater(this);
        return moved;
    });
}

BOOL ExGroupModel::exSetGroupTitle(Group* group, const char* title) {
    // Refused here, so every path (direct editing, setup strings, other programs) refuses it.
    if (!title || !*title || std::strlen(title) >= EX_TITLE_SIZE) return FALSE;
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        bool changed = exmodel::compareTitles(group->title, title) != 0;
        if (changed) {
            // The misc group is found by its title, also after a restart.
            if (group == exQueryMiscGroup() && data_.miscTitle) exmodel::copyTitle(data_.miscTitle, title);
            exmodel::copyTitle(group->title, title);
            exNotifyOpenViews(EXM_GROUP_TITLE, MPARAM(group), 0, EX_PANE_NONE);
        }
        g.release();
        if (changed) exmodel::saveLater(this);
        return TRUE;
    });
}

BOOL ExGroupModel::exQueryGroupTitle(Group* group, char* buffer) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (!g.lock()) return FALSE;
        std::memcpy(buffer, group->title, std::strlen(group->title) + 1);
        g.release();
        return TRUE;
    });
}
