// The drag engine and VellDrag.
#include "vell/ws/dnd/engine.h"

#include <atomic>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/table.h"

namespace vell::ws::dnd {
namespace {

Drag* g_current = nullptr; // drags run on the GUI thread (or a scripted test's thread), one at a time
std::atomic<uint64_t> g_serial{1};

} // namespace

// Serials count up from 1 and are not reused. mimeForDrag writes the serial into the outgoing
// data, and the Qt driver compares it with the current drag's serial to tell this drag from an
// earlier one of the same process.
Drag::Drag(VellDragInfo* info, HWND source) : info_(info), source_(source), serial_(g_serial++) {}

Drag::~Drag() {
    leave();
}

Drag* Drag::current() {
    return g_current;
}

void Drag::setCurrent(Drag* drag) {
    g_current = drag;
}

// The window is checked because the target may have been destroyed since its last answer. State is
// cleared either way, so a second call sends nothing; that lets the destructor run leave() again
// after a cancel or a drop.
void Drag::leave() {
    if (target_ && VellIsWindow(target_)) VellSendMsg(target_, VDM_DRAGLEAVE, MPARAM(info_), 0);
    target_ = 0;
    indicator_ = VDOR_NODROP;
}

MRESULT Drag::over(HWND target, LONG x, LONG y, ULONG keyFlags) {
    return overWithOperation(target, x, y, VellOperationFromKeys(keyFlags));
}

MRESULT Drag::overWithOperation(HWND target, LONG x, LONG y, USHORT operation) {
    // The old target hears VDM_DRAGLEAVE before the new one gets its first VDM_DRAGOVER.
    if (target != target_) leave();
    target_ = target;
    x_ = x, y_ = y;
    info_->usOperation = operation;
    info_->hwndSource = source_;
    // info_ carries the pointer in desktop coordinates, while the message parameter below carries
    // it in the target's own.
    VellPoint screen{x, y};
    if (target) VellMapWindowPoints(target, HWND_DESKTOP, &screen, 1);
    info_->xDrop = screen.x, info_->yDrop = screen.y;
    if (!target || !VellIsWindow(target)) {
        target_ = 0;
        indicator_ = VDOR_NODROP;
        return VellMrFromDragOver(VDOR_NODROP, operation);
    }
    MRESULT answer = VellSendMsg(target, VDM_DRAGOVER, MPARAM(info_), VellMpFromPoint(x, y));
    // drop() goes by this remembered indicator and does not ask the target again.
    indicator_ = VellMpLoShort(answer);
    operation_ = VellMpHiShort(answer);
    return answer;
}

HWND Drag::drop(ULONG* result) {
    if (result) *result = VDRR_NONE;
    if (!target_ || indicator_ != VDOR_DROP || !VellIsWindow(target_)) {
        leave();
        return 0;
    }
    HWND target = target_;
    target_ = 0; // the drop ends the conversation: no VDM_DRAGLEAVE afterwards
    ULONG r = ULONG(VellSendMsg(target, VDM_DROP, MPARAM(info_), VellMpFromPoint(x_, y_)));
    if (result) *result = r;
    dropped_ = target;
    return target;
}

void Drag::cancel() {
    leave();
}

} // namespace vell::ws::dnd

using namespace vell::ws;

USHORT VellOperationFromKeys(ULONG keyFlags) {
    bool shift = keyFlags & VKF_SHIFT, ctrl = keyFlags & VKF_CTRL;
    // Both keys are tested first; otherwise Ctrl+Shift would come out as a copy.
    if (shift && ctrl) return VDO_LINK;
    if (ctrl) return VDO_COPY;
    if (shift) return VDO_MOVE;
    return VDO_DEFAULT;
}

HWND VellDrag(HWND source, VellDragInfo* info, const VellDragImage* images, ULONG cImages) {
    if (!info || !VellIsWindow(source)) {
        setWsError(info ? VWSERR_INVALID_WINDOW : VWSERR_BAD_PARAMETER);
        return 0;
    }
    if (dnd::Drag::current()) return 0; // one drag at a time
    dnd::Drag drag(info, source);
    dnd::Drag::setCurrent(&drag);
    HWND target = 0;
    // A script waiting on this thread goes first, and Qt's drag is tried only without one. If
    // neither runs, target stays 0.
    if (!dnd::runScript(drag, target)) dnd::runQtDrag(drag, images, cImages, target);
    dnd::Drag::setCurrent(nullptr);
    return target;
}
