// The contents pane: the host's own records of the displayed group's member objects, its title,
// and the fill that shows a group's members while the shell stays responsive.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/support.h"
#include "shell/library.h"
#include "view/group_view.h"
#include "view/handle_table.h"

namespace {

constexpr ULONG PATH_SIZE = 260;
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(2);
constexpr size_t BATCH_MAX = 4096;    // members resolved before they go in, at most
constexpr size_t INDEX_SLICE = 2048;  // awake contents indexed between two looks at the clock
constexpr size_t RESOLVE_SLICE = 256; // members resolved between two looks at the clock

VellRecordCore* recordOf(VellObject* object) { return VellQueryObjectRecord(object->vellQueryHandle()); }

bool inPane(HWND pane, VellRecordCore* record) {
    return record && VellSendMsg(pane, VCM_QUERYRECORDINFO, MPARAM(&record), 1) != 0;
}


// The content index: persistent handle to object, for the folder's awake contents. It is built a
// slice at a time between turns of the loop; the walk goes on from the last object indexed.
struct ContentIndex {
    HandleTable byHandle;
    VellObject* last = nullptr; // the walk's last object, NULL before the first
    bool built = false;         // the walk is over (complete, or stopped without the host lock)
    std::vector<VellObject*> slice; // one slice of the walk, with the handles of its objects
    std::vector<HOBJECT> sliceHandles;
    void restart() {
        byHandle.clear(); // keeps its room
        last = nullptr;
        built = false;
    }
};

// What a fill allocates, freed at its end or on its fault path.
struct FillMemory {
    std::vector<HOBJECT> members; // the group's members when the fill began, in order
    ContentIndex index;
};

void freeFillMemory(void*, void* memory) { delete static_cast<FillMemory*>(memory); }

APIRET requestHostLock(void* folder, ULONG timeoutMs) {
    return static_cast<ExVantrel*>(folder)->vellRequestObjectMutexSem(timeoutMs);
}
APIRET releaseHostLock(void* folder) { return static_cast<ExVantrel*>(folder)->vellReleaseObjectMutexSem(); }

// Awake objects are found here instead of by handle, which would wake dormant ones one by one.
// Indexes up to `most` more of them. The host object lock is only tried: a fill never waits for
// another thread, and without the lock the index stays as far as it got (the members it does not
// name are found by handle and checked for their home).
void extendContentIndex(ExVantrel* folder, ContentIndex* index, size_t most) {
    ExGuardFrame g(&requestHostLock, &releaseHostLock, folder);
    ExGuarded(__LINE__, g, [&]() {
        if (g.request(0) != VELL_OK) {
            index->built = true;
            return;
        }
        // The slice and its handles come in one call, under one lock of the contents.
        index->slice.resize(most);
        index->sliceHandles.resize(most);
        ULONG n = folder->vellQueryContents(index->last, ULONG(most), index->slice.data(), index->sliceHandles.data());
        for (ULONG k = 0; k < n; ++k) index->byHandle.put(index->sliceHandles[k], index->slice[k]);
        if (n > 0) index->last = index->slice[n - 1];
        if (n < most) index->built = true;
        g.release();
    });
}

enum class Pump { Go, Cancelled };

// Runs what is waiting in the thread's queue; a 0x1102 for this frame ends the fill.
Pump pump(HWND frame) {
    VellQmsg q;
    while (VellPeekMsg(&q, 0, 0, 0, VPM_REMOVE)) {
        if (q.hwnd == frame && q.msg == EXM_CANCEL_FILL) return Pump::Cancelled;
        if (q.hwnd == 0 && q.msg == VM_QUIT) {
            // The thread's loop is being asked to end: leave the message to it.
            VellPostQueueMsg(VellQueryQueue(), VM_QUIT, q.mp1, q.mp2);
            return Pump::Cancelled;
        }
        VellDispatchMsg(&q);
    }
    return Pump::Go;
}

bool samePath(ExVantrel* folder, VellFolder* other) {
    char a[PATH_SIZE] = "", b[PATH_SIZE] = "";
    return folder->vellQueryFullPath(a, sizeof a) && other->vellQueryFullPath(b, sizeof b) &&
           std::strcmp(a, b) == 0;
}

// The fill's first step: the group's members in order. They are copied while the group is walked
// (the walk holds the folder's lock, so it is not spread over turns of the loop); a copy into one
// array costs little per member.
void copyMembers(ExVantrel* folder, Group* group, std::vector<HOBJECT>* members) {
    members->reserve(folder->exGroupObjectListCount(group));
    if (ExListEnum* e = folder->exGroupObjectListBeginEnum(group)) {
        HOBJECT h = 0;
        while (folder->exGroupObjectListNext(group, e, &h)) members->push_back(h);
        folder->exGroupObjectListEndEnum(group, e);
    }
}

// What resolveSlice works in, kept from slice to slice so that a slice allocates nothing.
struct SliceScratch {
    std::vector<VellObject*> found;
    std::vector<HOBJECT> byHandle;  // members of the slice the index does not name
    std::vector<size_t> byHandleAt; // their places in the slice
    std::vector<VellObject*> woken;
    std::vector<HOBJECT> shown;
    std::vector<VellRecordCore*> records;
};

// The fill's step between two looks at the clock: the objects of members [next, end) that are in
// the folder go to the end of batch, in order. The folder's awake contents are at home here by
// definition; the others are looked up together, then checked for their home one by one. A member
// that names no object (counted in *missing) or one that moved away leaves the group.
void resolveSlice(ExVantrel* folder, Group* group, const ContentIndex& index, const std::vector<HOBJECT>& members,
                  size_t next, size_t end, SliceScratch& s, std::vector<VellObject*>* batch, ULONG* missing) {
    s.found.assign(end - next, nullptr);
    s.byHandle.clear();
    s.byHandleAt.clear();
    for (size_t i = next; i < end; ++i) {
        if (VellObject* o = index.byHandle.find(members[i])) {
            s.found[i - next] = o;
        } else {
            s.byHandle.push_back(members[i]);
            s.byHandleAt.push_back(i - next);
        }
    }
    s.woken.assign(s.byHandle.size(), nullptr);
    VellQueryObjects(s.byHandle.data(), ULONG(s.byHandle.size()), s.woken.data());
    for (size_t k = 0; k < s.byHandle.size(); ++k) {
        VellObject* object = s.woken[k];
        if (!object) {
            ++*missing;
            folder->exRemoveObjectHandleFromGroup(s.byHandle[k], group);
            continue;
        }
        VellFolder* home = object->vellQueryFolder();
        if (home != folder && !(home && samePath(folder, home))) {
            // Moved away: the group no longer holds it.
            folder->exRemoveObjectHandleFromGroup(s.byHandle[k], group);
            continue;
        }
        s.found[s.byHandleAt[k]] = object;
    }
    s.shown.clear();
    for (size_t k = 0; k < s.found.size(); ++k)
        if (s.found[k]) {
            batch->push_back(s.found[k]);
            s.shown.push_back(members[next + k]);
        }
    // The records are made now (the first time, an icon asks the MIME database), so that their
    // cost counts toward the pump interval instead of stalling the batch's insertion.
    s.records.resize(s.shown.size());
    VellQueryObjectRecords(s.shown.data(), ULONG(s.shown.size()), s.records.data());
}

// The fill's last step: members that named no object are reported once, with where they will turn
// up if they still exist.
void reportMissing(ExVantrel* folder, ULONG missing) {
    if (missing == 0) return;
    char notice[512];
    Group* misc = folder->exQueryMiscGroup();
    std::snprintf(notice, sizeof notice,
                  "Unable to find %u object association(s).  These objects, if they still exist, will be "
                  "found in the default group ('%s').",
                  unsigned(missing), misc && misc->title ? misc->title : "");
    ExAssertionReport("vellclsQueryObject", notice, __LINE__, FALSE);
}

} // namespace

