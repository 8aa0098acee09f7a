// The standard frame procedure: frame controls, formatting, the frame/client arithmetic, system
// commands, minimise / maximise / hide / restore.
#include "host/ws/frame.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "host/ws/menu.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/frame_controls.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

constexpr ULONG kDefaultFlags =
    VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_MAXBUTTON;

// Null until setFrameControlMaker is called; until then onCreate makes frames without any controls
// of its own.
std::atomic<FrameControlMaker> g_maker{nullptr};

// Layout and VM_CALCFRAMERECT both take the height from here, so they agree on where the client
// starts.
LONG menuHeight(HWND frame) {
    return VellWindowFromId(frame, VFID_MENU) ? VellQuerySysValue(VSV_CYMENU) : 0;
}

MRESULT toClient(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND client = VellWindowFromId(frame, VFID_CLIENT);
    return client ? VellSendMsg(client, msg, mp1, mp2) : 0;
}

MRESULT onCreate(HWND hwnd, const VellFrameCData* cdata) {
    auto state = std::make_unique<FrameState>();
    state->flags = kDefaultFlags;
    // The size field is checked before the others are read; with no data or a shorter structure
    // the default flags stand.
    if (cdata && cdata->cb >= sizeof(VellFrameCData)) {
        state->flags = cdata->flags;
        state->resources = cdata->resources;
        state->resId = cdata->resId;
    }
    ULONG flags = state->flags;
    // Built before the state is moved into the window, because the pointer is empty after the
    // move.
    VellFrameCData made{sizeof(VellFrameCData), flags, state->resources, state->resId};
    withWindow(hwnd, 0, [&](Window& w) {
        w.frame = std::move(state);
        return 0;
    });
    // The maker runs once the window owns its state, so calls such as VellQueryFrameFlags already
    // work from inside it.
    if (FrameControlMaker maker = g_maker) maker(hwnd, made);
    if ((flags & VFCF_SHELLPOSITION) && VellQueryWindow(hwnd, VQW_PARENT) == HWND_DESKTOP) {
        VellSwp swp;
        VellQueryDefaultPos(&swp);
        VellSetWindowPos(hwnd, 0, swp.x, swp.y, swp.cx, swp.cy, VSWP_MOVE | VSWP_SIZE);
    }
    return FALSE;
}

// Fills swps from the top down and returns how many entries it wrote, at most two. An area from
// (0,0) to (200,100) with a menu 20 high gives the menu 200 by 20 at the top and the client 200 by
// 80 at y 20. Without an area the whole window rectangle is used.
MRESULT formatFrame(HWND hwnd, VellSwp* swps, const VellRect* area) {
    VellRect r;
    if (area)
        r = *area;
    else
        VellQueryWindowRect(hwnd, &r);
    ULONG n = 0;
    LONG top = r.yTop;
    if (HWND menu = VellWindowFromId(hwnd, VFID_MENU)) {
        // A low area cuts the menu short: at 15 high, a 20 high menu gets 15 and the client gets
        // 0.
        LONG h = std::min(menuHeight(hwnd), r.yBottom - r.yTop);
        swps[n++] = VellSwp{VSWP_MOVE | VSWP_SIZE, r.xLeft, top, r.xRight - r.xLeft, h, menu, 0};
        top += h;
    }
    if (HWND client = VellWindowFromId(hwnd, VFID_CLIENT))
        swps[n++] = VellSwp{VSWP_MOVE | VSWP_SIZE,
                            r.xLeft,
                            top,
                            r.xRight - r.xLeft,
                            std::max(LONG(0), r.yBottom - top),
                            client,
                            0};
    return n;
}

