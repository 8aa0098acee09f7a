#pragma once
// What the model's methods and the folder hooks share besides the model itself: the guard frame
// that holds the folder lock (ExFolderFrame), and the helpers of model/support.cpp and the model's
// sources (group records and titles, per-object memory of the folder, appending members, the
// default group-title format the library entry hands over, notifications).
#include "foundation/ex_assert.h"
#include "foundation/ex_guard.h"
#include "model/group_model.h"
#include "model/member_index.h"

// A guard frame whose lock is the folder lock: taken with exRequestObjectMutexSem and given back
// with exReleaseObjectMutexSem, so that a fault path's release may hand over notifications too.
// The fault path gives back every hold taken since the frame's lock was taken, so that a walk
// opened inside the routine does not keep the folder locked after a fault.
class ExFolderFrame : public ExGuardFrame {
public:
    explicit ExFolderFrame(ExGroupModel* folder) : ExGuardFrame(&requestHold, &releaseHold, this), folder_(folder) {}
    // Takes the folder lock with the model's time-out; TRUE when held.
    bool lock() { return request(EX_LOCK_TIMEOUT) == VELL_OK; }
    // For the end of a walk: the walk's hold becomes this routine's.
    void adoptWalkHold() {
        base_ = folder_->exAssertObjectMutexSem();
        if (base_) --base_;
        adoptHold();
    }

private:
    static APIRET requestHold(void* frame, ULONG timeoutMs) {
        auto* f = static_cast<ExFolderFrame*>(frame);
        f->base_ = f->folder_->exAssertObjectMutexSem();
        return f->folder_->exRequestObjectMutexSem(timeoutMs);
    }
    // Normally exactly one hold is above the base; after a fault, walks may have left more.
    static APIRET releaseHold(void* frame) {
        auto* f = static_cast<ExFolderFrame*>(frame);
        APIRET rc = f->folder_->exReleaseObjectMutexSem();
        while (rc == VELL_OK && f->folder_->exAssertObjectMutexSem() > f->base_)
            rc = f->folder_->exReleaseObjectMutexSem();
        return rc;
    }

    ExGroupModel* folder_;
    ULONG base_ = 0; // the calling thread's holds before this routine took its own
};

namespace exmodel {

// Per-object memory of the folder, for the fault paths of guard frames.
void freeFolderMem(void* folder, void* memory);

// Copies a title of at most 47 characters into a title buffer; FALSE (nothing written) for a
// longer one.
BOOL copyTitle(char* buffer, const char* title);

// Titles compare byte by byte as unsigned values, case-sensitively.
int compareTitles(const char* a, const char* b);

// A new Group record with its title buffer, member list and index, or NULL (what failed is
// reported under location). Not yet in the group list.
Group* newGroupRecord(ExGroupModel* folder, const char* location);
// Frees what newGroupRecord made.
void freeGroupRecord(ExGroupModel* folder, Group* group);

// The format of a new group's default title ("Group %lu"), handed over by the library entry at
// attach; the model keeps its own copy.
void setDefaultGroupTitleFormat(const char* format);
const char* defaultGroupTitleFormat();

// Appends handles to a group's members in order, straight to the list and its index under one hold
// of the folder lock (taken here; a caller that holds it already, like the restore, just holds it
// once more): handleAt(context, i) for i below count gives each. 0 and handles already in the group
// are skipped without a report (stored data may be damaged); otherwise the result is that of
// exAddObjectHandleToGroup for each: no notification, no save request. Answers the number
// appended; guarded like a model method (0 when the lock cannot be had).
typedef HOBJECT (*HandleAtFn)(const void* context, ULONG i);
ULONG appendMembers(ExGroupModel* folder, Group* group, ULONG count, HandleAtFn handleAt, const void* context);

// The folder's model-changing methods ask for a deferred save after their release.
void saveLater(ExGroupModel* folder);

// The open-view lookup: the window of the folder's first open view with that id, or 0. Takes the
// host object lock (10 000 ms) for the walk.
HWND queryOpenView(VellObject* folder, ULONG view);

// Frees a detached notification list: its records (per-object memory of the folder), groups retired
// into it by exRemoveGroup, and the list.
void freeNotifications(ExGroupModel* folder, ExList* list);

// A record that does not go to the views: it carries a removed Group whose memory is released only
// after the batch it was removed in has been delivered, so that no view reads freed memory.
constexpr ULONG EXM_RETIRED_GROUP = 0;

} // namespace exmodel
