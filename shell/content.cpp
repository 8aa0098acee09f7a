// Content tracking: every object that joins the folder belongs to a group (the misc group unless
// someone placed it) and stays awake; an object that leaves is taken out of every group.
#include "model/support.h"
#include "shell/ex_vantrel.h"
#include "shell/library.h"
#include "shell/keep_awake.h"

namespace {
const char* const LOC_ADD = "Vantrel: vellAddToContent";
// Held while the object is in the folder: the host does not make a locked object dormant.
constexpr ULONG KEEP_AWAKE_LOCKS = 16;
} // namespace

BOOL ExVantrel::vellAddToContent(VellObject* object) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        BOOL result = VellFolder::vellAddToContent(object);
        if (result) {
            keepAwake_.take(object, KEEP_AWAKE_LOCKS, exLib.lockObject);
            // In use in a container is a second reason for the host to keep it awake. The window
            // exists once the first Group View of the process has opened.
            ExKeepAwakeInsert(object);
            // A prompt view, or the Group View on an object that is no ExVantrel, cannot be opened
            // from here: the object opens its contents instead.
            ULONG view = object->vellQueryDefaultView();
            if (view == VELL_OPEN_PROMPT || (view == EX_VIEW_GROUP && !object->vellIsInstanceOf("ExVantrel")))
                object->vellSetDefaultView(VELL_OPEN_CONTENTS);
        }
        if (g.lock()) {
            // Left where it is when a group holds it already, or to the owner of an open batch.
            if (result && !exAreChangesInProgress() && !exQueryObjectGroup(object)) {
                bool savePending = (object->vellQueryFlags() & VELL_FLAG_SAVE_PENDING) != 0;
                if (savePending && exLib.saveImmediate) exLib.saveImmediate(object);
                Group* misc = exQueryMiscGroup();
                if (EX_ASSERT_NONNULL(misc, LOC_ADD)) result = exAddObjectToGroup(object, misc);
                if (savePending) object->vellSaveDeferred();
            }
            g.release();
        }
        return result;
    });
}

BOOL ExVantrel::vellDeleteFromContent(VellObject* object) {
    ++departures_;
    // Asked first, while the object still belongs to the folder.
    HOBJECT handle = object->vellQueryHandle();
    BOOL result = VellFolder::vellDeleteFromContent(object);
    exRemoveObjectHandleFromGroup(handle, nullptr);
    // The folder no longer keeps the object awake: with the locks held for good, an object whose
    // file vanished from disk could never be freed, one lost object per deleted file. Only the locks
    // this folder took go back; other holders keep theirs.
    keepAwake_.giveBack(object);
    ExKeepAwakeRemove(object);
    return result;
}