// F10 alone, as on the common desktops: the menu bar takes the keyboard, or gives it back.
bool menuBarKey(HWND frame, MPARAM mp1, MPARAM mp2) {
    USHORT fl = VellMpLoShort(mp1);
    // VVK_F1 + 9 is F10. With Shift, Ctrl or Alt held the key is left to the default procedure.
    if (!(fl & VKC_VIRTUALKEY) || VellMpHiShort(mp2) != VVK_F1 + 9 || (fl & (VKC_SHIFT | VKC_CTRL | VKC_ALT))) return false;
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    if (!bar) return false;
    // The release is swallowed without acting, so one press and release toggles the bar once.
    if (fl & VKC_KEYUP) return true;
    // An answer other than VMIT_ERROR means the bar has a selected item, and so has the keyboard;
    // the next call asks for the opposite.
    bool has = VellSendMsg(bar, VMM_QUERYSELITEMID, 0, 0) != VMIT_ERROR;
    VellSendMsg(bar, VMM_SELECTBAR, MPARAM(!has), 0);
    return true;
}

MRESULT sysCommand(HWND hwnd, USHORT cmd) {
    switch (cmd) {
    case VSC_CLOSE:
        // Only the system command looks at the enabled state; a VM_CLOSE sent directly to the
        // frame still destroys it.
        if (VellIsCloseCommandEnabled(hwnd)) VellSendMsg(hwnd, VM_CLOSE, 0, 0);
        break;
    case VSC_MINIMIZE:
        VellSetWindowPos(hwnd, 0, 0, 0, 0, 0, VSWP_MINIMIZE);
        break;
    case VSC_MAXIMIZE:
        VellSetWindowPos(hwnd, 0, 0, 0, 0, 0, VSWP_MAXIMIZE);
        break;
    case VSC_RESTORE:
        // VSWP_SHOW is added so that a frame put away by VSC_HIDE comes back too.
        VellSetWindowPos(hwnd, 0, 0, 0, 0, 0, VSWP_RESTORE | VSWP_SHOW);
        break;
    case VSC_HIDE:
        VellShowWindow(hwnd, FALSE);
        break;
    }
    return 0;
}

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_CREATE:
        return onCreate(hwnd, reinterpret_cast<const VellFrameCData*>(mp1));
    case VM_QUERYFRAMECTLCOUNT:
        // VellFormatFrame sizes its array by this count, so it must cover every entry formatFrame
        // can write. A new frame control has to be added in both places.
        return (VellWindowFromId(hwnd, VFID_MENU) ? 1 : 0) + (VellWindowFromId(hwnd, VFID_CLIENT) ? 1 : 0);
    case VM_FORMATFRAME:
        return mp1 ? formatFrame(hwnd, reinterpret_cast<VellSwp*>(mp1),
                                 reinterpret_cast<const VellRect*>(mp2))
                   : 0;
    case VM_CALCFRAMERECT: {
        VellRect* r = reinterpret_cast<VellRect*>(mp1);
        if (!r) return FALSE;
        LONG h = menuHeight(hwnd);
        // With mp2 set, a frame rectangle becomes its client's: the top moves down by the menu
        // height, but not past the bottom. Without it a client rectangle grows upwards into its
        // frame's. With a menu 20 high, top 0 becomes 20 and top 20 becomes 0.
        if (mp2)
            r->yTop = std::min(r->yTop + h, r->yBottom);
        else
            r->yTop -= h;
        return TRUE;
    }
    case VM_SIZE:
        VellFormatFrame(hwnd);
        return 0;
    case VM_UPDATEFRAME:
        VellFormatFrame(hwnd);
        // Besides the new layout, the peer is told, since this message reports a change to the
        // frame itself and not just its size.
        gui::peerFrameChanged(hwnd);
        return 0;
    case VM_CLOSE:
        VellDestroyWindow(hwnd);
        return 0;
    case VM_SYSCOMMAND:
        return sysCommand(hwnd, VellMpLoShort(mp1));
    case VM_COMMAND:
    case VM_CONTROL:
    case VM_HELP:
    case VM_INITMENU:
    case VM_MENUEND:
    case VM_DRAWITEM:
    case VM_PULLDOWNOPENING:
        // What the frame's controls report belongs to the application, which lives in the client.
        return toClient(hwnd, msg, mp1, mp2);
    case VM_CHAR:
        if (menuBarKey(hwnd, mp1, mp2)) return TRUE;
        return VellDefWindowProc(hwnd, msg, mp1, mp2);
    case VM_MINMAXFRAME:
        return FALSE;
    case VM_QUERYICON:
        return withWindow(hwnd, MRESULT(0), [](Window& w) { return MRESULT(w.frame ? w.frame->icon : 0); });
    case VM_SETICON:
        return withWindow(hwnd, MRESULT(FALSE), [&](Window& w) {
            if (!w.frame) return MRESULT(FALSE);
            w.frame->icon = HPOINTER(mp1);
            return MRESULT(TRUE);
        });
    default:
        return VellDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void vell::ws::setFrameControlMaker(FrameControlMaker maker) {
    g_maker = maker;
}

