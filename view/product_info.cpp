// The product-information box: the class title, the project's version, the build stamp and the
// line of the last fault a guarded routine caught.
#include <cstdio>

#include "foundation/ex_assert.h"
#include "host/ws/msgbox.h"
#include "model/support.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {
const char* const PRODUCT_TEXT =
    "Vantrel adds folders whose contents are sorted into named, ordered groups.\n\n"
    "Open a folder's Group View to see its groups on the left and the members of the chosen group "
    "on the right.";
constexpr ULONG PRODUCT_BOX_ID = 20;
} // namespace

extern "C" void ExProductInformation() {
    // The project's version and the library's build stamp (the assertion reports' own).
    char caption[96];
    std::snprintf(caption, sizeof caption, "%s (Version %s: %s @ %s) - %u", exLib.classTitle, VANTREL_VERSION,
                  ExBuildDate(), ExBuildTime(), unsigned(exLastFaultLine.load()));
    VellMsgBox box;
    box.caption = caption;
    box.text = PRODUCT_TEXT;
    box.id = PRODUCT_BOX_ID;
    box.buttons = VELL_MB_ENTER;
    box.icon = VELL_MB_ICON_NONE;
    box.movable = TRUE;
    VellShowMessageBox(&box);
}
