// The object model changes nothing outside the desktop, whoever asks: a folder of the desktop that
// was swapped for a link to another place (before the request, or back and forth while it runs)
// sends no rename, trash, removal, move or new file there.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "fixture.h"

namespace fs = std::filesystem;
using vtest::ObjectModelTest;

namespace {

// A place outside the desktop and the home with what the attack aims at.
void fillCanary(const std::string& dir) {
    fs::create_directories(dir + "/sub");
    std::ofstream(dir + "/victim.txt") << "outside";
    std::ofstream(dir + "/sub/inner.txt") << "outside";
}

} // namespace

// The object was found while its folder was a real folder of the desktop; then that folder became
// a link to the canary.
TEST_F(ObjectModelTest, NoChangeReachesThroughAFolderSwappedForALink) {
    struct Case {
        const char* name;
        std::function<void(HOBJECT file, HOBJECT sub, VellFolder* swapped, VellDesktop* desk)> act;
    };
    const Case cases[] = {
        {"update through an object id renames",
         [](HOBJECT, HOBJECT, VellFolder*, VellDesktop*) {
             VellCreateObject("VellDataFile", "x", "OBJECTID=<VICTIM>;TITLE=renamed", VELL_DESKTOP_ID,
                              VELL_CO_UPDATEIFEXISTS);
         }},
        {"replace through an object id trashes a file",
         [](HOBJECT, HOBJECT, VellFolder*, VellDesktop*) {
             VellCreateObject("VellDataFile", "x", "OBJECTID=<VICTIM>;", VELL_DESKTOP_ID, VELL_CO_REPLACEIFEXISTS);
         }},
        {"replace through an object id removes a folder",
         [](HOBJECT, HOBJECT, VellFolder*, VellDesktop*) {
             VellCreateObject("VellFolder", "x", "OBJECTID=<SUB>;", VELL_DESKTOP_ID, VELL_CO_REPLACEIFEXISTS);
         }},
        {"destroy", [](HOBJECT file, HOBJECT, VellFolder*, VellDesktop*) { VellDestroyObject(file); }},
        {"destroy the folder", [](HOBJECT, HOBJECT sub, VellFolder*, VellDesktop*) { VellDestroyObject(sub); }},
        {"rename", [](HOBJECT file, HOBJECT, VellFolder*, VellDesktop*) { VellSetObjectData(file, "TITLE=renamed;"); }},
        {"move out", [](HOBJECT file, HOBJECT, VellFolder*, VellDesktop* desk) { VellQueryObject(file)->vellMoveObject(desk); }},
        {"create inside", [](HOBJECT, HOBJECT, VellFolder* swapped, VellDesktop*) {
             VellCreateObject("VellDataFile", "new.txt", "", swapped->vellQueryPath().c_str(), VELL_CO_FAILIFEXISTS);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::TempDir canary("vell-canary");
        fillCanary(canary.path());
        const auto before = vtest::fileTree(canary.path());
        const std::string folder = desktopPath() + "/F";
        fillCanary(folder);
        auto* f = dynamic_cast<VellFolder*>(VellQueryObjectById(folder.c_str()));
        ASSERT_NE(f, nullptr);
        HOBJECT file = VellQueryObjectHandle((folder + "/victim.txt").c_str());
        HOBJECT sub = VellQueryObjectHandle((folder + "/sub").c_str());
        ASSERT_TRUE(file && sub);
        ASSERT_TRUE(VellSetObjectData(file, "OBJECTID=<VICTIM>;"));
        ASSERT_TRUE(VellSetObjectData(sub, "OBJECTID=<SUB>;"));
        fs::rename(folder, desktopPath() + "/F.real");
        fs::create_directory_symlink(canary.path(), folder);

        c.act(file, sub, f, desktop_);

        EXPECT_EQ(vtest::fileTree(canary.path()), before);
        restart(); // a clean model for the next row
        std::error_code ec;
        for (auto& e : fs::directory_iterator(desktopPath(), ec)) fs::remove_all(e.path(), ec);
    }
}

// A thread swaps a folder of the desktop and a link to the canary back and forth (one
// RENAME_EXCHANGE each time) while objects inside the folder are destroyed, renamed and moved.
TEST_F(ObjectModelTest, NoChangeReachesThroughAFolderSwappedDuringTheRequest) {
    struct Case {
        const char* name;
        std::function<void(VellObject*, VellDesktop*)> act;
    };
    const Case cases[] = {
        {"destroy", [](VellObject* o, VellDesktop*) { o->vellDelete(); }},
        {"rename", [](VellObject* o, VellDesktop*) { o->vellSetTitle("renamed"); }},
        {"move out", [](VellObject* o, VellDesktop* d) { o->vellMoveObject(d); }},
    };
    constexpr int kTries = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::TempDir canary("vell-canary");
        fillCanary(canary.path());
        const auto before = vtest::fileTree(canary.path());
        const std::string folder = desktopPath() + "/F", link = desktopPath() + "/L";
        fs::create_directories(folder);
        fs::create_directory_symlink(canary.path(), link);
        // The real folder, wherever its name is at the moment.
        int real = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(real, 0);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load()) ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        });
        int changed = 0;
        for (int i = 0; i < kTries && changed == 0; ++i) {
            ::unlinkat(real, "renamed", 0);
            int fd = ::openat(real, "victim.txt", O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) ::close(fd);
            if (VellObject* o = VellQueryObjectById((folder + "/victim.txt").c_str())) c.act(o, desktop_);
            if (vtest::fileTree(canary.path()) != before) changed = i + 1;
            fs::remove(desktopPath() + "/victim.txt");
        }
        stop = true;
        swapper.join();
        ::close(real);
        EXPECT_EQ(changed, 0) << "the canary changed at try " << changed;
        restart();
        std::error_code ec;
        for (auto& e : fs::directory_iterator(desktopPath(), ec)) fs::remove_all(e.path(), ec);
    }
}

TEST_F(ObjectModelTest, TheDesktopIsOnePerHome) {
    APIRET rc = VELL_OK;
    EXPECT_EQ(VellCreateObject("VellDesktop", "Second", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS, &rc), 0u);
    EXPECT_EQ(rc, VELLERR_NOT_ALLOWED);
    EXPECT_FALSE(fs::exists(desktopPath() + "/Second"));
}
