#pragma once
// A real `vell shell --headless` on its own bus with ExVantrel registered and the folder "Vantrel"
// (<VANTREL>) on its desktop. The shell sees a PATH of stub programs only, so which standard
// programs exist is the test's choice, and HOME / XDG folders of its own, so the user's trash and
// templates are never touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "host/types.h"
#include "support/shell_session.h"
#include "support/temp_home.h"

namespace vtest {

struct GroupLine {
    std::string title;
    std::vector<std::string> members; // "0x..." as vantrel-groups prints them
    bool operator==(const GroupLine&) const = default;
};

// Every program the standard objects look for, one name per role.
std::vector<std::string> allStandardPrograms();

class VantrelShell : public testing::Test {
  protected:
    void SetUp() override;
    // The programs the shell finds on its PATH (stubs that do nothing).
    virtual std::vector<std::string> installedPrograms() const { return allStandardPrograms(); }

    bool restartShell();
    std::vector<std::string> shellEnv() const;

    // Runs vantrel-groups with the arguments.
    RunResult groupsTool(const std::vector<std::string>& args) const;
    // The folder's groups through vantrel-groups (fails the test when it refuses).
    std::vector<GroupLine> groups(const std::string& folder = "<VANTREL>") const;
    // The same without failing the test: FALSE when vantrel-groups refused (the list was growing).
    bool tryGroups(std::vector<GroupLine>* out) const;
    static std::vector<GroupLine> parseGroups(const std::string& text);
    // Waits up to 30 s until the folder's groups satisfy done; the last groups read.
    template <class Done> std::vector<GroupLine> waitForGroups(Done done);
    std::vector<std::string> membersOf(const std::string& title) const;

    // Applies a setup string to the folder; the hook's answer (fails the test when it never arrived).
    bool setup(const std::string& text, const std::string& object = "<VANTREL>") const;
    // Makes the standard groups and waits until the last of them (Help) holds its four members.
    void makeStandardGroups();
    // Creates a data file in the folder through "CREATEOBJECT"; its handle as "0x...".
    std::string createInFolder(const std::string& title, const std::string& extra = "");
    std::string classOf(const std::string& handle) const;

    TempDir scratch{"vantrel-e2e"};
    ShellSession session;
    std::string folder; // "0x..." handle of <VANTREL>
};

std::string hexHandle(ULONG h);
// The bare hexadecimal digits of "0x1A2B" as setup strings write handles ("1A2B").
std::string digits(const std::string& handle);

template <class Done> std::vector<GroupLine> VantrelShell::waitForGroups(Done done) {
    std::vector<GroupLine> g;
    for (int i = 0; i < 300; ++i) {
        if (tryGroups(&g) && done(g)) break;
        usleep(100000);
    }
    return g;
}

} // namespace vtest
