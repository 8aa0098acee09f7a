// The requests of other programs carried out on the object model.
#include "vell/shell/requests.h"

#include "host/sys/profile.h"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "host/client.h"
#include "host/objects/setup.h"
#include "host/objects/setup_report.h"
#include "host/sys/module.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// An empty answer when the text fits, else the refusal that says which argument was too long.
template <class T>
bool tooLong(const std::string& what, const std::string& text, size_t limit, Answer<T>* out) {
    // The limit is inclusive: with a limit of 10, ten bytes pass and eleven are refused, counted
    // in bytes and not characters. False leaves *out untouched; true means *out holds the finished
    // refusal, which lets callers chain these checks with || and return the one that failed.
    if (text.size() <= limit) return false;
    *out = refuse<T>(VELLERR_INVALID_PARAMETER, what + " of " + std::to_string(text.size()) +
                                                    " bytes is longer than the limit of " + std::to_string(limit));
    return true;
}

// The counterpart of tooLong with the same contract: true means *out was filled with a refusal and
// the caller must return it. It knows nothing of length, so a name that must be both present and
// short needs both checks.
template <class T>
bool emptyName(const std::string& what, const std::string& text, Answer<T>* out) {
    if (!text.empty()) return false;
    *out = refuse<T>(VELLERR_INVALID_PARAMETER, "no " + what + " given");
    return true;
}

// Checks that the module exports what the class manager takes from it (the class's creation
// function and class data), from its dynamic symbol table alone: nothing of a module runs before
// it passed, so a registration never loads a library that cannot serve the class (nor runs its
// constructors).
Answer<bool> checkModule(const std::string& className, const std::string& module) {
    // For a class Foo this asks for FooNewClass and then FooClassData. The first symbol that fails
    // ends the loop, so the refusal names one symbol even when both are absent.
    for (const std::string& symbol : {className + "NewClass", className + "ClassData"}) {
        char why[512] = "";
        APIRET rc = VellCheckModuleExport(why, sizeof why, module.c_str(), symbol.c_str());
        if (rc == VELL_OK) continue;
        // A missing export has its own code, because the library itself could be read and only the
        // class is absent from it. The failures below concern the file and share
        // VELLERR_CLASS_MODULE, told apart by their text.
        if (rc == VELLERR_PROC_NOT_FOUND)
            return refuse<bool>(VELLERR_CLASS_NO_EXPORT, "class library " + module + " does not export " + symbol +
                                                             ", so it has no class " + className);
        std::string reason = rc == VELLERR_FILE_NOT_FOUND   ? "not found"
                             : rc == VELLERR_PATH_NOT_FOUND ? "its folder does not exist"
                             : rc == VELLERR_BAD_FORMAT     ? "not a loadable module"
                                                            : "cannot be read";
        if (why[0]) reason += std::string(" (") + why + ")";
        return refuse<bool>(VELLERR_CLASS_MODULE, "class library " + module + ": " + reason);
    }
    // Success has code VELL_OK but value false, since only the code counts for ok(). A caller that
    // hands this answer on must set the value itself, as registerClass does.
    return {};
}

// The host's own classes and metaclasses: a registration under one of these names would put a
// library in the place of the host's class.
bool hostClassName(const std::string& name) {
    static const char* const kHost[] = {"VellObject", "VellFileSystem", "VellDataFile", "VellFolder",
                                        "VellDesktop", "VellAbstract",   "VellProgram",  "VellShadow"};
    // The metaclass prefix is taken off once, so M_VellFolder is compared as VellFolder and one
    // list covers both kinds. The comparison is case-sensitive, and a name shorter than the prefix
    // simply does not match it.
    std::string bare = name.compare(0, 2, "M_") == 0 ? name.substr(2) : name;
    for (const char* h : kHost)
        if (bare == h) return true;
    return false;
}

} // namespace

