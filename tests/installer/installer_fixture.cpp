/*
 * Drives the installer in two ways, as a separate program and as a dialog in the test's own
 * process, and reads the results back from the shell that SetUp starts. For the dialog, runDialog
 * posts a message to a helper window and then enters the modal loop, which dispatches that message
 * and so runs the test's action while the dialog is open. The action reaches the window procedure
 * through a file-level variable, so one dialog runs at a time. The helpers for clicking and typing
 * work inside that action and empty the message queue before they return, so a test can check the
 * effect on the next line.
 */
#include "installer_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "build_paths.h"
#include "host/client.h"
#include "host/ws/button.h"
#include "host/ws/dialog.h"
#include "host/ws/entryfield.h"
#include "host/ws/ws.h"
#include "installer/dialog.h"

namespace vtest {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{\"" << b.text << "\", icon " << b.icon << ", buttons " << b.buttons << "}";
}

// Keeps only the three parts that Box compares. The default button is left out, so a test that
// cares about it must look in rec.boxes() itself.
std::vector<Box> seen(const VellMsgBoxRecorder& rec) {
    std::vector<Box> out;
    for (const VellRecordedBox& b : rec.boxes())
        out.push_back({b.text, b.icon, b.buttons});
    return out;
}

void InstallerTest::SetUp() {
    GuiTest::SetUp();
    // A failed ASSERT leaves only this function. A derived SetUp must check HasFatalFailure()
    // before it uses the session.
    ASSERT_TRUE(session.ok()) << session.error();
    fs::create_directories(scratch.path() + "/bin");
    fs::create_directories(scratch.path() + "/home");
    const std::string& s = scratch.path();
    ASSERT_TRUE(session.startShell({"PATH=" + s + "/bin", "HOME=" + s + "/home", "XDG_DATA_HOME=" + s + "/data",
                                    "XDG_CONFIG_HOME=" + s + "/config"}))
        << session.shellErr();
}

std::string InstallerTest::builtLibrary() { return std::string(VANTREL_BUILD_DIR) + "/lib/VANTREL.DLL"; }

std::string InstallerTest::folderWithLibrary(const std::string& name) {
    std::string folder = scratchPath(name);
    fs::create_directories(folder);
    // Overwriting lets a test ask for the same folder name twice; without the option copy_file
    // throws when the target exists.
    fs::copy_file(builtLibrary(), folder + "/VANTREL.DLL", fs::copy_options::overwrite_existing);
    return folder;
}

namespace {

constexpr ULONG kAct = VM_USER;
// A window procedure is a plain function and can't capture, so runDialog leaves the action here
// for as long as the dialog runs.
std::function<void(HWND)> g_action;

// The test's hand inside the dialog's modal loop: an object window that runs the action when the
// loop dispatches the message posted to it.
MRESULT handProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != kAct) return VellDefWindowProc(hwnd, msg, mp1, mp2);
    HWND dialogs[16];
    ULONG n = VellQueryChildren(HWND_DESKTOP, dialogs, 16);
    HWND dialog = 0;
    // The second bound keeps the index inside the array even if the returned count is larger than
    // 16.
    for (ULONG i = 0; i < n && i < 16; ++i) {
        char cls[32];
        VellQueryClassName(dialogs[i], sizeof cls, cls);
        // The class alone would match other dialogs too; having the folder entry field marks the
        // installer's.
        if (std::string(cls) == VC_DIALOG && VellWindowFromId(dialogs[i], vantrelinst::kIdFolder)) dialog = dialogs[i];
    }
    EXPECT_NE(dialog, 0u) << "the installer's dialog is not on the desktop";
    if (dialog && g_action) g_action(dialog);
    return 0;
}

// Lets the calling thread handle what is queued for it (a click's posted command).
void drain() {
    VellQmsg q;
    while (VellPeekMsg(&q, 0, 0, 0, VPM_REMOVE))
        VellDispatchMsg(&q);
}

} // namespace

