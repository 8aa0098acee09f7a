// The window list: one small frame listing every open view of an object, the minimised and the
// hidden ones included, so a view hidden by its minimise button stays reachable. Enter or a double
// click restores and activates the view chosen. The list follows the views on a short timer (the
// views' states change in places that tell no one).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/shell/views.h"
#include "host/ws/container.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/objects/views.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

constexpr const char* kTitle = "Window List";
constexpr ULONG kRefreshTimer = 1, kRefreshMs = 500;

// A record of the list: the view it stands for and its text.
struct Entry {
    VellRecordCore core;
    HWND view;
    char text[320];
};

// Window thread only.
HWND g_frame = 0, g_client = 0;
VellWndProc g_below = nullptr;
std::vector<std::pair<HWND, std::string>> g_shown;

// The open views as the list shows them: title, and the state when not on screen.
std::vector<std::pair<HWND, std::string>> currentViews() {
    std::vector<std::pair<HWND, std::string>> out;
    for (HWND f : vellmodel::registeredViews()) {
        if (!VellIsWindow(f)) continue;
        char title[256] = "";
        VellQueryWindowText(f, sizeof title, title);
        std::string text = title;
        if (VellQueryWindowStyle(f) & VWS_MINIMIZED)
            text += " (minimised)";
        else if (!VellIsWindowVisible(f))
            text += " (hidden)";
        out.emplace_back(f, text);
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second || (a.second == b.second && a.first < b.first); });
    return out;
}

void refresh(bool force) {
    auto now = currentViews();
    if (!force && now == g_shown) return;
    g_shown = now;
    VellSendMsg(g_client, VCM_REMOVERECORD, 0, VellMpFromShorts(0, VCMA_FREE));
    if (now.empty()) return;
    auto* first = reinterpret_cast<VellRecordCore*>(
        VellSendMsg(g_client, VCM_ALLOCRECORD, MPARAM(sizeof(Entry) - sizeof(VellRecordCore)), MPARAM(now.size())));
    size_t i = 0;
    for (VellRecordCore* r = first; r && i < now.size(); r = r->preccNextRecord, ++i) {
        auto* e = reinterpret_cast<Entry*>(r);
        e->view = now[i].first;
        std::snprintf(e->text, sizeof e->text, "%s", now[i].second.c_str());
        r->pszIcon = e->text;
    }
    VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, ULONG(now.size()), TRUE};
    if (first) VellSendMsg(g_client, VCM_INSERTRECORD, MPARAM(first), MPARAM(&ins));
}

MRESULT listProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_CONTROL:
        if (VellMpLoShort(mp1) == VFID_CLIENT && VellMpHiShort(mp1) == VCN_ENTER) {
            auto* n = reinterpret_cast<const VellNotifyRecordEnter*>(mp2);
            if (n && n->pRecord) {
                HWND view = reinterpret_cast<Entry*>(n->pRecord)->view;
                if (VellIsWindow(view)) bringForward(view);
                refresh(false);
            }
            return 0;
        }
        break;
    case VM_TIMER:
        if (VellMpLoShort(mp1) == kRefreshTimer) {
            refresh(false);
            return 0;
        }
        break;
    case VM_DESTROYING: {
        VellStopTimer(frame, kRefreshTimer);
        VellSendMsg(g_client, VCM_REMOVERECORD, 0, VellMpFromShorts(0, VCMA_FREE));
        VellWndProc below = g_below;
        g_frame = g_client = 0;
        g_below = nullptr;
        g_shown.clear();
        return VellCallProc(below, frame, msg, mp1, mp2);
    }
    default:
        break;
    }
    return VellCallProc(g_below, frame, msg, mp1, mp2);
}

} // namespace

} // namespace vell::shell

HWND VellOpenWindowList() {
    using namespace vell::shell;
    if (g_frame && VellIsWindow(g_frame)) {
        refresh(true);
        bringForward(g_frame);
        return g_frame;
    }
    ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_TASKLIST;
    HWND client = 0;
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, &flags, VC_CONTAINER, kTitle, VCCS_SINGLESEL, nullptr, 0, &client);
    if (!frame || !client) {
        if (frame) VellDestroyWindow(frame);
        return 0;
    }
    VellCnrInfo info{};
    info.cb = sizeof info;
    info.flWindowAttr = VCV_TEXT;
    VellSendMsg(client, VCM_SETCNRINFO, MPARAM(&info), VCMA_FLWINDOWATTR);
    g_frame = frame;
    g_client = client;
    g_below = VellSubclassWindow(frame, listProc);
    refresh(true);
    VellSwp swp{};
    VellQueryDefaultPos(&swp);
    VellSetWindowPos(frame, VHWND_TOP, swp.x, swp.y, 320, 260, VSWP_MOVE | VSWP_SIZE | VSWP_SHOW | VSWP_ZORDER | VSWP_ACTIVATE);
    VellStartTimer(frame, kRefreshTimer, kRefreshMs);
    return frame;
}
