#pragma once
// A folder of class ExVantrel in the test's VELL_HOME, with the object model started and
// VANTREL.DLL loaded by name through the class manager; member objects to put into groups; "views"
// that record what the folder sends them; and the message-box recorder for assertion reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/ex_vantrel.h"
#include "support/gui_app.h"
#include "vell/ws/msgbox/recorder.h"

namespace mtest {

struct Received {
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    VellTid thread;
};

// A plain window registered in the folder's use list with the Group View's view id. Its procedure
// records every private message and, on the hand-over message, processes the batch as the Group
// View's frame does. Lives on the thread that made it.
class RecordingView {
public:
    explicit RecordingView(ExVantrel* folder);
    ~RecordingView();
    // Removes the view from the folder's use list (the window stays).
    void close();

    HWND hwnd() const { return hwnd_; }
    // What the view received apart from the hand-over itself.
    std::vector<Received> received() const;
    std::vector<ULONG> messages() const;
    // How many hand-over messages reached this view's window.
    size_t handOvers() const;
    void clear() { log_.clear(); }
    // Called with each record while it is applied (for views that read the model meanwhile).
    std::function<void(const Received&)> onRecord;

private:
    static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    ExVantrel* folder_;
    HWND hwnd_ = 0;
    VellViewUseItem item_{};
    bool registered_ = false;
    std::vector<Received> log_;
};

class FolderTest : public vtest::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Another ExVantrel folder on the desktop.
    ExVantrel* newFolder();
    // A new program object on the desktop, awake.
    VellObject* newObject(const char* title);
    // A handle that names no object any more.
    HOBJECT deadHandle();
    RecordingView& openView();
    // Titles of the folder's groups in list order.
    std::vector<std::string> groupTitles();
    // Handles of a group's members in list order.
    std::vector<HOBJECT> members(Group* group);

    ExVantrel* folder = nullptr;
    std::unique_ptr<VellMsgBoxRecorder> boxes;
    std::vector<std::unique_ptr<RecordingView>> views;
};

// An exported symbol of VANTREL.DLL (loaded by the fixture), or NULL.
void* librarySymbol(const char* name);

// The caption an assertion report starts with, and its text, for a location.
std::string reportText(const char* location);

} // namespace mtest
