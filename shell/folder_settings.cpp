// The hooks that shape how the shell treats a Vantrel folder: never copied, the Group View as
// default view, per-folder profile keys removed with the folder, empty groups in a copy made from
// a template, and open views told about changed folder settings.
#include <cstdio>

#include "host/sys/profile.h"
#include "model/support.h"
#include "shell/ex_vantrel.h"

namespace {
const char* const PROFILE_APP = "ExVantrel";
// The per-folder settings of the Group View, each under "<name>:<handle in upper-case hex>".
const char* const FOLDER_SETTINGS[] = {"Frame", "Contents", "Group", "ContentsBkgdColor", "GroupBkgdColor",
                                       "SplitBarX", "SelectedGroup"};
// The item id of "~Group view" in the folder's open menu, as the parent may report it.
constexpr ULONG GROUP_VIEW_MENU_ITEM = 8193;
} // namespace

BOOL ExVantrel::vellFree() {
    char key[64];
    for (const char* name : FOLDER_SETTINGS) {
        std::snprintf(key, sizeof key, "%s:%X", name, unsigned(vellQueryHandle()));
        VellPrfWriteData(PROFILE_APP, key, nullptr, 0);
    }
    return VellFolder::vellFree();
}

void ExVantrel::vellCopiedFromTemplate() {
    ExGuardFrame g;
    ExGuarded(__LINE__, g, [&]() {
        ExListEnum* e = exGroupListBeginEnum();
        Group* group = nullptr;
        while (e && exGroupListNext(e, &group)) {
            ExListEnum* m = exGroupObjectListBeginEnum(group);
            HOBJECT h = 0;
            // Removing the member just returned is safe during the walk.
            while (m && exGroupObjectListNext(group, m, &h)) exRemoveObjectHandleFromGroup(h, group);
            if (m) exGroupObjectListEndEnum(group, m);
        }
        if (e) exGroupListEndEnum(e);
    });
}

ULONG ExVantrel::vellQueryStyle() { return VellFolder::vellQueryStyle() | VELL_STYLE_NOCOPY; }

ULONG ExVantrel::vellQueryDefaultView() {
    ULONG view = VellFolder::vellQueryDefaultView();
    if (view != GROUP_VIEW_MENU_ITEM) return view;
    vellSetDefaultView(EX_VIEW_GROUP);
    return EX_VIEW_GROUP;
}

BOOL ExVantrel::vellSetFldrAttr(ULONG attributes, ULONG view) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        BOOL result = VellFolder::vellSetFldrAttr(attributes, view);
        if (result && view == VELL_OPEN_CONTENTS && g.lock()) {
            exNotifyOpenViews(EXM_FOLDER_ATTR, 0, 0, EX_PANE_CONTENTS);
            g.release();
        }
        return result;
    });
}

BOOL ExVantrel::vellSetFldrFont(const char* font, ULONG view) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        BOOL result = VellFolder::vellSetFldrFont(font, view);
        if (result && view == VELL_OPEN_CONTENTS && g.lock()) {
            if (exmodel::queryOpenView(this, VELL_OPEN_SETTINGS))
                exNotifyOpenViews(EXM_FOLDER_FONT, 0, 0, EX_PANE_BOTH);
            g.release();
        }
        return result;
    });
}