MRESULT ExInsertContentsRecord(ExVantrel*, HWND groupPane, HWND contentsPane, VellObject* object, Group* group) {
    if (!object || !group || ExDisplayedGroup(groupPane) != group) return 0;
    return MRESULT(object->vellCnrInsertObject(contentsPane, VCMA_END));
}

ULONG ExInsertContentsRecords(ExVantrel*, HWND groupPane, HWND contentsPane, VellObject* const* objects, ULONG count,
                              Group* group) {
    if (!objects || count == 0 || !group || ExDisplayedGroup(groupPane) != group) return 0;
    return VellObject::vellCnrInsertObjects(contentsPane, VCMA_END, objects, count);
}

MRESULT ExRemoveContentsRecord(ExVantrel*, HWND groupPane, HWND contentsPane, VellObject* object, Group* group) {
    if (!object || !group || ExDisplayedGroup(groupPane) != group) return 0;
    return object->vellCnrRemoveObject(contentsPane);
}

MRESULT ExMoveContentsRecord(ExVantrel* folder, HWND contentsPane, Group* group, VellObject* object) {
    VellRecordCore* record = object ? recordOf(object) : nullptr;
    if (!inPane(contentsPane, record)) return 0;
    HOBJECT own = object->vellQueryHandle(), before = 0, h = 0;
    if (ExListEnum* e = folder->exGroupObjectListBeginEnum(group)) {
        HOBJECT last = 0;
        while (folder->exGroupObjectListNext(group, e, &h)) {
            if (h == own) {
                before = last;
                break;
            }
            last = h;
        }
        folder->exGroupObjectListEndEnum(group, e);
    }
    VellRecordCore* after = VCMA_FIRST;
    if (before) {
        VellObject* prev = folder->vellGetClass()->vellclsQueryObject(before);
        if (!EX_ASSERT_NONNULL(prev, "Vantrel: ExMoveContentsRecord")) return 0;
        after = recordOf(prev);
        if (!inPane(contentsPane, after)) after = VCMA_FIRST;
    }
    object->vellCnrRemoveObject(contentsPane);
    return MRESULT(object->vellCnrInsertObject(contentsPane, after));
}