// Checks run from the cheapest to the most far-reaching: the text of the arguments, the reserved
// names, the module's symbol table, a trial build, the real build and last the write to the class
// table. Each step relies on the ones before it having passed, so the order must be kept.
Answer<bool> registerClass(const std::string& className, const std::string& module) {
    Answer<bool> a;
    if (emptyName("class name", className, &a) || emptyName("module", module, &a) ||
        tooLong("class name", className, kMaxName, &a) || tooLong("module", module, kMaxObject, &a))
        return a;
    if (hostClassName(className))
        return refuse<bool>(VELLERR_NOT_ALLOWED, "class " + className + " is the host's own; a class library cannot take its place");
    a = checkModule(className, module);
    if (!a.ok()) return a;
    // The class is built before the registration is written, so a class that cannot be had never
    // stays registered: first in a process of its own (a library that faults, aborts or exits there
    // ends that process, not the shell), then here.
    char why[512] = "";
    APIRET rc = VellClassMgrProbeClass(className.c_str(), module.c_str(), why, sizeof why);
    M_VellObject* cls = nullptr;
    // Reached only when the probe succeeded. Both calls write to the same rc and why, so the one
    // test below reports whichever of them failed.
    if (rc == VELL_OK) rc = VellClassMgrBuildClass(className.c_str(), module.c_str(), &cls, why, sizeof why);
    if (rc != VELL_OK) return refuse<bool>(rc, why[0] ? why : "class " + className + " cannot be built from " + module);
    if (!VellRegisterClass(className.c_str(), module.c_str()))
        return refuse<bool>(VELLERR_IO, "the class table in the profile could not be written");
    a.value = true;
    return a;
}

Answer<bool> deregisterClass(const std::string& className) {
    Answer<bool> a;
    if (emptyName("class name", className, &a) || tooLong("class name", className, kMaxName, &a)) return a;
    if (!VellDeregisterClass(className.c_str()))
        return refuse<bool>(VELLERR_CLASS_NOT_REGISTERED, "class " + className + " is not registered");
    a.value = true;
    return a;
}

// Asks for the size first, then fetches the entries into a buffer of that size and follows their
// next links. The names are copied into strings because the entries live in a buffer that is gone
// on return.
Answer<std::vector<ClassEntry>> listClasses() {
    Answer<std::vector<ClassEntry>> a;
    ULONG size = 0;
    VellEnumClasses(nullptr, &size);
    // The division rounds down and one is added, so a size of 100 with entries of 40 bytes gives
    // three entries, or 120 bytes. A size of 0 still gives one, which keeps the pointer of the
    // second call from being null, the form used above to ask for the size.
    std::vector<VellClassListEntry> buf(size / sizeof(VellClassListEntry) + 1);
    size = ULONG(buf.size() * sizeof(VellClassListEntry));
    if (!VellEnumClasses(buf.data(), &size)) return refuse<std::vector<ClassEntry>>(VELLERR_IO, "the class table cannot be read");
    // An empty table is a success with an empty list. Without this return the walk would take the
    // zeroed first entry of the buffer for a class.
    if (size == 0) return a;
    for (auto* e = buf.data(); e; e = e->next) a.value.push_back({e->className, e->module});
    return a;
}

