// Dialogs: built from a template with their controls, run modally by pumping the calling thread's
// messages until dismissed; a QDialog peer on a display.
#include "host/ws/dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <algorithm>

#include "host/ws/button.h"
#include "host/ws/entryfield.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/resource.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/gui.h"
#include "vell/ws/peer.h"
#include "vell/ws/table.h"

namespace vell::ws {
namespace {

// Builds a dialog window and its controls from a template, runs it modally and hands back a result
// code. VellLoadDlg creates it hidden, VellProcessDlg shows it and pumps messages, VellDismissDlg
// ends that loop, and VellDlgBox chains load, run and destroy. They share one DialogData per
// dialog, kept in the window's pointer slot from VM_CREATE to VM_DESTROY. Escape, Enter, Tab and
// close requests arrive at VellDefDlgProc, where cancelling becomes a VM_COMMAND that the dialog
// procedure may take before the default dismisses.
struct DialogData {
    bool dismissed = false;
    ULONG result = VDID_ERROR;
};

// The class is checked before the slot is read, because another class may keep something different
// there. Null also means the dialog's VM_DESTROY has already run.
DialogData* dataOf(HWND dlg) {
    char cls[32] = {};
    VellQueryClassName(dlg, sizeof cls, cls);
    return std::string(cls) == VC_DIALOG ? static_cast<DialogData*>(VellQueryWindowPtr(dlg, 0)) : nullptr;
}

// The controls in the order the template made them (the window list keeps the newest on top).
std::vector<HWND> controlsOf(HWND dlg) {
    // The call without a buffer only counts; the second fills the vector and trims it to the
    // number really returned.
    std::vector<HWND> kids(VellQueryChildren(dlg, nullptr, 0));
    kids.resize(VellQueryChildren(dlg, kids.data(), ULONG(kids.size())));
    std::reverse(kids.begin(), kids.end());
    return kids;
}

bool focusable(HWND h) {
    return (VellQueryWindowStyle(h) & VWS_TABSTOP) && VellIsWindowEnabled(h) && VellIsWindowVisible(h);
}

// Looks at the tab stop style alone, not at enabled or visible as focusable does. With no tab stop
// it falls back to the first control, and to 0 for a dialog without controls.
HWND firstTabStop(HWND dlg) {
    std::vector<HWND> kids = controlsOf(dlg);
    for (HWND c : kids)
        if (VellQueryWindowStyle(c) & VWS_TABSTOP) return c;
    return kids.empty() ? 0 : kids.front();
}

// Tab and Shift+Tab: the next (or previous) control with a tab stop, wrapping around.
void moveFocus(HWND dlg, bool forward) {
    std::vector<HWND> kids = controlsOf(dlg);
    if (kids.empty()) return;
    auto at = std::find(kids.begin(), kids.end(), VellQueryFocus());
    // When the focus is on none of the controls, the start is chosen so that the first step lands
    // on an end. With 4 controls, forward gives (3 + 1) % 4 = 0 and backward (0 + 4 - 1) % 4 = 3.
    size_t start = at == kids.end() ? (forward ? kids.size() - 1 : 0) : size_t(at - kids.begin());
    // The last step comes back to the start itself, so a lone focusable control keeps the focus;
    // if none qualifies, the focus stays where it is.
    for (size_t n = 1; n <= kids.size(); ++n) {
        size_t i = forward ? (start + n) % kids.size() : (start + kids.size() - n) % kids.size();
        if (focusable(kids[i])) {
            VellSetFocus(kids[i]);
            return;
        }
    }
}

HWND defaultButton(HWND dlg) {
    char cls[32];
    for (HWND c : controlsOf(dlg)) {
        VellQueryClassName(c, sizeof cls, cls);
        ULONG style = VellQueryWindowStyle(c);
        if (std::string(cls) == VC_BUTTON && (style & VBS_KINDMASK) == VBS_PUSHBUTTON && (style & VBS_DEFAULT))
            return c;
    }
    return 0;
}

// Pixels of one dialog unit, times four (x) and eight (y): the dialog font's character cell.
void fontCell(LONG& cx4, LONG& cy8) {
    // Without a QApplication there is no font to measure, so this fixed cell stands in.
    cx4 = 7, cy8 = 16;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFontMetrics fm(QApplication::font());
        cx4 = std::max(1, fm.averageCharWidth());
        cy8 = std::max(1, fm.height());
    }
}

// A template rectangle (dialog units, from the bottom left, y upwards) in pixels from the top left of
// an area of the given height in units.
VellRect toPixels(LONG x, LONG y, LONG cx, LONG cy, LONG areaCy) {
    LONG cx4, cy8;
    fontCell(cx4, cy8);
    // Flips the y axis. With a 7 by 16 cell, x 10, y 20, cx 40, cy 14 in an area 100 high gives
    // top 66, and so the pixels 17, 132, 87, 160. Edges are scaled rather than sizes, so
    // neighbours that share an edge in units still share it after rounding.
    LONG top = areaCy - y - cy;
    return VellRect{x * cx4 / 4, top * cy8 / 8, (x + cx) * cx4 / 4, (top + cy) * cy8 / 8};
}

// The dialog's peer: modal, and its own ways of closing (Escape, the close button) go through the
// host so that the dialog procedure decides.
class DialogPeer : public QDialog {
  public:
    DialogPeer(HWND h, QWidget* parent) : QDialog(parent), h_(h) { setModal(true); }
    // Posted, so the procedure runs from the message loop after Qt's call has returned. QDialog's
    // own reject would hide the dialog without asking.
    void reject() override { VellPostMsg(h_, VM_COMMAND, VDID_CANCEL, VCMDSRC_OTHER); }
    // Empty because QDialog's version would hide the dialog with no result recorded here.
    void accept() override {}

