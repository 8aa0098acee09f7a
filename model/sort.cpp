// Sorting the group list and a group's members by title. Each sort copies the list into an array
// from the folder's memory, empties the list, sorts the array and refills the list.
#include <cstdlib>
#include <cstring>

#include "model/support.h"

namespace {
// Puts the folder's groups, or the members of one group, into title order while holding the folder
// lock, so another thread that takes the lock does not meet a half-filled list. Sorting groups
// only reorders pointers, and each group keeps its members and index. Sorting members makes new
// list nodes, so the index is rebuilt with the list. The working array is handed to the guard
// frame so that a fault path can free it, and the deferred save is asked for after the release.
const char* const LOC_SORT_GROUPS = "Vantrel: exSortGroups";
const char* const LOC_SORT_CONTENTS = "Vantrel: exSortGroupContents";

// The array holds Group pointers, so qsort passes pointers to those pointers, hence the extra
// dereference.
int compareGroups(const void* a, const void* b) {
    return exmodel::compareTitles((*static_cast<Group* const*>(a))->title, (*static_cast<Group* const*>(b))->title);
}

// One member while its group is sorted: the object and its title, asked for once.
struct MemberEntry {
    HOBJECT handle;
    VellObject* object;
    // A strdup copy from the C heap, not folder memory; null when the copy could not be made.
    char* title;
};

// Order is by byte value, so "Beta" comes before "alpha" ('B' is 0x42, 'a' is 0x61). qsort
// promises no order among members with equal titles.
int compareMembers(const void* a, const void* b) {
    const char* ta = static_cast<const MemberEntry*>(a)->title;
    const char* tb = static_cast<const MemberEntry*>(b)->title;
    return exmodel::compareTitles(ta ? ta : "", tb ? tb : ""); // no memory for a copy: sorts first
}
} // namespace

BOOL ExGroupModel::exSortGroups() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        if (g.lock()) {
            ULONG n = ExListCount(data_.groupList);
            if (n >= 2) {
                auto* groups = static_cast<Group**>(vellAllocMem(n * sizeof(Group*), nullptr));
                if (EX_ASSERT_NONNULL(groups, LOC_SORT_GROUPS)) {
                    // Registered before the walk starts, so a fault from here on does not lose the
                    // array.
                    g.holdTemp(groups, &exmodel::freeFolderMem, this);
                    ULONG i = 0;
                    ExElement each = 0;
                    ExListEnum* e = ExListBeginEnum(data_.groupList);
                    while (e && i < n && ExListNext(data_.groupList, e, &each)) groups[i++] = reinterpret_cast<Group*>(each);
                    // The walk is closed before the list is emptied, because nodes removed during
                    // an open walk are only marked and linger until the last walk ends.
                    if (e) ExListEndEnum(data_.groupList, e);
                    ExListRemoveAll(data_.groupList);
                    std::qsort(groups, i, sizeof(Group*), compareGroups);
                    // Refills with i, the number really copied, not n.
                    for (ULONG k = 0; k < i; ++k) ExListAddLast(data_.groupList, ExElement(groups[k]));
                    g.freeTemp();
                    exNotifyOpenViews(EXM_GROUPS_SORTED, 0, 0, EX_PANE_GROUPS);
                }
            }
            g.release();
        }
        exmodel::saveLater(this);
        return TRUE;
    });
}

// Members are stored as bare handles, so each must be turned into an object before its title can
// be compared. All lookups and title copies come before the list is emptied. TRUE means the list
// was refilled in order; fewer than two members gives FALSE.
BOOL ExGroupModel::exSortGroupContents(Group* group) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        BOOL sorted = FALSE;
        if (g.lock()) {
            ULONG n = ExListCount(group->members);
            MemberEntry* entries = n >= 2 ? static_cast<MemberEntry*>(vellAllocMem(n * sizeof(MemberEntry), nullptr))
                                          : nullptr;
            if (n >= 2 && EX_ASSERT_NONNULL(entries, LOC_SORT_CONTENTS)) {
                g.holdTemp(entries, &exmodel::freeFolderMem, this);
                ULONG count = 0;
                ExElement each = 0;
                ExListEnum* e = ExListBeginEnum(group->members);
                while (e && count < n && ExListNext(group->members, e, &each))
                    entries[count++] = MemberEntry{HOBJECT(each), nullptr, nullptr};
                if (e) ExListEndEnum(group->members, e);
                // Front to back, up to the first handle that names no object.
                ULONG woken = 0;
                while (woken < count && (entries[woken].object = vellGetClass()->vellclsQueryObject(entries[woken].handle)))
                    ++woken;
                // If the third of five handles names no object, woken stops at 2, the check
                // against 5 fails, and list and index stay untouched.
                if (EX_ASSERT_TRUE(woken == count, LOC_SORT_CONTENTS)) {
                    char title[VELL_MAX_TITLE];
                    for (ULONG k = 0; k < count; ++k) {
                        entries[k].object->vellQueryTitle(title, sizeof title);
                        entries[k].title = strdup(title);
                    }
                    ExListRemoveAll(group->members);
                    // Emptying the list leaves the index pointing at nodes that are gone, so it is
                    // cleared before new ones are entered. clear keeps the table size, so
                    // refilling need not grow it.
                    group->index->clear();
                    std::qsort(entries, count, sizeof(MemberEntry), compareMembers);
                    for (ULONG k = 0; k < count; ++k) {
                        HOBJECT h = entries[k].object->vellQueryHandle();
                        if (ExListNode* node = ExListAddLastNode(group->members, ExElement(h))) group->index->add(h, node);
                        // Freed one by one, since freeTemp below releases the array but not the
                        // strings it points to.
                        std::free(entries[k].title);
                    }
                    sorted = TRUE;
                }
                g.freeTemp();
                exNotifyOpenViews(EXM_GROUP_CONTENTS_SORTED, MPARAM(group), 0, EX_PANE_CONTENTS);
            }
            g.release();
        }
        exmodel::saveLater(this);
        return sorted;
    });
}
