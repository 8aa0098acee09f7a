/*
 * Gives the hook tests a way to look at a folder from outside, through its directory, its extended
 * attribute and its saved state, and to stop and start the object model around it. The helpers
 * work on the fixture's current folder, which a restart replaces with the object woken under the
 * same handle. Object and group pointers taken before a restart must therefore be looked up again.
 */
#include "hooks_fixture.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/objects/objects.h"
#include "host/sys/profile.h"

namespace htest {

std::string HookTest::folderPath() {
    char path[VELL_MAX_PATH] = "";
    EXPECT_TRUE(folder->vellQueryFullPath(path, sizeof path));
    return path;
}

std::optional<std::vector<unsigned char>> HookTest::attribute() {
    std::vector<unsigned char> value(65536);
    ssize_t n = getxattr(folderPath().c_str(), "user.VANTREL.CONTENTLIST", value.data(), value.size());
    // Every failure of getxattr ends here, not just a missing attribute; an attribute that exists
    // but is empty gives an empty vector instead.
    if (n < 0) return std::nullopt;
    value.resize(size_t(n));
    return value;
}

void HookTest::restart(const std::function<void()>& whileStopped) {
    ASSERT_TRUE(folder->vellSaveImmediate());
    restartWithoutSaving(whileStopped);
}

void HookTest::restartWithoutSaving(const std::function<void()>& whileStopped) {
    // The handle is what identifies the folder across the restart, so it is taken while the object
    // still exists.
    HOBJECT handle = folder->vellQueryHandle();
    views.clear();
    VellObjectModelTerm();
    VellPrfClose();
    // Runs between the stop and the new start, so that what it changes on disk is what the folder
    // wakes from.
    if (whileStopped) whileStopped();
    ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    VellObject* woken = VellQueryObject(handle);
    ASSERT_NE(woken, nullptr);
    ASSERT_TRUE(woken->vellIsInstanceOf("ExVantrel"));
    folder = static_cast<ExVantrel*>(woken);
}

VellObject* HookTest::objectInFolder(const char* title) {
    HOBJECT h = VellCreateObject("VellProgram", title, "", folderPath().c_str(), VELL_CO_FAILIFEXISTS);
    EXPECT_NE(h, 0u) << title;
    return VellQueryObject(h);
}

Group* HookTest::groupNamed(const char* title) {
    Group* found = nullptr;
    ExListEnum* e = folder->exGroupListBeginEnum();
    Group* g = nullptr;
    // With repeated titles the first group in list order wins.
    while (e && folder->exGroupListNext(e, &g))
        if (!found && std::strcmp(g->title, title) == 0) found = g;
    if (e) folder->exGroupListEndEnum(e);
    return found;
}

bool HookTest::waitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // One last poll, so that a condition met during the final sleep still counts.
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<unsigned char> HookTest::savedData(ULONG key) {
    ULONG size = 0;
    // The first call, without a buffer, asks for the size only; a missing value and an empty one
    // both give an empty vector.
    if (!folder->vellRestoreData("ExVantrel", key, nullptr, &size) || size == 0) return {};
    std::vector<unsigned char> out(size);
    folder->vellRestoreData("ExVantrel", key, out.data(), &size);
    out.resize(size);
    return out;
}

namespace {
bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }
bool attributeWritable(const std::string& directory) {
    if (setxattr(directory.c_str(), "user.hooks.probe", "x", 1, 0) != 0) return false;
    removexattr(directory.c_str(), "user.hooks.probe");
    return true;
}
} // namespace

AttributesLocked::AttributesLocked(const std::string& directory) : directory_(directory) {
    // Root is not held back by permission bits, so only the immutable flag can stop its writes.
    if (geteuid() == 0) {
        immutable_ = run("chattr +i '" + directory + "'");
        if (!immutable_) why_ = "chattr +i is not permitted here";
    } else if (chmod(directory.c_str(), 0555) != 0) {
        why_ = "the folder cannot be made read-only";
    }
    // Tries a real write, because a command that succeeded does not prove that attributes are
    // refused.
    if (why_.empty() && attributeWritable(directory)) why_ = "attributes can still be written";
}

AttributesLocked::~AttributesLocked() {
    if (immutable_) run("chattr -i '" + directory_ + "'");
    else if (geteuid() != 0) chmod(directory_.c_str(), 0755);
}

} // namespace htest
