// The two root windows. The desktop is the parent of top-level windows and covers the screen; the
// object window is the parent of windows that are never shown. Both belong to no thread: a message
// to them is answered on the sender's thread by the default procedure.
#include "host/ws/pointer.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/table.h"

namespace vell::ws {

void setRootLocked(HWND h, std::unique_ptr<Window> w);

void initRootsLocked() {
    auto desktop = std::make_unique<Window>();
    desktop->className = "Vell.Desktop";
    desktop->proc = VellDefWindowProc;
    desktop->style = VWS_VISIBLE;
    desktop->cx = VellQuerySysValue(VSV_CXSCREEN);
    desktop->cy = VellQuerySysValue(VSV_CYSCREEN);
    setRootLocked(HWND_DESKTOP, std::move(desktop));
    auto object = std::make_unique<Window>();
    object->className = "Vell.Object";
    object->proc = VellDefWindowProc;
    setRootLocked(HWND_OBJECT, std::move(object));
}

// The desktop follows the screen (a QApplication made after the first window call, or a screen
// that changed size).
void refreshDesktopLocked(Window& desktop) {
    desktop.cx = VellQuerySysValue(VSV_CXSCREEN);
    desktop.cy = VellQuerySysValue(VSV_CYSCREEN);
}

} // namespace vell::ws