Answer<HOBJECT> createObject(const std::string& className, const std::string& title, const std::string& setup,
                             const std::string& location, ULONG option) {
    Answer<HOBJECT> a;
    if (emptyName("class name", className, &a) || tooLong("class name", className, kMaxName, &a) ||
        tooLong("title", title, kMaxName, &a) || tooLong("setup string", setup, kMaxSetup, &a))
        return a;
    // One comparison is enough because the options run from 0 to 2 with update as the highest. An
    // option added above it needs a new bound here and a new text.
    if (option > VELL_CO_UPDATEIFEXISTS)
        return refuse<HOBJECT>(VELLERR_INVALID_PARAMETER,
                               "option " + std::to_string(option) + " is none of fail (0), replace (1), update (2)");
    char why[512] = "";
    M_VellObject* cls = nullptr;
    APIRET rc = VellClassMgrFindClass(className.c_str(), 0, 0, &cls, why, sizeof why);
    if (rc != VELL_OK) return refuse<HOBJECT>(rc, why[0] ? why : "class " + className + " not found");
    if (!cls->vellIsInstantiable())
        return refuse<HOBJECT>(VELLERR_NOT_ALLOWED, "class " + className + " cannot have objects");
    // The location is resolved for Use::Target before the object id is looked at, so a bad
    // location is what the client hears of when both are wrong.
    auto where = resolveObject(location, Use::Target);
    if (!where.ok()) return refuse<HOBJECT>(where.code, "location: " + where.text);
    // Updating or replacing an object that has the setup string's object id changes that object:
    // it must be one requests may change.
    if (option != VELL_CO_FAILIFEXISTS) {
        // The id is a part of the setup string, whose length was held to kMaxSetup above, so a
        // buffer of that size has room for it.
        std::string id(kMaxSetup, '\0');
        if (VellScanSetupString(setup.c_str(), "OBJECTID", id.data(), ULONG(id.size()))) {
            // Cuts the buffer at the terminator. Otherwise the id would carry its padding of NUL
            // bytes into resolveObject, which takes the length from the string.
            id.resize(std::strlen(id.c_str()));
            // An id that no object has yet is let through, because the creation then makes a new
            // object and changes none.
            if (VellQueryObjectHandle(id.c_str())) {
                auto existing = resolveObject(id, Use::Change);
                if (!existing.ok()) return refuse<HOBJECT>(existing.code, "object id: " + existing.text);
            }
        }
    }
    // The cast also gives null for an object of another kind, so passing the location rule alone
    // does not make something a folder.
    auto* folder = dynamic_cast<VellFolder*>(where.value);
    if (!folder) return refuse<HOBJECT>(VELLERR_INVALID_PARAMETER, "location " + location + " is not a folder");
    std::string folderPath = folder->vellQueryPath();
    rc = VELL_OK;
    a.value = VellCreateObject(className.c_str(), title.c_str(), setup.c_str(), folderPath.c_str(), option, &rc);
    if (a.value) return a;
    // A handle of 0 means failure, and rc says which. VELL_OK is a case of its own here and must
    // be answered with another code, since a refusal that carried VELL_OK would read as success
    // through ok().
    switch (rc) {
    case VELLERR_OBJECT_EXISTS:
        return refuse<HOBJECT>(rc, "an object with the object id of the setup string exists already "
                                   "(ask to update or replace it)");
    case VELLERR_BAD_TITLE:
        return refuse<HOBJECT>(rc, "title '" + title + "' cannot name an object");
    case VELLERR_NOT_ALLOWED:
        return refuse<HOBJECT>(rc, "the existing object with that object id may not be replaced");
    case VELLERR_ALREADY_EXISTS:
        return refuse<HOBJECT>(rc, "no free name for '" + title + "' in " + folderPath);
    case VELL_OK:
        // Update of an existing object whose setup hook said FALSE.
        return refuse<HOBJECT>(VELLERR_NOT_ALLOWED, "the existing object refused the setup string");
    default:
        return refuse<HOBJECT>(rc ? rc : VELLERR_SHELL_FAILED,
                               "the object could not be created in " + folderPath + " (error " + std::to_string(rc) + ")");
    }
}

Answer<SetupAnswer> setObjectData(const std::string& object, const std::string& setup) {
    Answer<SetupAnswer> a;
    if (tooLong("setup string", setup, kMaxSetup, &a)) return a;
    auto o = resolveObject(object, Use::Change);
    if (!o.ok()) return refuse<SetupAnswer>(o.code, o.text);
    // Must exist before vellSetup runs, as it gathers the keywords that are refused during that
    // call; they are read from it afterwards.
    VellSetupRefusals refusals;
    // A FALSE from the hook is not a refusal of the request: the answer stays ok() and the client
    // learns of it from the answer field and the list of refused keywords.
    a.value.answer = o.value->vellSetup(setup.c_str()) ? TRUE : FALSE;
    a.value.refused = refusals.keywords();
    return a;
}

