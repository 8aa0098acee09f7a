// Keys of a view frame. Delete in the container: what the object menu's Delete would do for the
// selection, refused with a beep where the menu would offer no Delete, and the keyboard left on
// the record that took the deleted ones' place. F10 without a menu bar: the view's own menu.
#include "vell/shell/view_keys.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/container.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/shell/object_menu.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// The view's own menu opens this far inside the container's top-left corner.
constexpr LONG kCornerInset = 8;

std::vector<VellRecordCore*> recordsOf(HWND cnr) {
    std::vector<VellRecordCore*> out;
    for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
         r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
        out.push_back(r);
    return out;
}

// Asked of the container: a record shared by several containers has its emphasis in each.
using Selection = std::unordered_set<const VellRecordCore*>;
Selection selectionOf(HWND cnr) {
    Selection out;
    for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED));
         r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(r), VCRA_SELECTED)))
        out.insert(r);
    return out;
}

// Where the keyboard goes once the selection is gone: the first record after the first selected
// one that stays, else the last one before it. Kept by object, since records go and come.
HOBJECT successorOf(const std::vector<VellRecordCore*>& records, const Selection& selected, size_t firstSelected) {
    for (size_t i = firstSelected + 1; i < records.size(); ++i)
        if (!selected.count(records[i])) return VellQueryRecordObject(records[i]);
    for (size_t i = firstSelected; i-- > 0;)
        if (!selected.count(records[i])) return VellQueryRecordObject(records[i]);
    return 0;
}

void focusAfterDelete(HWND cnr, HOBJECT successor, size_t firstSelected) {
    std::vector<VellRecordCore*> records = recordsOf(cnr);
    if (records.empty()) return;
    // What could not be deleted stays selected, and the cursor goes to it.
    if (auto* left = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED))) {
        VellSendMsg(cnr, VCM_SETRECORDEMPHASIS, MPARAM(left), VellMpFromShorts(TRUE, VCRA_CURSORED));
        return;
    }
    VellRecordCore* to = nullptr;
    for (VellRecordCore* r : records)
        if (successor && VellQueryRecordObject(r) == successor) to = r;
    // The successor went too (deleted along with the others): the record now in the first one's place.
    if (!to) to = records[std::min(firstSelected, records.size() - 1)];
    VellSendMsg(cnr, VCM_SETRECORDEMPHASIS, MPARAM(to), VellMpFromShorts(TRUE, VCRA_SELECTED | VCRA_CURSORED));
}

bool deleteSelection(HWND cnr) {
    std::vector<VellRecordCore*> records = recordsOf(cnr);
    Selection selected = selectionOf(cnr);
    size_t first = records.size();
    for (size_t i = 0; i < records.size() && first == records.size(); ++i)
        if (selected.count(records[i])) first = i;
    if (first == records.size()) return false; // nothing selected: nothing to delete
    std::vector<VellObject*> objects = selectedObjects(cnr, nullptr);
    if (objects.empty()) return false;
    if (!(objectMenuFlags(objects, cnr) & VELL_MENU_DELETE)) {
        VellAlarm(VWA_NOTE); // the menu would offer no Delete for these
        return true;
    }
    HOBJECT successor = successorOf(records, selected, first);
    if (!deleteObjects(objects)) VellAlarm(VWA_NOTE);
    focusAfterDelete(cnr, successor, first);
    return true;
}

} // namespace

bool viewFrameKey(HWND frame, MPARAM mp1, MPARAM mp2) {
    USHORT fl = VellMpLoShort(mp1);
    USHORT vkey = (fl & VKC_VIRTUALKEY) ? VellMpHiShort(mp2) : USHORT(VVK_NONE);
    bool alone = !(fl & (VKC_SHIFT | VKC_CTRL | VKC_ALT));
    HWND client = VellWindowFromId(frame, VFID_CLIENT);
    // Keys that come up from the client container while it has the focus, not from other panes.
    if (!client || VellQueryFocus() != client || !alone) return false;
    if (vkey == VVK_DELETE && !(fl & VKC_KEYUP)) return deleteSelection(client);
    // F10 where the frame has no menu bar: the view's own menu plays its part (its object's items:
    // refresh, sort, view, window, close), which the keyboard reaches no other way, since a
    // focused container always has a cursored record for the menu key to open.
    if (vkey == VVK_F1 + 9 && !VellWindowFromId(frame, VFID_MENU)) {
        if (fl & VKC_KEYUP) return true;
        VellPoint corner{kCornerInset, kCornerInset};
        VellMapWindowPoints(client, HWND_DESKTOP, &corner, 1);
        return popUpObjectMenu(frame, client, nullptr, &corner) != 0;
    }
    return false;
}

} // namespace vell::shell
