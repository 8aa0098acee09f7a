// Opening objects the way the user asks: the default view, templates making a new object, and
// the views the shell shows itself.
#include <strings.h>

#include <map>
#include <mutex>

#include "host/objects/filesystem.h"
#include "host/shell/views.h"
#include "host/sys/profile.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {
std::mutex g_mu;
// View id -> who opens it. Filled by static initialisers of other files, so made on first use.
std::map<ULONG, HostViewOpener>& openers() {
    static std::map<ULONG, HostViewOpener> m;
    return m;
}
} // namespace

void setHostViewOpener(ULONG view, HostViewOpener open) {
    std::lock_guard lk(g_mu);
    openers()[view] = open;
}

HWND openHostView(VellObject* object, ULONG view) {
    HostViewOpener open = nullptr;
    {
        std::lock_guard lk(g_mu);
        auto it = openers().find(view);
        if (it != openers().end()) open = it->second;
    }
    return open ? open(object, view) : 0;
}

namespace {
// Whether the object opens a second view of a kind it has open: its own choice, else the desktop's.
bool concurrentViews(VellObject* object) {
    ULONG how = object->vellQueryConcurrentView();
    if (how != VELL_CONCURRENT_DEFAULT) return how == VELL_CONCURRENT_YES;
    char text[8] = "";
    VellPrfQueryString(VELL_APP_SETTINGS, VELL_KEY_CONCURRENTVIEW, "", text, sizeof text);
    return strcasecmp(text, "YES") == 0;
}
} // namespace

HWND openOrBringForward(VellObject* object, ULONG view) {
    if (!object) return 0;
    // A shadow opens its original, whose views they are.
    VellObject* target = object;
    for (int depth = 0; depth < 4; ++depth) {
        auto* shadow = dynamic_cast<VellShadow*>(target);
        VellObject* original = shadow ? shadow->vellQueryShadowedObject() : nullptr;
        if (!original) break;
        target = original;
    }
    // As on the desktops people know: the view that is open comes forward, unless a second is
    // wanted. Running hands the object to a program, which has no view of ours to bring.
    ULONG kind = view == VELL_OPEN_DEFAULT ? target->vellQueryDefaultView() : view;
    if (kind != VELL_OPEN_RUNNING && !concurrentViews(target))
        if (HWND open = target->vellQueryOpenView(kind)) {
            bringForward(open);
            return open;
        }
    return object->vellOpen(0, view, 0);
}

HWND openObject(VellObject* object, ULONG view) {
    if (!object) return 0;
    // A template is a pad: opening it makes a new object beside it.
    if (view == VELL_OPEN_DEFAULT && (object->vellQueryStyle() & VELL_STYLE_TEMPLATE)) {
        VellFolder* here = object->vellQueryFolder();
        if (!here) here = VellQueryDesktop();
        object->vellCreateFromTemplate(here, FALSE);
        return 0;
    }
    // A program object without a program on this system (a placeholder) shows what it is.
    if (view == VELL_OPEN_DEFAULT)
        if (auto* p = dynamic_cast<VellProgram*>(object); p && p->vellQueryExecutable().empty())
            view = VELL_OPEN_SETTINGS;
    return openOrBringForward(object, view);
}

} // namespace vell::shell
