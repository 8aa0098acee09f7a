#pragma once
// Help: numbered panels of a help library shown in the process's help window.
//
// A help library "NAME.HLP" is an HTML help bundle: a folder of that name installed beside the
// module it belongs to (VANTREL.HLP beside VANTREL.DLL), holding one page per panel, "<panel>.html",
// and whatever the pages refer to (a style sheet, images, other panels as "<n>.html" links). The
// page's <title> is the help window's title. On a display the help window shows the page in a
// QTextBrowser; its links lead to the library's other panels.
#include "host/sys/module.h"
#include "host/ws/types.h"

#define VC_HELP "Vell.Help"

// Why a panel could not be shown.
enum : APIRET {
    VHERR_LIBRARY_NOT_FOUND = 0x1001, // no such bundle beside the module (or at the path given)
    VHERR_PANEL_NOT_FOUND = 0x1002,   // the bundle has no page for the panel
    VHERR_NO_QUEUE = 0x1003,          // the calling thread cannot make the help window
};

// Shows panel of library in the help window (made on the calling thread at first use, shown and
// brought to the front). library: a name looked up beside module (module NULL: in the folders of
// VELL_LIBPATH, then beside the program), or a path with '/'. Returns 0 when the panel shows;
// otherwise VHERR_* and the help window is left as it was.
APIRET VellShowHelpPanel(HMODULE module, const char* library, ULONG panel);
// The help window, or 0 when no panel was shown yet (or it was closed).
HWND VellQueryHelpWindow();
// The panel the help window shows, or 0.
ULONG VellQueryHelpPanel();