void vell::ws::ensureFrameClass() {
    static std::once_flag once;
    std::call_once(once, [] { VellRegisterClass(VC_FRAME, frameProc, VCS_SIZEREDRAW | VCS_PUBLIC, 0); });
}

// Works in three steps: ask the window through VM_MINMAXFRAME, record the new state and restore
// position, then move the window. The peer hears of it last, when style and position are both
// settled.
void vell::ws::frameMinMax(HWND h, ULONG fl) {
    VellSwp current;
    if (!VellQueryWindowPos(h, &current)) return;
    VellSwp req = current;
    req.fl = fl & (VSWP_MINIMIZE | VSWP_MAXIMIZE | VSWP_RESTORE);
    // A nonzero answer stops the change before any state is touched. frameProc answers FALSE, so
    // it goes ahead unless another procedure in the chain objects.
    if (callChain(h, VM_MINMAXFRAME, MPARAM(&req), 0)) return;
    bool wasMinMax = current.fl & (VSWP_MINIMIZE | VSWP_MAXIMIZE);
    VellSwp restore{};
    bool hasRestore = false;
    withWindow(h, 0, [&](Window& w) {
        if (!w.frame) return 0;
        // The position is saved only when leaving the normal state. Maximising a frame and then
        // minimising it keeps the original position, not the maximised one.
        if (!wasMinMax && (fl & (VSWP_MINIMIZE | VSWP_MAXIMIZE))) {
            w.frame->restore = current;
            w.frame->hasRestore = true;
        }
        // Copied out before the restore case below clears hasRestore, because the move happens
        // after withWindow returns and still needs both values.
        restore = w.frame->restore;
        hasRestore = w.frame->hasRestore;
        // Both bits go first, so a frame changing from maximised to minimised does not keep the
        // old one.
        w.style &= ~(VWS_MINIMIZED | VWS_MAXIMIZED);
        if (fl & VSWP_MINIMIZE)
            w.style |= VWS_MINIMIZED;
        else if (fl & VSWP_MAXIMIZE)
            w.style |= VWS_MAXIMIZED;
        else
            w.frame->hasRestore = false;
        return 0;
    });
    if (fl & VSWP_MAXIMIZE) {
        VellRect screen;
        VellQueryWindowRect(VellQueryWindow(h, VQW_PARENT), &screen);
        VellSetWindowPos(h, 0, 0, 0, screen.xRight, screen.yBottom, VSWP_MOVE | VSWP_SIZE);
    } else if ((fl & VSWP_RESTORE) && hasRestore) {
        // Reached only with a saved position; restoring a frame that was never minimised or
        // maximised moves nothing.
        VellSetWindowPos(h, 0, restore.x, restore.y, restore.cx, restore.cy, VSWP_MOVE | VSWP_SIZE);
    }
    gui::peerFrameChanged(h);
}

