#pragma once
// A Group View of the fixture's folder, opened through the folder's open hook as the shell opens
// it, with helpers that read what its panes show.
#include <string>
#include <vector>

#include "tests/model/folder_fixture.h"
#include "view/group_view.h"

namespace vtest {

class ViewTest : public mtest::FolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a Group View of the folder (or of another ExVantrel folder) and lets its fill finish.
    HWND open(ExVantrel* of = nullptr);
    // Lets posted messages run until nothing is left to do for a moment.
    void settle(int ms = 200);
    // An object made inside the folder (it joins the misc group, unless a batch is open).
    VellObject* objectInFolder(const char* title, ExVantrel* in = nullptr);
    Group* addGroup(const char* title, Group* after = nullptr);

    static HWND groupPane(HWND frame) { return VellWindowFromId(frame, EXID_GROUP_PANE); }
    static HWND contentsPane(HWND frame) { return VellWindowFromId(frame, VFID_CLIENT); }
    static HWND splitBar(HWND frame) { return VellWindowFromId(frame, EXID_SPLIT_BAR); }
    static std::vector<VellRecordCore*> records(HWND pane);
    static std::vector<std::string> texts(HWND pane);
    static std::string containerTitle(HWND pane);
    static VellSwp position(HWND window);
    // The title of the displayed group, "" when none.
    static std::string displayed(HWND frame);
    // Gives a group record in-use emphasis, as opening it does.
    static void display(HWND frame, Group* group);
    // The key of a per-folder setting.
    std::string key(const char* name, ExVantrel* of = nullptr);
    bool profileHas(const char* name, ExVantrel* of = nullptr);
};

} // namespace vtest
