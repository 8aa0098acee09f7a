// vellSetup: the class's own setup-string keywords. Each is one row of the table below, looked for
// in every setup string in the table's fixed order. A row's handler checks its value at entry and
// either does what was asked or names the keyword as refused (host/objects/setup_report.h), so that
// a script writer can tell which part of a string did nothing. The answer is FALSE only when
// nothing asked for was done.
#include <cstring>
#include <strings.h>

#include "host/objects/setup.h"
#include "host/objects/setup_report.h"
#include "model/support.h"
#include "shell/hooks.h"
#include "shell/setup.h"
#include "shell/setup_values.h"

namespace {

constexpr ULONG VALUE_SIZE = 1024;
constexpr ULONG CLASS_SIZE = 260;

// A nested folder created by CREATEOBJECT receives the whole setup string; on this thread it must
// not create again, or a CLASS naming this class would create folders without end.
thread_local bool creatingObject = false;

// The guard frame of vellSetup: the folder lock, and whether the hook raised the change depth, so
// that a fault while an object is created does not leave content tracking off for good.
struct SetupFrame : ExFolderFrame {
    using ExFolderFrame::ExFolderFrame;
    volatile bool depthRaised = false;
};

enum class Outcome { Done, Refused, Absent };

// One application of a setup string.
struct SetupCall {
    ExVantrel* folder;
    const char* setup;
    SetupFrame& frame;
    bool groupOrObject = false; // NEWGROUP or CREATEOBJECT is present: the host's own keywords are not applied
    bool done = false;
    bool refused = false;

    // Names the keyword as refused to whoever applies the string (host/objects/setup_report.h).
    Outcome refuse(const char* keyword) {
        VellSetupRefused(keyword);
        return Outcome::Refused;
    }
};

// A group title of 1 to 47 characters. An empty one names nothing; a cut one would never be found
// again by the full title (INGROUP, VIEWGROUP).
bool usableTitle(const char* title) { return *title && std::strlen(title) < EX_TITLE_SIZE; }

// The first group in list order with that title. Under the folder lock, which the caller holds.
Group* findGroup(ExVantrel* folder, const char* title) {
    Group* found = nullptr;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (!found && folder->exGroupListNext(e, &g))
            if (exmodel::compareTitles(g->title, title) == 0) found = g;
        folder->exGroupListEndEnum(e);
    }
    return found;
}

// The same, taking the folder lock itself; NULL when none or the folder is busy.
Group* groupByTitle(ExVantrel* folder, const char* title) {
    if (folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT) != VELL_OK) return nullptr;
    Group* found = findGroup(folder, title);
    folder->exReleaseObjectMutexSem();
    return found;
}

// "handle,group title": the object and the group, or false when there is no comma, no readable
// handle, no group of that title, no object with that handle, or the object is not in this folder.
bool handleAndGroup(ExVantrel* folder, const char* value, VellObject** object, Group** group) {
    HOBJECT handle = 0;
    const char* title = nullptr;
    if (!exsetup::splitHandleAndTitle(value, &handle, &title)) return false;
    *group = groupByTitle(folder, title);
    if (!*group) return false;
    *object = VellQueryObject(handle);
    return *object && (*object)->vellQueryFolder() == folder;
}

// --- the handlers, one per keyword ---------------------------------------------------------------

Outcome standardGroups(SetupCall& c, const char* key, const char*) {
    if (ExStartStandardGroups(c.folder) != VELL_OK) return c.refuse(key);
    return Outcome::Done;
}

Outcome renameMiscGroup(SetupCall& c, const char* key, const char* title) {
    if (!usableTitle(title)) return c.refuse(key);
    Group* misc = c.folder->exQueryMiscGroup();
    if (!misc || !c.folder->exSetGroupTitle(misc, title)) return c.refuse(key);
    return Outcome::Done;
}

Outcome viewGroup(SetupCall& c, const char* key, const char* title) {
    if (!c.frame.lock()) return c.refuse(key); // busy for 10 s
    Group* shown = findGroup(c.folder, title);
    if (shown) {
        c.folder->exSetSelectedGroupTitle(shown->title);
        c.folder->exNotifyOpenViews(EXM_SELECT_GROUP, MPARAM(shown), 0, EX_PANE_NONE);
    }
    c.frame.release();
    return shown ? Outcome::Done : c.refuse(key);
}