HWND VellCreateFrame(HWND parent, ULONG style, const ULONG* flags, const char* clientClass, const char* title,
                     ULONG clientStyle, HMODULE resources, ULONG resId, HWND* client) {
    ensureFrameClass();
    VellFrameCData cdata{sizeof(VellFrameCData), flags ? *flags : kDefaultFlags, resources, resId};
    // Cleared before anything can fail, so the caller finds 0 here on every failure and also when
    // no client class is given.
    if (client) *client = 0;
    // The frame is created hidden even if the caller asked for VWS_VISIBLE, and shown at the end,
    // so it does not appear before its menu and client are laid out.
    HWND frame = VellCreateWindow(parent, VC_FRAME, title, style & ~VWS_VISIBLE, 0, 0, 0, 0, 0, 0, &cdata);
    if (!frame) return 0;
    if (clientClass) {
        HWND c = VellCreateWindow(frame, clientClass, nullptr, clientStyle | VWS_VISIBLE, 0, 0, 0, 0, frame,
                                  VFID_CLIENT, nullptr);
        if (!c) {
            // The error is kept and set again because destroying the frame may replace it, and the
            // caller should learn why the client failed.
            APIRET err = VellQueryWsError();
            VellDestroyWindow(frame);
            setWsError(err);
            return 0;
        }
        if (client) *client = c;
    }
    VellFormatFrame(frame);
    if (style & VWS_VISIBLE) VellShowWindow(frame, TRUE);
    return frame;
}

ULONG VellQueryFrameFlags(HWND frame) {
    return withWindow(frame, ULONG(0), [](Window& w) { return w.frame ? w.frame->flags : ULONG(0); });
}

// Asks the frame how many controls it has, lets it fill that many positions, then applies them in
// one call. Both questions go out as messages, so a subclassed frame can add controls by answering
// both.
BOOL VellFormatFrame(HWND frame) {
    if (!VellIsWindow(frame)) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    ULONG count = ULONG(VellSendMsg(frame, VM_QUERYFRAMECTLCOUNT, 0, 0));
    std::vector<VellSwp> swps(count);
    // The zero second parameter makes formatFrame use the whole window rectangle.
    ULONG n = count ? ULONG(VellSendMsg(frame, VM_FORMATFRAME, MPARAM(swps.data()), 0)) : 0;
    // The smaller number is used so that an answer larger than the announced count cannot read
    // past the array.
    return VellSetMultWindowPos(swps.data(), std::min(n, count));
}

BOOL VellCalcFrameRect(HWND frame, VellRect* rect, BOOL clientFromFrame) {
    if (!rect) return FALSE;
    return VellSendMsg(frame, VM_CALCFRAMERECT, MPARAM(rect), clientFromFrame ? TRUE : FALSE) ? TRUE : FALSE;
}

BOOL VellEnableCloseCommand(HWND frame, BOOL enable) {
    BOOL ok = withWindow(frame, BOOL(FALSE), [&](Window& w) {
        if (!w.frame) return BOOL(FALSE);
        w.frame->closeEnabled = enable;
        return BOOL(TRUE);
    });
    // The peer is told after the state is stored, on the window's own thread, and only if the
    // window really is a frame.
    if (ok) runOnOwner(frame, [&] { gui::peerFrameChanged(frame); });
    // The window menu's Close item shows the same state.
    if (HWND menu = ok ? VellWindowFromId(frame, VFID_SYSMENU) : 0)
        VellSendMsg(menu, VMM_SETITEMATTR, VellMpFromShorts(VSC_CLOSE, FALSE),
                    VellMpFromShorts(VMIA_DISABLED, enable ? 0 : VMIA_DISABLED));
    return ok;
}

// A window without frame state counts as disabled, so sysCommand sends it no VM_CLOSE.
BOOL VellIsCloseCommandEnabled(HWND frame) {
    return withWindow(frame, BOOL(FALSE), [](Window& w) { return BOOL(w.frame && w.frame->closeEnabled); });
}
