// Copies, copies from a template and moves across file systems keep what `cp -a` keeps, and every
// extended attribute of the user: a class library's folder keeps its groups in one. A target that
// refuses an attribute fails the operation, and the source stays whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#include <set>

#include "fixture.h"
#include "../sys/other_fs.h"

using vtest::ObjectModelTest;
namespace fs = std::filesystem;

namespace {

const std::string kGroups("\xfe\xff\x0c\x00\x02\x00\x00\x00\x1a\x00\x00\x00Other\0", 18);

struct Entry {
    char type = '?';
    mode_t mode = 0;
    timespec mtime{};
    std::string content;    // file data, or a link's target
    std::string linkedWith; // every path of the tree with the same inode, when more than one
    std::map<std::string, std::string> attributes;

    bool operator==(const Entry& o) const {
        // Access times are copied too, but reading a tree (this test does) may change them.
        return type == o.type && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && content == o.content && linkedWith == o.linkedWith &&
               attributes == o.attributes;
    }
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    os << e.type << " mode " << std::oct << e.mode << std::dec << " mtime " << e.mtime.tv_sec << "."
       << e.mtime.tv_nsec << " '" << e.content
       << "' linked '" << e.linkedWith << "' attrs";
    for (auto& [k, v] : e.attributes) os << " " << k << "=" << v.size() << "B";
    return os;
}

using Tree = std::map<std::string, Entry>; // by path relative to the tree's root ("" the root)

Tree snapshot(const std::string& root) {
    Tree t;
    std::map<std::pair<dev_t, ino_t>, std::set<std::string>> inodes;
    std::vector<std::string> todo{""};
    while (!todo.empty()) {
        std::string rel = todo.back();
        todo.pop_back();
        std::string p = rel.empty() ? root : root + "/" + rel;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        Entry e;
        e.mode = st.st_mode & 07777;
        e.mtime = st.st_mtim;
        if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.content = fs::read_symlink(p).string();
        } else if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
            for (auto& d : fs::directory_iterator(p))
                todo.push_back((rel.empty() ? "" : rel + "/") + d.path().filename().string());
        } else {
            e.type = 'f';
            inodes[{st.st_dev, st.st_ino}].insert(rel);
            std::ifstream in(p, std::ios::binary);
            e.content.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (e.type != 'l') {
            char names[4096];
            ssize_t n = llistxattr(p.c_str(), names, sizeof names);
            for (const char* k = names; n > 0 && k < names + n; k += std::strlen(k) + 1) {
                if (std::strncmp(k, "user.", 5) != 0) continue;
                std::string v(65536, '\0');
                ssize_t len = lgetxattr(p.c_str(), k, v.data(), v.size());
                v.resize(len < 0 ? 0 : size_t(len));
                e.attributes[k] = v;
            }
        }
        t[rel] = e;
    }
    for (auto& [inode, paths] : inodes) {
        if (paths.size() < 2) continue;
        std::string all;
        for (auto& p : paths) all += p + " ";
        for (auto& p : paths) t[p].linkedWith = all;
    }
    return t;
}

