// The class-level hooks of M_ExVantrel.
#include <cstdio>

#include "shell/ex_vantrel.h"
#include "shell/library.h"

namespace {
const char* const HELP_LIBRARY = "VANTREL.HLP";
} // namespace

const char* M_ExVantrel::vellclsQueryTitle() { return exLib.classTitle; }

// A null info skips the fill, and the structure's size is returned either way.
ULONG M_ExVantrel::vellclsQueryIconData(VellIconInfo* info) {
    if (info) {
        info->format = VELL_ICON_RESOURCE;
        info->module = exLib.module;
        info->resId = EXRES_CLASS;
    }
    return sizeof(VellIconInfo);
}

// Either pointer may be null and is then skipped. The library buffer must hold VELL_MAX_PATH
// bytes, the bound given to snprintf, which always terminates the name.
BOOL M_ExVantrel::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    if (library) std::snprintf(library, VELL_MAX_PATH, "%s", HELP_LIBRARY);
    if (panel) *panel = EXRES_CLASS;
    return TRUE;
}

ULONG M_ExVantrel::vellclsQueryDefaultView() { return EX_VIEW_GROUP; }

// The parent's style bits are kept and the no-copy bit is added to them.
ULONG M_ExVantrel::vellclsQueryStyle() { return M_VellFolder::vellclsQueryStyle() | VELL_CLSSTYLE_NEVERCOPY; }
