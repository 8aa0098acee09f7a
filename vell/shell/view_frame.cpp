// The shell's handling of registered view frames: one procedure put on every frame given to
// vellRegisterView, under whatever a class's own view puts on top of it.
#include "vell/shell/view_frame.h"

#include <algorithm>
#include <map>
#include <cstring>
#include <mutex>
#include <string>

#include "host/shell/views.h"
#include "host/ws/entryfield.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/objects/views.h"
#include "vell/ws/gui.h"
#include "vell/shell/object_drag.h"
#include "vell/shell/object_menu.h"
#include "vell/shell/view_keys.h"

namespace vell::shell {

namespace {

std::mutex g_mu;
std::map<HWND, VellWndProc> g_prev; // registered frame -> the procedure ours replaced

MRESULT passOn(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellWndProc prev = previousViewProc(frame);
    return prev ? VellCallProc(prev, frame, msg, mp1, mp2) : VellDefWindowProc(frame, msg, mp1, mp2);
}

// The frame goes: its registration ends, and open-view items that still name it leave the use
// list (whoever added them owns their memory; the object frees its own blocks with it).
void frameGoing(HWND frame) {
    VellObject* o = vellmodel::viewObject(frame);
    vellmodel::forgetView(frame);
    if (!o) return;
    for (VellUseItem* u = o->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;) {
        VellUseItem* next = o->vellFindUseItem(VELL_USAGE_OPENVIEW, u);
        if (reinterpret_cast<VellViewUseItem*>(u)->view.handle == frame) o->vellDeleteFromObjUseList(u);
        u = next;
    }
}

MRESULT removeRecord(HWND frame, VellRecordCore* record, HWND container) {
    if (!container) container = VellWindowFromId(frame, VFID_CLIENT);
    VellObject* o = record ? VellQueryObject(VellQueryRecordObject(record)) : nullptr;
    if (o && container) o->vellCnrRemoveObject(container);
    return 0;
}

MRESULT control(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND client = VellWindowFromId(frame, VFID_CLIENT);
    if (VellMpLoShort(mp1) != VFID_CLIENT || !client) return passOn(frame, msg, mp1, mp2);
    switch (VellMpHiShort(mp1)) {
    case VCN_ENTER: {
        auto* e = reinterpret_cast<const VellNotifyRecordEnter*>(mp2);
        VellObject* o = e && e->pRecord ? VellQueryObject(VellQueryRecordObject(e->pRecord)) : nullptr;
        if (!o) return passOn(frame, msg, mp1, mp2);
        openObject(o, VELL_OPEN_DEFAULT);
        return 0;
    }
    case VCN_REALLOCPSZ: {
        // A title edited in place renames the object; the record then reads the object's new
        // title (answered 0: the container stores no text of its own).
        auto* e = reinterpret_cast<VellCnrEditData*>(mp2);
        VellObject* o = e && e->pRecord ? VellQueryObject(VellQueryRecordObject(e->pRecord)) : nullptr;
        HWND field = VellWindowFromId(client, VCID_EDIT);
        if (!o || !field) return 0;
        std::string text(size_t(VellQueryWindowTextLength(field)) + 1, '\0');
        VellQueryWindowText(field, ULONG(text.size()), text.data());
        text.resize(std::strlen(text.c_str()));
        if (text == o->vellQueryTitle()) return 0;
        // The new title reaches this record, every other container and the object's views
        // through the title watch.
        if (!o->vellSetTitle(text.c_str())) VellAlarm(VWA_NOTE); // a title the object refuses: the old one stays
        return 0;
    }
    case VCN_HELP: {
        // F1: help on the record's object, or on the folder the view shows.
        auto* r = reinterpret_cast<VellRecordCore*>(mp2);
        objectHelp(r ? VellQueryObject(VellQueryRecordObject(r)) : vellmodel::viewObject(frame));
        return 0;
    }
    case VCN_CONTEXTMENU:
        if (popUpObjectMenu(frame, client, reinterpret_cast<VellRecordCore*>(mp2))) return 0;
        break;
    case VCN_INITDRAG:
        if (startObjectDrag(frame, reinterpret_cast<const VellCnrDragInit*>(mp2))) return 0;
        break;
    case VCN_DRAGOVER:
    case VCN_DRAGAFTER:
        return objectDragOver(frame, client, reinterpret_cast<const VellCnrDragInfo*>(mp2));
    case VCN_DROP:
        return objectDrop(frame, client, reinterpret_cast<const VellCnrDragInfo*>(mp2));
    default:
        break;
    }
    return passOn(frame, msg, mp1, mp2);
}

MRESULT viewFrameProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_SAVEAPPLICATION:
        return 0; // views the shell does not own keep nothing of the shell's
    case VM_SHELL_REMOVERECORD:
        return removeRecord(frame, reinterpret_cast<VellRecordCore*>(mp1), HWND(mp2));
    case VM_SHELL_OPENRECORD: {
        HWND client = VellWindowFromId(frame, VFID_CLIENT);
        bool any = false;
        for (VellObject* o : selectedObjects(client, reinterpret_cast<VellRecordCore*>(mp1))) {
            openObject(o, VELL_OPEN_DEFAULT);
            any = true;
        }
        return any;
    }
    case VM_SHELL_EDITTITLE: {
        HWND client = VellWindowFromId(frame, VFID_CLIENT);
        VellRecordCore* r = VellQueryObjectRecord(HOBJECT(mp1));
        if (!client || !r || !VellSendMsg(client, VCM_QUERYRECORDINFO, MPARAM(&r), MPARAM(1))) return FALSE;
        selectAll(client, false);
        VellSendMsg(client, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(TRUE, VCRA_SELECTED | VCRA_CURSORED));
        VellCnrEditData edit{sizeof edit, client, r, nullptr, nullptr, 0, VCID_EDIT};
        if (!VellSendMsg(client, VCM_OPENEDIT, MPARAM(&edit), 0)) return FALSE;
        // The name is selected, so what the user types replaces it; a file's extension stays.
        if (HWND field = VellWindowFromId(client, VCID_EDIT)) {
            std::string name = r->pszIcon ? r->pszIcon : "";
            size_t dot = name.find_last_of('.');
            bool file = !dynamic_cast<VellFolder*>(VellQueryObject(HOBJECT(mp1)));
            size_t end = file && dot != std::string::npos && dot > 0 ? dot : name.size();
            VellSendMsg(field, VEM_SETSEL, VellMpFromShorts(0, USHORT(std::min<size_t>(end, 0x7FFF))), 0);
        }
        return TRUE;
    }
    case VM_CONTROL:
        return control(frame, msg, mp1, mp2);
    case VM_CHAR:
        if (viewFrameKey(frame, mp1, mp2)) return TRUE;
        break;
    case VM_COMMAND:
        if (objectMenuCommand(frame, VellMpLoShort(mp1)) || helpCommand(frame, VellMpLoShort(mp1))) return 0;
        break;
    case VM_HELP:
        if (objectMenuHelp(frame, VellMpLoShort(mp1))) return 0;
        break;
    case VM_DESTROYING: {
        forgetObjectMenu(frame);
        MRESULT r = passOn(frame, msg, mp1, mp2);
        frameGoing(frame);
        std::lock_guard lk(g_mu);
        g_prev.erase(frame);
        return r;
    }
    default:
        break;
    }
    return passOn(frame, msg, mp1, mp2);
}

