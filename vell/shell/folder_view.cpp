// Folder contents views. The view shows the folder's records and follows the folder: every change
// of its contents or settings posts one request to the frame (coalesced), which brings the
// container in line on the window thread. Reading the folder from disk runs on a worker thread, and
// the records go in a batch at a time (each batch a posted request), so a folder of thousands of
// objects leaves the view responsive; the status line shows the progress, then the object count.
#include "vell/shell/folder_view.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
#include "vell/objects/folder_watch.h"
#include "vell/objects/views.h"
#include "vell/shell/status_line.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// The view's own request to itself: bring the container in line with the folder. mp1: what
// changed (vellmodel FOLDER_* bits, already taken from the view's pending word).
constexpr ULONG VM_FOLDERVIEW_SYNC = 0x0E10;
// The worker has read the folder. mp1, mp2: 0.
constexpr ULONG VM_FOLDERVIEW_POPULATED = 0x0E11;
// A batch of records goes in for at most this long, and this many, before the thread answers its
// queue again.
constexpr auto kBatchTime = std::chrono::milliseconds(30);
constexpr size_t kBatchMax = 500;
constexpr size_t kSlice = 100; // records per insertion within a batch
constexpr const char* kPositionApp = "Vell:Views";

struct FolderView {
    VellFolder* folder = nullptr;
    HWND frame = 0, client = 0;
    VellWndProc below = nullptr;
    VellViewUseItem item{};
    HWND status = 0;
    std::atomic<ULONG> pending{0};
    unsigned long serial = 0; // opening order
    std::unordered_map<VellObject*, VellRecordCore*> shown; // window thread only
    // Reading the folder on the worker: reading from its start until the window thread heard the
    // end (VM_FOLDERVIEW_POPULATED); workerRunning until the worker's last step.
    std::thread worker;
    std::atomic<bool> reading{false};
    std::atomic<bool> workerRunning{false};
    bool filling = false; // records still to go in (window thread)
    bool showsBusy = false; // the wait pointer is the view's (window thread)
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

std::string countText(size_t n) {
    return n == 1 ? std::string("1 object") : std::to_string(n) + " objects";
}

// The status line and the pointer follow what the view is doing.
void showState(FolderView& v, size_t inFolder) {
    bool busy = v.reading || v.filling;
    // The pointer only when the view's own state changes, not over someone else's wait.
    if (busy != v.showsBusy) VellSetPointer(VellQuerySysPointer(busy ? VSPTR_WAIT : VSPTR_ARROW));
    v.showsBusy = busy;
    if (v.status) {
        std::string text = v.filling ? "Showing the objects..." : v.reading ? "Reading the folder..." : countText(v.shown.size());
        VellSetWindowText(v.status, text.c_str());
        // Records going in count up to what the folder holds; how much there is to read is not
        // known while reading: a running block until then.
        ULONG total = v.filling ? ULONG(std::max(inFolder, v.shown.size())) : v.reading ? kStatusBusy : 0;
        VellSendMsg(v.status, VM_STATUS_SETPROGRESS, MPARAM(v.shown.size()), MPARAM(total));
    }
}

// Brings the records in line with the folder: the records of objects gone leave, and new objects'
// records go in for at most one batch time; when more remain, the view asks itself again. An
// object's style is read from the profile, so it is asked only of objects about to go in, never of
// every member at every change (10,000 reads held the window thread for a third of a second).
void syncContents(FolderView& v) {
    std::vector<VellObject*> now;
    if (v.folder->vellRequestObjectMutexSem(10000) == VELL_OK) {
        for (VellObject* o = v.folder->vellQueryContent(nullptr); o; o = v.folder->vellQueryContent(o)) now.push_back(o);
        v.folder->vellReleaseObjectMutexSem();
    }
    // Records of objects gone leave in one removal; the members are looked through for them only when
    // fewer of them are shown than records (objects keep coming in far more often than they go).
    size_t stillShown = 0;
    for (VellObject* o : now) stillShown += v.shown.count(o);
    if (stillShown < v.shown.size()) {
        std::unordered_set<VellObject*> present(now.begin(), now.end());
        std::vector<VellObject*> gone;
        for (auto it = v.shown.begin(); it != v.shown.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            gone.push_back(it->first);
            it = v.shown.erase(it);
        }
        VellObject::vellCnrRemoveObjects(v.client, gone.data(), ULONG(gone.size()));
    }
    // New records go in a slice at a time, each slice as one insertion (one look-up of their
    // records, one layout), until the batch time is used.
    auto until = std::chrono::steady_clock::now() + kBatchTime;
    size_t added = 0;
    bool more = false;
    std::vector<VellObject*> slice;
    std::vector<VellRecordCore*> records;
    auto next = now.begin();
    while (next != now.end()) {
        if (added == kBatchMax || (added && std::chrono::steady_clock::now() >= until)) {
            more = true;
            break;
        }
        std::vector<VellObject*> candidates;
        for (; next != now.end() && candidates.size() < kSlice && added + candidates.size() < kBatchMax; ++next)
            if (!v.shown.count(*next)) candidates.push_back(*next);
        // The styles of a slice in one read of the profile: a read each would take the profile's
        // lock (shared with the folder watcher and the request threads) once per object.
        slice.clear();
        VellPrfTransact([&] {
            for (VellObject* o : candidates)
                if (!(o->vellQueryStyle() & VELL_STYLE_NOTVISIBLE) && !unlinkedShadow(o)) slice.push_back(o);
            return true;
        });
        if (slice.empty()) continue;
        records.assign(slice.size(), nullptr);
        VellObject::vellCnrInsertObjects(v.client, nullptr, slice.data(), ULONG(slice.size()), records.data());
        for (size_t i = 0; i < slice.size(); ++i)
            if (records[i]) v.shown[slice[i]] = records[i];
        added += slice.size();
    }
    bool wasFilling = v.filling;
    v.filling = more;
    if (more && v.pending.fetch_or(vellmodel::FOLDER_CONTENTS) == 0) VellPostMsg(v.frame, VM_FOLDERVIEW_SYNC, 0, 0);
    // Sorted once the last batch is in, not after every batch.
    if (!more && (added || wasFilling)) {
        VellSendMsg(v.client, VCM_SORTRECORD, MPARAM(&byTitle), 0);
        VellSendMsg(v.client, VCM_ARRANGE, 0, 0);
    }
    showState(v, now.size());
}

// Window thread: reads the folder on the worker; the view hears VM_FOLDERVIEW_POPULATED when done.
// A read already running is not started twice.
void startReading(FolderView& v) {
    if (v.reading) return;
    if (v.worker.joinable()) v.worker.join(); // finished: its notice was heard
    v.reading = true;
    v.workerRunning = true;
    VellFolder* folder = v.folder;
    HWND frame = v.frame;
    FolderView* view = &v;
    v.worker = std::thread([folder, frame, view] {
        // A queue of its own: the folder's classes may send to windows while it reads.
        HAB hab = VellInitialize(0);
        HMQ hmq = VellCreateMsgQueue(hab, 0);
        if (hmq) VellExcludeFromShutdown(hmq, TRUE);
        folder->vellPopulate();
        VellPostMsg(frame, VM_FOLDERVIEW_POPULATED, 0, 0);
        if (hmq) VellDestroyMsgQueue(hmq);
        if (hab) VellTerminate(hab);
        view->workerRunning = false;
    });
    showState(v, v.shown.size());
}

// Window thread: waits for the worker, answering what it sends to this thread's windows meanwhile.
void stopReading(FolderView& v) {
    if (!v.worker.joinable()) return;
    while (v.workerRunning) {
        VellQmsg none{};
        VellPeekMsg(&none, v.frame, VM_FOLDERVIEW_POPULATED, VM_FOLDERVIEW_POPULATED, VPM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    v.worker.join();
    v.reading = false;
}

void applySettings(FolderView& v) {
    ULONG attrs = v.folder->vellQueryFldrAttr(VELL_OPEN_CONTENTS);
    // The desktop's icons stand in columns down its left edge, as on the desktops people know,
    // clear of the windows opened over the middle of the screen.
    if (!(attrs & (VCV_ICON | VCV_NAME | VCV_TEXT)))
        attrs |= v.folder == VellQueryDesktop() && !attrs ? VCV_ICON | VCV_FLOW : VCV_ICON;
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
    stopReading(v);
    // One removal for all: record by record, each removal closed the gap behind it (a 10,000-record
    // view took seconds to close).
    std::vector<VellObject*> all;
    all.reserve(v.shown.size());
    for (auto& [o, r] : v.shown) all.push_back(o);
    VellObject::vellCnrRemoveObjects(v.client, all.data(), ULONG(all.size()));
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
    case VM_FOLDERVIEW_POPULATED:
        // The folder's own notice of the read (posted before this one) brought the records; a
        // read that changed nothing still ends the busy state here.
        if (!v->reading) return 0; // a read already waited for
        v->worker.join();
        v->reading = false;
        showState(*v, v->shown.size());
        return 0;
    case VM_CONTROLPOINTER:
        if (v->reading || v->filling) return VellQuerySysPointer(VSPTR_WAIT);
        break;
    case VM_QUERYFRAMECTLCOUNT:
        return VellCallProc(v->below, frame, msg, mp1, mp2) + (v->status ? 1 : 0);
    case VM_FORMATFRAME: {
        // The status line takes the bottom of the client's place.
        auto* swps = reinterpret_cast<VellSwp*>(mp1);
        ULONG n = ULONG(VellCallProc(v->below, frame, msg, mp1, mp2));
        if (!swps || !n || !v->status) return n;
        VellSwp& client = swps[n - 1];
        LONG h = std::min(statusLineHeight(), client.cy);
        client.cy -= h;
        swps[n] = VellSwp{VSWP_MOVE | VSWP_SIZE | VSWP_SHOW, client.x, client.y + client.cy, client.cx, h, v->status, 0};
        return n + 1;
    }
    case VM_CALCFRAMERECT: {
        MRESULT ok = VellCallProc(v->below, frame, msg, mp1, mp2);
        auto* r = reinterpret_cast<VellRect*>(mp1);
        if (ok && r && v->status) {
            if (mp2)
                r->yBottom = std::max(r->yTop, r->yBottom - statusLineHeight());
            else
                r->yBottom += statusLineHeight();
        }
        return ok;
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

namespace {

// Opens the view; place, when given, is the frame's place the first time (no stored place).
HWND openView(VellObject* object, const VellSwp* place) {
    auto* folder = dynamic_cast<VellFolder*>(object);
    if (!folder) return 0;
    if (HWND f = folderViewFrame(folder)) {
        bringForward(f);
        return f;
    }
    ULONG flags = folder == VellQueryDesktop()
                      ? VFCF_DESKTOP
                      : VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MAXBUTTON | VFCF_TASKLIST |
                            VellMinWindowButton(folder);
    HWND client = 0;
    std::string title = folder->vellQueryTitle();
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
    folder->vellRegisterView(frame, ""); // a folder's contents are titled by the folder alone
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
        if (place)
            swp = *place;
        else
            VellQueryDefaultPos(&swp);
        VellSetWindowPos(frame, 0, swp.x, swp.y, swp.cx, swp.cy, VSWP_MOVE | VSWP_SIZE);
    }
    v->status = createStatusLine(frame);
    VellSendMsg(frame, VM_UPDATEFRAME, 0, 0);
    applySettings(*v);
    // What is awake of the folder shows at once; the rest comes as the worker reads the disk.
    v->pending.fetch_and(~ULONG(vellmodel::FOLDER_CONTENTS));
    syncContents(*v);
    VellShowWindow(frame, TRUE);
    startReading(*v);
    return frame;
}

} // namespace

void readFolderAgain(VellFolder* folder) {
    std::shared_ptr<FolderView> v;
    {
        std::lock_guard lk(g_mu);
        auto it = g_byFolder.find(folder);
        if (it != g_byFolder.end()) v = it->second;
    }
    if (v)
        startReading(*v);
    else
        folder->vellPopulate();
}

HWND openFolderView(VellObject* object, ULONG) { return openView(object, nullptr); }

HWND openDesktopView() {
    VellDesktop* desktop = VellQueryDesktop();
    if (!desktop) return 0;
    // The whole screen before the frame shows; the window system then keeps the desktop's window
    // over the work area (VFCF_DESKTOP).
    LONG cx = VellQuerySysValue(VSV_CXSCREEN), cy = VellQuerySysValue(VSV_CYSCREEN);
    VellSwp screen{VSWP_MOVE | VSWP_SIZE, 0, 0, cx, cy, 0, 0};
    return openView(desktop, cx > 200 && cy > 200 ? &screen : nullptr);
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

HWND folderViewStatus(VellFolder* folder) {
    std::lock_guard lk(g_mu);
    auto it = g_byFolder.find(folder);
    return it == g_byFolder.end() ? 0 : it->second->status;
}

bool folderViewBusy(VellFolder* folder) {
    std::lock_guard lk(g_mu);
    auto it = g_byFolder.find(folder);
    return it != g_byFolder.end() && (it->second->reading || it->second->filling);
}

void finishFolderReads() {
    std::vector<std::shared_ptr<FolderView>> views;
    {
        std::lock_guard lk(g_mu);
        for (auto& [f, v] : g_byFrame) views.push_back(v);
    }
    for (auto& v : views) stopReading(*v);
    vellmodel::stopFolderWatch(); // nor the watcher a batch of other programs' changes
}

} // namespace vell::shell
