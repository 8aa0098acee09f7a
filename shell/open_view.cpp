// Opening the folder: the Group View is the class's own view; every other view is the folder's.
#include <mutex>
#include <string>

#include "host/sys/profile.h"
#include "host/ws/queue.h"
#include "shell/ex_vantrel.h"
#include "view/group_view.h"

namespace {
// TRUE the first time it is asked for the profile in use. Until a Group View stores a setting
// (they do when the shell stops) the profile holds nothing of the class; the box is still shown
// only once, not at every open of any folder meanwhile.
bool firstIntroduction() {
    static std::mutex lock;
    static std::string introducedHome;
    std::lock_guard hold(lock);
    const char* home = VellHomeDir();
    std::string current = home ? home : "";
    if (current == introducedHome) return false;
    introducedHome = current;
    return true;
}
} // namespace

HWND ExVantrel::vellOpen(HWND container, ULONG view, MPARAM param) {
    if (view != EX_VIEW_GROUP) return VellFolder::vellOpen(container, view, param);
    HWND frame = ExOpenVantrel(this);
    // Nothing stored yet by any Group View: the first one in this profile introduces the class.
    // The box comes after the open (posted), so the request for the view is answered at once and
    // never waits on the user.
    if (frame && !VellPrfAppExists(EX_PROFILE_APP) && firstIntroduction()) VellPostMsg(frame, EXM_INTRODUCE, 0, 0);
    return frame;
}
