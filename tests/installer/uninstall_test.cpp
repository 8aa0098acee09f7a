// Uninstalling: "~Uninstall" follows the registration; the class's profile data and exactly its
// templates go; answering No keeps everything.
#include <string>

#include "build_paths.h"
#include "host/client.h"
#include "host/objects/model.h"
#include "host/sys/profile.h"
#include "host/ws/window.h"
#include "installer/dialog.h"
#include "installer/installer.h"
#include "installer_fixture.h"

namespace vtest {
namespace {

// Compared as a whole string, so even the two spaces after the first sentence count.
const Box kAsk{"About to uninstall.  Be certain that all instances of the Vantrel are deleted before choosing Yes "
               "to continue.",
               VELL_MB_ICON_WARNING, VELL_MB_YES_NO};
const Box kDone{"Successfully uninstalled.", VELL_MB_ICON_NONE, VELL_MB_ENTER};

// Template keys in the profile carry the handle in decimal, while object queries below take it in
// hex: handle 0x1A2B gives the key "ExVantrel:6699" and the name "0x1A2B".
std::string decimal(HOBJECT h) { return std::to_string(h); }

class UninstallTest : public InstallerTest {
  protected:
    void SetUp() override {
        InstallerTest::SetUp();
        // The base's failed ASSERT returns here as if nothing had happened; without this check the
        // registration would run against a shell that did not start.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(VellClientRegisterClass("ExVantrel", builtLibrary().c_str())) << VellClientErrorText();
    }
};

// The cases share one shell and depend on their order: answering No leaves the class registered,
// which the Yes case needs at its start.
TEST_F(UninstallTest, TheUninstallButtonFollowsTheRegistration) {
    struct Case {
        const char* name;
        ULONG answer;
        std::vector<Box> boxes;
        bool registeredAfter;
    } cases[] = {
        {"answering No", VELL_MBID_NO, {kAsk}, true},
        {"answering Yes", VELL_MBID_YES, {kAsk, kDone}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        recorder.answerNext(c.answer);
        // Starts as the opposite of what is expected, so an action that never ran fails the check
        // on before.
        bool before = false, after = true;
        ULONG result = runDialog([&](HWND dlg) {
            before = enabled(dlg, vantrelinst::kIdUninstall);
            click(dlg, vantrelinst::kIdUninstall);
            after = enabled(dlg, vantrelinst::kIdUninstall);
            EXPECT_TRUE(VellIsWindowVisible(dlg)); // the dialog stays for another install
            // Ends the modal loop, and is where the result 2 below comes from; Uninstall itself
            // leaves the dialog open.
            click(dlg, vantrelinst::kIdCancel);
        });
        EXPECT_EQ(result, 2u);
        EXPECT_TRUE(before);
        EXPECT_EQ(after, c.registeredAfter);
        EXPECT_EQ(seen(recorder), c.boxes);
        EXPECT_EQ(vantrelinst::IsClassRegistered(), c.registeredAfter);
        // Box has no default button, so it is read from the recorder. The empty() test comes first
        // to keep the index valid.
        EXPECT_FALSE(recorder.boxes().empty() || recorder.boxes()[0].defaultButton != 2) << "No is the default";
    }
}

TEST_F(UninstallTest, OnlyTheClassesTemplatesAndProfileDataGo) {
    auto make = [](const char* cls, const char* title, const char* setup) {
        HOBJECT h = VellClientCreateObject(cls, title, setup, "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
        EXPECT_NE(h, 0u) << title << ": " << VellClientErrorText();
        return h;
    };
    HOBJECT t1 = make("ExVantrel", "Template one", "TEMPLATE=YES;");
    HOBJECT t2 = make("ExVantrel", "Template two", "TEMPLATE=YES;");
    HOBJECT folderTemplate = make("VellFolder", "Plain template", "TEMPLATE=YES;");
    // The look-alike keys below all hold this object's handle. If Uninstall matched names by
    // prefix or without regard to case, it would take this object for a template and destroy it.
    HOBJECT keep = make("VellFolder", "Keep", "");
    ULONG size = 0;
    // Proves that the key exists beforehand; otherwise the test could pass without any template
    // having been listed.
    ASSERT_TRUE(VellPrfQuerySize(VELL_APP_TEMPLATES, ("ExVantrel:" + decimal(t1)).c_str(), &size)); // the shell lists it
    // Keys that only look like the class's: another class's name beginning alike, other case.
    for (const std::string& key : {"ExVantrelOld:" + decimal(keep), "exvantrel:" + decimal(keep),
                                   "ExVantre:" + decimal(keep)})
        ASSERT_TRUE(VellPrfWriteData(VELL_APP_TEMPLATES, key.c_str(), &keep, sizeof keep));
    // Two different keys, so that the check on the whole application name at the end shows more
    // than one entry going.
    ASSERT_TRUE(VellPrfWriteString("ExVantrel", "Frame:1A2B", "10 10 400 300"));
    ASSERT_TRUE(VellPrfWriteString("ExVantrel", "SelectedGroup:1A2B", "Games"));

    vantrelinst::BoxPrompter prompter;
    recorder.answerNext(VELL_MBID_YES);
    EXPECT_TRUE(vantrelinst::Uninstall(prompter, 0));

    struct Expect {
        const char* name;
        HOBJECT handle;
        bool exists;
    } objects[] = {{"ExVantrel template one", t1, false}, {"ExVantrel template two", t2, false},
                   {"VellFolder template", folderTemplate, true}, {"object behind look-alike keys", keep, true}};
    for (const Expect& o : objects) {
        VellClientObjectInfo info;
        char name[16];
        snprintf(name, sizeof name, "0x%X", unsigned(o.handle));
        EXPECT_EQ(bool(VellClientQueryObject(name, &info)), o.exists) << o.name;
    }
    EXPECT_FALSE(VellPrfAppExists("ExVantrel"));
    EXPECT_FALSE(vantrelinst::IsClassRegistered());
    EXPECT_EQ(seen(recorder), (std::vector<Box>{kAsk, kDone}));
}

TEST_F(UninstallTest, ARefusedDeregistrationIsShown) {
    // With the class already gone, the deregistration inside Uninstall has nothing to remove and
    // fails. The question is still asked first, and the error box takes the place of the success
    // box.
    ASSERT_TRUE(VellClientDeregisterClass("ExVantrel"));
    vantrelinst::BoxPrompter prompter;
    recorder.answerNext(VELL_MBID_YES);
    EXPECT_FALSE(vantrelinst::Uninstall(prompter, 0));
    EXPECT_EQ(seen(recorder),
              (std::vector<Box>{kAsk, {"Unable to deregister Vantrel.", VELL_MB_ICON_ERROR, VELL_MB_ENTER}}));
}

} // namespace
} // namespace vtest
