// Windows: classes, creation, destruction and the tree.
#include "host/ws/window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

using namespace vell::ws;

BOOL VellRegisterClass(const char* name, VellWndProc proc, ULONG classStyle, ULONG cbWindowData) {
    // A class without a procedure is refused here, as its windows would have nothing to receive
    // their messages.
    if (!name || !*name || !proc) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    registerClass(ClassRec{name, proc, classStyle, cbWindowData});
    return TRUE;
}

BOOL VellQueryClassInfo(const char* name, VellClassInfo* info) {
    auto c = name ? findClass(name) : std::nullopt;
    if (!c || !info) {
        // An unknown class is reported first, even when info is null too; a bad parameter means
        // the class exists but there is nowhere to write.
        setWsError(c ? VWSERR_BAD_PARAMETER : VWSERR_CLASS_NOT_FOUND);
        return FALSE;
    }
    *info = VellClassInfo{c->style, c->proc, c->cbWindowData};
    return TRUE;
}

ULONG VellQueryClassName(HWND hwnd, ULONG size, char* buffer) {
    std::string name = withWindow(hwnd, std::string(), [](Window& w) { return w.className; });
    return copyText(name, size, buffer);
}

// The window belongs to the calling thread, which must have a queue. It enters the table before
// VM_CREATE is sent, so the handler can already use its handle, and a nonzero answer to VM_CREATE
// destroys it again.
HWND VellCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y,
                      LONG cx, LONG cy, HWND owner, ULONG id, void* createData) {
    ThreadRef self = currentRef();
    if (!self->hmq) {
        setWsError(VWSERR_NO_QUEUE);
        return 0;
    }
    auto cls = className ? findClass(className) : std::nullopt;
    if (!cls) {
        setWsError(VWSERR_CLASS_NOT_FOUND);
        return 0;
    }
    auto w = std::make_unique<Window>();
    w->className = cls->name;
    w->proc = cls->proc;
    w->parent = parent;
    w->owner = owner;
    w->id = id;
    // Stored as hidden whatever the caller asked for; VellShowWindow shows it at the end, once
    // VM_CREATE has accepted it. The create info still carries the style as passed.
    w->style = style & ~VWS_VISIBLE;
    w->text = text ? text : "";
    w->x = x, w->y = y, w->cx = cx, w->cy = cy;
    w->words.assign(cls->cbWindowData, 0);
    w->thread = self;
    HWND h;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        Window* p = findLocked(parent);
        // A parent that is being destroyed takes no new children, since its list of children to
        // destroy may already have been copied. An owner of 0 means none.
        if (!p || p->destroying || (owner && !findLocked(owner))) {
            setWsError(VWSERR_INVALID_WINDOW);
            return 0;
        }
        h = allocLocked(std::move(w));
        if (!h) {
            setWsError(VWSERR_BAD_PARAMETER);
            return 0;
        }
        // The newest child goes first, so VQW_FIRSTCHILD finds the one created last.
        p->children.insert(p->children.begin(), h);
    }
    VellCreateInfo ci{parent, owner, cls->name.c_str(), text, style, x, y, cx, cy, id};
    if (callChain(h, VM_CREATE, MPARAM(createData), MPARAM(&ci))) {
        VellDestroyWindow(h);
        return 0;
    }
    // The VM_CREATE handler may have destroyed the window and still answered 0.
    if (!VellIsWindow(h)) return 0;
    if (style & VWS_VISIBLE) VellShowWindow(h, TRUE);
    return h;
}

