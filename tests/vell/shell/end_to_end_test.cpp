// The shell driven by the `vell` client as a user or a script would: a class library registered,
// an object created, renamed, found again after a restart and destroyed.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "shell_fixture.h"

namespace vtest {
namespace {

TEST_F(ShellProcess, ObjectKeepsHandleAndTitleAcrossRestartUntilDestroyed) {
    ASSERT_EQ(vell({"register", "ShTestThing", kTestModule}).status, 0);
    RunResult classes = vell({"classes"});
    EXPECT_EQ(classes.status, 0);
    EXPECT_NE(classes.out.find("ShTestThing\t" + kTestModule + "\n"), std::string::npos) << classes.out;

    RunResult created = vell({"create", "ShTestThing", "First", "NOTE=kept;", "<VELL_DESKTOP>"});
    ASSERT_EQ(created.status, 0) << created.err;
    ASSERT_TRUE(created.out.size() > 3 && created.out.rfind("0x", 0) == 0 && created.out.back() == '\n' &&
                created.out.find_first_not_of("0123456789ABCDEF", 2) == created.out.size() - 1)
        << created.out;
    std::string h = created.out.substr(0, created.out.size() - 1);

    RunResult renamed = vell({"setup", h, "TITLE=Renamed thing;"});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(renamed.out, "TRUE\n");

    std::string desktop = queried("<VELL_DESKTOP>", "handle");
    RunResult q = vell({"query", h});
    EXPECT_EQ(q.out, "handle: " + h + "\nclass: ShTestThing\ntitle: Renamed thing\nfolder: " + desktop + "\npath: \n");
    RunResult contents = vell({"contents", "<VELL_DESKTOP>"});
    EXPECT_NE(contents.out.find(h + "\tShTestThing\tRenamed thing\n"), std::string::npos) << contents.out;

    // Opening runs on the window thread; the test object's default view is the host's settings
    // view, whose frame is printed.
    RunResult opened = vell({"open", h});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out.rfind("0x", 0), 0u) << opened.out;

    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    ASSERT_TRUE(session.startShell()) << session.shellErr();
    EXPECT_EQ(queried(h, "title"), "Renamed thing");
    EXPECT_EQ(queried(h, "class"), "ShTestThing");
    EXPECT_EQ(queried("<VELL_DESKTOP>", "handle"), desktop);