void ExFlattenLineBreaks(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '\r') continue;
        *out++ = *in == '\n' ? ' ' : *in;
    }
    *out = '\0';
}

void ExSetContentsTitle(ExViewState* view, const char* title) {
    std::snprintf(view->contentsTitle, sizeof view->contentsTitle, exLib.contentsTitleFormat, title ? title : "");
    ExFlattenLineBreaks(view->contentsTitle);
    VellCnrInfo info{sizeof info, view->contentsTitle, 0, 0};
    VellSendMsg(view->contentsPane, VCM_SETCNRINFO, MPARAM(&info), VCMA_CNRTITLE);
}

void ExFillContents(ExVantrel* folder, HWND frame, HWND groupPane, HWND contentsPane, Group* group,
                    ExViewState* view) {
    ExGuardFrame g;
    ExGuarded(__LINE__, g, [&]() {
        // A fill posted for a group that is no longer displayed (or no longer exists) has nothing
        // to show; its Group must not be read.
        if (!group || ExDisplayedGroup(groupPane) != group) return;
        VellUpdateWindow(groupPane);
        VellEnableWindowUpdate(contentsPane, FALSE);
        ExSetContentsTitle(view, group->title);
        auto* memory = new FillMemory;
        g.holdTemp(memory, &freeFillMemory, nullptr);
        ULONG missing = 0;
        std::vector<HOBJECT>& members = memory->members;
        copyMembers(folder, group, &members);
        ContentIndex& index = memory->index;
        index.byHandle.reserve(folder->vellQueryContentCount());
        ULONG departures = folder->exQueryDepartures();
        ++view->busyCount;
        // Everything else is done a slice at a time, and the queue is drained every 2 ms: first
        // the content index, then the members in order. Members go into the pane in batches, one
        // insertion each, just before the queue is drained: a turn of the toolkit's loop costs more
        // than showing a member, and one insertion of many records costs little more than one of a
        // single record.
        std::vector<VellObject*> batch;
        batch.reserve(BATCH_MAX + RESOLVE_SLICE);
        auto flush = [&] {
            ExInsertContentsRecords(folder, groupPane, contentsPane, batch.data(), ULONG(batch.size()), group);
            batch.clear();
        };
        SliceScratch scratch;
        size_t next = 0;
        bool rebuilt = false; // the index was started again after an object left
        auto lastPump = std::chrono::steady_clock::time_point();
        for (;;) {
            auto now = std::chrono::steady_clock::now();
            if (now - lastPump >= PUMP_INTERVAL || batch.size() >= BATCH_MAX) {
                // What was found so far is shown before anything else runs.
                flush();
                lastPump = now;
                if (pump(frame) == Pump::Cancelled) break;
                // Torn down meanwhile: the view state, its panes and the busy count are gone.
                // Another group displayed meanwhile: its 0x1102 is on the way; nothing more is ours.
                if (ExViewStateOf(frame) != view || ExDisplayedGroup(groupPane) != group) break;
                // An object left the folder meanwhile (moved, destroyed): the index may name it.
                // It is built again from the start.
                if (folder->exQueryDepartures() != departures) {
                    departures = folder->exQueryDepartures();
                    index.restart();
                    rebuilt = true;
                }
            }
            if (!index.built) {
                extendContentIndex(folder, &index, INDEX_SLICE);
                // The first time, the members wait for the whole index (each found in it is spared
                // a look-up and the home check). Built again, it goes on beside them: what it names
                // so far is there now, the others are found by handle, and objects that keep
                // leaving cannot hold the fill up.
                if (!rebuilt) continue;
            }
            if (next == members.size()) break;
            size_t end = std::min(members.size(), next + RESOLVE_SLICE);
            resolveSlice(folder, group, index, members, next, end, scratch, &batch, &missing);
            next = end;
        }
        // The last batch, unless the fill was cut short (its view or group gone).
        if (ExViewStateOf(frame) == view && ExDisplayedGroup(groupPane) == group) flush();
        if (ExViewStateOf(frame) == view) --view->busyCount;
        g.freeTemp();
        reportMissing(folder, missing);
        VellShowWindow(contentsPane, TRUE);
    });
}
