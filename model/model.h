#pragma once
// Shared by the model's methods and the folder hooks: the guard frame that holds the folder lock,
// the member index, the group-record helpers, per-object memory of the folder, and the default
// group-title format the library entry hands over.
#include <unordered_set>

#include "foundation/ex_assert.h"
#include "foundation/ex_guard.h"
#include "model/group_model.h"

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

// The members of a group as a hash set, so that membership tests do not walk the list. Changed only
// where the member list changes, and only when that change succeeded.
class ExMemberIndex {
public:
    bool contains(HOBJECT h) const { return set_.count(h) != 0; }
    void add(HOBJECT h) { set_.insert(h); }
    void remove(HOBJECT h) { set_.erase(h); }

private:
    std::unordered_set<HOBJECT> set_;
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