Answer<bool> flushSaves() {
    VellFlushDeferredSaves();
    char why[1024];
    // The flush gives no result here, so the state of the profile is asked for afterwards. Asking
    // before the flush would miss damage met while writing.
    if (VellPrfDamaged(why, sizeof why)) return refuse<bool>(VELLERR_IO, why);
    Answer<bool> a;
    a.value = true;
    return a;
}

Answer<bool> destroyObject(const std::string& object) {
    auto o = resolveObject(object, Use::Change);
    if (!o.ok()) return refuse<bool>(o.code, o.text);
    // Compared by object and not by name, so the desktop is recognised whether the client gave its
    // handle, its id or its path.
    if (o.value == VellQueryDesktop()) return refuse<bool>(VELLERR_NOT_ALLOWED, "the desktop cannot be destroyed");
    // Read before vellDelete, so that the refusal text does not have to ask the object anything
    // once its deletion has been tried.
    std::string title = o.value->vellQueryTitle();
    if (!o.value->vellDelete())
        return refuse<bool>(VELLERR_NOT_ALLOWED, "object " + object + " (" + title + ") refused to be destroyed");
    Answer<bool> a;
    a.value = true;
    return a;
}

Answer<ObjectInfo> queryObject(const std::string& object) {
    auto o = resolveObject(object, Use::Look);
    if (!o.ok()) return refuse<ObjectInfo>(o.code, o.text);
    Answer<ObjectInfo> a;
    VellObject* obj = o.value;
    a.value.handle = obj->vellQueryHandle();
    a.value.className = obj->vellGetClassName();
    a.value.title = obj->vellQueryTitle();
    // An object without a folder keeps the handle 0, and below one that is not in the file system
    // keeps an empty path. Neither is an error.
    if (VellFolder* f = obj->vellQueryFolder()) a.value.folder = f->vellQueryHandle();
    if (auto* fs = dynamic_cast<VellFileSystem*>(obj)) a.value.path = fs->vellQueryPath();
    return a;
}

Answer<std::vector<ContentEntry>> listContents(const std::string& folderName) {
    using A = Answer<std::vector<ContentEntry>>;
    auto o = resolveObject(folderName, Use::Look);
    if (!o.ok()) return refuse<std::vector<ContentEntry>>(o.code, o.text);
    auto* folder = dynamic_cast<VellFolder*>(o.value);
    if (!folder) return refuse<std::vector<ContentEntry>>(VELLERR_INVALID_PARAMETER, folderName + " is not a folder");
    // Contents are read from the directory before the walk, which by itself would list only what
    // is already in memory.
    if (!folder->vellPopulate())
        return refuse<std::vector<ContentEntry>>(VELLERR_IO, "the directory of " + folderName + " cannot be read");
    // The walk holds the object lock so contents joining or leaving meanwhile cannot break it.
    if (folder->vellRequestObjectMutexSem(10000) != VELL_OK)
        return refuse<std::vector<ContentEntry>>(VELLERR_TIMEOUT, "folder " + folderName + " stayed busy for 10 s");
    A a;
    // Null asks for the first object and each object then leads to the next. Handle, class and
    // title are copied while the lock is held, so the answer keeps no pointer to an object that
    // may leave later.
    for (VellObject* c = folder->vellQueryContent(nullptr); c; c = folder->vellQueryContent(c))
        a.value.push_back({c->vellQueryHandle(), c->vellGetClassName(), c->vellQueryTitle()});
    // Every path after the lock was gained must come through here; a return added inside the walk
    // would leave the folder locked.
    folder->vellReleaseObjectMutexSem();
    return a;
}

