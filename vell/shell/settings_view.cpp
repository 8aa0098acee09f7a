// The settings view the shell shows for objects that have no window of their own (palettes,
// settings objects, placeholders): a small frame that says what the object is.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/static.h"
#include "host/ws/window.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// One open settings window. The object's use list is given the address of item.use, and the same
// address takes it out again, so the item must stay in place until the window ends.
struct SettingsView {
    VellObject* object = nullptr;
    VellWndProc below = nullptr;
    VellViewUseItem item{};
};

// Guards g_views only, and is released before any call to a window procedure or an object, which
// could come back here.
std::mutex g_mu;
std::map<HWND, std::shared_ptr<SettingsView>> g_views;

std::string describe(VellObject* o) {
    char handle[16];
    // Large enough: "0x", at most eight digits for a 32-bit value and the closing zero take 11
    // bytes.
    std::snprintf(handle, sizeof handle, "0x%X", o->vellQueryHandle());
    std::string text = "Title: " + o->vellQueryTitle() + "\nKind: " + o->vellGetClass()->vellclsQueryTitle() +
                       " (" + o->vellGetClassName() + ")\nHandle: " + handle;
    // The casts add lines only where they apply: a Path for file system objects, a Program for
    // program objects.
    if (auto* f = dynamic_cast<VellFileSystem*>(o)) text += "\nPath: " + f->vellQueryPath();
    if (auto* p = dynamic_cast<VellProgram*>(o)) {
        std::string exe = p->vellQueryExecutable();
        text += "\nProgram: " + (exe.empty() ? std::string("none on this system") : exe);
    }
    if (VellFolder* in = o->vellQueryFolder()) text += "\nIn: " + in->vellQueryTitle();
    return text;
}

MRESULT settingsProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::shared_ptr<SettingsView> v;
    {
        std::lock_guard lk(g_mu);
        auto it = g_views.find(frame);
        if (it != g_views.end()) v = it->second;
    }
    // A frame without an entry, such as one whose entry VM_DESTROYING has removed, gets the
    // default handling.
    if (!v) return VellDefWindowProc(frame, msg, mp1, mp2);
    if (msg == VM_DESTROYING) {
        // The frame's former procedure runs first, while the entry still exists. v keeps the item
        // alive until this function returns, even after the erase.
        MRESULT r = VellCallProc(v->below, frame, msg, mp1, mp2);
        v->object->vellDeleteFromObjUseList(&v->item.use);
        std::lock_guard lk(g_mu);
        g_views.erase(frame);
        return r;
    }
    return VellCallProc(v->below, frame, msg, mp1, mp2);
}

HWND openSettings(VellObject* o, ULONG) {
    // An object has one settings view at a time: a second request brings the open one forward and
    // returns its handle.
    if (HWND open = o->vellQueryOpenView(VELL_OPEN_SETTINGS)) {
        bringForward(open);
        return open;
    }
    ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_TASKLIST;
    HWND client = 0;
    std::string title = o->vellQueryTitle() + " - Settings";
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, &flags, VC_STATIC, title.c_str(), VSS_TEXT | VSS_WORDBREAK, nullptr, 0,
                                 &client);
    if (!frame) return 0;
    // The text is taken once, at opening; later changes to the object do not alter it.
    VellSetWindowText(client, describe(o).c_str());
    auto v = std::make_shared<SettingsView>();
    v->object = o;
    v->item.use.type = VELL_USAGE_OPENVIEW;
    v->item.view.view = VELL_OPEN_SETTINGS;
    v->item.view.handle = frame;
    o->vellRegisterView(frame, "Settings");
    v->below = VellSubclassWindow(frame, settingsProc);
    {
        std::lock_guard lk(g_mu);
        g_views[frame] = v;
    }
    o->vellAddToObjUseList(&v->item.use);
    VellSwp swp{};
    VellQueryDefaultPos(&swp);
    VellSetWindowPos(frame, 0, swp.x, swp.y, 420, 200, VSWP_MOVE | VSWP_SIZE);
    VellShowWindow(frame, TRUE);
    return frame;
}

// Registers the opener while the program's static objects are built, so no other code has to call
// it.
struct Install {
    Install() { setHostViewOpener(VELL_OPEN_SETTINGS, openSettings); }
} g_install;

} // namespace

} // namespace vell::shell