  private:
    HWND h_;
};

void registerDialog() {
    VellRegisterClass(VC_DIALOG, VellDefDlgProc, VCS_PUBLIC, sizeof(void*));
    registerPeerFactory(VC_DIALOG, [](HWND h, QWidget* parent) -> QWidget* { return new DialogPeer(h, parent); });
}

const bool registered = controls::addBuiltinClass(registerDialog);

} // namespace

} // namespace vell::ws

using namespace vell::ws;

// Scales in place without the flip that toPixels does, so it suits sizes and distances; a null
// pointer skips that axis.
BOOL VellMapDlgPoints(LONG* x, LONG* y) {
    LONG cx4, cy8;
    fontCell(cx4, cy8);
    if (x) *x = *x * cx4 / 4;
    if (y) *y = *y * cy8 / 8;
    return TRUE;
}

HWND VellLoadDlg(HWND parent, HWND owner, VellWndProc dlgProc, HMODULE module, ULONG id, void* createParam) {
    const VellDialogTemplate* t = VellLoadDialogTemplate(module, id);
    if (!t) {
        setWsError(VWSERR_NOT_FOUND);
        return 0;
    }
    LONG screenCy = VellQuerySysValue(VSV_CYSCREEN), cy8, cx4;
    fontCell(cx4, cy8);
    // The screen height is turned into units so that y counts from the bottom of the screen: 1080
    // pixels at cy8 16 are 540 units, and a dialog at y 100 with cy 200 starts at unit 240, pixel
    // 480.
    VellRect outer = toPixels(t->x, t->y, t->cx, t->cy, screenCy * 8 / cy8);
    HWND dlg = VellCreateWindow(parent, VC_DIALOG, t->title, 0, outer.xLeft, outer.yTop, outer.xRight - outer.xLeft,
                                outer.yBottom - outer.yTop, owner, id, nullptr);
    if (!dlg) return 0;
    for (ULONG i = 0; i < t->count; ++i) {
        const VellDialogItem& c = t->items[i];
        VellRect r = toPixels(c.x, c.y, c.cx, c.cy, t->cy);
        if (std::string(c.className) == VC_ENTRYFIELD && (c.style & VES_MARGIN))
            r = VellRect{r.xLeft - 3, r.yTop - 4, r.xRight + 3, r.yBottom + 4}; // the border lies outside
        VellEntryFieldCData entry{sizeof entry, c.data, 0, 0};
        void* cdata = std::string(c.className) == VC_ENTRYFIELD ? &entry : nullptr;
        if (!VellCreateWindow(dlg, c.className, c.text, c.style, r.xLeft, r.yTop, r.xRight - r.xLeft,
                              r.yBottom - r.yTop, dlg, c.id, cdata)) {
            // Saved first, since destroying the half-built dialog could replace the error that
            // explains the failure.
            APIRET err = VellQueryWsError();
            VellDestroyWindow(dlg);
            setWsError(err);
            return 0;
        }
    }
    // Subclassed only now, so dlgProc does not see VM_CREATE or the building of the controls. It
    // must pass VM_DESTROY on to VellDefDlgProc, which frees the DialogData.
    if (dlgProc) VellSubclassWindow(dlg, dlgProc);
    HWND first = firstTabStop(dlg);
    // A nonzero answer means the procedure has placed the focus itself.
    if (!VellSendMsg(dlg, VM_INITDLG, first, MPARAM(createParam)) && first) VellSetFocus(first);
    return dlg;
}

