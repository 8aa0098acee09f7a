// The container's window procedure: every VCM_* message, and the window messages it handles.
#include <QApplication>
#include <algorithm>
#include <cstring>

#include "host/ws/container.h"
#include "host/ws/dragdrop.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/container/accessible.h"
#include "vell/ws/controls/container/cnr.h"
#include "vell/ws/controls/container/view.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/peer.h"
#include "vell/ws/table.h"

namespace vell::ws::cnr {

// The Cnr lives in window slot 0, stored there on VM_CREATE and replaced by null on VM_DESTROY, so
// a caller that may run late has to check the result.
Cnr* cnrOf(HWND h) {
    return static_cast<Cnr*>(VellQueryWindowPtr(h, 0));
}

ULONG styleOf(Cnr& c) {
    return VellQueryWindowStyle(c.hwnd);
}

// Changes emphasis by sending the window its own VCM_SETRECORDEMPHASIS, which ends in setEmphasis
// with its cursor, selection and notification rules. The bits travel in the high 16-bit half of
// the second parameter, so higher ones are cut off.
BOOL sendEmphasis(Cnr& c, VellRecordCore* r, bool on, ULONG bits) {
    return BOOL(VellSendMsg(c.hwnd, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(on ? TRUE : FALSE, USHORT(bits))));
}

MRESULT notifyOwner(Cnr& c, USHORT code, MPARAM data) {
    return vell::ws::notifyOwner(c.hwnd, code, data);
}

// Repaints one record, or the whole viewport when r is null. Without a view, or when r is not in
// the container, it does nothing.
void redraw(Cnr& c, VellRecordCore* r) {
    if (!c.view) return;
    if (!r) {
        c.view->viewport()->update();
        return;
    }
    size_t i = c.recs.indexOf(r);
    if (i < c.recs.size()) c.view->records()->changed(int(i), int(i));
}

namespace {

// Records of an array argument, all in this container; false when one is not.
bool recordsOf(Cnr& c, MPARAM array, ULONG count, std::vector<VellRecordCore*>& out) {
    // A null array or a count of zero means every record, so a caller for whom zero should mean
    // none has to test that first, as VCM_QUERYRECORDINFO does. After a false return, out may
    // already hold the records before the bad one.
    auto** recs = reinterpret_cast<VellRecordCore**>(array);
    if (!recs || count == 0) {
        for (size_t i = 0; i < c.recs.size(); ++i)
            out.push_back(c.recs.at(i));
        return true;
    }
    for (ULONG i = 0; i < count; ++i) {
        if (!recs[i] || !c.recs.contains(recs[i])) return false;
        out.push_back(recs[i]);
    }
    return true;
}

MRESULT insertRecords(Cnr& c, VellRecordCore* first, const VellRecordInsert* ins) {
    // Refuses a record with a parent: the container is a flat list. Each return of 0 in this
    // function comes before the order or the view has changed.
    if (!ins || ins->pRecordParent || ins->cRecordsInsert == 0) return 0;
    // The array form is read only from callers that know of it (a larger cb).
    VellRecordCore* const* array = ins->cb >= sizeof(VellRecordInsert) ? ins->papRecords : nullptr;
    if (!array && !first) return 0;
    size_t at;
    if (!ins->pRecordOrder || ins->pRecordOrder == VCMA_END)
        at = c.recs.size();
    else if (ins->pRecordOrder == VCMA_FIRST)
        at = 0;
    else if (c.recs.contains(ins->pRecordOrder))
        at = c.recs.indexOf(ins->pRecordOrder) + 1;
    else
        return 0;
    // The records are gathered into a vector first because Records::insert rewrites
    // preccNextRecord in owned records, which would disturb a chain still being walked.
    std::vector<VellRecordCore*> recs;
    recs.reserve(ins->cRecordsInsert);
    if (array) {
        recs.assign(array, array + ins->cRecordsInsert);
    } else {
        VellRecordCore* r = first;
        for (ULONG i = 0; i < ins->cRecordsInsert && r; ++i, r = r->preccNextRecord)
            recs.push_back(r);
        if (recs.size() != ins->cRecordsInsert) return 0; // the chain ends early
    }
    // Staging is the last step that can fail, so it has to come before aboutToInsert; otherwise
    // the view would be left with an insertion announced and not carried out. Staging leaves the
    // order alone, so the position computed above still holds.
    if (!c.recs.stage(recs)) return 0;
    // One change of the model for the whole chain: the view lays out and repaints once.
    if (c.view) c.view->records()->aboutToInsert(int(at), int(at + recs.size() - 1));
    // The announced range is inclusive: three records placed after the one at index 2 give at = 3
    // and rows 3 to 5.
    c.recs.insert(at, recs);
    if (c.view) {
        c.view->records()->inserted();
        if (!ins->fInvalidateRecord) c.view->viewport()->update();
    }
    return MRESULT(c.recs.size());
}

// Clears each pointer the container keeps to r, since r may be freed right after its removal. An
// edit open on r is closed with false, where VCM_CLOSEEDIT passes true.
void forgetRecord(Cnr& c, VellRecordCore* r) {
    if (c.cursor == r) c.cursor = nullptr;
    if (c.anchor == r) c.anchor = nullptr;
    if (c.pressRecord == r) c.pressRecord = nullptr, c.pressed = false;
    if (c.dropOn == r) c.dropOn = nullptr;
    if (c.dropAfter == r) c.dropAfter = nullptr;
    if (c.edit && c.editData.pRecord == r) closeEdit(c, false);
}

// Takes records of this container out as one change of the view: one range of rows when they are
// next to each other (a single record always is), else the model is reset, which the view answers
// with one layout instead of one per record. knownAll: the records are every record of the
// container, each once (the caller looked them all up, and no edit was open to change them).
MRESULT removeMany(Cnr& c, VellRecordCore* const* recs, size_t count, USHORT flags, bool knownAll = false) {
    // Ownership is checked for the whole list before anything is touched, so a refused call
    // changes nothing.
    if (flags & VCMA_FREE)
        for (size_t k = 0; k < count; ++k)
            if (!c.recs.owns(recs[k])) return MRESULT(-1); // another's records are never freed here
    for (size_t k = 0; k < count; ++k)
        forgetRecord(c, recs[k]);
    // Positions only now: ending an edit tells the owner, who may have changed the records.
    size_t n = c.recs.size();
    // Collects the positions to remove in ascending order without duplicates, as Records::removeAt
    // requires. When all is set the list stays empty and is not used.
    std::vector<size_t> at;
    bool all = knownAll && n > 0;
    // The one-pass marking is chosen from an eighth of the records upwards: with n = 1000, 125
    // records give 1000 >= 1000 and are marked, while 124 give 992 and are sorted.
    if (!all && count * 8 >= n) {
        // Many of the records (a pane emptied): marked in one pass instead of sorted.
        std::vector<bool> marked(n);
        size_t distinct = 0;
        for (size_t k = 0; k < count; ++k)
            if (size_t i = c.recs.indexOf(recs[k]); i < n && !marked[i]) marked[i] = true, ++distinct;
        // Counting distinct positions rather than list entries keeps a list with repeated records
        // from passing for the whole container.
        all = distinct == n && n > 0;
        if (!all) {
            at.reserve(distinct);
            for (size_t i = 0; i < n; ++i)
                if (marked[i]) at.push_back(i);
        }
    } else if (!all) {
        at.reserve(count);
        // A record that the owner took out while the edit was closing has indexOf equal to n and
        // is skipped here, as in the marking branch above.
        for (size_t k = 0; k < count; ++k)
            if (size_t i = c.recs.indexOf(recs[k]); i < n) at.push_back(i);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    if (!all && at.empty()) return MRESULT(n);
    std::vector<VellRecordCore*> gone; // only to be freed
    // The pointers are saved now because the positions mean nothing once the order has been
    // changed.
    if (flags & VCMA_FREE) {
        gone.reserve(all ? n : at.size());
        for (size_t k = 0, m = all ? n : at.size(); k < m; ++k)
            gone.push_back(c.recs.at(all ? k : at[k]));
    }
    if (all) {
        if (c.view) c.view->records()->aboutToReset();
        c.recs.clear();
        if (c.view) c.view->records()->wasReset();
    } else if (at.back() - at.front() + 1 == at.size()) {
        // Reached when the sorted positions have no gap: 3, 4, 5 gives 5 - 3 + 1 = 3, the size of
        // the list, whereas 3, 5 gives 3 against a size of 2 and takes the reset below.
        if (c.view) c.view->records()->aboutToRemove(int(at.front()), int(at.back()));
        c.recs.removeAt(at);
        if (c.view) c.view->records()->removed();
    } else {
        if (c.view) c.view->records()->aboutToReset();
        c.recs.removeAt(at);
        if (c.view) c.view->records()->wasReset();
    }
    // Freeing waits until the view has been told of the removal. A record that another container
    // still holds is left allocated.
    for (VellRecordCore* r : gone)
        if (!c.recs.inAnyContainer(r)) c.recs.free(r);
    return MRESULT(c.recs.size());
}

// Through recordsOf, a null array or a zero count here empties the container. The message carries
// the count in a 16-bit half, so one call can name at most 65535 records.
MRESULT removeRecords(Cnr& c, MPARAM array, ULONG count, USHORT flags) {
    std::vector<VellRecordCore*> recs;
    if (!recordsOf(c, array, count, recs)) return MRESULT(-1);
    return removeMany(c, recs.data(), recs.size(), flags);
}

// Unlike removeRecords, only a null array stands for every record here; an array with cRecords of
// zero removes nothing and returns the present count.
MRESULT removeRecordArray(Cnr& c, const VellRecordRemove* rm) {
    if (!rm || rm->cb < sizeof(VellRecordRemove)) return MRESULT(-1);
    USHORT flags = USHORT(rm->fRemoveRecord);
    if (!rm->papRecords) {
        // The list is built from the container itself, so it is complete and without duplicates.
        // It may be passed as knownAll only when no edit is open, since closing one can let the
        // owner change the records.
        std::vector<VellRecordCore*> recs;
        recordsOf(c, 0, 0, recs);
        return removeMany(c, recs.data(), recs.size(), flags, !c.edit);
    }
    // Every record is checked before any goes; when the array names each record of the container
    // once (a pane emptied), the positions found here are all removeMany needs.
    size_t n = c.recs.size();
    bool maybeAll = rm->cRecords == n && !c.edit;
    // Sized only when the count matches; otherwise it stays empty, and the maybeAll test in the
    // loop keeps it from being indexed.
    std::vector<bool> marked(maybeAll ? n : 0);
    size_t distinct = 0;
    for (ULONG k = 0; k < rm->cRecords; ++k) {
        size_t i = rm->papRecords[k] ? c.recs.indexOf(rm->papRecords[k]) : n;
        if (i == n) return MRESULT(-1);
        if (maybeAll && !marked[i]) marked[i] = true, ++distinct;
    }
    return removeMany(c, rm->papRecords, rm->cRecords, flags, maybeAll && distinct == n);
}

// Returns the total even when fewer fit: with 5 records and room for 3, three are written and 5
// comes back. A null out just asks for the count, so a caller can size its buffer first.
MRESULT queryRecords(Cnr& c, VellRecordCore** out, ULONG room) {
    size_t n = c.recs.size();
    if (out)
        for (size_t i = 0; i < n && i < room; ++i)
            out[i] = c.recs.at(i);
    return MRESULT(n);
}

MRESULT queryRecord(Cnr& c, VellRecordCore* r, USHORT cmd) {
    size_t n = c.recs.size();
    switch (cmd) {
    case VCMA_QFIRST:
        return n ? MRESULT(c.recs.at(0)) : 0;
    case VCMA_QLAST:
        return n ? MRESULT(c.recs.at(n - 1)) : 0;
    case VCMA_QNEXT:
    case VCMA_QPREV: {
        // An unknown record has no neighbours and gives 0, the same answer as stepping past either
        // end.
        size_t i = c.recs.indexOf(r);
        if (!r || i == n) return 0;
        if (cmd == VCMA_QNEXT) return i + 1 < n ? MRESULT(c.recs.at(i + 1)) : 0;
        return i > 0 ? MRESULT(c.recs.at(i - 1)) : 0;
    }
    default:
        return 0;
    }
}

// Finds the next record after the given one that has all of the bits, not just one of them. Null
// or VCMA_FIRST starts at the first record; passing each result back in walks through all matches,
// and 0 ends the walk.
MRESULT queryEmphasis(Cnr& c, VellRecordCore* after, ULONG bits) {
    size_t i = 0;
    if (after && after != VCMA_FIRST) {
        i = c.recs.indexOf(after);
        if (i == c.recs.size()) return 0;
        ++i;
    }
    if (bits == 0) return 0;
    for (; i < c.recs.size(); ++i)
        if ((c.recs.emphasis(c.recs.at(i)) & bits) == bits) return MRESULT(c.recs.at(i));
    return 0;
}

// Sets or clears emphasis bits on r, keeping the cursor and single-selection rules, then repaints
// and notifies the owner. With r null it changes the container's own emphasis, for which no
// notification is sent.
MRESULT setEmphasis(Cnr& c, VellRecordCore* r, bool on, ULONG bits) {
    if (!r) {
        // The container as a whole carries only source emphasis.
        ULONG before = c.wholeEmphasis;
        c.wholeEmphasis = on ? (c.wholeEmphasis | (bits & VCRA_SOURCE)) : (c.wholeEmphasis & ~bits);
        if (before != c.wholeEmphasis) redraw(c, nullptr);
        return TRUE;
    }
    if (!c.recs.contains(r)) return FALSE;
    ULONG before = c.recs.emphasis(r);
    ULONG after = on ? (before | bits) : (before & ~bits);
    // One cursored record at most; single selection keeps one selected record.
    if (on && (bits & VCRA_CURSORED) && c.cursor && c.cursor != r) {
        // The old cursor record loses its bit directly in the records, without a notification of
        // its own; the owner hears of the move through the one sent for r.
        VellRecordCore* old = c.cursor;
        c.recs.setEmphasis(old, c.recs.emphasis(old) & ~VCRA_CURSORED);
        redraw(c, old);
    }
    if (on && (bits & VCRA_SELECTED) && !(styleOf(c) & (VCCS_EXTENDEDSEL | VCCS_MULTIPLESEL))) {
        // Each other selected record is cleared by a recursive call, so the owner is notified of
        // every deselection before it hears that r is selected. The search goes on from the
        // position of other, so clearing its bit does not upset the walk.
        for (VellRecordCore* other = reinterpret_cast<VellRecordCore*>(queryEmphasis(c, VCMA_FIRST, VCRA_SELECTED));
             other; other = reinterpret_cast<VellRecordCore*>(queryEmphasis(c, other, VCRA_SELECTED)))
            if (other != r) setEmphasis(c, other, false, VCRA_SELECTED);
    }
    // The cursor and the stored bits are updated before notifyOwner, so an owner that queries the
    // container from its handler sees the new state.
    if (on && (bits & VCRA_CURSORED)) c.cursor = r;
    if (!on && (bits & VCRA_CURSORED) && c.cursor == r) c.cursor = nullptr;
    c.recs.setEmphasis(r, after);
    redraw(c, r);
    if (c.view && on && (bits & VCRA_CURSORED)) c.view->scrollTo(c.view->records()->index(int(c.recs.indexOf(r))));
    // Only bits that really changed are reported. If r was already selected and is now set to
    // selected and cursored, the exclusive or leaves just VCRA_CURSORED. A change of source
    // emphasis repaints but notifies nobody.
    ULONG changed = (before ^ after) & (VCRA_SELECTED | VCRA_CURSORED | VCRA_INUSE);
    if (changed) {
        VellNotifyRecordEmphasis n{c.hwnd, r, changed};
        notifyOwner(c, VCN_EMPHASIS, MPARAM(&n));
        announceEmphasis(c, r, changed);
    }
    return TRUE;
}

MRESULT invalidate(Cnr& c, MPARAM array, ULONG count, USHORT flags) {
    std::vector<VellRecordCore*> recs;
    if (!recordsOf(c, array, count, recs)) return FALSE;
    if (!c.view) return TRUE;
    // A list as long as the container is reported as one range over all rows instead of one change
    // per record.
    if (recs.size() == c.recs.size() && !recs.empty()) {
        c.view->records()->changed(0, int(recs.size() - 1));
    } else {
        for (VellRecordCore* r : recs)
            redraw(c, r);
    }
    // Layout is redone only for flags that can alter sizes or places; otherwise a repaint is
    // enough.
    if (flags & (VCMA_REPOSITION | VCMA_TEXTCHANGED)) c.view->relayout();
    return TRUE;
}

// Sorts a copy of the order and hands it over between aboutToReorder and reordered, so the
// caller's compare function runs while the container is still unchanged. Records that compare
// equal keep their relative order.
MRESULT sortRecords(Cnr& c, VellRecordCompare cmp, void* user) {
    if (!cmp) return FALSE;
    std::vector<VellRecordCore*> order;
    order.reserve(c.recs.size());
    for (size_t i = 0; i < c.recs.size(); ++i)
        order.push_back(c.recs.at(i));
    auto less = [&](VellRecordCore* a, VellRecordCore* b) { return cmp(a, b, user) < 0; };
    // Already in order (records that came in at their place, a view sorted again after a fill step):
    // nothing to lay out or paint again.
    if (std::is_sorted(order.begin(), order.end(), less)) return TRUE;
    std::stable_sort(order.begin(), order.end(), less);
    if (c.view) c.view->records()->aboutToReorder();
    c.recs.reorder(std::move(order));
    if (c.view) c.view->records()->reordered();
    return TRUE;
}

MRESULT setInfo(Cnr& c, const VellCnrInfo* info, ULONG what) {
    if (!info) return FALSE;
    // A null title becomes an empty one. Fields whose flag is not in what are not read.
    if (what & VCMA_CNRTITLE) c.title = info->pszCnrTitle ? info->pszCnrTitle : "";
    if (what & VCMA_FLWINDOWATTR) c.attr = info->flWindowAttr;
    if (c.view) c.view->applyAttributes();
    return TRUE;
}

// Copies at most size bytes, so a caller with a shorter structure gets the leading part, and
// returns the number copied. The title pointer refers to the container's own string and holds only
// until the title changes or the container is destroyed.
MRESULT queryInfo(Cnr& c, VellCnrInfo* out, ULONG size) {
    if (!out || size == 0) return 0;
    VellCnrInfo info{sizeof(VellCnrInfo), c.title.c_str(), c.attr, ULONG(c.recs.size())};
    ULONG n = std::min<ULONG>(size, sizeof info);
    std::memcpy(out, &info, n);
    return n;
}

MRESULT recordRect(Cnr& c, VellRect* out, VellRecordCore* r) {
    if (!out || !c.recs.contains(r) || !c.view) return FALSE;
    // QRect's right and bottom are the last pixels inside, while the result has exclusive edges,
    // hence the + 1: left 10 with width 20 has right() 29 and gives 30.
    QRect q = c.view->recordRect(int(c.recs.indexOf(r)));
    if (!q.isValid()) return FALSE;
    *out = {q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    return TRUE;
}

MRESULT recordFromPoint(Cnr& c, LONG x, LONG y) {
    if (!c.view) return 0;
    int row = c.view->rowAt(QPoint(x, y));
    return row < 0 ? 0 : MRESULT(c.recs.at(size_t(row)));
}

// Dispatches the window's messages. The Cnr exists from VM_CREATE to VM_DESTROY; messages outside
// that time go to the default procedure.
MRESULT containerProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Cnr* c = cnrOf(h);
    if (msg == VM_CREATE) {
        c = new Cnr;
        c->hwnd = h;
        VellSetWindowPtr(h, 0, c);
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
    if (!c) return VellDefWindowProc(h, msg, mp1, mp2);
    switch (msg) {
    case VM_DESTROY: {
        // The view is detached while the Cnr still exists, and the slot is cleared before the
        // delete, so a later message finds null instead of a dangling pointer.
        if (c->view) c->view->detach();
        VellSetWindowPtr(h, 0, nullptr);
        delete c;
        return 0;
    }
    case VCM_ALLOCRECORD:
        return MRESULT(c->recs.allocate(ULONG(mp1), ULONG(mp2)));
    case VCM_FREERECORD: {
        auto** recs = reinterpret_cast<VellRecordCore**>(mp1);
        if (!recs) return FALSE;
        // All records are checked before the first is freed, so one that is foreign or still in a
        // container makes the call fail with nothing freed. A record listed twice is freed once,
        // because Records::free ignores what it no longer owns.
        for (ULONG i = 0; i < ULONG(mp2); ++i)
            if (!recs[i] || !c->recs.owns(recs[i]) || c->recs.inAnyContainer(recs[i])) return FALSE;
        for (ULONG i = 0; i < ULONG(mp2); ++i)
            c->recs.free(recs[i]);
        return TRUE;
    }
    case VCM_INSERTRECORD:
        return insertRecords(*c, reinterpret_cast<VellRecordCore*>(mp1), reinterpret_cast<const VellRecordInsert*>(mp2));
    case VCM_REMOVERECORD:
        return removeRecords(*c, mp1, VellMpLoShort(mp2), VellMpHiShort(mp2));
    case VCM_REMOVERECORDS:
        return removeRecordArray(*c, reinterpret_cast<const VellRecordRemove*>(mp1));
    case VCM_QUERYRECORDS:
        return queryRecords(*c, reinterpret_cast<VellRecordCore**>(mp1), ULONG(mp2));
    case VCM_QUERYRECORD:
        return queryRecord(*c, reinterpret_cast<VellRecordCore*>(mp1), VellMpLoShort(mp2));
    case VCM_QUERYRECORDEMPHASIS:
        return queryEmphasis(*c, reinterpret_cast<VellRecordCore*>(mp1), ULONG(mp2));
    case VCM_QUERYRECORDINFO: {
        // Writes this container's emphasis into the record headers. A record shared between
        // containers has one header but an emphasis in each, so the header reflects the container
        // asked last.
        std::vector<VellRecordCore*> recs;
        if (!mp1 || !mp2 || !recordsOf(*c, mp1, ULONG(mp2), recs)) return FALSE;
        for (VellRecordCore* r : recs)
            r->flRecordAttr = c->recs.emphasis(r);
        return TRUE;
    }
    case VCM_SETRECORDEMPHASIS:
        return setEmphasis(*c, reinterpret_cast<VellRecordCore*>(mp1), VellMpLoShort(mp2) != 0, VellMpHiShort(mp2));
    case VCM_INVALIDATERECORD:
        return invalidate(*c, mp1, VellMpLoShort(mp2), VellMpHiShort(mp2));
    case VCM_ARRANGE:
        if (c->view) c->view->relayout();
        return TRUE;
    case VCM_SORTRECORD:
        return sortRecords(*c, reinterpret_cast<VellRecordCompare>(mp1), reinterpret_cast<void*>(mp2));
    case VCM_SETCNRINFO:
        return setInfo(*c, reinterpret_cast<const VellCnrInfo*>(mp1), ULONG(mp2));
    case VCM_QUERYCNRINFO:
        return queryInfo(*c, reinterpret_cast<VellCnrInfo*>(mp1), ULONG(mp2));
    case VCM_OPENEDIT:
        return openEdit(*c, reinterpret_cast<const VellCnrEditData*>(mp1));
    case VCM_CLOSEEDIT:
        return closeEdit(*c, true);
    case VCM_QUERYRECORDRECT:
        return recordRect(*c, reinterpret_cast<VellRect*>(mp1), reinterpret_cast<VellRecordCore*>(mp2));
    case VCM_QUERYRECORDFROMPOINT:
        return recordFromPoint(*c, VellMpLoSigned(mp1), VellMpHiSigned(mp1));
    case VCM_PAINTBACKGROUND:
        return FALSE; // the container paints its own background
    case VM_BUTTON1DOWN:
    case VM_BUTTON1UP:
    case VM_BUTTON1DBLCLK:
    case VM_MOUSEMOVE:
        return handleMouse(*c, msg, mp1, mp2);
    case VM_CHAR:
        return handleChar(*c, mp1, mp2);
    case VM_CONTEXTMENU:
        return handleContextMenu(*c, mp1, mp2);
    case VM_SETFOCUS:
        // mp2 is nonzero when the focus arrives and zero when it leaves.
        if (mp2) notifyOwner(*c, VCN_SETFOCUS, 0);
        // With the focus a container always shows where the keyboard acts: the first selected
        // record, else the first record, gets the cursor when none has it.
        if (mp2 && !c->cursor && c->recs.size()) {
            auto* first = reinterpret_cast<VellRecordCore*>(queryEmphasis(*c, VCMA_FIRST, VCRA_SELECTED));
            sendEmphasis(*c, first ? first : c->recs.at(0), true, VCRA_CURSORED);
        }
        if (mp2) announceFocus(*c);
        // Runs on gain and loss alike. With no cursor record the null argument repaints the whole
        // viewport.
        redraw(*c, c->cursor);
        return 0;
    case VM_PRESPARAMCHANGED:
        if (c->view) c->view->applyPresParams();
        return 0;
    case VDM_DRAGOVER:
    case VDM_DRAGLEAVE:
    case VDM_DROP:
        return handleDragMessage(*c, msg, mp1, mp2);
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

void registerContainerClass() {
    // The extra sizeof(void*) window bytes are the slot in which containerProc keeps its Cnr
    // pointer.
    VellRegisterClass(VC_CONTAINER, containerProc, VCS_PUBLIC, sizeof(void*));
    registerPeerFactory(VC_CONTAINER, [](HWND h, QWidget* parent) { return makeView(h, parent); });
    installAccessibility();
}

// The variable exists for its initializer, which adds the class to the built-in ones during static
// initialization.
[[maybe_unused]] const bool g_registered = controls::addBuiltinClass(registerContainerClass);

} // namespace
} // namespace vell::ws::cnr
