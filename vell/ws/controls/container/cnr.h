#pragma once
// The state of one container window and the routines its procedure is made of (one file each:
// proc.cpp the messages, select.cpp mouse and keys, edit.cpp direct editing, target.cpp drops).
#include <QPointer>
#include <string>

#include "host/ws/container.h"
#include "vell/ws/controls/container/records.h"

namespace vell::ws::cnr {

class CnrView;

struct Cnr {
    HWND hwnd = 0;
    Records recs;
    std::string title;
    ULONG attr = VCV_ICON | VCA_DRAWICON;
    ULONG wholeEmphasis = 0; // VCRA_SOURCE on the container as a whole
    VellRecordCore* cursor = nullptr;
    VellRecordCore* anchor = nullptr; // where a Shift range starts
    // A press of button 1 that may become a click or a drag.
    bool pressed = false;
    bool selectOnRelease = false; // a press on a selected record selects it alone only on release
    VellRecordCore* pressRecord = nullptr;
    LONG pressX = 0, pressY = 0;
    // Direct editing.
    HWND edit = 0;
    VellCnrEditData editData{};
    // Drag target feedback: the record drawn as drop target, or the gap after dropAfter.
    VellRecordCore* dropOn = nullptr;
    VellRecordCore* dropAfter = nullptr; // VCMA_FIRST marker, a record, or NULL (no gap shown)
    // Where the last VDM_DRAGOVER was: the record (or NULL), and whether between records.
    VellRecordCore* dragRecord = nullptr;
    bool dragBetween = false;
    QPointer<CnrView> view; // the Qt peer while the container is shown on the GUI thread
};

Cnr* cnrOf(HWND h);
ULONG styleOf(Cnr& c);

// Emphasis through the procedure chain (VCM_SETRECORDEMPHASIS), so subclasses see every change.
BOOL sendEmphasis(Cnr& c, VellRecordCore* r, bool on, ULONG bits);
// The owner gets VM_CONTROL with the container's id and the code.
MRESULT notifyOwner(Cnr& c, USHORT code, MPARAM data);
// Redraws one record, or all with NULL.
void redraw(Cnr& c, VellRecordCore* r);

// select.cpp: mouse and keyboard input; TRUE when taken.
MRESULT handleMouse(Cnr& c, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT handleChar(Cnr& c, MPARAM mp1, MPARAM mp2);
MRESULT handleContextMenu(Cnr& c, MPARAM mp1, MPARAM mp2);
// edit.cpp
BOOL openEdit(Cnr& c, const VellCnrEditData* data);
BOOL closeEdit(Cnr& c, bool keep);
// target.cpp: VDM_DRAGOVER, VDM_DRAGLEAVE, VDM_DROP.
MRESULT handleDragMessage(Cnr& c, ULONG msg, MPARAM mp1, MPARAM mp2);

} // namespace vell::ws::cnr