Outcome moveToGroup(SetupCall& c, const char* key, const char* value) {
    VellObject* object = nullptr;
    Group* group = nullptr;
    if (!handleAndGroup(c.folder, value, &object, &group)) return c.refuse(key);
    c.folder->exRemoveObjectFromGroup(object, nullptr);
    c.folder->exAddObjectToGroup(object, group);
    return Outcome::Done;
}

Outcome addToGroup(SetupCall& c, const char* key, const char* value) {
    VellObject* object = nullptr;
    Group* group = nullptr;
    if (!handleAndGroup(c.folder, value, &object, &group)) return c.refuse(key);
    c.folder->exAddObjectToGroup(object, group);
    return Outcome::Done;
}

Outcome removeFromGroup(SetupCall& c, const char* key, const char* value) {
    VellObject* object = nullptr;
    Group* group = nullptr;
    if (!handleAndGroup(c.folder, value, &object, &group)) return c.refuse(key);
    // An object is never taken out of its last group this way.
    if (c.folder->exGroupsIncludeCount(object) <= 1) return c.refuse(key);
    c.folder->exRemoveObjectFromGroup(object, group);
    return Outcome::Done;
}

// "handle,title": takes the object out of that group, as a file is removed from a folder; an
// object then in no group goes to the misc group. Refused for the misc group when that is the
// object's only group (nothing would change), and for a group that does not hold it.
Outcome ungroupObject(SetupCall& c, const char* key, const char* value) {
    VellObject* object = nullptr;
    Group* group = nullptr;
    if (!handleAndGroup(c.folder, value, &object, &group)) return c.refuse(key);
    if (!c.frame.lock()) return c.refuse(key);
    Group* misc = c.folder->exQueryMiscGroup();
    bool held = c.folder->exGroupObjectListIncludes(group, object->vellQueryHandle());
    bool last = c.folder->exGroupsIncludeCount(object) <= 1;
    bool done = held && misc && !(last && group == misc) && c.folder->exRemoveObjectFromGroup(object, group);
    if (done && last) c.folder->exAddObjectToGroup(object, misc);
    c.frame.release();
    return done ? Outcome::Done : c.refuse(key);
}

Outcome newGroup(SetupCall& c, const char* key, const char* title) {
    if (!usableTitle(title)) return c.refuse(key);
    // One hold for the lookup and the add, so two strings cannot both add the same title.
    if (!c.frame.lock()) return c.refuse(key); // busy for 10 s
    bool there = findGroup(c.folder, title) || c.folder->exAddGroupAfter(title, nullptr);
    c.frame.release();
    return there ? Outcome::Done : c.refuse(key);
}

// Puts an object the host created (or updated) into the INGROUP group, else the misc group. An
// object of another folder (an update of an existing object id) joins no group of this one.
void placeCreated(SetupCall& c, VellObject* created) {
    char inGroup[VALUE_SIZE];
    bool named = exsetup::readValue(c.setup, "INGROUP", inGroup, sizeof inGroup) != exsetup::ValueRead::Absent;
    if (created->vellQueryFolder() != c.folder) {
        if (named) c.refuse("INGROUP");
        return;
    }
    if (!c.frame.lock()) {
        c.refuse("INGROUP"); // the new object is in no group
        return;
    }
    Group* target = named ? findGroup(c.folder, inGroup) : nullptr;
    if (named && !target) c.refuse("INGROUP"); // no such group: the misc group takes the object
    if (!target) target = c.folder->exQueryMiscGroup();
    if (target) c.folder->exAddObjectToGroup(created, target);
    c.frame.release();
}

Outcome createObject(SetupCall& c, const char* key, const char* title) {
    char className[CLASS_SIZE];
    switch (exsetup::readValue(c.setup, "CLASS", className, sizeof className)) {
    case exsetup::ValueRead::Absent: return c.refuse(key);
    case exsetup::ValueRead::TooLong: return c.refuse("CLASS");
    case exsetup::ValueRead::Read: break;
    }
    ULONG option = exsetup::existsOption(c.setup);
    char path[VELL_MAX_PATH] = "";
    c.folder->vellQueryFullPath(path, sizeof path);
    // While the depth is raised, content tracking leaves the new object to this step.
    c.folder->exBeginChanges();
    c.frame.depthRaised = true;
    creatingObject = true;
    HOBJECT handle = VellCreateObject(className, title, c.setup, path, option);
    creatingObject = false;
    c.frame.depthRaised = false;
    c.folder->exEndChanges();
    VellObject* created = handle ? VellQueryObject(handle) : nullptr;
    if (!created) return c.refuse(key); // the host created (or updated) none
    placeCreated(c, created);
    return Outcome::Done;
}

