// The standard groups: six groups of copies and shadows of the shell's standard objects, made on a
// thread of their own so that the caller does not wait while objects are copied.
#include "host/objects/standard_ids.h"
#include "host/sys/profile.h"
#include "host/sys/thread.h"
#include "host/ws/queue.h"
#include "model/support.h"
#include "shell/hooks.h"

namespace {

const char* const LOC_THREAD = "Vantrel: ExCreateStandardObjectsThread";
constexpr ULONG THREAD_STACK = 40000;

struct StandardGroup {
    const char* title;
    const char* members[7]; // object ids, ended by NULL
};

// Walked in this order; "Misc" is an ordinary title here, not the folder's misc group.
const StandardGroup STANDARD_GROUPS[] = {
    {"Development",
     {VELL_ID_EDITOR, VELL_ID_FIND_FILES, VELL_ID_TERMINAL, VELL_ID_CONSOLE, VELL_ID_COMMAND_REFERENCE,
      VELL_ID_ICON_EDITOR, nullptr}},
    {"Games", {VELL_ID_SOLITAIRE, VELL_ID_REVERSI, VELL_ID_CHESS, VELL_ID_GAMES, nullptr}},
    {"System", {VELL_ID_SYSTEM, VELL_ID_STARTUP, VELL_ID_SYSTEM_SETTINGS, nullptr}},
    {"Palettes", {VELL_ID_COLOR_PALETTE, VELL_ID_FONT_PALETTE, VELL_ID_SCHEME_PALETTE, nullptr}},
    {"Misc", {VELL_ID_TEMPLATES, VELL_ID_MINIMIZED_VIEWER, VELL_ID_SHREDDER, VELL_ID_DRIVES, VELL_ID_DESKTOP, nullptr}},
    {"Help", {VELL_ID_HELP_INDEX, VELL_ID_INFORMATION, VELL_ID_START_HERE, VELL_ID_GLOSSARY, nullptr}},
};

// The object an id names in the shell's location table, or NULL.
VellObject* objectById(const char* id) {
    HOBJECT handle = 0;
    ULONG size = sizeof handle;
    if (!VellPrfQueryData(VELL_APP_LOCATION, id, &handle, &size) || size != sizeof handle || !handle) return nullptr;
    return VellQueryObject(handle);
}

// Folders and objects that may not be copied are shadowed; the rest copied. The new object stays
// locked, as the host asks of both requests.
VellObject* placeCopy(VellObject* original, ExVantrel* folder) {
    if (original->vellIsInstanceOf("VellFolder") || (original->vellQueryStyle() & VELL_STYLE_NOCOPY))
        return original->vellCreateShadow(folder, TRUE);
    return original->vellCopy(folder, TRUE);
}

// The thread's undo state, read by the fault path after the jump back.
struct ThreadFrame : ExGuardFrame {
    volatile HAB hab = 0;
    volatile HMQ queue = 0;
    volatile bool batchOpen = false;
};

void fillGroup(ExVantrel* folder, const StandardGroup& table) {
    Group* group = folder->exAddGroupAfter(table.title, nullptr);
    if (!EX_ASSERT_NONNULL(group, LOC_THREAD)) return;
    for (const char* const* id = table.members; *id; ++id) {
        VellObject* original = objectById(*id);
        if (!original) continue; // not installed here: skipped without a word
        VellObject* made = placeCopy(original, folder);
        if (EX_ASSERT_NONNULL(made, LOC_THREAD)) folder->exAddObjectToGroup(made, group);
    }
}

void standardObjectsThread(void* arg) {
    auto* folder = static_cast<ExVantrel*>(arg);
    ThreadFrame f;
    {
        VellObjectScope scope; // what the thread looks up goes before it lets go of the model
        ExGuarded(__LINE__, f, [&]() {
            f.hab = VellInitialize(0);
            if (!f.hab) return;
            f.queue = VellCreateMsgQueue(f.hab, 0);
            if (!f.queue) return;
            VellExcludeFromShutdown(f.queue, TRUE);
            for (const StandardGroup& table : STANDARD_GROUPS) {
                // Content tracking leaves the copies to this batch, which places them itself.
                folder->exBeginChanges();
                f.batchOpen = true;
                fillGroup(folder, table);
                f.batchOpen = false;
                folder->exEndChanges();
            }
        });
        // Also after a fault: an open batch would keep views and content tracking waiting for ever.
        if (f.batchOpen) folder->exEndChanges();
    }
    if (f.queue) VellDestroyMsgQueue(f.queue);
    if (f.hab) VellTerminate(f.hab);
    VellReleaseObject(folder); // held by the starter, as the model is
    VellObjectModelRelease(); // taken by the starter
}

} // namespace

extern "C" APIRET ExStartStandardGroups(ExVantrel* folder) {
    // Held from here, where the folder is surely there, until the thread ends: the object model's
    // end waits for the copies instead of freeing the folder under the thread.
    if (!VellObjectModelHold()) return VELLERR_NOT_FOUND;
    VellHoldObject(folder); // the folder too: a deletion meanwhile frees it only after the thread
    APIRET rc = VellStartThread(&standardObjectsThread, folder, THREAD_STACK, nullptr);
    if (rc != VELL_OK) {
        VellReleaseObject(folder);
        VellObjectModelRelease();
    }
    return rc;
}