ULONG InstallerTest::runDialog(const std::function<void(HWND)>& action) {
    VellRegisterClass("InstallerTest.Hand", handProc, 0, 0);
    HWND hand = VellCreateWindow(HWND_OBJECT, "InstallerTest.Hand", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
    g_action = action;
    // Posted before the dialog exists, because RunInstallerDialog returns only once the dialog is
    // dismissed. The action therefore has to dismiss it.
    VellPostMsg(hand, kAct, 0, 0);
    vantrelinst::Startup startup = vantrelinst::FindDefaultFolder();
    vantrelinst::BoxPrompter prompter;
    vantrelinst::DialogContext context{&startup, &prompter};
    ULONG result = vantrelinst::RunInstallerDialog(&context);
    // Actions usually capture the caller's locals by reference, so none may stay behind after the
    // call.
    g_action = nullptr;
    VellDestroyWindow(hand);
    return result;
}

void InstallerTest::click(HWND dialog, ULONG id) {
    HWND control = VellWindowFromId(dialog, id);
    VellSwp swp;
    VellQueryWindowPos(control, &swp);
    VellInputClick(control, VINPUT_BUTTON1, 8, swp.cy / 2, 0); // on a check box's mark too
    drain();
}

void InstallerTest::typeFolder(HWND dialog, const std::string& text) {
    HWND entry = VellWindowFromId(dialog, vantrelinst::kIdFolder);
    VellInputFocus(entry);
    // Selects the whole text so that Delete empties the field; otherwise the typed characters
    // would join the old ones.
    VellSendMsg(entry, VEM_SETSEL, VellMpFromShorts(0, 0xFFFF), 0);
    VellInputKeyStroke(entry, VVK_DELETE, 0, 0);
    for (char c : text)
        VellInputKeyStroke(entry, VVK_NONE, USHORT(static_cast<unsigned char>(c)), 0);
    drain();
}

bool InstallerTest::enabled(HWND dialog, ULONG id) { return VellIsWindowEnabled(VellWindowFromId(dialog, id)); }

std::string InstallerTest::folderText(HWND dialog) {
    char text[1024];
    VellQueryDlgItemText(dialog, vantrelinst::kIdFolder, sizeof text, text);
    return text;
}

// Gives an empty string when the class is not registered.
std::string InstallerTest::moduleOf(const std::string& className) {
    std::vector<VellClientClass> classes;
    EXPECT_TRUE(VellClientListClasses(&classes)) << VellClientErrorText();
    for (auto& c : classes)
        if (c.className == className) return c.module;
    return "";
}

// The first read can't settle, since before is still empty. Reads of {Other}, {Other, Help} and
// {Other, Help} settle on the third; a list with Help twice never does.
bool InstallerTest::groupsSettled(std::vector<std::string>* titles, int ms) const {
    std::vector<std::string> before;
    return runQtUntil(
        [&] {
            *titles = groupTitles();
            bool settled = std::count(titles->begin(), titles->end(), "Help") == 1 && *titles == before;
            before = *titles;
            if (!settled) usleep(100000);
            return settled;
        },
        ms);
}

int InstallerTest::vantrelFolders() {
    std::vector<VellClientContent> desktop;
    EXPECT_TRUE(VellClientListContents("<VELL_DESKTOP>", &desktop)) << VellClientErrorText();
    int n = 0;
    for (auto& c : desktop)
        if (c.className == "ExVantrel" && c.title == "Vantrel") ++n;
    return n;
}

std::vector<std::string> InstallerTest::groupTitles() const {
    RunResult r = runProgram({std::string(VANTREL_BUILD_DIR) + "/bin/vantrel-groups", "<VANTREL>"}, {}, scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> titles;
    std::stringstream lines(r.out);
    // A title ends at the first tab. Without a tab, find gives npos and substr keeps the whole
    // line.
    for (std::string line; std::getline(lines, line);)
        titles.push_back(line.substr(0, line.find('\t')));
    return titles;
}

RunResult InstallerTest::installer(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{std::string(VANTREL_BUILD_DIR) + "/bin/vantrelinst"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, {}, scratch.path());
}

} // namespace vtest