// TRUE for the class's own keywords and CREATEOBJECT's arguments, without regard to case.
bool isClassKeyword(const char* keyword);

// The keywords the host's folder class knows are applied only when the string holds neither
// NEWGROUP nor CREATEOBJECT (with CREATEOBJECT they go to the new object instead).
Outcome hostKeywords(SetupCall& c, const char*, const char*) {
    if (c.groupOrObject) return Outcome::Absent;
    bool asked = false;
    VellForEachSetupKeyword(
        c.setup, [](void* context, const char* keyword) { *static_cast<bool*>(context) |= !isClassKeyword(keyword); },
        &asked);
    BOOL answer = c.folder->VellFolder::vellSetup(c.setup);
    if (!answer) return Outcome::Refused; // the host says nothing more of which one
    return asked ? Outcome::Done : Outcome::Absent;
}

Outcome queryLength(SetupCall& c, const char* key, const char* name) {
    if (!exsetup::answerGroupQuery(c.folder, name, false)) return c.refuse(key);
    return Outcome::Done;
}

Outcome queryContent(SetupCall& c, const char* key, const char* name) {
    if (!exsetup::answerGroupQuery(c.folder, name, true)) return c.refuse(key);
    return Outcome::Done;
}

// A second title beside a keyword's own: RENAMEGROUP's NEWTITLE, MOVEGROUP's AFTERGROUP. Titles may
// hold any character, commas too, so the second one is a value of its own. Absent reads as "".
bool argumentTitle(SetupCall& c, const char* argument, char* title, ULONG size) {
    if (exsetup::readValue(c.setup, argument, title, size) == exsetup::ValueRead::TooLong) {
        c.refuse(argument);
        return false;
    }
    return true;
}

// "old title" with NEWTITLE=new title: renames that group. No other group may take the misc
// group's title, as in the Group View: it is how the misc group is found again.
Outcome renameGroup(SetupCall& c, const char* key, const char* title) {
    char newTitle[VALUE_SIZE];
    if (!argumentTitle(c, "NEWTITLE", newTitle, sizeof newTitle)) return c.refuse(key);
    if (!usableTitle(newTitle)) return c.refuse(key);
    if (!c.frame.lock()) return c.refuse(key); // busy for 10 s
    Group* group = findGroup(c.folder, title);
    Group* misc = c.folder->exQueryMiscGroup();
    Group* taken = findGroup(c.folder, newTitle);
    bool renamed = group && (!taken || taken == group) &&
                   (group == misc || !misc || exmodel::compareTitles(misc->title, newTitle) != 0) &&
                   c.folder->exSetGroupTitle(group, newTitle);
    c.frame.release();
    return renamed ? Outcome::Done : c.refuse(key);
}

// Removes a group that holds no member. A group with members is refused rather than emptied into
// the misc group, so a script that saw it empty never moves members somebody added meanwhile. The
// misc group is never removed.
Outcome deleteGroup(SetupCall& c, const char* key, const char* title) {
    if (!c.frame.lock()) return c.refuse(key);
    Group* group = findGroup(c.folder, title);
    bool removable = group && group != c.folder->exQueryMiscGroup() && c.folder->exGroupObjectListCount(group) == 0;
    // The model takes its own hold again; the folder lock is recursive for its holder.
    bool removed = removable && c.folder->exRemoveGroup(group);
    c.frame.release();
    return removed ? Outcome::Done : c.refuse(key);
}

// "title" with AFTERGROUP=title: puts the group after that one, first when AFTERGROUP is empty or
// absent.
Outcome moveGroup(SetupCall& c, const char* key, const char* title) {
    char afterTitle[VALUE_SIZE];
    if (!argumentTitle(c, "AFTERGROUP", afterTitle, sizeof afterTitle)) return c.refuse(key);
    if (!c.frame.lock()) return c.refuse(key);
    Group* group = findGroup(c.folder, title);
    Group* after = *afterTitle ? findGroup(c.folder, afterTitle) : nullptr;
    bool moved = group && (!*afterTitle || (after && after != group)) && c.folder->exMoveGroupAfter(group, after);
    c.frame.release();
    return moved ? Outcome::Done : c.refuse(key);
}

