// vellSetup: the class's own setup-string keywords, each looked for in every setup string in a
// fixed order.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "model/model.h"
#include "shell/hooks.h"
#include "shell/setup.h"

namespace {

constexpr ULONG VALUE_SIZE = 1024;
constexpr ULONG CLASS_SIZE = 260;

// A nested folder created by CREATEOBJECT receives the whole setup string; on this thread it must
// not create again, or a CLASS naming this class would create folders without end.
thread_local bool creatingObject = false;

// Text of a keyword's value, or FALSE when the keyword is absent.
BOOL scan(const char* setup, const char* key, char* value, ULONG size) {
    value[0] = '\0';
    return VellScanSetupString(setup, key, value, size);
}

// The first group in list order with that title, under the folder lock; NULL when none or busy.
Group* groupByTitle(ExVantrel* folder, const char* title) {
    Group* found = nullptr;
    if (folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT) != VELL_OK) return nullptr;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (!found && folder->exGroupListNext(e, &g))
            if (exmodel::compareTitles(g->title, title) == 0) found = g;
        folder->exGroupListEndEnum(e);
    }
    folder->exReleaseObjectMutexSem();
    return found;
}

// "handle,group title": the object (held by this folder) and the group, or FALSE.
BOOL handleAndGroup(ExVantrel* folder, const char* value, VellObject** object, Group** group) {
    const char* comma = std::strchr(value, ',');
    if (!comma) return FALSE;
    char digits[VALUE_SIZE];
    size_t n = size_t(comma - value);
    std::memcpy(digits, value, n);
    digits[n] = '\0';
    unsigned handle = 0;
    if (std::sscanf(digits, "%x", &handle) != 1) handle = 0;
    *group = groupByTitle(folder, comma + 1);
    if (!*group || !handle) return FALSE;
    *object = VellQueryObject(handle);
    return *object && (*object)->vellQueryFolder() == folder;
}

ULONG existsOption(const char* setup) {
    char value[VALUE_SIZE];
    if (!scan(setup, "IFEXISTS", value, sizeof value)) return VELL_CO_FAILIFEXISTS;
    if (strcasecmp(value, "REPLACE") == 0) return VELL_CO_REPLACEIFEXISTS;
    if (strcasecmp(value, "UPDATE") == 0) return VELL_CO_UPDATEIFEXISTS;
    return VELL_CO_FAILIFEXISTS;
}

// The guard frame of vellSetup: the folder lock, and whether the hook raised the change depth, so
// that a fault while an object is created does not leave content tracking off for good.
struct SetupFrame : ExFolderFrame {
    using ExFolderFrame::ExFolderFrame;
    volatile bool depthRaised = false;
};

} // namespace

BOOL ExVantrel::vellSetup(const char* setup) {
    SetupFrame g(this);
    BOOL result = ExGuarded(__LINE__, g, [&]() -> BOOL {
        BOOL result = FALSE;
        char value[VALUE_SIZE];
        VellObject* object = nullptr;
        Group* group = nullptr;

        if (scan(setup, "CREATESTANDARDGROUPS", value, sizeof value)) ExStartStandardGroups(this);

        if (scan(setup, "RENAMEDEFAULTGROUP", value, sizeof value))
            if (Group* misc = exQueryMiscGroup()) exSetGroupTitle(misc, value);

        if (scan(setup, "VIEWGROUP", value, sizeof value) && g.lock()) {
            if (Group* shown = groupByTitle(this, value)) {
                exSetSelectedGroupTitle(shown->title);
                exNotifyOpenViews(EXM_SELECT_GROUP, MPARAM(shown), 0, EX_PANE_NONE);
            }
            g.release();
        }

        if (scan(setup, "MOVEOBJECTHANDLETOGROUP", value, sizeof value) &&
            handleAndGroup(this, value, &object, &group)) {
            result = TRUE;
            exRemoveObjectFromGroup(object, nullptr);
            exAddObjectToGroup(object, group);
        }
        if (scan(setup, "ADDOBJECTHANDLETOGROUP", value, sizeof value) &&
            handleAndGroup(this, value, &object, &group)) {
            result = TRUE;
            exAddObjectToGroup(object, group);
        }
        if (scan(setup, "REMOVEOBJECTHANDLEFROMGROUP", value, sizeof value) &&
            handleAndGroup(this, value, &object, &group) && exGroupsIncludeCount(object) > 1) {
            result = TRUE;
            exRemoveObjectFromGroup(object, group);
        }

        char title[EX_TITLE_SIZE];
        bool newGroup = scan(setup, "NEWGROUP", title, sizeof title);
        bool createObject = !creatingObject && scan(setup, "CREATEOBJECT", value, sizeof value);
        if (!newGroup && !createObject) {
            result = VellFolder::vellSetup(setup);
        } else {
            result = TRUE;
            if (newGroup) {
                // A title of 48 characters or more is refused, as exSetGroupTitle refuses it: a cut
                // title would never be found again by the full one. The answer says so.
                LONG length = VellSetupValueLength(setup, "NEWGROUP");
                if (length >= LONG(EX_TITLE_SIZE)) {
                    result = FALSE;
                } else if (!groupByTitle(this, title)) {
                    exAddGroupAfter(title, nullptr);
                }
            }
            char className[CLASS_SIZE];
            if (createObject && scan(setup, "CLASS", className, sizeof className)) {
                ULONG option = existsOption(setup);
                char path[VELL_MAX_PATH] = "";
                vellQueryFullPath(path, sizeof path);
                // While the depth is raised, content tracking leaves the new object to this step.
                exBeginChanges();
                g.depthRaised = true;
                creatingObject = true;
                HOBJECT handle = VellCreateObject(className, value, setup, path, option);
                creatingObject = false;
                g.depthRaised = false;
                exEndChanges();
                VellObject* created = handle ? VellQueryObject(handle) : nullptr;
                if (created && g.lock()) {
                    char inGroup[VALUE_SIZE];
                    Group* target = scan(setup, "INGROUP", inGroup, sizeof inGroup) ? groupByTitle(this, inGroup) : nullptr;
                    if (!target) target = exQueryMiscGroup();
                    if (target) exAddObjectToGroup(created, target);
                    g.release();
                }
            }
        }

        if (scan(setup, "QUERYGROUPCONTENTLENGTH", value, sizeof value)) exsetup::answerGroupQuery(this, value, false);
        if (scan(setup, "QUERYGROUPCONTENT", value, sizeof value)) exsetup::answerGroupQuery(this, value, true);
        return result;
    });
    if (g.depthRaised) {
        creatingObject = false;
        exEndChanges();
    }
    return result;
}
