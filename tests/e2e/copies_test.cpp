// Copies of Vantrel folders through the shell and `vell`: a folder made from a template has the
// template's groups emptied; a plain copy and a move to another file system carry the groups'
// attribute byte for byte; a folder too large for the attribute carries its saved state.
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "../vell/sys/other_fs.h"
#include "host/client.h"
#include "vantrel_fixture.h"

namespace vtest {
namespace {

const char* const kAttribute = "user.VANTREL.CONTENTLIST";

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string pathOf(const std::string& object) {
    VellClientObjectInfo info;
    EXPECT_TRUE(VellClientQueryObject(object.c_str(), &info)) << VellClientErrorText();
    return info.path;
}

std::string attribute(const std::string& path) {
    std::string v(65536, '\0');
    ssize_t n = getxattr(path.c_str(), kAttribute, v.data(), v.size());
    v.resize(n < 0 ? 0 : size_t(n));
    return v;
}

// The attribute once the saver thread has written the group titled last (saves are deferred, so
// reading right after a change may see the state before it); waits up to 10 s.
std::string savedAttribute(const std::string& path, const std::string& last) {
    const std::string tail = last + std::string(1, '\0');
    std::string v;
    for (int i = 0; i < 100; ++i) {
        v = attribute(path);
        if (v.size() >= tail.size() && v.compare(v.size() - tail.size(), tail.size(), tail) == 0) break;
        usleep(100000);
    }
    return v;
}

class Copies : public VantrelShell {
  protected:
    // A new ExVantrel folder in location; its handle.
    std::string makeVantrel(const std::string& title, const std::string& location, const std::string& setup = "") {
        RunResult r = session.vell({"create", "ExVantrel", title, setup, location});
        EXPECT_EQ(r.status, 0) << r.err;
        return firstLine(r.out);
    }
    // Three groups holding members, in folder f: A {x, y}, B {}, C {z}, and the misc group first.
    void fillThreeGroups(const std::string& f) {
        for (const char* g : {"A", "B", "C"}) EXPECT_TRUE(setup(std::string("NEWGROUP=") + g + ";", f));
        for (const char* m : {"x", "y"})
            EXPECT_TRUE(setup(std::string("CREATEOBJECT=") + m + ";CLASS=VellDataFile;INGROUP=A;", f));
        EXPECT_TRUE(setup("CREATEOBJECT=z;CLASS=VellDataFile;INGROUP=C;", f));
    }
    RunResult vell(const std::vector<std::string>& args) const { return session.vell(args); }
};

TEST_F(Copies, AFolderFromATemplateHasTheTemplatesGroupsEmptied) {
    std::string templ = makeVantrel("Model", "<VELL_DESKTOP>", "TEMPLATE=YES;");
    fillThreeGroups(templ);
    auto before = groups(templ);
    ASSERT_EQ(before.size(), 4u);

    RunResult r = vell({"from-template", templ, "<VELL_DESKTOP>", "Made"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string made = firstLine(r.out);
    auto after = groups(made);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].title, before[i].title);
        EXPECT_TRUE(after[i].members.empty()) << after[i].title;
    }
    EXPECT_EQ(groups(templ), before); // the template keeps its own
}

TEST_F(Copies, ACopyAndAMoveToAnotherFileSystemCarryTheAttributeByteForByte) {
    RunResult box = vell({"create", "VellFolder", "Box", "", "<VELL_DESKTOP>"});
    ASSERT_EQ(box.status, 0) << box.err;
    std::string boxPath = pathOf(firstLine(box.out));
    std::string inner = makeVantrel("Inner", boxPath);
    fillThreeGroups(inner);
    auto groupsBefore = groups(inner);
    const std::string innerPath = pathOf(inner);
    const std::string bytes = savedAttribute(innerPath, "C");
    ASSERT_GT(bytes.size(), 4u);

    RunResult copied = vell({"copy", boxPath, "<VELL_DESKTOP>"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    const std::string copyInner = pathOf(firstLine(copied.out)) + "/Inner";
    EXPECT_EQ(attribute(copyInner), bytes);
    EXPECT_EQ(groups(copyInner), groupsBefore); // of its class, with the same groups

    OtherFs other(testHome() + "/Desktop/Elsewhere");
    if (!other.available()) {
        GTEST_SKIP() << other.whyNot();
    }
    RunResult moved = vell({"move", inner, other.path()});
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(firstLine(moved.out), inner); // the same object, elsewhere
    EXPECT_EQ(pathOf(inner), other.path() + "/Inner");
    EXPECT_EQ(attribute(other.path() + "/Inner"), bytes);
    EXPECT_FALSE(std::filesystem::exists(innerPath));
    EXPECT_EQ(groups(inner), groupsBefore);
}

TEST_F(Copies, AFolderTooLargeForTheAttributeCarriesItsSavedState) {
    RunResult box = vell({"create", "VellFolder", "LargeBox", "", "<VELL_DESKTOP>"});
    ASSERT_EQ(box.status, 0) << box.err;
    std::string boxPath = pathOf(firstLine(box.out));
    std::string big = makeVantrel("Big", boxPath);
    const std::string bigPath = pathOf(big);
    for (int i = 0; i < 2000; ++i) std::ofstream(bigPath + "/m" + std::to_string(i));
    std::vector<VellClientContent> contents;
    ASSERT_TRUE(VellClientListContents(big.c_str(), &contents)) << VellClientErrorText();
    ASSERT_EQ(contents.size(), 2000u);
    auto before = groups(big);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].members.size(), 2000u);

    RunResult copied = vell({"copy", boxPath, "<VELL_DESKTOP>"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    const std::string copyBig = pathOf(firstLine(copied.out)) + "/Big";
    EXPECT_EQ(groups(copyBig), before);
}

} // namespace
} // namespace vtest
