// Mouse and keyboard of the container: selection (single, extended, multiple), the cursor, opening
// records, context menus, help, and the start of a drag. Every emphasis change goes through the
// procedure chain as VCM_SETRECORDEMPHASIS.
#include <QApplication>
#include <cstdlib>
#include <utility>

#include "host/ws/container.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/container/cnr.h"
#include "vell/ws/controls/container/view.h"
#include "vell/ws/keyboard_menu.h"

namespace vell::ws::cnr {
namespace {

VellRecordCore* recordAt(Cnr& c, LONG x, LONG y) {
    return reinterpret_cast<VellRecordCore*>(VellSendMsg(c.hwnd, VCM_QUERYRECORDFROMPOINT, VellMpFromPoint(x, y), 0));
}

std::vector<VellRecordCore*> selected(Cnr& c) {
    std::vector<VellRecordCore*> out;
    for (size_t i = 0; i < c.recs.size(); ++i)
        if (c.recs.emphasis(c.recs.at(i)) & VCRA_SELECTED) out.push_back(c.recs.at(i));
    return out;
}

void deselectAllBut(Cnr& c, VellRecordCore* keep) {
    for (VellRecordCore* r : selected(c))
        if (r != keep) sendEmphasis(c, r, false, VCRA_SELECTED);
}

bool extended(Cnr& c) {
    return styleOf(c) & VCCS_EXTENDEDSEL;
}
bool multiple(Cnr& c) {
    return styleOf(c) & VCCS_MULTIPLESEL;
}

// Selects the records from the anchor to r (item order), and only those unless keepOthers.
void selectRange(Cnr& c, VellRecordCore* r, bool keepOthers) {
    VellRecordCore* anchor = c.anchor && c.recs.contains(c.anchor) ? c.anchor : r;
    size_t a = c.recs.indexOf(anchor), b = c.recs.indexOf(r);
    if (a > b) std::swap(a, b);
    if (!keepOthers)
        for (VellRecordCore* s : selected(c)) {
            size_t i = c.recs.indexOf(s);
            if (i < a || i > b) sendEmphasis(c, s, false, VCRA_SELECTED);
        }
    for (size_t i = a; i <= b; ++i) {
        VellRecordCore* x = c.recs.at(i);
        if (!(c.recs.emphasis(x) & VCRA_SELECTED)) sendEmphasis(c, x, true, VCRA_SELECTED);
    }
}

// A click (or a key) chose record r with the VKF_* keys held.
void choose(Cnr& c, VellRecordCore* r, ULONG keys) {
    bool ctrl = keys & VKF_CTRL, shift = keys & VKF_SHIFT;
    bool isSelected = c.recs.emphasis(r) & VCRA_SELECTED;
    if (multiple(c) || (extended(c) && ctrl && !shift)) {
        sendEmphasis(c, r, !isSelected, VCRA_SELECTED);
        c.anchor = r;
    } else if (extended(c) && shift) {
        selectRange(c, r, ctrl);
    } else {
        deselectAllBut(c, r);
        if (!isSelected) sendEmphasis(c, r, true, VCRA_SELECTED);
        c.anchor = r;
    }
    sendEmphasis(c, r, true, VCRA_CURSORED);
}

ULONG keysOf(MPARAM mp2) {
    return VellMpHiShort(mp2);
}

} // namespace

MRESULT handleMouse(Cnr& c, ULONG msg, MPARAM mp1, MPARAM mp2) {
    LONG x = VellMpLoSigned(mp1), y = VellMpHiSigned(mp1);
    ULONG keys = keysOf(mp2);
    switch (msg) {
    case VM_BUTTON1DOWN: {
        VellDefWindowProc(c.hwnd, msg, mp1, mp2); // the focus
        if (c.edit) closeEdit(c, true);
        VellRecordCore* r = recordAt(c, x, y);
        c.pressed = true;
        c.pressRecord = r;
        c.pressX = x, c.pressY = y;
        c.selectOnRelease = false;
        if (!r) {
            if (!(keys & (VKF_CTRL | VKF_SHIFT)) && !multiple(c)) deselectAllBut(c, nullptr);
            return TRUE;
        }
        // Pressing a selected record without keys may start a drag of the whole selection; only a
        // click (release without a drag) makes it the one selected record.
        if ((c.recs.emphasis(r) & VCRA_SELECTED) && !(keys & (VKF_CTRL | VKF_SHIFT)) && !multiple(c)) {
            c.selectOnRelease = true;
            sendEmphasis(c, r, true, VCRA_CURSORED);
            return TRUE;
        }
        choose(c, r, keys);
        return TRUE;
    }
    case VM_BUTTON1UP:
        if (c.pressed && c.selectOnRelease && c.pressRecord) choose(c, c.pressRecord, 0);
        c.pressed = false;
        c.selectOnRelease = false;
        return TRUE;
    case VM_BUTTON1DBLCLK: {
        VellNotifyRecordEnter n{c.hwnd, FALSE, recordAt(c, x, y)};
        notifyOwner(c, VCN_ENTER, MPARAM(&n));
        return TRUE;
    }
    case VM_MOUSEMOVE: {
        LONG distance = qApp ? QApplication::startDragDistance() : 10;
        if (c.pressed && c.pressRecord && std::abs(x - c.pressX) + std::abs(y - c.pressY) > distance) {
            // The drag is the owner's to start (VellDrag); the press is over either way.
            c.pressed = false;
            c.selectOnRelease = false;
            VellCnrDragInit init{c.hwnd, c.pressRecord, c.pressX, c.pressY};
            notifyOwner(c, VCN_INITDRAG, MPARAM(&init));
            return TRUE;
        }
        return VellDefWindowProc(c.hwnd, msg, mp1, mp2); // asks the owner for the pointer
    }
    default:
        return FALSE;
    }
}

MRESULT handleChar(Cnr& c, MPARAM mp1, MPARAM mp2) {
    USHORT fl = VellMpLoShort(mp1);
    USHORT vkey = (fl & VKC_VIRTUALKEY) ? VellMpHiShort(mp2) : USHORT(VVK_NONE);
    USHORT ch = (fl & VKC_CHAR) ? VellMpLoShort(mp2) : USHORT(0);
    if (c.edit) {
        // Keys the edit field passes up: Enter keeps the new text, Esc drops it.
        if (!(fl & VKC_KEYUP) && (vkey == VVK_NEWLINE || vkey == VVK_ENTER)) return closeEdit(c, true);
        if (!(fl & VKC_KEYUP) && vkey == VVK_ESC) return closeEdit(c, false);
        return FALSE;
    }
    if (fl & VKC_KEYUP) return VellDefWindowProc(c.hwnd, VM_CHAR, mp1, mp2);
    ULONG keys = ((fl & VKC_SHIFT) ? VKF_SHIFT : 0) | ((fl & VKC_CTRL) ? VKF_CTRL : 0);
    size_t n = c.recs.size();
    size_t at = c.cursor ? c.recs.indexOf(c.cursor) : n;
    size_t to = n;
    switch (vkey) {
    case VVK_UP:
    case VVK_LEFT:
        to = at == n ? 0 : (at > 0 ? at - 1 : 0);
        break;
    case VVK_DOWN:
    case VVK_RIGHT:
        to = at == n ? 0 : std::min(at + 1, n - 1);
        break;
    case VVK_HOME:
        to = 0;
        break;
    case VVK_END:
        to = n ? n - 1 : 0;
        break;
    case VVK_PAGEUP:
    case VVK_PAGEDOWN: {
        size_t page = c.view ? size_t(c.view->recordsPerPage()) : 1;
        if (at == n) to = 0;
        else if (vkey == VVK_PAGEUP) to = at > page ? at - page : 0;
        else to = n ? std::min(at + page, n - 1) : 0;
        break;
    }
    case VVK_F1 + 1: { // F2: direct editing of the cursored record's text
        if (!c.cursor) return TRUE;
        VellCnrEditData edit{sizeof edit, c.hwnd, c.cursor, nullptr, nullptr, 0, VCID_EDIT};
        VellSendMsg(c.hwnd, VCM_OPENEDIT, MPARAM(&edit), 0);
        return TRUE;
    }
    case VVK_SPACE:
        if (c.cursor) choose(c, c.cursor, extended(c) ? VKF_CTRL : 0);
        return TRUE;
    case VVK_NEWLINE:
    case VVK_ENTER: {
        VellNotifyRecordEnter e{c.hwnd, TRUE, c.cursor};
        notifyOwner(c, VCN_ENTER, MPARAM(&e));
        return TRUE;
    }
    case VVK_F1:
        notifyOwner(c, VCN_HELP, MPARAM(c.cursor));
        return TRUE;
    default:
        (void)ch;
        return VellDefWindowProc(c.hwnd, VM_CHAR, mp1, mp2); // to the owner
    }
    if (n == 0) return TRUE;
    VellRecordCore* r = c.recs.at(to);
    if ((keys & VKF_CTRL) && !(keys & VKF_SHIFT))
        sendEmphasis(c, r, true, VCRA_CURSORED); // Ctrl moves the cursor alone
    else
        choose(c, r, keys & VKF_SHIFT);
    return TRUE;
}

MRESULT handleContextMenu(Cnr& c, MPARAM mp1, MPARAM mp2) {
    if (!mp2) {
        notifyOwner(c, VCN_CONTEXTMENU, MPARAM(recordAt(c, VellMpLoSigned(mp1), VellMpHiSigned(mp1))));
        return TRUE;
    }
    // From the keyboard: the cursored record, and the menu beside it rather than at the pointer.
    VellRect rect{};
    bool laidOut = c.cursor && VellSendMsg(c.hwnd, VCM_QUERYRECORDRECT, MPARAM(&rect), MPARAM(c.cursor));
    KeyboardMenuRequest request(c.hwnd, laidOut ? &rect : nullptr);
    notifyOwner(c, VCN_CONTEXTMENU, MPARAM(c.cursor));
    return TRUE;
}

} // namespace vell::ws::cnr
