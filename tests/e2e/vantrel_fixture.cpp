/*
 * Starts a shell in a scratch environment, puts the folder on its desktop and gives the tests
 * helpers to change and read it. Changes go in as setup strings through the client calls, while
 * the groups are read back by running vantrel-groups as a separate process and parsing its
 * tab-separated lines. SetUp has to succeed before any helper is of use, since they all address
 * objects in the running shell. Handles travel as "0x..." strings, so results from the client and
 * from the tool can be compared as text.
 */
#include "vantrel_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/client.h"
#include "host/objects/model.h"
#include "build_paths.h"

namespace vtest {

namespace {

const std::string kVantrelModule = std::string(VANTREL_BUILD_DIR) + "/lib/VANTREL.DLL";
const std::string kGroupsProgram = std::string(VANTREL_BUILD_DIR) + "/bin/vantrel-groups";

// Empty parts in the middle are kept, but a separator at the end adds none: "Games", tab, "0", tab
// gives two fields, and empty text gives none. parseGroups relies on this for groups without
// members.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, sep))
        out.push_back(part);
    return out;
}

} // namespace

std::vector<std::string> allStandardPrograms() {
    return {"gedit", "catfish", "xterm", "man", "gimp", "sol", "iagno", "gnome-chess"};
}

// Upper case without leading zeros, for example 0x10003; the tests compare this text with the
// tool's output, so both must be written alike. Eight digits, the prefix and the terminator take
// 11 of the 16 bytes.
std::string hexHandle(ULONG h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

// rfind with position 0 tests for the prefix only at the start; text without it is returned
// unchanged.
std::string digits(const std::string& handle) {
    return handle.rfind("0x", 0) == 0 ? handle.substr(2) : handle;
}

// Start and restart both use this list, so a restarted shell finds the same data and configuration
// folders. VISUAL and EDITOR are empty so that the tester's own editor does not influence the
// choice.
std::vector<std::string> VantrelShell::shellEnv() const {
    const std::string& s = scratch.path();
    return {"PATH=" + s + "/bin",
            "HOME=" + s + "/home",
            "XDG_DATA_HOME=" + s + "/data",
            "XDG_CONFIG_HOME=" + s + "/config",
            "VISUAL=",
            "EDITOR="};
}

// The order matters: the stubs must be on the PATH before the shell starts and looks for programs,
// and the class must be registered before an object of it is created.
void VantrelShell::SetUp() {
    ASSERT_TRUE(session.ok()) << session.error();
    namespace fs = std::filesystem;
    fs::create_directories(scratch.path() + "/bin");
    fs::create_directories(scratch.path() + "/home");
    for (const std::string& name : installedPrograms()) {
        std::string path = scratch.path() + "/bin/" + name;
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        ::chmod(path.c_str(), 0755);
    }
    ASSERT_TRUE(session.startShell(shellEnv())) << session.shellErr();
    ASSERT_TRUE(VellClientRegisterClass("ExVantrel", kVantrelModule.c_str())) << VellClientErrorText();
    HOBJECT h = VellClientCreateObject("ExVantrel", "Vantrel", "OBJECTID=<VANTREL>;", "<VELL_DESKTOP>",
                                       VELL_CO_UPDATEIFEXISTS);
    ASSERT_NE(h, 0u) << VellClientErrorText();
    folder = hexHandle(h);
}

// When the old shell does not end with status 0, no new one is started. The environment and
// scratch folder are kept, which lets a test check what survives a restart.
bool VantrelShell::restartShell() {
    if (session.stopShell(SIGTERM) != 0) return false;
    return session.startShell(shellEnv());
}

RunResult VantrelShell::groupsTool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{kGroupsProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, {}, scratch.path());
}

// A refusal is recorded as a failure but does not stop the test; whatever the tool printed is
// still parsed.
std::vector<GroupLine> VantrelShell::groups(const std::string& object) const {
    RunResult r = groupsTool({object});
    EXPECT_EQ(r.status, 0) << r.err;
    return parseGroups(r.out);
}

// On a refusal *out keeps its previous content, so waitForGroups still has the last good reading
// if its time runs out.
bool VantrelShell::tryGroups(std::vector<GroupLine>* out) const {
    RunResult r = groupsTool({"<VANTREL>"});
    if (r.status != 0) return false;
    *out = parseGroups(r.out);
    return true;
}

// A line holds title, member count and handles, such as "Games", "2", "0x1A 0x1B" with tabs
// between. The count must match the handles found. A line with fewer than two fields fails the
// test and is skipped, as fields[1] would not exist.
std::vector<GroupLine> VantrelShell::parseGroups(const std::string& text) {
    std::vector<GroupLine> out;
    for (const std::string& line : split(text, '\n')) {
        auto fields = split(line, '\t');
        EXPECT_GE(fields.size(), 2u) << line;
        if (fields.size() < 2) continue;
        GroupLine g{fields[0], fields.size() > 2 ? split(fields[2], ' ') : std::vector<std::string>{}};
        EXPECT_EQ(fields[1], std::to_string(g.members.size())) << line;
        out.push_back(g);
    }
    return out;
}

// An unknown title also returns an empty list, but with a failure recorded, which sets it apart
// from a group without members.
std::vector<std::string> VantrelShell::membersOf(const std::string& title) const {
    for (auto& g : groups())
        if (g.title == title) return g.members;
    ADD_FAILURE() << "no group " << title;
    return {};
}

// FALSE is a valid answer from the object and no failure here; only the client's error code tells
// whether the call itself went through.
bool VantrelShell::setup(const std::string& text, const std::string& object) const {
    BOOL answer = VellClientSetObjectData(object.c_str(), text.c_str());
    EXPECT_EQ(VellClientLastError(), VELL_OK) << text << ": " << VellClientErrorText();
    return answer;
}

// waitForGroups also returns when its time is up, so the condition is checked again on the result.
// A failing ASSERT leaves only this helper, and the calling test goes on.
void VantrelShell::makeStandardGroups() {
    ASSERT_TRUE(setup("CREATESTANDARDGROUPS=YES;"));
    std::vector<GroupLine> g = waitForGroups([](const std::vector<GroupLine>& g) {
        return std::any_of(g.begin(), g.end(), [](auto& l) { return l.title == "Help" && l.members.size() == 4; });
    });
    ASSERT_TRUE(std::any_of(g.begin(), g.end(), [](auto& l) { return l.title == "Help" && l.members.size() == 4; }))
        << "the standard groups were not made";
}

// The new object is found by its title, and the first match wins, so a title must be unique in the
// folder to get the right handle. extra is appended to the setup string and needs the same
// "KEY=value;" form.
std::string VantrelShell::createInFolder(const std::string& title, const std::string& extra) {
    std::vector<VellClientContent> after;
    EXPECT_TRUE(setup("CREATEOBJECT=" + title + ";CLASS=VellDataFile;" + extra));
    EXPECT_TRUE(VellClientListContents("<VANTREL>", &after)) << VellClientErrorText();
    for (auto& c : after)
        if (c.title == title) return hexHandle(c.handle);
    ADD_FAILURE() << "no object " << title << " in the folder";
    return "";
}

// The error text takes the place of the class name, so a failed comparison shows why the query
// failed.
std::string VantrelShell::classOf(const std::string& handle) const {
    VellClientObjectInfo info;
    if (!VellClientQueryObject(handle.c_str(), &info))
        return "<none: " + std::string(VellClientErrorText()) + ">";
    return info.className;
}

} // namespace vtest
