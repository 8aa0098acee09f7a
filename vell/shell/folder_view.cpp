// Folder contents views. The view shows the folder's records and follows the folder: every change
// of its contents or settings posts one request to the frame (coalesced), which brings the
// container in line on the window thread.
#include "vell/shell/folder_view.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "host/shell/views.h"
#include "host/sys/profile.h"
#include "host/ws/pointer.h"
#include "host/ws/container.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/presparam.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/objects/views.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// The view's own request to itself: bring the container in line with the folder. mp1: what
// changed (vellmodel FOLDER_* bits, already taken from the view's pending word).
constexpr ULONG VM_FOLDERVIEW_SYNC = 0x0E10;
constexpr const char* kPositionApp = "Vell:Views";

struct FolderView {
    VellFolder* folder = nullptr;
    HWND frame = 0, client = 0;
    VellWndProc below = nullptr;
    VellViewUseItem item{};
    std::atomic<ULONG> pending{0};
    unsigned long serial = 0; // opening order
    std::map<VellObject*, VellRecordCore*> shown; // window thread only
};

std::mutex g_mu;
std::map<HWND, std::shared_ptr<FolderView>> g_byFrame;
std::map<VellFolder*, std::shared_ptr<FolderView>> g_byFolder;
unsigned long g_opened = 0;

std::shared_ptr<FolderView> byFrame(HWND frame) {
    std::lock_guard lk(g_mu);
    auto it = g_byFrame.find(frame);
    return it == g_byFrame.end() ? nullptr : it->second;
}

std::string positionKey(VellFolder* f) {
    char key[32];
    std::snprintf(key, sizeof key, "%X:%u", f->vellQueryHandle(), VELL_OPEN_CONTENTS);
    return key;
}

// Any thread: note what changed and post one request while none is waiting.
void watch(VellFolder* folder, ULONG what) {
    std::shared_ptr<FolderView> v;
    {
        std::lock_guard lk(g_mu);
        auto it = g_byFolder.find(folder);
        if (it == g_byFolder.end()) return;
        v = it->second;
    }
    if (v->pending.fetch_or(what) == 0) VellPostMsg(v->frame, VM_FOLDERVIEW_SYNC, 0, 0);
}

LONG byTitle(const VellRecordCore* a, const VellRecordCore* b, void*) {
    return strcasecmp(a->pszIcon ? a->pszIcon : "", b->pszIcon ? b->pszIcon : "");
}

// A shadow being made has no original yet; it is shown once linked (it is told again then).
bool unlinkedShadow(VellObject* o) {
    auto* s = dynamic_cast<VellShadow*>(o);
    return s && !s->vellQueryShadowedHandle();
}

void syncContents(FolderView& v) {
    std::vector<VellObject*> now;
    if (v.folder->vellRequestObjectMutexSem(10000) == VELL_OK) {
        for (VellObject* o = v.folder->vellQueryContent(nullptr); o; o = v.folder->vellQueryContent(o))
            if (!(o->vellQueryStyle() & VELL_STYLE_NOTVISIBLE) && !unlinkedShadow(o)) now.push_back(o);
        v.folder->vellReleaseObjectMutexSem();
    }
    std::sort(now.begin(), now.end());
    for (auto it = v.shown.begin(); it != v.shown.end();) {
        if (std::binary_search(now.begin(), now.end(), it->first)) {
            ++it;
            continue;
        }
        it->first->vellCnrRemoveObject(v.client);
        it = v.shown.erase(it);
    }
    bool added = false;
    for (VellObject* o : now) {
        if (v.shown.count(o)) continue;
        if (VellRecordCore* r = o->vellCnrInsertObject(v.client, nullptr)) {
            v.shown[o] = r;
            added = true;
        }
    }
    if (added) {
        VellSendMsg(v.client, VCM_SORTRECORD, MPARAM(&byTitle), 0);
        VellSendMsg(v.client, VCM_ARRANGE, 0, 0);
    }
}

void applySettings(FolderView& v) {
    ULONG attrs = v.folder->vellQueryFldrAttr(VELL_OPEN_CONTENTS);
    if (!(attrs & (VCV_ICON | VCV_NAME | VCV_TEXT))) attrs |= VCV_ICON;
    VellCnrInfo info{};
    info.cb = sizeof info;
    info.flWindowAttr = attrs | VCA_DRAWICON;
    if (attrs & VCV_TEXT) info.flWindowAttr &= ~ULONG(VCA_DRAWICON);
    VellSendMsg(v.client, VCM_SETCNRINFO, MPARAM(&info), VCMA_FLWINDOWATTR);
    std::string font = v.folder->vellQueryFldrFont(VELL_OPEN_CONTENTS);
    if (!font.empty())
        VellSetPresParam(v.client, VPP_FONTNAMESIZE, ULONG(font.size() + 1), font.c_str());
    else
        VellRemovePresParam(v.client, VPP_FONTNAMESIZE);
}

void tearDown(FolderView& v) {
    for (auto& [o, r] : v.shown) o->vellCnrRemoveObject(v.client);
    v.shown.clear();
    v.folder->vellDeleteFromObjUseList(&v.item.use);
    std::lock_guard lk(g_mu);
    g_byFrame.erase(v.frame);
    auto it = g_byFolder.find(v.folder);
    if (it != g_byFolder.end() && it->second.get() == &v) g_byFolder.erase(it);
}

