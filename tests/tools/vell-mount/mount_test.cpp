// vell-mount: the folder "Vantrel" of a real shell mounted into a temporary folder with `vell mount`,
// driven with system calls and standard programs, and read back with `vantrel-groups --json`. The
// keywords behind the changes are tested in-process in tests/shell/setup_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>

#include "build_paths.h"
#include "host/client.h"
#include "support/xinput.h"
#include "vantrel_fixture.h"

namespace vtest {
namespace {

using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>; // title, member titles

// The mount point is a field of its own in mountinfo, so the space on both sides keeps /tmp/x/mnt
// from matching /tmp/x/mnt2 or /tmp/x/mnt/Vantrel. The kernel writes a space inside a path as
// \040, so dir must hold none. Reading this table sends no request to the mounted folder, so the
// answer comes even when its server is dead.
bool mounted(const std::string& dir) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.find(" " + dir + " ") != std::string::npos) return true;
    return false;
}

// A file that cannot be opened gives the same empty string as an empty file. A caller that must
// tell the two apart has to check that the file exists first, as the case test does.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The folder with groups Work {a.txt, b.txt}, Play {b.txt, c.txt, Calc} and Empty {}, loose.txt in
// the misc group, mounted at mnt; the folder's directory there is dir.
class Mounted : public VantrelShell {
  protected:
    // The machine is checked before the shell is started, so a skipped test costs nothing. The
    // order of the steps then fixes the order that kStart expects: groups stand in the order they
    // were made, and members in the order they joined.
    void SetUp() override {
        // Opening the device tells more than looking for it: the node can exist and still be
        // closed to this user.
        int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) GTEST_SKIP() << "no FUSE here: /dev/fuse cannot be opened (" << std::strerror(errno) << ")";
        ::close(fd);
        if (access("/usr/bin/fusermount3", X_OK) != 0 && access("/bin/fusermount3", X_OK) != 0)
            GTEST_SKIP() << "no FUSE here: fusermount3 is not installed (Debian package fuse3)";
        VantrelShell::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function and not from this one, so
        // without this check the setup would go on without a working shell.
        if (HasFatalFailure()) return;
        // With no INGROUP keyword and no group made yet, the file lands in the misc group, whose
        // title is Other.
        loose = createInFolder("loose.txt");
        ASSERT_TRUE(setup("NEWGROUP=Work;"));
        ASSERT_TRUE(setup("NEWGROUP=Play;"));
        ASSERT_TRUE(setup("NEWGROUP=Empty;"));
        a = createInFolder("a.txt", "INGROUP=Work;");
        b = createInFolder("b.txt", "INGROUP=Work;");
        // This adds b.txt to Play and leaves it in Work. It comes before c.txt is made, which is
        // why Play starts with b.txt.
        ASSERT_TRUE(setup("ADDOBJECTHANDLETOGROUP=" + digits(b) + ",Play;"));
        c = createInFolder("c.txt", "INGROUP=Play;");
        ASSERT_TRUE(setup("CREATEOBJECT=Calc;CLASS=VellProgram;INGROUP=Play;"));
        VellClientObjectInfo info;
        ASSERT_TRUE(VellClientQueryObject("<VANTREL>", &info)) << VellClientErrorText();
        // The folder's real directory on disk. Tests use it to write or check files without going
        // through the mount.
        folderPath = info.path;
        std::filesystem::create_directories(mnt);
        RunResult r = session.vell({"mount", mnt});
        ASSERT_EQ(r.status, 0) << r.err;
        // There is no waiting here on purpose: the command must not return before the mount is in
        // place, since scripts use the path right after it.
        ASSERT_TRUE(mounted(mnt)) << "vell mount answered before the folder was mounted";
    }

    // GoogleTest calls this after a skipped or failed SetUp as well, so it must cope with a shell
    // that never ran and a folder that was never mounted.
    void TearDown() override {
        // The check also covers the test that kills the shell: there the mount is already gone and
        // no shell is left to take the command.
        if (mounted(mnt)) session.vell({"unmount", mnt});
        EXPECT_TRUE(waitUntil([&] { return !mounted(mnt); }, 120000)) << mnt << " stayed mounted";
    }

    // The groups by vantrel-groups --json, members by title.
    Groups jsonGroups() {
        // The tool names members by handle, while kStart and the cases use titles. This map, keyed
        // by the handle in the tool's own hex form, joins the two.
        std::map<std::string, std::string> titles;
        std::vector<VellClientContent> contents;
        EXPECT_TRUE(VellClientListContents("<VANTREL>", &contents)) << VellClientErrorText();
        for (auto& x : contents) titles[hexHandle(x.handle)] = x.title;
        RunResult r = groupsTool({"<VANTREL>", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        // [{"title": "T", "members": ["0x1", ...]}, ...]: titles here hold no quote or backslash.
        Groups out;
        const std::string& s = r.out;
        // The search text is 11 characters long, so at + 11 is the first character of the title.
        // In {"title": "Work", "members": ["0x1"]} with at = 0, t0 is 11 and t1, the closing
        // quote, is 15, which cuts out "Work".
        for (size_t at = s.find("{\"title\": \""); at != std::string::npos; at = s.find("{\"title\": \"", at + 1)) {
            size_t t0 = at + 11, t1 = s.find('"', t0);
            size_t m0 = s.find('[', t1), m1 = s.find(']', m0);
            std::vector<std::string> members;
            // q stands on the opening quote of a handle, and the step skips its closing quote to
            // reach the next opening one. The test against m1 is what ends the list: for
            // "members": [] the first quote found already belongs to the next group, or there is
            // none.
            for (size_t q = s.find('"', m0); q != std::string::npos && q < m1; q = s.find('"', s.find('"', q + 1) + 1)) {
                std::string h = s.substr(q + 1, s.find('"', q + 1) - q - 1);
                // A handle without a known title stays as it is, so it shows up in the failed
                // comparison instead of vanishing.
                members.push_back(titles.count(h) ? titles[h] : h);
            }
            out.emplace_back(s.substr(t0, t1 - t0), members);
        }
        return out;
    }

    // The -f option turns sorting off and also shows hidden names, so "." and ".." are part of
    // what callers compare with.
    std::string lsF(const std::string& path) {
        RunResult r = runProgram({"/bin/ls", "-f", path}, {}, scratch.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    // Members are initialized in the order they are declared, so mnt must stay above dir, which is
    // built from it.
    std::string mnt = scratch.path() + "/mnt";
    std::string dir = mnt + "/Vantrel";
    std::string folderPath;
    std::string loose, a, b, c;
};

// The state SetUp leaves, and also the expected result of the refused calls. It must be defined
// above kCases, whose entries copy it while the file's globals are being initialized.
const Groups kStart = {{"Other", {"loose.txt"}},
                       {"Work", {"a.txt", "b.txt"}},
                       {"Play", {"b.txt", "c.txt", "Calc"}},
                       {"Empty", {}}};

// One row of the table: act runs against a fresh mount, its return value is compared with error,
// and then the groups and files are compared with after and files.
struct Case {
    const char* name;
    // The system calls of the case, in the folder's directory of the mount; the errno of the
    // last one (0 when it succeeded).
    std::function<int(const std::string& dir, const std::string& mnt, const std::string& folderPath)> act;
    int error;
    // The whole state is compared, order included. Saving over b.txt, for example, is expected to
    // move it from the front of Play to its end, which a comparison of sets would not show.
    Groups after;
    // What the folder's directory holds afterwards, when it matters: file name, contents.
    std::vector<std::pair<std::string, std::string>> files = {};
};

// GoogleTest finds this through the namespace of Case and uses it to print the parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The system call is made while the argument is evaluated, so errno is still its own when read
// here. A call whose success is not 0, such as open, must be turned into 0 or -1 first.
int result(int rc) { return rc == 0 ? 0 : errno; }

// Saves the way many editors do: write a hidden temporary file in the same directory, then rename
// it over the target. It returns 0 or the errno of the failing step. EBADMSG is its own mark for a
// file that reads back differently, and no case expects that value.
int saveAs(const std::string& dir, const std::string& name, const std::string& text) {
    std::string tmp = dir + "/." + name + ".tmp";
    int fd = ::open(tmp.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    // close stands first so that the descriptor is released even after a short write. A file
    // system may also report a failed write only at close. A short write sets no errno, which is
    // why the test clears errno beforehand and EIO stands in here.
    if (::close(fd) != 0 || !written) return errno ? errno : EIO;
    if (::rename(tmp.c_str(), (dir + "/" + name).c_str()) != 0) return errno;
    // What a program does right after saving: looks at the file and reads it back, through the mount.
    struct stat st;
    if (::stat((dir + "/" + name).c_str(), &st) != 0) return errno;
    // The size is checked apart from the contents, because an outdated size from the mount would
    // make programs read too little or too much. For "written\n" it must be 8.
    if (st.st_size != off_t(text.size())) return EBADMSG;
    return fileText(dir + "/" + name) == text ? 0 : EBADMSG;
}

// Longer than a group title may be, yet far below the 255 bytes that Linux file systems usually
// allow for a name, so the expected ENAMETOOLONG speaks of the title's limit.
const std::string kLong(48, 'x');

// In a group's directory, symlink adds a member, unlink takes it out and rename moves it; on the
// group directories, mkdir, rename and rmdir make, rename and remove a group. A row starts from
// kStart and not from the row above, so rows can be added or reordered freely.
const Case kCases[] = {
    {"MkdirMakesAGroupAtTheEnd", [](auto& d, auto&, auto&) { return result(::mkdir((d + "/New").c_str(), 0755)); },
     0, {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {}}, {"New", {}}}},
    {"MkdirOfAnExistingGroup", [](auto& d, auto&, auto&) { return result(::mkdir((d + "/Work").c_str(), 0755)); },
     EEXIST, kStart},
    {"MkdirOfATitleOverTheLimit", [](auto& d, auto&, auto&) { return result(::mkdir((d + "/" + kLong).c_str(), 0755)); },
     ENAMETOOLONG, kStart},
    {"MkdirOfAFolderIsRefused", [](auto&, auto& m, auto&) { return result(::mkdir((m + "/Another").c_str(), 0755)); },
     EPERM, kStart},
    {"RmdirRemovesAnEmptyGroup", [](auto& d, auto&, auto&) { return result(::rmdir((d + "/Empty").c_str())); },
     0, {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}}},
    {"RmdirOfAGroupWithMembers", [](auto& d, auto&, auto&) { return result(::rmdir((d + "/Work").c_str())); },
     ENOTEMPTY, kStart},
    {"RmdirOfTheEmptiedMiscGroupIsRefused",
     [](auto& d, auto&, auto&) {
         // loose.txt joins Work, so the misc group holds nothing; it still stays.
         if (::symlink((d + "/Other/loose.txt").c_str(), (d + "/Work/loose.txt").c_str()) != 0) return errno;
         // This is allowed because Work holds the file by now. While the misc group is its sole
         // holder, the same call is refused with EPERM.
         if (::unlink((d + "/Other/loose.txt").c_str()) != 0) return errno;
         // The group is empty here, so the expected EPERM cannot be confused with the ENOTEMPTY of
         // a group that has members.
         return result(::rmdir((d + "/Other").c_str()));
     },
     EPERM, {{"Other", {}}, {"Work", {"a.txt", "b.txt", "loose.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {}}}},
    {"MvOfAGroupDirectoryRenamesTheGroup",
     [](auto& d, auto&, auto&) { return result(::rename((d + "/Work").c_str(), (d + "/Job").c_str())); }, 0,
     {{"Other", {"loose.txt"}}, {"Job", {"a.txt", "b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {}}}},
    {"MvOfAGroupToATitleOverTheLimit",
     [](auto& d, auto&, auto&) { return result(::rename((d + "/Work").c_str(), (d + "/" + kLong).c_str())); },
     ENAMETOOLONG, kStart},
    {"MvOfAGroupOntoTheMiscGroup",
     [](auto& d, auto&, auto&) { return result(::rename((d + "/Empty").c_str(), (d + "/Other").c_str())); },
     ENOTEMPTY, kStart},
    {"MvOfAGroupOutOfItsFolder",
     [](auto& d, auto& m, auto&) { return result(::rename((d + "/Work").c_str(), (m + "/Work").c_str())); }, EPERM,
     kStart},
    {"MvOfAnEntryMovesTheMember",
     [](auto& d, auto&, auto&) { return result(::rename((d + "/Work/a.txt").c_str(), (d + "/Play/a.txt").c_str())); }, 0,
     {{"Other", {"loose.txt"}}, {"Work", {"b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc", "a.txt"}}, {"Empty", {}}}},
    {"MvOfAnEntryIntoAGroupThatHoldsItTakesItOutOfTheFirst",
     [](auto& d, auto&, auto&) { return result(::rename((d + "/Work/b.txt").c_str(), (d + "/Play/b.txt").c_str())); }, 0,
     {{"Other", {"loose.txt"}}, {"Work", {"a.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {}}}},
    {"MvOfAnEntryUnderAnotherName",
     [](auto& d, auto&, auto&) { return result(::rename((d + "/Work/a.txt").c_str(), (d + "/Play/z.txt").c_str())); },
     EINVAL, kStart},
    {"LnSOfAMemberPathThroughTheMountAddsIt",
     [](auto& d, auto&, auto&) { return result(::symlink((d + "/Work/a.txt").c_str(), (d + "/Empty/a.txt").c_str())); },
     0, {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {"a.txt"}}}},
    {"LnSOfTheMembersOwnFileAddsIt",
     [](auto& d, auto&, auto& f) { return result(::symlink((f + "/c.txt").c_str(), (d + "/Work/c.txt").c_str())); }, 0,
     {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt", "c.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {}}}},
    {"LnSOfAFileOutsideTheDesktopIsRefused",
     [](auto& d, auto&, auto&) { return result(::symlink("/etc/hostname", (d + "/Work/hostname").c_str())); }, EPERM,
     kStart},
    {"LnSOfAMemberItsGroupHolds",
     [](auto& d, auto&, auto&) { return result(::symlink((d + "/Play/b.txt").c_str(), (d + "/Work/b.txt").c_str())); },
     EEXIST, kStart},
    {"RmOfAnEntryInTwoGroupsLeavesTheOther",
     [](auto& d, auto&, auto&) { return result(::unlink((d + "/Play/b.txt").c_str())); }, 0,
     {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt"}}, {"Play", {"c.txt", "Calc"}}, {"Empty", {}}},
     {{"b.txt", ""}}},
    {"RmOfAnEntryInOneGroupSendsItToTheMiscGroup",
     [](auto& d, auto&, auto&) { return result(::unlink((d + "/Work/a.txt").c_str())); }, 0,
     {{"Other", {"loose.txt", "a.txt"}}, {"Work", {"b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {}}},
     {{"a.txt", ""}}},
    {"RmOfAnEntryOnlyTheMiscGroupHoldsIsRefused",
     [](auto& d, auto&, auto&) { return result(::unlink((d + "/Other/loose.txt").c_str())); }, EPERM, kStart},
    {"SaveAsIntoAGroupDirectory", [](auto& d, auto&, auto&) { return saveAs(d + "/Empty", "new.txt", "written\n"); }, 0,
     {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt"}}, {"Play", {"b.txt", "c.txt", "Calc"}}, {"Empty", {"new.txt"}}},
     {{"new.txt", "written\n"}}},
    {"SaveOverAMemberKeepsItsGroups", [](auto& d, auto&, auto&) { return saveAs(d + "/Work", "b.txt", "second\n"); }, 0,
     {{"Other", {"loose.txt"}}, {"Work", {"a.txt", "b.txt"}}, {"Play", {"c.txt", "Calc", "b.txt"}}, {"Empty", {}}},
     {{"b.txt", "second\n"}}},
    {"WritingADescriptionIsRefused",
     [](auto& d, auto&, auto&) { return result(::open((d + "/Play/Calc").c_str(), O_WRONLY | O_CLOEXEC) < 0 ? -1 : 0); },
     EACCES, kStart},
};

// The fixture's SetUp and TearDown run for each row, so a row gets its own mount and cannot
// disturb the next.
class MountCases : public Mounted, public testing::WithParamInterface<Case> {};

TEST_P(MountCases, ChangesTheGroupsAsTheCallsSay) {
    const Case& k = GetParam();
    // A wrong starting state stops the test here, so that it is not blamed on the call under test.
    ASSERT_EQ(jsonGroups(), kStart);
    // The helpers above may have left a value in errno, and saveAs falls back on EIO only when
    // errno is 0.
    errno = 0;
    EXPECT_EQ(k.act(dir, mnt, folderPath), k.error) << std::strerror(k.error);
    EXPECT_EQ(jsonGroups(), k.after);
    for (auto& [name, text] : k.files) {
        SCOPED_TRACE(name);
        // This looks in the real directory, because taking an entry out of a group must not delete
        // the file behind it.
        EXPECT_TRUE(std::filesystem::exists(folderPath + "/" + name)) << "the file went with its entry";
        // An empty text in the table means that existence is all that matters, since fileText
        // could not tell an empty file from a missing one.
        if (!text.empty()) {
            EXPECT_EQ(fileText(folderPath + "/" + name), text);
        }
    }
    // The mount shows what the shell holds.
    for (auto& [title, members] : k.after) {
        std::string listed;
        for (auto& m : members) listed += m + "\n";
        // The names must come in the order of the model. A group without members lists as just the
        // two dot entries.
        EXPECT_EQ(lsF(dir + "/" + title), ".\n..\n" + listed) << title;
    }
}

// The suffix becomes part of the test's name, so Case::name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mount, MountCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// ls -f gives readdir's order, which is the folder's after groups and members are reordered in
// the model.
TEST_F(Mounted, ListingFollowsTheModelsOrder) {
    EXPECT_EQ(lsF(dir), ".\n..\nOther\nWork\nPlay\nEmpty\n");
    // Other, Work, Play, Empty becomes Other, Empty, Work, Play. The next call has no AFTERGROUP,
    // which puts Play at the front: Play, Other, Empty, Work.
    ASSERT_TRUE(setup("MOVEGROUP=Empty;AFTERGROUP=Other;"));
    ASSERT_TRUE(setup("MOVEGROUP=Play;"));
    EXPECT_EQ(lsF(dir), ".\n..\nPlay\nOther\nEmpty\nWork\n");
    // A member moved to the end of its group (taken out and put back).
    ASSERT_TRUE(setup("ADDOBJECTHANDLETOGROUP=" + digits(a) + ",Empty;"));
    // The file was added to Empty first because leaving its last group would send it to the misc
    // group. Work goes from a, b to b here, and adding a again gives b, a.
    ASSERT_TRUE(setup("UNGROUPOBJECTHANDLE=" + digits(a) + ",Work;"));
    ASSERT_TRUE(setup("ADDOBJECTHANDLETOGROUP=" + digits(a) + ",Work;"));
    EXPECT_EQ(lsF(dir + "/Work"), ".\n..\nb.txt\na.txt\n");
}

// Programs nobody here wrote find and open members through the mount.
TEST_F(Mounted, StandardProgramsListAndOpenMembers) {
    // Written straight to the real directory, so cat below proves that the mount leads to the
    // current contents.
    std::ofstream(folderPath + "/a.txt") << "alpha\n";
    RunResult found = runProgram({"/usr/bin/find", mnt, "-name", "a.txt"}, {}, scratch.path());
    EXPECT_EQ(found.status, 0) << found.err;
    // The file is in Work alone, so exactly one path may come back. The zero status above also
    // means that find walked the whole mount without an error.
    EXPECT_EQ(found.out, dir + "/Work/a.txt\n");
    RunResult cat = runProgram({"/bin/cat", dir + "/Work/a.txt"}, {}, scratch.path());
    EXPECT_EQ(cat.out, "alpha\n") << cat.err;
    // The two kinds of entries are tried: b.txt is a link whose target is the member's real path,
    // while Calc has no file of its own and reads as a text description.
    RunResult py = runProgram({"/usr/bin/python3", "-c", "import os,sys; p=sys.argv[1]; print(os.readlink(p + '/Work/b.txt')); "
                                                "print(open(p + '/Play/Calc').read(), end='')",
                               dir},
                              {}, scratch.path());
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out.substr(0, py.out.find('\n')), folderPath + "/b.txt");
    EXPECT_NE(py.out.find("class: VellProgram\n"), std::string::npos) << py.out;
}

// The shell killed while a program holds a file of the mount open: the program gets an error, not
// a hang, and the mount goes with its server.
TEST_F(Mounted, ShellKilledEndsTheMount) {
    int fd = ::open((dir + "/Play/Calc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // A directory is held open as well, since a path would no longer reach the dead mount once it
    // is detached. The descriptor still does.
    int dirFd = ::open((dir + "/Work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0) << std::strerror(errno);
    // SIGKILL cannot be caught, so the shell has no chance to unmount anything itself.
    session.stopShell(SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !mounted(mnt); }, 120000)) << "the mount outlived the shell";
    auto reading = std::async(std::launch::async, [fd] {
        char buf[64];
        // errno belongs to the thread that made the call, so it has to be handed back as the
        // result. A read that succeeds gives 0 and fails the check below.
        return ::read(fd, buf, sizeof buf) < 0 ? errno : 0;
    });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "a read hung";
    int error = reading.get();
    EXPECT_TRUE(error == ENOTCONN || error == EIO) << std::strerror(error);
    struct stat st;
    // Without following the link, a failure here can come only from the mount and not from the
    // file the entry points to.
    EXPECT_NE(::fstatat(dirFd, "a.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(errno == ENOTCONN || errno == EIO) << std::strerror(errno);
    ::close(fd);
    ::close(dirFd);
}

} // namespace
} // namespace vtest