namespace {

// The object and the target folder of a copy, move, shadow or template request, both checked.
struct Placement {
    VellObject* object = nullptr;
    VellFolder* folder = nullptr;
};

// The object is checked before the folder, so its refusal wins when both are bad. The pointers are
// of use only when the answer is ok(): a refusal is a fresh answer in which both are null.
Answer<Placement> place(const std::string& object, Use use, const std::string& folderName) {
    Answer<Placement> a;
    auto o = resolveObject(object, use);
    if (!o.ok()) return refuse<Placement>(o.code, o.text);
    auto f = resolveObject(folderName, Use::Target);
    if (!f.ok()) return refuse<Placement>(f.code, "target folder: " + f.text);
    a.value.folder = dynamic_cast<VellFolder*>(f.value);
    if (!a.value.folder) return refuse<Placement>(VELLERR_INVALID_PARAMETER, folderName + " is not a folder");
    a.value.object = o.value;
    return a;
}

// The answer for an operation whose result is made (NULL when it failed): a refusal that names the
// object's style when that forbids the operation, else one that says the operation itself failed.
Answer<HOBJECT> made(VellObject* made, VellObject* object, ULONG forbidding, const std::string& what,
                     const std::string& objectName, const std::string& folderName) {
    Answer<HOBJECT> a;
    if (made) {
        a.value = made->vellQueryHandle();
        return a;
    }
    // The style is looked at only after the operation failed, to explain it, and does not decide
    // whether it is tried. With forbidding 0 this test is never true and the general refusal
    // follows.
    if (object->vellQueryStyle() & forbidding)
        return refuse<HOBJECT>(VELLERR_NOT_ALLOWED, objectName + " (" + object->vellQueryTitle() + ") may not be " + what);
    return refuse<HOBJECT>(VELLERR_SHELL_FAILED, objectName + " (" + object->vellQueryTitle() + ") could not be " +
                                                      what + " into " + folderName +
                                                      " (a folder into itself, a full disk or no free name)");
}

} // namespace

Answer<HOBJECT> copyObject(const std::string& object, const std::string& folder) {
    // The original is held to the rule for Use::Change although a copy is made of it, which is
    // stricter than the Use::Look that a shadow asks for.
    auto p = place(object, Use::Change, folder);
    if (!p.ok()) return refuse<HOBJECT>(p.code, p.text);
    VellObject* copy = p.value.object->vellCopy(p.value.folder, FALSE);
    return made(copy, p.value.object, VELL_STYLE_NOCOPY, "copied", object, folder);
}

Answer<HOBJECT> moveObject(const std::string& object, const std::string& folder) {
    auto p = place(object, Use::Change, folder);
    if (!p.ok()) return refuse<HOBJECT>(p.code, p.text);
    if (p.value.object == VellQueryDesktop()) return refuse<HOBJECT>(VELLERR_NOT_ALLOWED, "the desktop cannot be moved");
    bool moved = p.value.object->vellMoveObject(p.value.folder);
    // The move yields a yes or no while made expects an object, so the moved object stands for its
    // own result and its unchanged handle is the answer.
    return made(moved ? p.value.object : nullptr, p.value.object, VELL_STYLE_NOMOVE, "moved", object, folder);
}

Answer<HOBJECT> createShadow(const std::string& object, const std::string& folder) {
    // A shadow changes nothing of its original: looking at it is enough.
    auto p = place(object, Use::Look, folder);
    if (!p.ok()) return refuse<HOBJECT>(p.code, p.text);
    VellObject* shadow = p.value.object->vellCreateShadow(p.value.folder, FALSE);
    return made(shadow, p.value.object, VELL_STYLE_NOSHADOW, "shadowed", object, folder);
}

