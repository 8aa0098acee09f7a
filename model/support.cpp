// Helpers shared by the model's methods.
#include <cstdio>
#include <cstring>

#include "model/support.h"

namespace exmodel {

// Supplies the pieces the model's methods share: group records, title rules, the default title
// format, the open-view lookup and the disposal of notification lists. Records and titles come
// from the folder's per-object memory and must go back to the same folder, while the member list
// and index have their own ways of being freed. This function takes void pointers so that a guard
// frame can call it as a callback.
void freeFolderMem(void* folder, void* memory) { static_cast<VellObject*>(folder)->vellFreeMem(memory); }

// The length is checked before anything is written: 47 characters fit with their zero into 48
// bytes, 48 are refused. title must not be NULL.
BOOL copyTitle(char* buffer, const char* title) {
    size_t n = std::strlen(title);
    if (n >= EX_TITLE_SIZE) return FALSE;
    std::memcpy(buffer, title, n + 1);
    return TRUE;
}

int compareTitles(const char* a, const char* b) {
    // strcmp compares as unsigned char, which is exactly the rule.
    return std::strcmp(a, b);
}

// When the title buffer or member list cannot be made, the parts made before it are given back, so
// the caller has nothing to free after NULL.
Group* newGroupRecord(ExGroupModel* folder, const char* location) {
    auto* group = static_cast<Group*>(folder->vellAllocMem(sizeof(Group), nullptr));
    if (!EX_ASSERT_NONNULL(group, location)) return nullptr;
    group->title = static_cast<char*>(folder->vellAllocMem(EX_TITLE_SIZE, nullptr));
    if (!EX_ASSERT_NONNULL(group->title, location)) {
        folder->vellFreeMem(group);
        return nullptr;
    }
    group->title[0] = '\0';
    group->members = ExListNew();
    if (!EX_ASSERT_NONNULL(group->members, location)) {
        folder->vellFreeMem(group->title);
        folder->vellFreeMem(group);
        return nullptr;
    }
    group->index = new ExMemberIndex;
    return group;
}

// The group must already be out of the group list. The record goes last because the other pointers
// are read from it; members are only handles, so their objects are not touched.
void freeGroupRecord(ExGroupModel* folder, Group* group) {
    if (!group) return;
    folder->vellFreeMem(group->title);
    ExListFree(group->members);
    delete group->index;
    folder->vellFreeMem(group);
}

namespace {
char groupTitleFormat[EX_TITLE_SIZE] = "Group %lu";
} // namespace

void setDefaultGroupTitleFormat(const char* format) {
    // Passing the format as an argument to "%s" copies its "%lu" literally. Longer text is cut to
    // fit, and NULL gives an empty format.
    std::snprintf(groupTitleFormat, sizeof groupTitleFormat, "%s", format ? format : "");
}

const char* defaultGroupTitleFormat() { return groupTitleFormat; }

void saveLater(ExGroupModel* folder) { folder->vellSaveDeferred(); }

namespace {
// Adapters that give the host object lock the callback form ExGuardFrame expects; this is not the
// folder lock ExFolderFrame takes.
APIRET requestObjectLock(void* object, ULONG timeoutMs) {
    return static_cast<VellObject*>(object)->vellRequestObjectMutexSem(timeoutMs);
}
APIRET releaseObjectLock(void* object) { return static_cast<VellObject*>(object)->vellReleaseObjectMutexSem(); }
} // namespace

// 0 means either no such view or no lock within the time-out.
HWND queryOpenView(VellObject* folder, ULONG view) {
    ExGuardFrame g(&requestObjectLock, &releaseObjectLock, folder);
    return ExGuarded(__LINE__, g, [&]() -> HWND {
        if (g.request(EX_LOCK_TIMEOUT) != VELL_OK) return 0;
        HWND found = 0;
        for (VellUseItem* u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
             u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, u)) {
            auto* item = reinterpret_cast<VellViewUseItem*>(u);
            if (item->view.view == view) {
                found = item->view.handle;
                break;
            }
        }
        g.release();
        return found;
    });
}

void freeNotifications(ExGroupModel* folder, ExList* list) {
    if (!list) return;
    ExElement e = 0;
    // Taking records off the front empties the list, and 0 ends the loop.
    while ((e = ExListRemoveFirst(list)) != 0) {
        auto* record = reinterpret_cast<ExNotification*>(e);
        // A retired group is freed first, while mp1 can still be read from its record.
        if (record->message == EXM_RETIRED_GROUP) freeGroupRecord(folder, reinterpret_cast<Group*>(record->mp1));
        folder->vellFreeMem(record);
    }
    ExListFree(list);
}

} // namespace exmodel
