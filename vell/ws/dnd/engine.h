#pragma once
// The drag engine: one drag at a time per process, whatever drives it (Qt's drag on a display, a
// scripted drag, a drag from another program). A driver reports where the pointer is and with
// which keys; the engine sends the targets VDM_DRAGOVER / VDM_DRAGLEAVE / VDM_DROP and remembers
// their answers.
#include <cstdint>

#include "host/ws/dragdrop.h"

namespace vell::ws::dnd {

class Drag {
  public:
    // info: the drag information (not owned). source: 0 for a drag from another program.
    Drag(VellDragInfo* info, HWND source);
    ~Drag(); // a target still under the pointer gets VDM_DRAGLEAVE

    // The pointer is over window target (0 = none of ours) at (x, y) in its coordinates, with the
    // VKF_* keys held. The previous target gets VDM_DRAGLEAVE when the target changes. Returns the
    // target's answer (VellMrFromDragOver), VDOR_NODROP when there is no target.
    MRESULT over(HWND target, LONG x, LONG y, ULONG keyFlags);
    // Like over, for a driver that knows the operation itself (another program's drag).
    MRESULT overWithOperation(HWND target, LONG x, LONG y, USHORT operation);
    // Released over the last target: VDM_DROP when its last answer was VDOR_DROP (returns the target
    // and the result in *result), otherwise VDM_DRAGLEAVE (returns 0).
    HWND drop(ULONG* result = nullptr);
    // Cancelled (Esc): the target gets VDM_DRAGLEAVE.
    void cancel();

    VellDragInfo* info() const { return info_; }
    HWND target() const { return target_; }
    HWND source() const { return source_; }
    USHORT lastIndicator() const { return indicator_; }
    USHORT lastOperation() const { return operation_; }
    uint64_t serial() const { return serial_; }
    HWND dropped() const { return dropped_; } // the target of the drop, 0 before or without one

    // The drag this process runs now (the one VellDrag started), or NULL.
    static Drag* current();
    static void setCurrent(Drag* drag);

  private:
    void leave();
    VellDragInfo* info_;
    HWND source_;
    HWND target_ = 0;
    LONG x_ = 0, y_ = 0;
    USHORT indicator_ = VDOR_NODROP;
    USHORT operation_ = VDO_DEFAULT;
    uint64_t serial_;
    HWND dropped_ = 0;
};

// A scripted drag waiting for its source to call VellDrag (scripted.cpp). VellDrag runs it when one
// is set on the calling thread; returns false when none is.
bool runScript(Drag& drag, HWND& dropTarget);
// Qt's drag on a display (qt_driver.cpp). Returns false when there is no display to drag on.
bool runQtDrag(Drag& drag, const VellDragImage* images, ULONG cImages, HWND& dropTarget);

} // namespace vell::ws::dnd