ULONG VellProcessDlg(HWND dlg) {
    DialogData* d = dataOf(dlg);
    if (!d) {
        setWsError(VWSERR_INVALID_WINDOW);
        return VDID_ERROR;
    }
    // A dialog dismissed during VM_INITDLG is not shown, and its result is returned at once.
    if (!d->dismissed) {
        HWND focus = VellQueryFocus();
        VellShowWindow(dlg, TRUE);
        // The focus given at VM_INITDLG now reaches the shown control's widget. Qt focuses the
        // dialog itself while showing it; the control keeps the host's focus all the same.
        if (focus && VellIsChild(focus, dlg)) {
            if (VellQueryFocus() != focus) VellSetFocus(focus);
            runOnOwner(focus, [&] { gui::peerSetFocus(focus); });
        }
    }
    VellQmsg qmsg;
    // Looked up again for each message, because a dispatched one may destroy the dialog and free
    // its data.
    while ((d = dataOf(dlg)) && !d->dismissed) {
        if (!VellGetMsg(&qmsg, 0, 0, 0)) {
            // The quit is put back so that the loop outside this one ends as well.
            VellPostQueueMsg(VellQueryQueue(), VM_QUIT, 0, 0);
            if ((d = dataOf(dlg))) d->result = VDID_CANCEL;
            break;
        }
        VellDispatchMsg(&qmsg);
    }
    if (!d) return VDID_CANCEL; // destroyed while it ran
    // Cleared so that the same window can be run again.
    d->dismissed = false;
    VellShowWindow(dlg, FALSE);
    return d->result;
}

BOOL VellDismissDlg(HWND dlg, ULONG result) {
    DialogData* d = dataOf(dlg);
    if (!d) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    // Only marks and hides: the window and its controls live on until the caller destroys them.
    d->dismissed = true;
    d->result = result;
    VellShowWindow(dlg, FALSE);
    VellPostMsg(dlg, VM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

ULONG VellDlgBox(HWND parent, HWND owner, VellWndProc dlgProc, HMODULE module, ULONG id, void* createParam) {
    HWND dlg = VellLoadDlg(parent, owner, dlgProc, module, id, createParam);
    if (!dlg) return VDID_ERROR;
    ULONG result = VellProcessDlg(dlg);
    // The controls go here, so a dialog procedure has to collect their contents before this point.
    VellDestroyWindow(dlg);
    return result;
}

MRESULT VellDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_CREATE:
        VellSetWindowPtr(hwnd, 0, new DialogData);
        return FALSE;
    case VM_DESTROY:
        delete static_cast<DialogData*>(VellQueryWindowPtr(hwnd, 0));
        VellSetWindowPtr(hwnd, 0, nullptr);
        return 0;
    case VM_INITDLG:
        return FALSE;
    case VM_COMMAND:
        // Any command that gets this far closes the dialog with its id as the result; a procedure
        // that wants to stay open must not pass it on.
        VellDismissDlg(hwnd, VellMpLoShort(mp1));
        return 0;
    case VM_CLOSE:
        VellSendMsg(hwnd, VM_COMMAND, VDID_CANCEL, VCMDSRC_OTHER);
        return 0;
    case VM_SYSCOMMAND:
        if (VellMpLoShort(mp1) == VSC_CLOSE) VellSendMsg(hwnd, VM_CLOSE, 0, 0);
        return 0;
    case VM_CHAR: {
        USHORT flags = VellMpLoShort(mp1), vkey = VellMpHiShort(mp2);
        if (!(flags & VKC_VIRTUALKEY)) return FALSE;
        bool down = !(flags & VKC_KEYUP);
        switch (vkey) {
        case VVK_ESC:
            if (down) VellSendMsg(hwnd, VM_COMMAND, VDID_CANCEL, VCMDSRC_ACCELERATOR);
            return TRUE;
        case VVK_NEWLINE:
        case VVK_ENTER:
            // Enter is consumed even without a default button, and on release too.
            if (HWND b = defaultButton(hwnd); b && down) VellSendMsg(b, VBM_CLICK, 0, 0);
            return TRUE;
        case VVK_TAB:
        case VVK_BACKTAB:
            if (down) moveFocus(hwnd, vkey == VVK_TAB && !(flags & VKC_SHIFT));
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return VellDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

BOOL VellSetDlgItemText(HWND dlg, ULONG id, const char* text) {
    HWND c = VellWindowFromId(dlg, id);
    return c ? VellSetWindowText(c, text) : FALSE;
}

ULONG VellQueryDlgItemText(HWND dlg, ULONG id, ULONG size, char* buffer) {
    HWND c = VellWindowFromId(dlg, id);
    if (!c) {
        // Leaves an empty string rather than the buffer's old contents when the control does not
        // exist.
        if (buffer && size) buffer[0] = 0;
        return 0;
    }
    return VellQueryWindowText(c, size, buffer);
}

MRESULT VellSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND c = VellWindowFromId(dlg, id);
    // A missing control also yields 0, which looks the same as a message answered with 0.
    return c ? VellSendMsg(c, msg, mp1, mp2) : 0;
}