    EXPECT_EQ(vell({"destroy", h}).status, 0);
    RunResult gone = vell({"query", h});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no object has the handle " + h), std::string::npos) << gone.err;
}

TEST_F(ShellProcess, SetupWithSharedMemoryPrintsTheBlockAfterTheAnswer) {
    std::string h = createThing("Ab");
    const std::string block = uniqueName("e2e-block");
    RunResult r = vell({"setup", h, "SHMWRITE=" + block + ";", "--shm", block + ":8"});
    ASSERT_EQ(r.status, 0) << r.err;
    // "Ab|" and its zero, written by the object in the shell's process into the client's block.
    EXPECT_EQ(r.out, "TRUE\n41 62 7c 00 00 00 00 00\n");
}

// The object's FALSE is a failed request for scripts (exit status 1), with the answer printed and
// the refused keyword named.
TEST_F(ShellProcess, SetupPrintsTheHooksFalseAndFails) {
    std::string h = createThing("Stubborn");
    RunResult r = vell({"setup", h, "REFUSE=YES;"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "FALSE\n");
    // The keyword the hook named as refused, for the script writer.
    EXPECT_EQ(r.err, "vell: the object refused REFUSE\n");
    RunResult fine = vell({"setup", h, "NOTE=x;"});
    EXPECT_EQ(fine.out, "TRUE\n");
    EXPECT_EQ(fine.err, "");
}

TEST_F(ShellProcess, ObjectsAreNamedByHandleIdOrPath) {
    std::string desktopPath = queried("<VELL_DESKTOP>", "path");
    std::string desktop = queried("<VELL_DESKTOP>", "handle");
    for (std::string name : {desktop, desktop.substr(2), desktopPath, desktopPath + "/"})
        EXPECT_EQ(queried(name, "handle"), desktop) << name;
    std::string h = createThing("Named", "OBJECTID=<SHTEST_NAMED>;");
    EXPECT_EQ(queried("<SHTEST_NAMED>", "handle"), h);
    // A relative path is taken inside the desktop folder; a name that reads as a handle is one,
    // and ./ makes it a path.
    auto folderOnDesktop = [&](const std::string& title) {
        RunResult r = vell({"create", "VellFolder", title, "", "<VELL_DESKTOP>"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(0, r.out.find('\n'));
    };
    std::string projects = folderOnDesktop("Projects"), cafe = folderOnDesktop("CAFE");
    std::string inner = vell({"create", "VellFolder", "Inner", "", "Projects"}).out;
    inner = inner.substr(0, inner.find('\n'));
    for (std::string name : {std::string("Projects"), std::string("./Projects"), std::string("Projects/"), desktopPath + "/Projects"})
        EXPECT_EQ(queried(name, "handle"), projects) << name;
    EXPECT_EQ(queried("Projects/Inner", "handle"), inner);
    EXPECT_EQ(queried("./CAFE", "handle"), cafe);
    RunResult asHandle = vell({"query", "CAFE"});
    EXPECT_EQ(asHandle.status, 1);
    EXPECT_NE(asHandle.err.find("no object has the handle 0xCAFE"), std::string::npos) << asHandle.err;
    RunResult missing = vell({"query", "Nothing here"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no object at path " + desktopPath + "/Nothing here"), std::string::npos) << missing.err;
}

TEST_F(ShellProcess, CreateHonoursItsOptionForAnExistingObjectId) {
    std::string first = createThing("Once", "OBJECTID=<SHTEST_ONCE>;");
    RunResult again = vell({"create", "ShTestThing", "Twice", "OBJECTID=<SHTEST_ONCE>;", "<VELL_DESKTOP>"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;

    RunResult update =
        vell({"create", "ShTestThing", "Twice", "OBJECTID=<SHTEST_ONCE>;TITLE=Updated;", "<VELL_DESKTOP>", "--update"});
    EXPECT_EQ(update.out, first + "\n");
    EXPECT_EQ(queried(first, "title"), "Updated");

    RunResult replace = vell({"create", "ShTestThing", "Fresh", "OBJECTID=<SHTEST_ONCE>;", "<VELL_DESKTOP>", "--replace"});
    ASSERT_EQ(replace.status, 0) << replace.err;
    EXPECT_NE(replace.out, first + "\n");
    EXPECT_EQ(vell({"query", first}).status, 1);
    EXPECT_EQ(queried("<SHTEST_ONCE>", "title"), "Fresh");
}

TEST_F(ShellProcess, DeregisteredClassLeavesTheList) {
    ASSERT_EQ(vell({"register", "ShTestThing", kTestModule}).status, 0);
    EXPECT_EQ(vell({"deregister", "ShTestThing"}).status, 0);
    EXPECT_EQ(vell({"classes"}).out.find("ShTestThing"), std::string::npos);
    RunResult again = vell({"deregister", "ShTestThing"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("ShTestThing is not registered"), std::string::npos) << again.err;
}

} // namespace
} // namespace vtest

namespace vtest {
namespace {

// A change answered by `vell setup --sync` is on disk: a kill of the shell right after the answer
// loses none of it (without it the shell writes a little later, and a kill in between loses it).
TEST_F(ShellProcess, AChangeAnsweredWithSyncSurvivesAKill) {
    std::vector<std::string> things;
    for (int i = 0; i < 4; ++i) things.push_back(createThing("Sure " + std::to_string(i)));
    for (size_t i = 0; i < things.size(); ++i) {
        RunResult r = vell({"setup", things[i], "NOTE=n" + std::to_string(i) + ";", "--sync"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "TRUE\n");
    }
    session.stopShell(SIGKILL);
    ASSERT_TRUE(session.startShell()) << session.shellErr();
    for (size_t i = 0; i < things.size(); ++i) {
        SCOPED_TRACE(things[i]);
        const std::string block = uniqueName("sync");
        RunResult r = vell({"setup", things[i], "SHMWRITE=" + block + ";", "--shm", block + ":16"});
        ASSERT_EQ(r.status, 0) << r.err;
        // "Sure <i>|n<i>" in hexadecimal.
        char expect[64];
        std::snprintf(expect, sizeof expect, "53 75 72 65 20 %02x 7c 6e %02x 00", '0' + int(i), '0' + int(i));
        EXPECT_EQ(r.out.substr(0, std::strlen("TRUE\n") + std::strlen(expect)), std::string("TRUE\n") + expect);
    }
}

} // namespace
} // namespace vtest