Answer<HOBJECT> createFromTemplate(const std::string& templ, const std::string& folder, const std::string& title) {
    Answer<HOBJECT> a;
    if (tooLong("title", title, kMaxName, &a)) return a;
    auto p = place(templ, Use::Template, folder);
    if (!p.ok()) return refuse<HOBJECT>(p.code, p.text);
    // Use::Template settles only where a template may lie. Whether the object is one is told by
    // its style, so it is checked here before anything is made.
    if (!(p.value.object->vellQueryStyle() & VELL_STYLE_TEMPLATE))
        return refuse<HOBJECT>(VELLERR_INVALID_PARAMETER,
                               templ + " (" + p.value.object->vellQueryTitle() + ") is not a template");
    VellObject* fresh = p.value.object->vellCreateFromTemplate(p.value.folder, FALSE);
    // No style bit is passed as forbidding, so a failure is reported as one of the operation
    // itself.
    a = made(fresh, p.value.object, 0, "created from", templ, folder);
    // The test of a.ok() must come first: when nothing was made, fresh is null and a already holds
    // the refusal. If the title is refused the new object stays, and its handle is found in the
    // text alone, because the value of a refusal is 0.
    if (a.ok() && !title.empty() && !fresh->vellSetTitle(title.c_str()))
        return refuse<HOBJECT>(VELLERR_BAD_TITLE, "the new object " + handleText(a.value) + " was made, but title '" +
                                                      title + "' cannot name it");
    return a;
}

Answer<HWND> openView(VellObject* object, ULONG view) {
    Answer<HWND> a;
    // The default is resolved only to judge the result; the opening below still gets the view as
    // asked. An object whose default view is VELL_OPEN_RUNNING may thus answer with window 0 and
    // be ok(), so callers must test ok() and not the window.
    ULONG asked = view == VELL_OPEN_DEFAULT ? object->vellQueryDefaultView() : view;
    a.value = openOrBringForward(object, view);
    // Running an object hands it to a program of its own, so no window of ours is its success;
    // any other view that did not open is a failure the caller must hear of.
    if (!a.value && asked != VELL_OPEN_RUNNING)
        return refuse<HWND>(VELLERR_SHELL_FAILED, "view " + std::to_string(asked) + " of " + object->vellQueryTitle() +
                                                      " did not open");
    return a;
}

Answer<ULONG> parseView(const std::string& view) {
    // Names are matched without regard to case, and ICON is a second name for the contents view.
    // The refusal at the end lists the names by hand and must be kept in step with this table.
    static const struct {
        const char* name;
        ULONG view;
    } views[] = {{"DEFAULT", VELL_OPEN_DEFAULT},   {"CONTENTS", VELL_OPEN_CONTENTS}, {"ICON", VELL_OPEN_CONTENTS},
                 {"SETTINGS", VELL_OPEN_SETTINGS}, {"HELP", VELL_OPEN_HELP},         {"RUNNING", VELL_OPEN_RUNNING},
                 {"TREE", VELL_OPEN_TREE},         {"DETAILS", VELL_OPEN_DETAILS},   {"PROMPT", VELL_OPEN_PROMPT}};
    Answer<ULONG> a;
    // Gives the value 0 with success, which means the default view only as long as
    // VELL_OPEN_DEFAULT is 0.
    if (view.empty()) return a;
    if (view.size() > kMaxName) return refuse<ULONG>(VELLERR_INVALID_PARAMETER, "view name is too long");
    for (auto& v : views)
        if (!strcasecmp(view.c_str(), v.name)) {
            a.value = v.view;
            return a;
        }
    char* end = nullptr;
    // strtoul reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would make a good number look bad.
    errno = 0;
    // Base 0 lets the prefix choose: "16" and "0x10" both give 16, while "010" is octal and gives
    // 8.
    unsigned long n = std::strtoul(view.c_str(), &end, 0);
    // The first character must be a digit because strtoul would also take leading blanks and a
    // sign, turning "-1" into a huge number. The test of *end refuses "12x", and the upper bound
    // refuses 4294967296 where unsigned long is wider than 32 bits, before the cast could cut it.
    if (std::isdigit(static_cast<unsigned char>(view[0])) && end && !*end && errno == 0 && n <= 0xFFFFFFFFul) {
        a.value = ULONG(n);
        return a;
    }
    return refuse<ULONG>(VELLERR_INVALID_PARAMETER,
                         "unknown view '" + view +
                             "' (DEFAULT, CONTENTS, SETTINGS, HELP, RUNNING, TREE, DETAILS, PROMPT or a view id)");
}

} // namespace vell::shell
