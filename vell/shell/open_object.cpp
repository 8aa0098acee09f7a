// Opening objects the way the user asks: the default view, templates making a new object, and
// the views the shell shows itself.
#include <map>
#include <mutex>

#include "host/shell/views.h"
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
    return object->vellOpen(0, view, 0);
}

} // namespace vell::shell