void setAttribute(const std::string& path, const char* name, const std::string& value) {
    ASSERT_EQ(lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << path << " " << name;
}

void setTimes(const std::string& path, time_t mtime) {
    const timespec times[2] = {{mtime + 5, 123456789}, {mtime, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder that shows what a copy can lose: attributes on the folder, a file and a nested
// read-only folder (binary values with zero bytes), modes, times, a symbolic link, a hard link.
void makeTree(const std::string& root) {
    fs::create_directories(root + "/inner");
    std::ofstream(root + "/note.txt") << "a note";
    std::ofstream(root + "/inner/deep.bin") << std::string("\0\1\2", 3);
    std::ofstream(root + "/hard1") << "twice";
    ASSERT_EQ(link((root + "/hard1").c_str(), (root + "/hard2").c_str()), 0);
    ASSERT_EQ(symlink("note.txt", (root + "/link").c_str()), 0);
    setAttribute(root, "user.VANTREL.CONTENTLIST", kGroups);
    setAttribute(root + "/note.txt", "user.comment", "kept");
    setAttribute(root + "/inner", "user.VANTREL.CONTENTLIST", std::string("\xfe\xff\0\0", 4));
    setAttribute(root + "/inner/deep.bin", "user.a", std::string(3000, 'a'));
    setAttribute(root + "/inner/deep.bin", "user.b", "");
    chmod((root + "/note.txt").c_str(), 0640);
    chmod((root + "/inner/deep.bin").c_str(), 0600);
    setTimes(root + "/inner/deep.bin", 1000000000);
    setTimes(root + "/note.txt", 1100000000);
    setTimes(root + "/hard1", 1150000000);
    setTimes(root + "/link", 1200000000);
    chmod((root + "/inner").c_str(), 0555);
    setTimes(root + "/inner", 1300000000);
    chmod(root.c_str(), 0750);
    setTimes(root, 1400000000);
}

class CopyKeepsAttributes : public ObjectModelTest {
  protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        other_ = std::make_unique<vtest::OtherFs>(desktopPath() + "/Elsewhere");
    }
    void TearDown() override {
        ObjectModelTest::TearDown();
        other_.reset();
    }
    VellFolder* folderAt(const std::string& path) {
        return dynamic_cast<VellFolder*>(VellQueryObjectById(path.c_str()));
    }
    std::unique_ptr<vtest::OtherFs> other_;
};

TEST_F(CopyKeepsAttributes, EveryOperationCarriesTheTreeAsItWas) {
    if (!other_->available()) {
        GTEST_SKIP() << other_->whyNot();
    }
    enum Op { Copy, FromTemplate, Move };
    struct Case {
        const char* name;
        Op op;
        bool otherFs;
    } cases[] = {
        {"copy", Copy, false},
        {"copy to another file system", Copy, true},
        {"create from template", FromTemplate, false},
        {"move to another file system", Move, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = "Src" + std::to_string(++n);
        VellFolder* src = makeFolder(title.c_str());
        ASSERT_NE(src, nullptr);
        const std::string from = src->vellQueryPath();
        makeTree(from);
        if (c.op == FromTemplate) {
            ASSERT_TRUE(src->vellSetup("TEMPLATE=YES;"));
        }
        const Tree before = snapshot(from);
        VellFolder* target = c.otherFs ? folderAt(other_->path()) : makeFolder(("Target" + title).c_str());
        ASSERT_NE(target, nullptr);
        const std::string dest = target->vellQueryPath() + "/" + title;

        VellObject* result = nullptr;
        if (c.op == Copy) result = src->vellCopy(target, FALSE);
        if (c.op == FromTemplate) result = src->vellCreateFromTemplate(target, FALSE);
        if (c.op == Move) result = src->vellMoveObject(target) ? src : nullptr;
        std::string why;
        ASSERT_NE(result, nullptr) << VellQueryOperationError(&why) << " " << why;
        EXPECT_EQ(VellQueryOperationError(nullptr), VELL_OK);

        Tree after = snapshot(dest);
        ASSERT_EQ(after.size(), before.size());
        for (auto& [rel, e] : before) EXPECT_EQ(after[rel], e) << "'" << rel << "'";
        EXPECT_EQ(fs::exists(from), c.op != Move);
        chmod((dest + "/inner").c_str(), 0755); // so the test home can be removed
        if (c.op != Move) {
            EXPECT_EQ(snapshot(from).size(), before.size());
            chmod((from + "/inner").c_str(), 0755);
        }
    }
}

TEST_F(CopyKeepsAttributes, AnAttributeTheTargetRefusesFailsTheOperationAndKeepsTheSource) {
    if (!other_->available()) {
        GTEST_SKIP() << other_->whyNot();
    }
    // The source lives where an 8,000-byte attribute fits; the desktop's file system must refuse it.
    const std::string big(8000, 'g');
    const std::string probe = desktopPath() + "/probe";
    std::ofstream(probe) << "";
    bool refused = setxattr(probe.c_str(), "user.probe", big.data(), big.size(), 0) != 0;
    fs::remove(probe);
    if (!refused) {
        GTEST_SKIP() << "the desktop's file system keeps attributes of 8,000 bytes";
    }

    VellFolder* outside = folderAt(other_->path());
    ASSERT_NE(outside, nullptr);
    HOBJECT h = VellCreateObject("VellFolder", "Large", "", other_->path().c_str(), VELL_CO_FAILIFEXISTS);
    auto* src = dynamic_cast<VellFolder*>(VellQueryObject(h));
    ASSERT_NE(src, nullptr);
    const std::string from = src->vellQueryPath();
    makeTree(from);
    setAttribute(from + "/note.txt", "user.VANTREL.CONTENTLIST", big);
    const Tree before = snapshot(from);
    VellFolder* target = makeFolder("RefusingTarget");

    struct Case {
        const char* name;
        bool move;
    } cases[] = {{"copy", false}, {"move", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = c.move ? src->vellMoveObject(target) : src->vellCopy(target, FALSE) != nullptr;
        EXPECT_FALSE(done);
        std::string why;
        EXPECT_EQ(VellQueryOperationError(&why), VELLERR_ATTR_TOO_LARGE);
        EXPECT_NE(why.find("VANTREL.CONTENTLIST"), std::string::npos) << why;
        EXPECT_NE(why.find(from + "/note.txt"), std::string::npos) << why;
        EXPECT_NE(why.find("8000 bytes"), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(target->vellQueryPath() + "/Large")); // nothing half-copied
        EXPECT_EQ(src->vellQueryPath(), from);
        EXPECT_EQ(src->vellQueryFolder(), outside);
        Tree now = snapshot(from);
        for (auto& [rel, e] : before) EXPECT_EQ(now[rel], e) << "'" << rel << "'";
    }
    chmod((from + "/inner").c_str(), 0755);
}

TEST_F(ObjectModelTest, CopyOfAFolderKeepsTheClassAndSavedStateOfObjectsInside) {
    // A class library's folder inside a copied plain folder, with saved state too large for an
    // attribute (2,000 handles), awake and asleep.
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    VellFolder* outer = makeFolder("CopiedOuter");
    VellFolder* target = makeFolder("OuterTarget");
    HOBJECT h = VellCreateObject("ExTest", "Inner", "", outer->vellQueryPath().c_str(), VELL_CO_FAILIFEXISTS);
    auto* inner = dynamic_cast<VellFolder*>(VellQueryObject(h));
    ASSERT_NE(inner, nullptr);
    std::string members;
    for (ULONG m = 0; m < 2000; ++m) members.append(reinterpret_cast<const char*>(&m), 4);
    ASSERT_TRUE(inner->vellSaveData("Groups", 6, members.data(), ULONG(members.size())));
    ASSERT_TRUE(outer->vellSaveData("Groups", 6, members.data(), 400));
    ASSERT_NE(VellCreateObject("VellProgram", "Runner", "EXENAME=/bin/true;", inner->vellQueryPath().c_str(), 0), 0u);

    for (bool asleep : {false, true}) {
        SCOPED_TRACE(asleep ? "asleep" : "awake");
        if (asleep) {
            restart();
            outer = dynamic_cast<VellFolder*>(VellQueryObjectById((desktopPath() + "/CopiedOuter").c_str()));
            target = dynamic_cast<VellFolder*>(VellQueryObjectById((desktopPath() + "/OuterTarget").c_str()));
            ASSERT_NE(outer, nullptr);
        }
        auto* copy = dynamic_cast<VellFolder*>(outer->vellCopy(target, FALSE));
        ASSERT_NE(copy, nullptr);
        std::string got(400, '\0');
        ULONG size = ULONG(got.size());
        ASSERT_TRUE(copy->vellRestoreData("Groups", 6, got.data(), &size));
        EXPECT_EQ(got, members.substr(0, 400));

        VellObject* innerCopy = VellQueryObjectById((copy->vellQueryPath() + "/Inner").c_str());
        ASSERT_NE(innerCopy, nullptr);
        EXPECT_STREQ(innerCopy->vellGetClassName(), "ExTest");
        EXPECT_NE(innerCopy->vellQueryHandle(), h);
        got.assign(members.size(), '\0');
        size = ULONG(got.size());
        ASSERT_TRUE(innerCopy->vellRestoreData("Groups", 6, got.data(), &size));
        EXPECT_EQ(got, members);
        auto* innerFolder = dynamic_cast<VellFolder*>(innerCopy);
        innerFolder->vellPopulate();
        ASSERT_EQ(innerFolder->vellQueryContentCount(), 1u);
        EXPECT_EQ(innerFolder->vellQueryContent(nullptr)->vellQueryTitle(), "Runner");
        // The original keeps its own.
        EXPECT_EQ(VellQueryObjectHandle((desktopPath() + "/CopiedOuter/Inner").c_str()), h);
        ASSERT_TRUE(copy->vellDelete());
    }
}

} // namespace
