// The folder watcher: other programs' changes reach an awake folder's contents through the same
// hooks a populate calls; the shell's own changes are not handled twice; a folder costs one watch
// while awake and none asleep; beyond the watch limit a folder is read periodically instead.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fixture.h"
#include "vell/objects/folder_watch.h"

using vtest::ObjectModelTest;

namespace {

namespace fs = std::filesystem;

std::mutex g_logMu;
std::vector<std::string> g_log;
void keepLog(const std::string& text) {
    std::lock_guard lk(g_logMu);
    g_log.push_back(text);
}
bool logSays(const std::string& part) {
    std::lock_guard lk(g_logMu);
    for (auto& l : g_log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Another program changes the files: a child process that does fn and ends.
void inAnotherProcess(const std::function<void()>& fn) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Waits for an outcome with a bound a busy machine keeps (never a fixed sleep).
bool waitFor(const std::function<bool()>& pred, int ms = 60000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

VellObject* member(VellFolder* f, const std::string& title) {
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o))
        if (o->vellQueryTitle() == title) return o;
    return nullptr;
}

class FolderWatchTest : public ObjectModelTest {
  protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        {
            std::lock_guard lk(g_logMu);
            g_log.clear();
        }
        vellmodel::enableFolderWatch(keepLog);
    }
    void TearDown() override {
        ObjectModelTest::TearDown(); // ends the watcher with the model
        unsetenv("VELL_WATCH_LIMIT");
    }
    int added(const char* name) { return testExport<int (*)(const char*)>("ExTestAddCount")(name); }
    int deleted() { return testExport<int (*)()>("ExTestDeleteCount")(); }
};

TEST_F(FolderWatchTest, FilesOtherProgramsMakeRenameAndRemoveReachTheFolderThroughItsHooks) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    VellFolder* f = makeFolder("Live", "ExTest");
    ASSERT_NE(f, nullptr);
    const std::string dir = f->vellQueryPath();
    ASSERT_TRUE(f->vellPopulate());

    inAnotherProcess([&] {
        writeFile(dir + "/made.txt");
        fs::create_directory(dir + "/made folder");
    });
    ASSERT_TRUE(waitFor([&] { return member(f, "made.txt") && member(f, "made folder"); }));
    EXPECT_EQ(added("made.txt"), 1);
    EXPECT_NE(dynamic_cast<VellFolder*>(member(f, "made folder")), nullptr);
    VellObject* made = member(f, "made.txt");
    HOBJECT handle = made->vellQueryHandle();
    ASSERT_NE(handle, 0u);

    // A rename within the folder keeps the object and its handle: no departure, no new arrival.
    inAnotherProcess([&] { fs::rename(dir + "/made.txt", dir + "/renamed.txt"); });
    ASSERT_TRUE(waitFor([&] { return member(f, "renamed.txt") != nullptr; }));
    EXPECT_EQ(member(f, "renamed.txt"), made);
    EXPECT_EQ(member(f, "made.txt"), nullptr);
    EXPECT_EQ(made->vellQueryHandle(), handle);
    EXPECT_EQ(VellQueryObjectHandle((dir + "/renamed.txt").c_str()), handle);
    EXPECT_EQ(added("renamed.txt"), 0);
    EXPECT_EQ(deleted(), 0);

    // Moved out to a folder nobody watches, then removed: both leave through vellDeleteFromContent.
    fs::create_directory(vtest::testHome() + "/elsewhere");
    inAnotherProcess([&] {
        fs::rename(dir + "/renamed.txt", vtest::testHome() + "/elsewhere/renamed.txt");
        fs::remove(dir + "/made folder");
    });
    ASSERT_TRUE(waitFor([&] { return f->vellQueryContentCount() == 0; })) << f->vellQueryContentCount();
    EXPECT_EQ(deleted(), 2);
    EXPECT_EQ(VellQueryObject(handle), nullptr) << "the vanished file's handle names nothing any more";
}

