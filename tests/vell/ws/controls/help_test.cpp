// Help: panels of an HTML help library beside a module shown in the help window, and the failures
// reported to the caller.
#include <gtest/gtest.h>

#include <QTextBrowser>

#include "host/errors.h"
#include "host/ws/help.h"
#include "host/ws/ws.h"
#include "support/gui_app.h"
#include "vell/ws/peer.h"
#include "build_paths.h"

namespace {

class HelpTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(VellLoadModule(nullptr, 0, "WSTESTRES", &module), VELL_OK);
    }
    void TearDown() override {
        GuiTest::TearDown();
        VellFreeModule(module);
    }
    std::string title() {
        char text[128];
        VellQueryWindowText(VellQueryHelpWindow(), sizeof text, text);
        return text;
    }
    QString shown() {
        auto* browser = vell::ws::peerOf(VellQueryHelpWindow())->findChild<QTextBrowser*>();
        return browser ? browser->toPlainText() : QString();
    }
    HMODULE module = nullptr;
};

TEST_F(HelpTest, APanelBesideTheModuleShowsInTheHelpWindow) {
    EXPECT_EQ(VellQueryHelpWindow(), 0u);
    ASSERT_EQ(VellShowHelpPanel(module, "WSTEST.HLP", 1), 0u);
    HWND help = VellQueryHelpWindow();
    ASSERT_NE(help, 0u);
    EXPECT_TRUE(VellIsWindowVisible(help));
    EXPECT_EQ(VellQueryHelpPanel(), 1u);
    EXPECT_EQ(title(), "Test help: first panel");
    EXPECT_TRUE(shown().contains("The first panel of the test library."));

    // The next panel reuses the window.
    ASSERT_EQ(VellShowHelpPanel(module, "WSTEST.HLP", 2), 0u);
    EXPECT_EQ(VellQueryHelpWindow(), help);
    EXPECT_EQ(title(), "Test help: second panel");
    EXPECT_TRUE(shown().contains("The second panel"));

    // Closing it forgets it; the next panel makes a new one.
    VellInputClose(help);
    EXPECT_FALSE(VellIsWindow(help));
    EXPECT_EQ(VellQueryHelpWindow(), 0u);
    EXPECT_EQ(VellShowHelpPanel(nullptr, VANTREL_SOURCE_DIR "/tests/vell/ws/controls/help/WSTEST.HLP", 1), 0u);
    EXPECT_NE(VellQueryHelpWindow(), 0u);
}

TEST_F(HelpTest, AMissingPanelOrLibraryIsReportedAndTheWindowStaysAsItWas) {
    ASSERT_EQ(VellShowHelpPanel(module, "WSTEST.HLP", 1), 0u);
    struct Case {
        HMODULE module;
        const char* library;
        ULONG panel;
        APIRET error;
    } cases[] = {
        {module, "WSTEST.HLP", 17925, VHERR_PANEL_NOT_FOUND},
        {module, "NOSUCH.HLP", 1, VHERR_LIBRARY_NOT_FOUND},
        {nullptr, "NOSUCH.HLP", 1, VHERR_LIBRARY_NOT_FOUND},
        {nullptr, "/nonexistent/WSTEST.HLP", 1, VHERR_LIBRARY_NOT_FOUND},
        {module, nullptr, 1, VHERR_LIBRARY_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VellShowHelpPanel(c.module, c.library, c.panel), c.error) << (c.library ? c.library : "NULL");
    EXPECT_EQ(VellQueryHelpPanel(), 1u);
    EXPECT_EQ(title(), "Test help: first panel");
    // A library found on the library path (the module's folder is on it in tests).
    EXPECT_EQ(VellShowHelpPanel(nullptr, "WSTEST.HLP", 2), 0u);
}

} // namespace