struct Keyword {
    const char* name; // NULL: the host's own keywords, at their place in the order
    Outcome (*handle)(SetupCall& call, const char* keyword, const char* value);
    bool insteadOfHost; // when present, the host's own keywords are not applied to the folder
};

// In this order, each looked for in every setup string. Values are read into 1024 bytes (260 for
// CLASS); a longer value is refused rather than cut.
const Keyword KEYWORDS[] = {
    // Starts the standard-groups thread; the value is ignored.
    {"CREATESTANDARDGROUPS", &standardGroups},
    // Renames the misc group.
    {"RENAMEDEFAULTGROUP", &renameMiscGroup},
    // Makes the group of that title the selected group and tells open Group Views to show it.
    {"VIEWGROUP", &viewGroup},
    // "handle,title": takes the object out of all its groups and puts it in that group.
    {"MOVEOBJECTHANDLETOGROUP", &moveToGroup},
    // "handle,title": adds the object to that group as well.
    {"ADDOBJECTHANDLETOGROUP", &addToGroup},
    // "handle,title": takes the object out of that group, unless it would be left in none.
    {"REMOVEOBJECTHANDLEFROMGROUP", &removeFromGroup},
    // "handle,title": takes the object out of that group; one left in no group goes to the misc group.
    {"UNGROUPOBJECTHANDLE", &ungroupObject},
    // Appends a group of that title unless one exists.
    {"NEWGROUP", &newGroup, true},
    // "title" with NEWTITLE=title: renames the group (not to the misc group's title).
    {"RENAMEGROUP", &renameGroup},
    // "title" with AFTERGROUP=title (empty: first): moves the group in the folder's order.
    {"MOVEGROUP", &moveGroup},
    // Removes the group of that title when it holds no member (never the misc group).
    {"DELETEGROUP", &deleteGroup},
    // Has the host create an object of CLASS with that title in the folder (IFEXISTS: REPLACE or
    // UPDATE) and places it in the INGROUP group, else in the misc group.
    {"CREATEOBJECT", &createObject, true},
    // The keywords of the host's folder class, when neither NEWGROUP nor CREATEOBJECT is present.
    {nullptr, &hostKeywords},
    // Writes the length of the group content block into the named shared memory.
    {"QUERYGROUPCONTENTLENGTH", &queryLength},
    // Writes the group content block into the named shared memory.
    {"QUERYGROUPCONTENT", &queryContent},
};

bool isClassKeyword(const char* keyword) {
    for (const Keyword& k : KEYWORDS)
        if (k.name && strcasecmp(k.name, keyword) == 0) return true;
    for (const char* argument : {"CLASS", "IFEXISTS", "INGROUP", "NEWTITLE", "AFTERGROUP"})
        if (strcasecmp(argument, keyword) == 0) return true;
    return false;
}

} // namespace

BOOL ExVantrel::vellSetup(const char* setup) {
    SetupFrame g(this);
    BOOL result = ExGuarded(__LINE__, g, [&]() -> BOOL {
        SetupCall call{this, setup, g};
        char value[VALUE_SIZE];
        for (const Keyword& k : KEYWORDS) {
            Outcome outcome = Outcome::Absent;
            if (!k.name) {
                outcome = k.handle(call, nullptr, nullptr);
            } else if (exsetup::ValueRead read = exsetup::readValue(setup, k.name, value, sizeof value);
                       read != exsetup::ValueRead::Absent && !(k.handle == &createObject && creatingObject)) {
                // (A folder made by an outer CREATEOBJECT does not look for CREATEOBJECT.)
                call.groupOrObject |= k.insteadOfHost;
                outcome = read == exsetup::ValueRead::TooLong ? call.refuse(k.name) : k.handle(call, k.name, value);
            }
            call.done |= outcome == Outcome::Done;
            call.refused |= outcome == Outcome::Refused;
        }
        return call.done || !call.refused ? TRUE : FALSE;
    });
    if (g.depthRaised) {
        creatingObject = false;
        exEndChanges();
    }
    return result;
}
