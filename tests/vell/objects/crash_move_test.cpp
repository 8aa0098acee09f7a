// A process that ends in the middle of renaming or moving a folder (VELL_CRASH_AT, as a kill at
// that moment) leaves, after the next start, the old state or the new one: every handle of the
// subtree names its file at one place, and no half copy lies anywhere looking like a finished one.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "../sys/other_fs.h"

namespace fs = std::filesystem;
using vtest::ObjectModelTest;

namespace {

enum class Op { Rename, Move, MoveElsewhere, Copy };
enum class After { Old, New };

struct CrashCase {
    const char* name;
    Op op;
    const char* step; // the crash point (vell/objects/crash_point.h)
    After after;
};

const CrashCase kCases[] = {
    {"rename, intent recorded", Op::Rename, "move:intent", After::Old},
    {"rename, renamed on disk", Op::Rename, "move:on-disk", After::New},
    {"rename, half the records", Op::Rename, "move:records", After::New},
    {"move, intent recorded", Op::Move, "move:intent", After::Old},
    {"move, moved on disk", Op::Move, "move:on-disk", After::New},
    {"move, half the records", Op::Move, "move:records", After::New},
    {"move elsewhere, intent recorded", Op::MoveElsewhere, "move:intent", After::Old},
    {"move elsewhere, copying", Op::MoveElsewhere, "move:copying", After::Old},
    {"move elsewhere, copy placed", Op::MoveElsewhere, "move:placed", After::New},
    {"move elsewhere, half the records", Op::MoveElsewhere, "move:records", After::New},
    {"move elsewhere, source half removed", Op::MoveElsewhere, "move:removing", After::New},
    {"copy, copying", Op::Copy, "move:copying", After::Old},
};

constexpr int kFiles = 40;

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

} // namespace

TEST_F(ObjectModelTest, ACrashDuringARenameOrMoveLeavesTheOldOrTheNewState) {
    for (const CrashCase& c : kCases) {
        SCOPED_TRACE(c.name);
        restart();
        const std::string desk = desktopPath();
        // A folder with files and a subfolder, each with a handle (as group members have).
        auto* big = makeFolder("Big");
        ASSERT_NE(big, nullptr);
        const std::string oldPath = big->vellQueryPath();
        std::vector<std::string> rel;
        fs::create_directories(oldPath + "/Sub");
        for (int i = 0; i < kFiles; ++i) rel.push_back((i % 2 ? "/Sub/f" : "/f") + std::to_string(i));
        rel.push_back("/Sub");
        for (auto& r : rel)
            if (r != "/Sub") writeFile(oldPath + r);
        std::vector<HOBJECT> handles;
        for (auto& r : rel) {
            handles.push_back(VellQueryObjectHandle((oldPath + r).c_str()));
            ASSERT_NE(handles.back(), 0u) << r;
        }
        HOBJECT bigHandle = big->vellQueryHandle();

        std::unique_ptr<vtest::OtherFs> other;
        std::string targetDir = desk;
        if (c.op == Op::Move || c.op == Op::Copy) targetDir = makeFolder("Target")->vellQueryPath();
        if (c.op == Op::MoveElsewhere) {
            other = std::make_unique<vtest::OtherFs>(desk + "/Elsewhere");
            if (!other->available()) GTEST_SKIP() << other->whyNot();
            targetDir = other->path();
        }
        const std::string newPath = targetDir + (c.op == Op::Rename ? "/Renamed" : "/Big");
        const std::set<std::string> targetBefore = entries(targetDir);

        VellObjectModelTerm();
        VellPrfClose();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("VELL_CRASH_AT", c.step, 1);
            if (VellObjectModelInit(nullptr) != VELL_OK) _exit(2);
            auto* obj = VellQueryObject(bigHandle);
            auto* target = dynamic_cast<VellFolder*>(VellQueryObjectById(targetDir.c_str()));
            if (!obj || !target) _exit(3);
            bool ok = c.op == Op::Rename ? obj->vellSetTitle("Renamed")
                      : c.op == Op::Copy ? obj->vellCopy(target, FALSE) != nullptr
                                         : obj->vellMoveObject(target);
            _exit(ok ? 0 : 4); // the crash point was never reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 86) << "the process did not end at " << c.step;

        restart();
        const std::string& kept = c.after == After::Old ? oldPath : newPath;
        const std::string& gone = c.after == After::Old ? newPath : oldPath;
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_FALSE(fs::exists(gone));
        for (size_t i = 0; i < rel.size(); ++i) {
            auto* o = dynamic_cast<VellFileSystem*>(VellQueryObject(handles[i]));
            EXPECT_TRUE(o) << rel[i] << " lost its object";
            if (o) {
                EXPECT_EQ(o->vellQueryPath(), kept + rel[i]);
            }
        }
        auto* folder = dynamic_cast<VellFileSystem*>(VellQueryObject(bigHandle));
        EXPECT_TRUE(folder) << "the folder lost its object";
        if (folder) {
            EXPECT_EQ(folder->vellQueryPath(), kept);
        }
        // Nothing else appeared beside the target: no half copy, no staging folder in sight.
        std::set<std::string> expected = targetBefore;
        if (c.after == After::New) expected.insert(fs::path(newPath).filename().string());
        if (c.after == After::New && targetDir == desk) expected.erase("Big");
        EXPECT_EQ(entries(targetDir), expected);

        // Clean up for the next row.
        VellObjectModelTerm();
        VellPrfClose();
        other.reset();
        std::error_code ec;
        for (auto& e : fs::directory_iterator(desk, ec)) fs::remove_all(e.path(), ec);
        fs::remove(std::string(VellHomeDir()) + "/profile.db", ec);
        fs::remove(std::string(VellHomeDir()) + "/profile.db-wal", ec);
        fs::remove(std::string(VellHomeDir()) + "/profile.db-shm", ec);
        ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    }
}