namespace {

// Runs on the window's own thread. For a frame with children A and B the order is VM_DESTROYING to
// the frame, the whole destruction of A, then of B, then VM_DESTROY to the frame. The record stays
// in the table until the end, so handlers can still query the window.
BOOL destroyHere(HWND h) {
    std::vector<HWND> kids;
    bool topFrame = false;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        Window* w = findLocked(h);
        if (!w) return FALSE;
        // A handler that destroys its window again during the teardown gets TRUE and starts no
        // second one.
        if (w->destroying) return TRUE;
        w->destroying = true;
        topFrame = w->frame && w->parent == HWND_DESKTOP;
    }
    // A frame on the desktop keeps its settings as it goes, as when the session ends: while it still
    // stands where the user left it and before its procedures tear down what they would save.
    if (topFrame) callChain(h, VM_SAVEAPPLICATION, 0, 0);
    gui::peerHide(h);
    callChain(h, VM_DESTROYING, 0, 0);
    // Read after VM_DESTROYING, whose handler may have changed the children, and copied because
    // destroying a child takes the table lock and changes the list.
    kids = withWindow(h, std::vector<HWND>(), [](Window& w) { return w.children; });
    for (HWND c : kids)
        VellDestroyWindow(c);
    forgetFocus(h);
    callChain(h, VM_DESTROY, 0, 0);
    // After VM_DESTROY, so that a timer started by that handler is stopped as well.
    stopTimersOf(h);
    gui::destroyPeer(h);
    std::lock_guard<std::mutex> lock(tableMutex());
    freeLocked(h); // also whatever child could not be reached (its thread ended)
    return TRUE;
}

} // namespace

BOOL VellDestroyWindow(HWND hwnd) {
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    BOOL result = FALSE;
    // The return value of runOnOwner tells whether the call ran at all; result tells whether the
    // window was still there.
    if (!runOnOwner(hwnd, [&] { result = destroyHere(hwnd); })) return FALSE;
    return result;
}

BOOL VellIsWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lock(tableMutex());
    return findLocked(hwnd) != nullptr;
}

HWND VellQueryWindow(HWND hwnd, ULONG relation) {
    return withWindow(hwnd, HWND(0), [&](Window& self) -> HWND {
        Window* w = &self;
        switch (relation) {
        case VQW_PARENT:
            return w->parent;
        case VQW_OWNER:
            return w->owner;
        case VQW_FIRSTCHILD:
            return w->children.empty() ? 0 : w->children.front();
        case VQW_LASTCHILD:
            return w->children.empty() ? 0 : w->children.back();
        case VQW_NEXT:
        case VQW_PREV: {
            Window* p = findLocked(w->parent);
            if (!p) return 0;
            // With children 5, 7, 9 and hwnd 7, next is 9 and previous is 5. Past either end the
            // answer is 0, without an error being set.
            auto it = std::find(p->children.begin(), p->children.end(), hwnd);
            if (relation == VQW_NEXT) return it + 1 < p->children.end() ? *(it + 1) : 0;
            return it != p->children.begin() ? *(it - 1) : 0;
        }
        case VQW_FRAME:
            // The search starts at the window itself, so a frame is its own answer.
            for (; w; w = findLocked(w->parent))
                if (w->frame) return w->h;
            return 0;
        }
        setWsError(VWSERR_BAD_PARAMETER);
        return 0;
    });
}

BOOL VellSetParent(HWND hwnd, HWND newParent) {
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] {
        {
            std::lock_guard<std::mutex> lock(tableMutex());
            Window* w = findLocked(hwnd);
            Window* np = findLocked(newParent);
            if (!w || !np) {
                setWsError(VWSERR_INVALID_WINDOW);
                return;
            }
            // Walks from the new parent up to the root. With A above B above C, moving A under C
            // meets C, B, then A and is refused; so is making a window its own parent. A loop in
            // the tree would keep the upward walks here from ending.
            for (Window* a = np; a; a = findLocked(a->parent))
                if (a == w) {
                    setWsError(VWSERR_BAD_PARAMETER); // a window cannot become its own descendant
                    return;
                }
            if (Window* op = findLocked(w->parent)) std::erase(op->children, hwnd);
            // Goes first among its new siblings, also when the parent stays the same.
            np->children.insert(np->children.begin(), hwnd);
            w->parent = newParent;
        }
        // The peer is made anew once the tree holds the new parent, and after the table lock is
        // released.
        gui::destroyPeer(hwnd);
        gui::syncPeer(hwnd);
        ok = TRUE;
    });
    return ok;
}

// Changes only the owner link; the window keeps its parent and its place among the children. An
// owner of 0 removes the link.
BOOL VellSetOwner(HWND hwnd, HWND newOwner) {
    std::lock_guard<std::mutex> lock(tableMutex());
    Window* w = findLocked(hwnd);
    if (!w || (newOwner && !findLocked(newOwner))) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    w->owner = newOwner;
    return TRUE;
}