MRESULT folderViewProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::shared_ptr<FolderView> v = byFrame(frame);
    if (!v) {
        VellWndProc prev = previousViewProc(frame);
        return prev ? VellCallProc(prev, frame, msg, mp1, mp2) : VellDefWindowProc(frame, msg, mp1, mp2);
    }
    switch (msg) {
    case VM_FOLDERVIEW_SYNC: {
        ULONG what = v->pending.exchange(0);
        if (what & vellmodel::FOLDER_SETTINGS) applySettings(*v);
        if (what & vellmodel::FOLDER_CONTENTS) syncContents(*v);
        return 0;
    }
    case VM_SHELL_REMOVERECORD: {
        auto* rec = reinterpret_cast<VellRecordCore*>(mp1);
        if (VellObject* o = rec ? VellQueryObject(VellQueryRecordObject(rec)) : nullptr) v->shown.erase(o);
        break;
    }
    case VM_SAVEAPPLICATION:
        VellStoreWindowPos(kPositionApp, positionKey(v->folder).c_str(), frame);
        return 0;
    case VM_DESTROYING: {
        MRESULT r = VellCallProc(v->below, frame, msg, mp1, mp2);
        tearDown(*v);
        return r;
    }
    default:
        break;
    }
    return VellCallProc(v->below, frame, msg, mp1, mp2);
}

std::string viewTitle(VellFolder* f) { return f->vellQueryTitle(); }

struct Install {
    Install() {
        vellmodel::setFolderWatcher(watch);
        setHostViewOpener(VELL_OPEN_CONTENTS, openFolderView);
    }
} g_install;

} // namespace

HWND folderViewFrame(VellFolder* folder) {
    std::lock_guard lk(g_mu);
    auto it = g_byFolder.find(folder);
    return it == g_byFolder.end() ? 0 : it->second->frame;
}

void bringForward(HWND f) {
    VellSetWindowPos(f, VHWND_TOP, 0, 0, 0, 0,
                     VSWP_SHOW | VSWP_ZORDER | VSWP_ACTIVATE | ((VellQueryWindowStyle(f) & VWS_MINIMIZED) ? VSWP_RESTORE : 0));
}

HWND openFolderView(VellObject* object, ULONG) {
    auto* folder = dynamic_cast<VellFolder*>(object);
    if (!folder) return 0;
    if (HWND f = folderViewFrame(folder)) {
        bringForward(f);
        return f;
    }
    ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_MAXBUTTON | VFCF_TASKLIST;
    HWND client = 0;
    std::string title = viewTitle(folder);
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, &flags, VC_CONTAINER, title.c_str(),
                                 VCCS_EXTENDEDSEL | VCCS_MINIRECORDCORE | VCCS_AUTOPOSITION, nullptr, 0, &client);
    if (!frame || !client) return 0;
    auto v = std::make_shared<FolderView>();
    v->folder = folder;
    v->frame = frame;
    v->client = client;
    v->item.use.type = VELL_USAGE_OPENVIEW;
    v->item.view.view = VELL_OPEN_CONTENTS;
    v->item.view.handle = frame;
    v->item.view.container = client;
    folder->vellRegisterView(frame, title.c_str());
    v->below = VellSubclassWindow(frame, folderViewProc);
    folder->vellAddToObjUseList(&v->item.use);
    {
        std::lock_guard lk(g_mu);
        v->serial = ++g_opened;
        g_byFrame[frame] = v;
        g_byFolder[folder] = v;
    }
    if (!VellRestoreWindowPos(kPositionApp, positionKey(folder).c_str(), frame)) {
        VellSwp swp{};
        VellQueryDefaultPos(&swp);
        VellSetWindowPos(frame, 0, swp.x, swp.y, swp.cx, swp.cy, VSWP_MOVE | VSWP_SIZE);
    }
    applySettings(*v);
    // Reading a large folder takes a while: the wait pointer meanwhile.
    VellSetPointer(VellQuerySysPointer(VSPTR_WAIT));
    folder->vellPopulate();
    v->pending.fetch_and(~ULONG(vellmodel::FOLDER_CONTENTS)); // the fill below covers it
    syncContents(*v);
    VellSetPointer(VellQuerySysPointer(VSPTR_ARROW));
    VellShowWindow(frame, TRUE);
    return frame;
}

HWND openDesktopView() {
    VellDesktop* desktop = VellQueryDesktop();
    if (!desktop) return 0;
    ULONG size = 0;
    bool placed = VellPrfQuerySize(kPositionApp, positionKey(desktop).c_str(), &size) && size;
    HWND frame = openFolderView(desktop, VELL_OPEN_CONTENTS);
    if (frame && !placed) {
        // The whole screen but a margin, where the user can still reach other windows.
        LONG cx = VellQuerySysValue(VSV_CXSCREEN), cy = VellQuerySysValue(VSV_CYSCREEN);
        if (cx > 200 && cy > 200) VellSetWindowPos(frame, 0, 16, 16, cx - 32, cy - 48, VSWP_MOVE | VSWP_SIZE);
    }
    return frame;
}

std::vector<VellFolder*> openFolderViews() {
    std::lock_guard lk(g_mu);
    std::vector<std::pair<unsigned long, VellFolder*>> byAge;
    for (auto& [f, v] : g_byFolder) byAge.emplace_back(v->serial, f);
    std::sort(byAge.begin(), byAge.end());
    std::vector<VellFolder*> out;
    for (auto& p : byAge) out.push_back(p.second);
    return out;
}

HWND folderViewClient(VellFolder* folder) {
    std::lock_guard lk(g_mu);
    auto it = g_byFolder.find(folder);
    return it == g_byFolder.end() ? 0 : it->second->client;
}

} // namespace vell::shell
