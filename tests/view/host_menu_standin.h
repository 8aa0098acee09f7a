#pragma once
// A stand-in for the host shell's handling of view frames where the commands tests need it: the
// object pop-up menu (id 0x8020) built on a context-menu request from the contents pane, shaped by
// the folder's menu hooks like the host shapes it, and the commands that reach the host recorded.
// Installed under the frame class before the first Group View of the process opens.
#include <string>
#include <vector>

#include "host/ws/menu.h"
#include "host/ws/ws.h"

class ExVantrel;

namespace vtest {

struct HostCommand {
    USHORT id;
    MPARAM mp2;
};

class HostMenuStandIn {
public:
    // Puts the stand-in under every frame made from now on (after the test's queue exists).
    static void install();
    // The host's pop-up menu as the host would build it: for objects (forObjects) or for the
    // folder's background, with the folder's filter and modify hooks applied (owner as given).
    static HWND buildMenu(ExVantrel* folder, HWND owner, HWND container, bool forObjects);
    // Commands and context-menu requests that reached the host since the last reset.
    static std::vector<HostCommand>& commands();
    static ULONG contextMenus();
    static void reset();
};

// The texts of a menu's items in order ("-" for a separator), submenus as "text>".
std::vector<std::string> menuTexts(HWND menu);
std::vector<USHORT> menuIds(HWND menu);
// The submenu an item carries, searching submenus; 0 when none.
HWND submenuOf(HWND menu, USHORT id);

} // namespace vtest