// A title changed: the object's record (shared by every container that shows it) reads it again,
// each of those containers redraws it, and the object's views take their composed titles again.
// On the GUI thread, where containers paint the record's text; the object is looked up by its
// handle there, so a rename followed by a delete finds nothing rather than a freed object.
void showTitle(HOBJECT h) {
    VellObject* o = VellQueryObject(h);
    if (!o) return;
    VellRefreshObjectRecord(h);
    std::vector<HWND> containers;
    for (VellUseItem* u = o->vellFindUseItem(VELL_USAGE_RECORD, nullptr); u; u = o->vellFindUseItem(VELL_USAGE_RECORD, u))
        containers.push_back(reinterpret_cast<VellRecordUseItem*>(u)->container);
    VellRecordCore* r = VellQueryObjectRecord(h);
    for (HWND c : containers)
        if (r && VellIsWindow(c)) VellSendMsg(c, VCM_INVALIDATERECORD, MPARAM(&r), VellMpFromShorts(1, VCMA_TEXTCHANGED));
    vellmodel::retitleViews(o);
}

void titleWatch(HOBJECT h) {
    if (vell::ws::gui::isGuiThread())
        showTitle(h);
    else
        vell::ws::gui::post([h] { showTitle(h); });
}

void attach(VellObject*, HWND frame) {
    VellWndProc old = VellSubclassWindow(frame, viewFrameProc);
    std::lock_guard lk(g_mu);
    if (old) g_prev[frame] = old;
}

// Installed when the library loads, so a class's view registered in any process gets the same
// handling as the shell's own.
struct Install {
    Install() {
        vellmodel::setAttachViewFrame(attach);
        vellmodel::setOpenHostView(openHostView);
        vellmodel::setTitleWatcher(titleWatch);
    }
} g_install;

} // namespace

VellWndProc previousViewProc(HWND frame) {
    std::lock_guard lk(g_mu);
    auto it = g_prev.find(frame);
    return it == g_prev.end() ? nullptr : it->second;
}

std::vector<VellObject*> selectedObjects(HWND container, VellRecordCore* around) {
    std::vector<VellObject*> out;
    if (!container) return out;
    bool aroundSelected = false;
    for (auto* r = reinterpret_cast<VellRecordCore*>(
             VellSendMsg(container, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED));
         r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(container, VCM_QUERYRECORDEMPHASIS, MPARAM(r), VCRA_SELECTED))) {
        if (r == around) aroundSelected = true;
        if (VellObject* o = VellQueryObject(VellQueryRecordObject(r))) out.push_back(o);
    }
    // A record that is not selected stands for itself alone (the user pointed at it).
    if (around && !aroundSelected) {
        out.clear();
        if (VellObject* o = VellQueryObject(VellQueryRecordObject(around))) out.push_back(o);
    }
    return out;
}

std::vector<HWND> viewsOfObject(VellObject* object) {
    std::vector<HWND> out;
    for (HWND f : vellmodel::registeredViews())
        if (vellmodel::viewObject(f) == object) out.push_back(f);
    std::sort(out.begin(), out.end());
    return out;
}

ULONG saveApplicationViews() {
    ULONG n = 0;
    for (HWND f : vellmodel::registeredViews())
        if (VellIsWindow(f)) {
            VellSendMsg(f, VM_SAVEAPPLICATION, 0, 0);
            ++n;
        }
    return n;
}

} // namespace vell::shell

ULONG VellSaveApplicationViews() { return vell::shell::saveApplicationViews(); }