TEST_F(FolderWatchTest, TheObjectModelsOwnChangesAreNotHandledTwice) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    VellFolder* f = makeFolder("Busy", "ExTest");
    ASSERT_NE(f, nullptr);
    const std::string dir = f->vellQueryPath();
    ASSERT_TRUE(f->vellPopulate());
    VellFolder* other = makeFolder("Other place");
    ASSERT_TRUE(other && other->vellPopulate());

    // Made, renamed, copied and moved by the object model; each is woken as its own class at once.
    HOBJECT inner = VellCreateObject("ExTest", "Inner", "", dir.c_str(), 0);
    ASSERT_NE(inner, 0u);
    VellObject* innerObject = VellQueryObject(inner);
    ASSERT_TRUE(innerObject->vellSetTitle("Inner renamed"));
    HOBJECT note = VellCreateObject("VellDataFile", "note.txt", "", dir.c_str(), 0);
    ASSERT_NE(note, 0u);
    VellObject* copy = VellQueryObject(note)->vellCopy(f, FALSE);
    std::string why;
    VellQueryOperationError(&why);
    ASSERT_NE(copy, nullptr) << why;
    ASSERT_TRUE(VellQueryObject(note)->vellMoveObject(other));

    // Once another program's file made after them shows, the watcher has seen their events too.
    inAnotherProcess([&] { writeFile(dir + "/sentinel"); });
    ASSERT_TRUE(waitFor([&] { return member(f, "sentinel") != nullptr; }));
    inAnotherProcess([&] { writeFile(other->vellQueryPath() + "/sentinel"); });
    ASSERT_TRUE(waitFor([&] { return member(other, "sentinel") != nullptr; }));

    EXPECT_EQ(member(f, "Inner renamed"), innerObject);
    EXPECT_TRUE(innerObject->vellIsInstanceOf("ExTest"));
    VellObject* copied = member(f, copy->vellQueryTitle());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied, copy);
    EXPECT_EQ(member(f, "note.txt"), nullptr);
    EXPECT_EQ(member(other, "note.txt"), VellQueryObject(note));
    EXPECT_EQ(f->vellQueryContentCount(), 3u); // Inner renamed, the copy of note.txt, sentinel
    EXPECT_EQ(added("Inner"), 1);
    EXPECT_EQ(added("Inner renamed"), 0);
    EXPECT_EQ(deleted(), 1); // note.txt, moved away
}

TEST_F(FolderWatchTest, AFolderOfAHundredThousandFilesCostsOneWatchWhileAwakeAndNoneAsleep) {
    VellFolder* f = makeFolder("Large");
    ASSERT_NE(f, nullptr);
    const std::string dir = f->vellQueryPath();
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%06d", i);
        writeFile(dir + name);
    }
    EXPECT_EQ(vellmodel::folderWatchKind(f), vellmodel::WatchKind::None) << "nobody has it open or awake";
    EXPECT_EQ(vellmodel::kernelWatchCount(), 0u);

    ASSERT_TRUE(f->vellPopulate());
    EXPECT_EQ(f->vellQueryContentCount(), 100000u);
    EXPECT_EQ(vellmodel::folderWatchKind(f), vellmodel::WatchKind::Watched);
    EXPECT_EQ(vellmodel::kernelWatchCount(), 1u);

    // Asleep (its files first, then the folder itself): no watch left.
    VellMakeDormantObjects(0);
    VellMakeDormantObjects(0);
    EXPECT_EQ(vellmodel::kernelWatchCount(), 0u);
}

TEST_F(FolderWatchTest, BeyondTheWatchLimitTheLogSaysSoAndTheFolderIsReadPeriodically) {
    setenv("VELL_WATCH_LIMIT", "1", 1);
    vellmodel::enableFolderWatch(keepLog); // reads the limit
    VellFolder* first = makeFolder("First");
    VellFolder* second = makeFolder("Second");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->vellPopulate());
    ASSERT_TRUE(second->vellPopulate());
    EXPECT_EQ(vellmodel::folderWatchKind(first), vellmodel::WatchKind::Watched);
    EXPECT_EQ(vellmodel::folderWatchKind(second), vellmodel::WatchKind::Polled);
    EXPECT_TRUE(logSays("fs.inotify.max_user_watches")) << "the limit was reached without a word";
    EXPECT_TRUE(logSays(second->vellQueryPath()));

    // Not a failure: another program's file still arrives, at the next periodic read.
    const std::string dir = second->vellQueryPath();
    inAnotherProcess([&] { writeFile(dir + "/late.txt"); });
    ASSERT_TRUE(waitFor([&] { return member(second, "late.txt") != nullptr; }));

    // The first folder falls asleep (the second is kept awake); its watch goes, and the second one
    // takes it at its next read.
    second->vellLockObject();
    VellMakeDormantObjects(0);
    EXPECT_EQ(vellmodel::kernelWatchCount(), 0u);
    EXPECT_TRUE(waitFor([&] { return vellmodel::folderWatchKind(second) == vellmodel::WatchKind::Watched; }))
        << "the freed watch never went to the folder read periodically";
    EXPECT_EQ(vellmodel::kernelWatchCount(), 1u);
    EXPECT_TRUE(logSays("watching " + dir + " again"));
}

} // namespace
