/*
 * Writes, reads and deletes attributes on files and folders, and checks that each kind of failure
 * has its own code. Most cases run in a temporary folder; the one for a file system without user
 * attributes uses /proc and the size limits need ext4, and both are skipped where that is not
 * available.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/errors.h"
#include "host/sys/xattr.h"
#include "support/temp_home.h"
#include "ext4_dir.h"

namespace {

constexpr const char* kName = "VANTREL.CONTENTLIST";

// Asks for the size with a null buffer, then reads into a string of that size. A missing attribute
// and an empty value both return an empty string, so callers tell them apart by rc.
std::string readAll(const std::string& path, APIRET* rc) {
    ULONG size = 0;
    *rc = VellReadAttribute(path.c_str(), kName, nullptr, &size);
    if (*rc != VELL_OK) return {};
    std::string out(size, '\0');
    *rc = VellReadAttribute(path.c_str(), kName, out.data(), &size);
    out.resize(size);
    return out;
}

TEST(Attributes, WriteReadDeleteOnFilesAndFolders) {
    vtest::TempDir dir;
    const std::string file = dir.path() + "/file";
    std::ofstream(file) << "x";
    // The length is given because the data holds zero bytes: four leading bytes, five letters, the
    // written zero and the literal's own terminator make 11.
    const std::string data("\xfe\xff\x05\x00group\0", 11);
    for (const std::string& path : {dir.path(), file}) {
        APIRET rc;
        ASSERT_EQ(VellWriteAttribute(path.c_str(), kName, data.data(), data.size()), VELL_OK) << path;
        EXPECT_EQ(readAll(path, &rc), data);
        EXPECT_EQ(rc, VELL_OK);
        // Stored in the user namespace under the caller's name.
        EXPECT_EQ(getxattr(path.c_str(), "user.VANTREL.CONTENTLIST", nullptr, 0), ssize_t(data.size()));

        char small[4];
        // With a real buffer, too little room is an error even at size 0, unlike the null-buffer
        // query, but size still comes back as the 11 bytes needed.
        for (ULONG given : {ULONG{4}, ULONG{0}}) {
            ULONG size = given;
            EXPECT_EQ(VellReadAttribute(path.c_str(), kName, small, &size), VELLERR_BUFFER_OVERFLOW);
            EXPECT_EQ(size, data.size());
        }

        ASSERT_EQ(VellWriteAttribute(path.c_str(), kName, "", 0), VELL_OK); // an empty value exists
        EXPECT_EQ(readAll(path, &rc), "");
        EXPECT_EQ(rc, VELL_OK);

        EXPECT_EQ(VellDeleteAttribute(path.c_str(), kName), VELL_OK);
        readAll(path, &rc);
        EXPECT_EQ(rc, VELLERR_ATTR_NOT_FOUND);
        EXPECT_EQ(VellDeleteAttribute(path.c_str(), kName), VELLERR_ATTR_NOT_FOUND);
    }
}

TEST(Attributes, MissingPathsAndBadArgumentsAreToldApart) {
    vtest::TempDir dir;
    ULONG size = 0;
    const std::string longName(260, 'n');
    struct Case {
        std::string path;
        const char* name;
        APIRET rc;
    } cases[] = {
        {dir.path() + "/missing", kName, VELLERR_FILE_NOT_FOUND},
        {dir.path() + "/no-folder/missing", kName, VELLERR_PATH_NOT_FOUND},
        {dir.path(), "", VELLERR_INVALID_PARAMETER},
        {dir.path(), nullptr, VELLERR_INVALID_PARAMETER},
        {dir.path(), longName.c_str(), VELLERR_INVALID_PARAMETER},
    };
    // Reading, writing and deleting must agree on the code, and a missing file is told apart from
    // a missing folder above it.
    for (const auto& c : cases) {
        EXPECT_EQ(VellReadAttribute(c.path.c_str(), c.name, nullptr, &size), c.rc) << c.path;
        EXPECT_EQ(VellWriteAttribute(c.path.c_str(), c.name, "v", 1), c.rc) << c.path;
        EXPECT_EQ(VellDeleteAttribute(c.path.c_str(), c.name), c.rc) << c.path;
    }
}

TEST(Attributes, FileSystemWithoutUserAttributesSaysNotSupported) {
    const char* proc = "/proc/self/comm";
    if (access(proc, F_OK) != 0) GTEST_SKIP() << "no /proc to try a file system without user attributes";
    EXPECT_EQ(VellWriteAttribute(proc, kName, "v", 1), VELLERR_NOT_SUPPORTED);
}

TEST(Attributes, TooLargeForExt4IsDistinctAndKeepsTheOldValue) {
    vtest::Ext4Dir ext4;
    if (!ext4.available()) GTEST_SKIP() << ext4.whyNot();
    const std::string folder = ext4.path();
    const std::string small(100, 's');
    ASSERT_EQ(VellWriteAttribute(folder.c_str(), kName, small.data(), small.size()), VELL_OK);
    // The two sizes fail at different limits, 8 KiB in ext4 and 100 KiB at the kernel's 64 KiB
    // maximum, yet callers get one code for both.
    for (size_t size : {size_t{8 * 1024}, size_t{100 * 1024}}) { // over one block; over the kernel's cap
        const std::string big(size, 'b');
        EXPECT_EQ(VellWriteAttribute(folder.c_str(), kName, big.data(), big.size()), VELLERR_ATTR_TOO_LARGE)
            << size;
    }
    APIRET rc;
    EXPECT_EQ(readAll(folder, &rc), small);
}

} // namespace