// Returns the full count even when less was written: with five children and max 3, three handles
// are stored and the result is 5. A null out just counts.
ULONG VellQueryChildren(HWND parent, HWND* out, ULONG max) {
    return withWindow(parent, ULONG(0), [&](Window& w) {
        for (ULONG i = 0; out && i < max && i < w.children.size(); ++i)
            out[i] = w.children[i];
        return ULONG(w.children.size());
    });
}

HWND VellWindowFromId(HWND parent, ULONG id) {
    return withWindow(parent, HWND(0), [&](Window& p) -> HWND {
        // Looks at direct children only. Where ids repeat, the child nearest the front wins.
        for (HWND c : p.children)
            if (Window* w = findLocked(c); w && w->id == id) return c;
        return 0;
    });
}

// A window counts as its own child here: the walk starts at hwnd itself.
BOOL VellIsChild(HWND hwnd, HWND ancestor) {
    std::lock_guard<std::mutex> lock(tableMutex());
    for (Window* w = findLocked(hwnd); w; w = findLocked(w->parent))
        if (w->h == ancestor) return TRUE;
    return FALSE;
}

BOOL VellSetWindowText(HWND hwnd, const char* text) {
    if (!VellIsWindow(hwnd)) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    // Sent as a message, so the window's procedure decides what to do with the text; nothing is
    // stored here. VellQueryWindowText, by contrast, reads the stored text without asking the
    // procedure.
    return VellSendMsg(hwnd, VM_SETTEXT, MPARAM(text), 0) ? TRUE : FALSE;
}

ULONG VellQueryWindowText(HWND hwnd, ULONG size, char* buffer) {
    std::string text = withWindow(hwnd, std::string(), [](Window& w) { return w.text; });
    return copyText(text, size, buffer);
}

ULONG VellQueryWindowTextLength(HWND hwnd) {
    return withWindow(hwnd, ULONG(0), [](Window& w) { return ULONG(w.text.size()); });
}

ULONG VellQueryWindowStyle(HWND hwnd) {
    return withWindow(hwnd, ULONG(0), [](Window& w) { return w.style; });
}

BOOL VellSetWindowBits(HWND hwnd, ULONG bits, ULONG mask) {
    if (!VellIsWindow(hwnd)) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    ULONG plain = mask & ~(VWS_VISIBLE | VWS_DISABLED);
    withWindow(hwnd, 0, [&](Window& w) {
        // Only bits in the mask change: style 0x35 with mask 0x0F and bits 0x0A becomes 0x3A,
        // provided neither special bit is in the mask. Visible and disabled are left out because
        // the calls below must carry them out, not just record them.
        w.style = (w.style & ~plain) | (bits & plain);
        return 0;
    });
    if (mask & VWS_DISABLED) VellEnableWindow(hwnd, (bits & VWS_DISABLED) ? FALSE : TRUE);
    if (mask & VWS_VISIBLE) VellShowWindow(hwnd, (bits & VWS_VISIBLE) ? TRUE : FALSE);
    return TRUE;
}

VellWndProc VellSubclassWindow(HWND hwnd, VellWndProc proc) {
    if (!proc) {
        setWsError(VWSERR_BAD_PARAMETER);
        return nullptr;
    }
    // Swapped in one step under the table lock. The caller needs the returned procedure to pass
    // on, through VellCallProc, the messages it does not handle.
    return withWindow(hwnd, VellWndProc(nullptr), [&](Window& w) { return std::exchange(w.proc, proc); });
}

VellWndProc VellQueryWindowProc(HWND hwnd) {
    return withWindow(hwnd, VellWndProc(nullptr), [](Window& w) { return w.proc; });
}

// Calls the procedure directly on the calling thread, without going to the window's owner and
// without the table lock.
MRESULT VellCallProc(VellWndProc proc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!proc || !VellIsWindow(hwnd)) {
        setWsError(proc ? VWSERR_INVALID_WINDOW : VWSERR_BAD_PARAMETER);
        return 0;
    }
    return proc(hwnd, msg, mp1, mp2);
}
