#pragma once
// The installer against a real `vell shell --headless` on a private bus, with the message-box
// recorder answering every box and synthetic input driving the dialog. The shell gets HOME and XDG
// folders of its own, so the user's files are never touched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/types.h"
#include "host/ws/msgbox.h"
#include "support/gui_app.h"
#include "support/shell_session.h"
#include "support/temp_home.h"
#include "vell/ws/msgbox/recorder.h"

namespace vtest {

// A box as a test expects it.
struct Box {
    std::string text;
    VellMbIcon icon;
    VellMbButtons buttons;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b);
std::vector<Box> seen(const VellMsgBoxRecorder& rec);

class InstallerTest : public GuiTest {
  protected:
    void SetUp() override;

    // The built class library, and a folder holding a copy of it (name as given, created).
    static std::string builtLibrary();
    std::string folderWithLibrary(const std::string& name);
    // A scratch folder path (not created).
    std::string scratchPath(const std::string& name) const { return scratch.path() + "/" + name; }

    // Runs the installer's dialog with action performed inside its modal loop; the result it was
    // dismissed with. dialog receives the dialog window.
    ULONG runDialog(const std::function<void(HWND dialog)>& action);
    // Clicks a control of the dialog with the mouse and lets the dialog handle what it posted.
    static void click(HWND dialog, ULONG id);
    // Replaces the entry field's text by typing it.
    static void typeFolder(HWND dialog, const std::string& text);
    static bool enabled(HWND dialog, ULONG id);
    static std::string folderText(HWND dialog);

    // The classes and their modules as the shell lists them.
    static std::string moduleOf(const std::string& className);
    // The objects on the desktop with that object id's class and title: how many Vantrel folders.
    static int vantrelFolders();
    // Group titles of <VANTREL> as vantrel-groups prints them, in order.
    std::vector<std::string> groupTitles() const;
    // Waits up to ms for the standard groups to have arrived (Help once, two reads alike, read a
    // tenth of a second apart); the titles last read go to titles. Whether they settled.
    bool groupsSettled(std::vector<std::string>* titles, int ms) const;

    // Runs the vantrelinst program with the arguments.
    RunResult installer(const std::vector<std::string>& args) const;

    TempDir scratch{"vantrel-inst"};
    ShellSession session;
    VellMsgBoxRecorder recorder;
};

} // namespace vtest
