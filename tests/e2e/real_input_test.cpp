// What a person does at the desktop and in the Group View, done with a real mouse and keyboard
// (XTest on Xvfb under openbox) and checked where the person sees it or where it is stored.
#include <X11/keysym.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/client.h"
#include "real_input_fixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

class RealInput : public OnTheDisplay {
  protected:
    // Waits for the frame a case opened, dismissing the product information should it come first.
    AtspiNode opened(const QString& title) {
        AtspiNode f;
        waitUntil([&] {
            f = frame(title, 0);
            if (f.valid()) return true;
            AtspiNode box = client->waitFor([&](const AtspiNode& n) {
                uint32_t role = client->role(n);
                return role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_DIALOG;
            }, 0);
            if (box.valid() && client->hasState(box, ATSPI_STATE_ACTIVE)) input->key(XK_Return);
            return false;
        }, 20000);
        return f;
    }
};

TEST_F(RealInput, DoubleClickAndEnterOpenFoldersAndTheGroupViewOnTheDesktopAndFromShadows) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u)
        << VellClientErrorText();
    ASSERT_NE(VellClientCreateObject("VellFolder", "Links", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    ASSERT_NE(VellClientCreateShadow((desktopPath() + "/Letters").c_str(), (desktopPath() + "/Links").c_str()), 0u)
        << VellClientErrorText();
    ASSERT_NE(VellClientCreateShadow("<VANTREL>", (desktopPath() + "/Links").c_str()), 0u) << VellClientErrorText();
    ASSERT_TRUE(item(desktopList, "Links").valid()) << ::testing::PrintToString(names(desktopList));

    struct Case {
        const char* name;
        bool inLinks;      // the record is a shadow in the folder Links, else the object on the desktop
        const char* record;
        bool enter;        // a click, then Enter; else a double-click
        const char* window; // the title of the view that opens
    } cases[] = {
        {"a folder, double-click", false, "Letters", false, "Letters"},
        {"a folder, Enter", false, "Letters", true, "Letters"},
        {"the Vantrel folder, double-click", false, "Vantrel", false, "Group View"},
        {"the Vantrel folder, Enter", false, "Vantrel", true, "Group View"},
        {"a folder's shadow, double-click", true, "Letters", false, "Letters"},
        {"a folder's shadow, Enter", true, "Letters", true, "Letters"},
        {"the Vantrel folder's shadow, double-click", true, "Vantrel", false, "Group View"},
        {"the Vantrel folder's shadow, Enter", true, "Vantrel", true, "Group View"},
    };
    // The desktop's cases first: the folder of shadows, once open, lies over the desktop's icons.
    AtspiNode linksList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inLinks && !linksList.valid()) {
            doubleClickOn(item(desktopList, "Links"));
            AtspiNode links = opened("Links");
            ASSERT_TRUE(links.valid()) << "a double-click on Links opened no view";
            linksList = list(links);
            ASSERT_TRUE(item(linksList, "Vantrel").valid() && item(linksList, "Letters").valid())
                << ::testing::PrintToString(names(linksList));
        }
        AtspiNode record = item(c.inLinks ? linksList : desktopList, c.record);
        ASSERT_TRUE(record.valid());
        if (c.enter) {
            clickOn(record);
            ASSERT_TRUE(waitUntil([&] { return client->hasState(record, ATSPI_STATE_SELECTED); }, 10000))
                << "a click did not select " << c.record;
            input->key(XK_Return);
        } else {
            doubleClickOn(record);
        }
        AtspiNode view = opened(c.window);
        ASSERT_TRUE(view.valid()) << "no view titled " << c.window << " opened\n" << session.shellErr();
        EXPECT_TRUE(closeWindow(client->name(view).toStdString())) << c.window << " did not close";
    }
}

} // namespace
} // namespace vtest
