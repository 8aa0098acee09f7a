// Installing through the dialog: the folder the user types, the boxes on the way, what the shell
// holds afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "host/client.h"
#include "host/ws/button.h"
#include "host/ws/dialog.h"
#include "host/ws/pointer.h"
#include "host/ws/window.h"
#include "host/ws/ws.h"
#include "installer/dialog.h"
#include "installer/installer.h"
#include "installer_fixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

// A Box holds the text, the icon and the buttons, in that order. Success is told without an icon,
// which sets it apart from the error boxes with the same button.
const Box kCreated{"Vantrel created.", VELL_MB_ICON_NONE, VELL_MB_ENTER};

// Takes the library as the installer names it: a path built from the typed folder, or the bare
// name VANTREL when the library path is used.
Box confirm(const std::string& library) {
    return {"About to install Vantrel using DLL '" + library + "'.  Continue?", VELL_MB_ICON_QUESTION,
            VELL_MB_YES_NO};
}
Box error(const std::string& text) { return {text, VELL_MB_ICON_ERROR, VELL_MB_ENTER}; }

TEST_F(InstallerTest, InstallFromATypedFolder) {
    // The %s in the folder name would come out changed if a message were ever used as a format
    // string, so the box texts below check that as well.
    const std::string lib = folderWithLibrary("Vantrel 100%s Lib"); // case, blank and per cent kept as typed
    fs::create_directories(scratchPath("empty"));
    // The fixture's library is cut to nothing and replaced by text, so the file is found but
    // cannot be a library.
    std::ofstream(folderWithLibrary("corrupt") + "/VANTREL.DLL", std::ios::trunc) << "not a library at all\n";
    // A shared object's header and nothing after it: it looks like a library, the loader refuses it.
    fs::resize_file(folderWithLibrary("truncated") + "/VANTREL.DLL", 64);
    // The answers are queued for the boxes in the order they appear. Only the confirmation gets
    // one; the message that may follow has a single button and nothing to decide. All checks of
    // the library come after the confirmation, so even a folder that does not exist is first asked
    // about.
    struct Case {
        const char* name;
        std::string typed;
        std::vector<ULONG> answers;
        std::vector<Box> boxes;
        bool installed;
    } cases[] = {
        {"a folder with a final '/'", lib + "/", {VELL_MBID_YES},
         {confirm(lib + "/VANTREL.DLL"), kCreated}, true},
        {"a folder without a final '/'", lib, {VELL_MBID_YES}, {confirm(lib + "/VANTREL.DLL"), kCreated}, true},
        {"answering No", lib, {VELL_MBID_NO}, {confirm(lib + "/VANTREL.DLL")}, false},
        {"a folder that does not exist", scratchPath("nowhere/deeper"), {VELL_MBID_YES},
         {confirm(scratchPath("nowhere/deeper/VANTREL.DLL")),
          error("Path '" + scratchPath("nowhere/deeper") + "' is not valid.")},
         false},
        {"a folder without the library", scratchPath("empty"), {VELL_MBID_YES},
         {confirm(scratchPath("empty/VANTREL.DLL")),
          error("Vantrel DLL '" + scratchPath("empty/VANTREL.DLL") + "' not found.")},
         false},
        {"a corrupted library", scratchPath("corrupt/"), {VELL_MBID_YES},
         {confirm(scratchPath("corrupt/VANTREL.DLL")),
          error("Vantrel DLL '" + scratchPath("corrupt/VANTREL.DLL") +
                "' is corrupted.  Verify you downloaded it correctly and try again.")},
         false},
        {"a library the loader refuses", scratchPath("truncated"), {VELL_MBID_YES},
         {confirm(scratchPath("truncated/VANTREL.DLL")),
          error("Loading the library failed with a return code of 10.  The reason is written to standard error.")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have left the class registered, and then a failing row would seem to
        // have installed it. The folder object stays, so the second install also shows that no
        // second folder is made.
        if (vantrelinst::IsClassRegistered()) {
            ASSERT_TRUE(VellClientDeregisterClass("ExVantrel"));
        }
        // Drops the boxes of the previous row, so that the comparison below sees this row alone.
        recorder.clear();
        for (ULONG a : c.answers)
            recorder.answerNext(a);
        bool openAfter = false;
        ULONG result = runDialog([&](HWND dlg) {
            typeFolder(dlg, c.typed);
            click(dlg, vantrelinst::kIdInstall);
            // Has to be read inside the callback, while the dialog still exists; after runDialog
            // returns there is no window left to ask.
            openAfter = VellIsWindowVisible(dlg);
            // After a failure or a No the dialog waits for another try, so it has to be cancelled
            // here for runDialog to return. That is why the result is 2 in those rows and 1 after
            // an install.
            if (openAfter) click(dlg, vantrelinst::kIdCancel);
        });
        EXPECT_EQ(seen(recorder), c.boxes);
        EXPECT_EQ(result, c.installed ? 1u : 2u);
        EXPECT_EQ(openAfter, !c.installed); // a failure leaves the dialog open
        EXPECT_EQ(vantrelinst::IsClassRegistered(), c.installed);
        if (c.installed) {
            // The same path is expected for both ways of typing the folder: a final '/' is neither
            // doubled nor required.
            EXPECT_EQ(moduleOf("ExVantrel"), lib + "/VANTREL.DLL");
            EXPECT_EQ(vantrelFolders(), 1);
        }
        for (const VellRecordedBox& b : recorder.boxes()) {
            EXPECT_EQ(b.caption, "Vantrel - Installation");
            EXPECT_EQ(b.parent, HWND_DESKTOP);
            EXPECT_NE(b.owner, 0u); // the dialog
            EXPECT_EQ(b.id, 0u);
            EXPECT_TRUE(b.movable);
        }
    }
}

TEST_F(InstallerTest, TheDialogStartsCentredWithTheLibraryFolderAndTheCheckBoxNamesTheModule) {
    // The test main puts the build's libraries on VELL_LIBPATH, so VANTREL is found by name.
    vantrelinst::Startup startup = vantrelinst::FindDefaultFolder();
    EXPECT_TRUE(startup.foundOnLibraryPath);
    // Compared with the canonical path, so links in the build folder must have been resolved in
    // the default folder too.
    EXPECT_EQ(startup.defaultFolder, fs::canonical(builtLibrary()).parent_path().string());
    recorder.answerNext(VELL_MBID_YES);
    ULONG result = runDialog([&](HWND dlg) {
        EXPECT_EQ(folderText(dlg), startup.defaultFolder);
        EXPECT_EQ(VellQueryFocus(), VellWindowFromId(dlg, vantrelinst::kIdFolder));
        VellSwp swp;
        VellQueryWindowPos(dlg, &swp);
        // Centred with whole-number division: on a screen 1024 wide a dialog 400 wide starts at
        // (1024 - 400) / 2 = 312.
        EXPECT_EQ(swp.x, (VellQuerySysValue(VSV_CXSCREEN) - swp.cx) / 2);
        EXPECT_EQ(swp.y, (VellQuerySysValue(VSV_CYSCREEN) - swp.cy) / 2);
        EXPECT_FALSE(enabled(dlg, vantrelinst::kIdUninstall)); // nothing registered yet
        // The texts speak of this host: a folder, no drive letter, VELL_LIBPATH.
        std::vector<std::string> texts;
        // Visits each direct child of the dialog through its sibling chain. The texts are gathered
        // first because some must be present while others must appear in none of them.
        for (HWND w = VellQueryWindow(dlg, VQW_FIRSTCHILD); w; w = VellQueryWindow(w, VQW_NEXT)) {
            char text[256] = "";
            VellQueryWindowText(w, sizeof text, text);
            texts.emplace_back(text);
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            "Please enter the folder where you copied the Vantrel dynamic link library, VANTREL.DLL."),
                  texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Use path from ~VELL_LIBPATH"), texts.end());
        for (const std::string& t : texts)
            for (const char* other : {"drive letter", "CONFIG.SYS", "C:\\"}) EXPECT_EQ(t.find(other), std::string::npos) << t;
        ASSERT_TRUE(enabled(dlg, vantrelinst::kIdUseLibraryPath));
        // Three clicks on the check box: on disables the folder field, off enables it again, and
        // the third leaves it on for the install, so the text typed afterwards has no effect.
        click(dlg, vantrelinst::kIdUseLibraryPath);
        EXPECT_FALSE(enabled(dlg, vantrelinst::kIdFolder));
        click(dlg, vantrelinst::kIdUseLibraryPath);
        EXPECT_TRUE(enabled(dlg, vantrelinst::kIdFolder));
        click(dlg, vantrelinst::kIdUseLibraryPath);
        typeFolder(dlg, "/ignored"); // disabled: the typed text would not matter anyway
        click(dlg, vantrelinst::kIdInstall);
    });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(seen(recorder), (std::vector<Box>{confirm("VANTREL"), kCreated}));
    // The bare name is registered, not the folder where the library was found, so the library is
    // looked up along the library path whenever it is loaded.
    EXPECT_EQ(moduleOf("ExVantrel"), "VANTREL");
    EXPECT_EQ(vantrelFolders(), 1);
}

TEST_F(InstallerTest, WithoutTheLibraryOnTheLibraryPathTheCheckBoxIsDisabled) {
    // FindDefaultFolder runs in this process, so changing the variable here is enough to hide the
    // library from its search.
    setenv("VELL_LIBPATH", scratchPath("no-such-folder").c_str(), 1);
    vantrelinst::Startup startup = vantrelinst::FindDefaultFolder();
    // The search can still succeed through the host's own library folder. Then the situation this
    // test needs does not exist on the machine, so it is skipped, not failed.
    if (startup.foundOnLibraryPath) GTEST_SKIP() << "VANTREL.DLL is installed in the host's library folder";
    // The folder of the host's own libraries instead, where the build keeps the class library too.
    EXPECT_EQ(startup.defaultFolder, fs::canonical(builtLibrary()).parent_path().string());
    ULONG result = runDialog([&](HWND dlg) {
        EXPECT_FALSE(enabled(dlg, vantrelinst::kIdUseLibraryPath));
        EXPECT_TRUE(enabled(dlg, vantrelinst::kIdFolder));
        // Escape in the folder field ends the dialog like Cancel: the result is 2, and no question
        // is asked on the way.
        VellInputKeyStroke(VellWindowFromId(dlg, vantrelinst::kIdFolder), VVK_ESC, 0, 0);
    });
    EXPECT_EQ(result, 2u);
    EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(InstallerTest, InstallingTwiceUpdatesTheOneFolderAndKeepsItsGroups) {
    const std::string lib = folderWithLibrary("lib");
    vantrelinst::BoxPrompter prompter;
    // Every box is answered Yes, however many come, because this test is about what the shell
    // holds and not about the order of the boxes.
    recorder.answerWith([](const VellRecordedBox&) { return ULONG(VELL_MBID_YES); });
    ASSERT_TRUE(vantrelinst::Install(prompter, 0, lib + "/VANTREL.DLL"));
    HOBJECT first = VellClientQueryObjectHandle("<VANTREL>");
    ASSERT_NE(first, 0u);
    // The standard groups arrive from a thread of the folder's; wait until two reads agree.
    std::vector<std::string> before;
    ASSERT_TRUE(groupsSettled(&before, 30000));
    // The second install gets its path from LibraryInFolder with a final '/', which must give the
    // same path as the first one, written out by hand.
    ASSERT_TRUE(vantrelinst::Install(prompter, 0, vantrelinst::LibraryInFolder(lib + "/")))
        << testing::PrintToString(seen(recorder));
    // The same handle means that the existing folder was updated. A new handle would mean it had
    // been destroyed and made again, and the count below would be 2 if it had been doubled.
    EXPECT_EQ(VellClientQueryObjectHandle("<VANTREL>"), first);
    EXPECT_EQ(vantrelFolders(), 1);
    EXPECT_EQ(moduleOf("ExVantrel"), lib + "/VANTREL.DLL");
    // A second set of standard groups would start arriving at once; give it time to show.
    usleep(1500000);
    EXPECT_EQ(groupTitles(), before);
}

// An install ended after it made its folder (killed before it asked for the standard groups) is
// repaired by installing again: the folder gets its standard groups, once.
TEST_F(InstallerTest, AnInterruptedInstallIsRepairedByInstallingAgain) {
    const std::string lib = folderWithLibrary("lib");
    // Registering the class and creating the folder are done by hand here, without the request for
    // the standard groups, which gives the state an interrupted install leaves behind.
    ASSERT_TRUE(VellClientRegisterClass("ExVantrel", (lib + "/VANTREL.DLL").c_str())) << VellClientErrorText();
    HOBJECT folder = VellClientCreateObject("ExVantrel", "Vantrel", "OBJECTID=<VANTREL>;", "<VELL_DESKTOP>",
                                            VELL_CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u) << VellClientErrorText();
    // Makes sure the starting point is right: the new folder holds "Other" alone, so the groups
    // found later can only come from the second install.
    ASSERT_EQ(groupTitles(), std::vector<std::string>{"Other"});

    vantrelinst::BoxPrompter prompter;
    recorder.answerWith([](const VellRecordedBox&) { return ULONG(VELL_MBID_YES); });
    ASSERT_TRUE(vantrelinst::Install(prompter, 0, lib + "/VANTREL.DLL"));
    EXPECT_EQ(VellClientQueryObjectHandle("<VANTREL>"), folder);
    std::vector<std::string> now;
    EXPECT_TRUE(groupsSettled(&now, 120000)) << testing::PrintToString(now);
    // Exactly one of each title: 0 would mean the repair was incomplete, 2 that the groups were
    // asked for twice.
    for (const char* title : {"Development", "Games", "System", "Palettes", "Misc", "Help"})
        EXPECT_EQ(std::count(now.begin(), now.end(), title), 1) << title;
}

// Installed, uninstalled (with the folder deleted first, as the uninstall asks, or kept, also
// across a restart of the shell, which then serves it as a plain folder) and installed again in
// the same shell: the folder is a Vantrel folder with its groups, at once.
TEST_F(InstallerTest, AReinstallInTheSameShellMakesAVantrelFolderAgain) {
    enum class After { Deleted, Kept, KeptAcrossARestart };
    // The rounds share one shell, and from the second on the first Install meets the folder the
    // previous round left. Each round has a library folder of its own, lib0 to lib2.
    for (After after : {After::Deleted, After::Kept, After::KeptAcrossARestart}) {
        const bool deleted = after == After::Deleted;
        SCOPED_TRACE(deleted ? "folder deleted before the uninstall"
                             : after == After::Kept ? "folder kept" : "folder kept across a restart");
        const std::string lib = folderWithLibrary("lib" + std::to_string(int(after)));
        vantrelinst::BoxPrompter prompter;
        recorder.answerWith([](const VellRecordedBox&) { return ULONG(VELL_MBID_YES); });
        ASSERT_TRUE(vantrelinst::Install(prompter, 0, lib + "/VANTREL.DLL"));
        if (deleted) {
            // Must come before the uninstall, while the class is still registered, in the order
            // the uninstall's question asks for.
            ASSERT_TRUE(VellClientDestroyObject("<VANTREL>")) << VellClientErrorText();
        }
        ASSERT_TRUE(vantrelinst::Uninstall(prompter, 0));
        if (after == After::KeptAcrossARestart) {
            ASSERT_EQ(session.stopShell(SIGTERM), 0);
            ASSERT_TRUE(session.startShell()) << session.shellErr();
        }
        ASSERT_TRUE(vantrelinst::Install(prompter, 0, lib + "/VANTREL.DLL"));
        VellClientObjectInfo info;
        ASSERT_TRUE(VellClientQueryObject("<VANTREL>", &info)) << VellClientErrorText();
        // A kept folder could have stayed a plain one under the same object id, so finding the
        // object is not enough; its class has to be the Vantrel one again.
        EXPECT_EQ(info.className, "ExVantrel");
        std::vector<std::string> now;
        // The groups arrive after Install has returned, so the title list is read again and again,
        // with a pause of 0.1 seconds between reads, until "Help" is there once or the time is up.
        EXPECT_TRUE(runQtUntil(
            [&] {
                now = groupTitles();
                if (std::count(now.begin(), now.end(), "Help") != 1) usleep(100000);
                return std::count(now.begin(), now.end(), "Help") == 1;
            },
            120000))
            << testing::PrintToString(now);
    }
}

TEST_F(InstallerTest, ARelativeFolderIsRegisteredAsAnAbsolutePath) {
    const std::string lib = folderWithLibrary("rel");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // "rel" exists only below the scratch folder, so that has to be the current folder while
    // Install checks the library.
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    vantrelinst::BoxPrompter prompter;
    recorder.answerWith([](const VellRecordedBox&) { return ULONG(VELL_MBID_YES); });
    bool ok = vantrelinst::Install(prompter, 0, vantrelinst::LibraryInFolder("rel"));
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked; a failed install must not leave later tests in the scratch folder.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(recorder.boxes().front().text, confirm("rel/VANTREL.DLL").text); // shown as typed
    // The shell is another process with a current folder of its own, where "rel" could mean
    // something else. The path therefore has to be made absolute before it is registered, although
    // the question shows it as typed.
    EXPECT_EQ(moduleOf("ExVantrel"), lib + "/VANTREL.DLL");
}

TEST_F(InstallerTest, AFailingShellIsShownAndTheDialogStaysOpen) {
    const std::string lib = folderWithLibrary("lib");
    // The library in lib is good, so with the shell stopped the registration is the first step
    // that can fail, and the confirmation and one error are all the boxes expected.
    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    recorder.answerNext(VELL_MBID_YES);
    ULONG result = runDialog([&](HWND dlg) {
        typeFolder(dlg, lib);
        click(dlg, vantrelinst::kIdInstall);
        EXPECT_TRUE(VellIsWindowVisible(dlg));
        // Closing the window counts as Cancel, which gives the result 2 checked below.
        VellInputClose(dlg);
    });
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(seen(recorder), (std::vector<Box>{confirm(lib + "/VANTREL.DLL"), error("Unable to register Vantrel class.")}));
    EXPECT_EQ(VellQueryPointer(), VellQuerySysPointer(VSPTR_ARROW)); // the wait pointer is gone again
}

} // namespace
} // namespace vtest
