#pragma once
// What the commands tests need of the host beside its own view handling (it sits under the host's
// view frame procedure, in the frame class): a recorder of the commands that pass the host
// unhandled, and a pop-up menu shaped like the host's object menu to run the folder's menu hooks on.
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
    // Commands that passed the host's view handling since the last reset.
    static std::vector<HostCommand>& commands();
    static void reset();
};

// The texts of a menu's items in order ("-" for a separator), submenus as "text>".
std::vector<std::string> menuTexts(HWND menu);
std::vector<USHORT> menuIds(HWND menu);
// The submenu an item carries, searching submenus; 0 when none.
HWND submenuOf(HWND menu, USHORT id);

} // namespace vtest
