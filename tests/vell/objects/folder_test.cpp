// Folders: populate through vellAddToContent, vanished objects, the awake contents walk, paths and
// the containing folder, abstract objects in their folder.
#include <set>
#include <thread>
#include <vector>

#include "fixture.h"

using vtest::ObjectModelTest;

namespace {
std::set<std::string> titles(VellFolder* f) {
    std::set<std::string> out;
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o)) out.insert(o->vellQueryTitle());
    return out;
}
} // namespace

TEST_F(ObjectModelTest, PopulatePassesEveryObjectThroughAddToContentOnce) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    auto* f = makeFolder("Watched", "ExTest");
    ASSERT_NE(f, nullptr);
    std::string dir = f->vellQueryPath();
    const char* files[] = {"a.txt", "b", ".hidden", "with space", "new\nline"};
    for (const char* n : files) writeFile(dir + "/" + n);
    std::filesystem::create_directory(dir + "/sub");
    ASSERT_NE(VellCreateObject("VellProgram", "Prog", "", dir.c_str(), 0), 0u); // abstract, joins at once
    auto added = testExport<int (*)(const char*)>("ExTestAddCount");
    auto total = testExport<int (*)()>("ExTestAddTotal");

    ASSERT_TRUE(f->vellPopulate());
    ASSERT_TRUE(f->vellPopulate()); // a second populate adds nothing twice
    for (const char* n : files) EXPECT_EQ(added(n), 1) << n;
    EXPECT_EQ(added("sub"), 1);
    EXPECT_EQ(added("Prog"), 1);
    EXPECT_EQ(total(), 7);
    EXPECT_EQ(f->vellQueryContentCount(), 7u);
    EXPECT_TRUE(f->vellIsPopulated());
    EXPECT_EQ(titles(f), (std::set<std::string>{"a.txt", "b", ".hidden", "with space", "new\nline", "sub", "Prog"}));
}

TEST_F(ObjectModelTest, ObjectsThatDisappearPassDeleteFromContent) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    auto* f = makeFolder("Shrinking", "ExTest");
    std::string dir = f->vellQueryPath();
    writeFile(dir + "/stay");
    writeFile(dir + "/go");
    ASSERT_TRUE(f->vellPopulate());
    HOBJECT goHandle = VellQueryObjectHandle((dir + "/go").c_str());
    std::filesystem::remove(dir + "/go");
    writeFile(dir + "/arrived");
    ASSERT_TRUE(f->vellPopulate());
    EXPECT_EQ(testExport<int (*)()>("ExTestDeleteCount")(), 1);
    EXPECT_EQ(titles(f), (std::set<std::string>{"stay", "arrived"}));
    EXPECT_EQ(VellQueryObject(goHandle), nullptr);
    EXPECT_EQ(testExport<int (*)(const char*)>("ExTestAddCount")("arrived"), 1);
}

// A vanished object that someone still holds leaves the tables at once and stays readable, and
// initialised, for its holder; it is uninitialised and freed when the last holder lets go, not kept
// until the model ends.
TEST_F(ObjectModelTest, AVanishedObjectIsFreedWhenItsLastHolderLetsGo) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    auto uninits = testExport<int (*)()>("ExTestUnInitCount");
    auto freed = testExport<int (*)()>("ExTestFreedCount");
    enum class Hold { Lock, UseItem, Ref };
    const struct {
        const char* name;
        Hold hold;
    } cases[] = {{"lock", Hold::Lock}, {"use item", Hold::UseItem}, {"counted reference", Hold::Ref}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VellUseItem item{VELL_USAGE_LINK, nullptr}; // a holder of its own kind (a record note is the object's)
        VellObjectRef ref;
        VellObject* o = nullptr;
        const int uninitBefore = uninits(), freedBefore = freed();
        {
            VellObjectScope lookups; // what the look-ups below hold goes at its end
            auto* f = makeFolder(c.name);
            ASSERT_NE(f, nullptr);
            std::string dir = f->vellQueryPath();
            HOBJECT h = VellCreateObject("ExTest", "held", "", dir.c_str(), 0);
            ASSERT_NE(h, 0u);
            ASSERT_TRUE(f->vellPopulate());
            o = VellQueryObject(h);
            ASSERT_NE(o, nullptr);
            if (c.hold == Hold::Lock)
                o->vellLockObject();
            else if (c.hold == Hold::UseItem)
                ASSERT_TRUE(o->vellAddToObjUseList(&item));
            else
                ref = VellObjectRef(o);
            std::filesystem::remove(dir + "/held");
            ASSERT_TRUE(f->vellPopulate());
            EXPECT_EQ(titles(f), std::set<std::string>{});
            EXPECT_EQ(VellQueryObject(h), nullptr);
        }
        // Only the holder holds it now: readable, initialised, not freed.
        EXPECT_EQ(o->vellQueryTitle(), "held");
        EXPECT_EQ(uninits(), uninitBefore);
        EXPECT_EQ(freed(), freedBefore);
        {
            VellObjectScope letGo;
            if (c.hold == Hold::Lock)
                EXPECT_EQ(o->vellUnlockObject(), 0u);
            else if (c.hold == Hold::UseItem)
                EXPECT_TRUE(o->vellDeleteFromObjUseList(&item));
            else
                ref = VellObjectRef();
        }
        EXPECT_EQ(uninits(), uninitBefore + 1);
        EXPECT_EQ(freed(), freedBefore + 1);
    }
}

// An object deleted while held is out of the tables at once and freed when its holder lets go; one
// nobody holds beyond the deleter's own look-up is freed when that look-up's scope ends.
TEST_F(ObjectModelTest, ADeletedObjectIsFreedWithItsLastHold) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    auto freed = testExport<int (*)()>("ExTestFreedCount");
    auto* f = makeFolder("Deleting");
    ASSERT_NE(f, nullptr);
    const std::string dir = f->vellQueryPath();
    HOBJECT locked = 0, plain = 0;
    {
        VellObjectScope making; // the creation's own look-ups go at its end
        locked = VellCreateObject("ExTest", "locked", "", dir.c_str(), 0);
        plain = VellCreateObject("ExTest", "plain", "", dir.c_str(), 0);
    }
    ASSERT_NE(locked, 0u);
    ASSERT_NE(plain, 0u);
    const int before = freed();
    VellObject* o = nullptr;
    {
        VellObjectScope scope;
        o = VellQueryObject(locked);
        ASSERT_NE(o, nullptr);
        o->vellLockObject();
        EXPECT_TRUE(o->vellDelete());
        EXPECT_EQ(VellQueryObject(locked), nullptr);
        ASSERT_NE(VellQueryObject(plain), nullptr);
        EXPECT_TRUE(VellQueryObject(plain)->vellDelete());
        EXPECT_EQ(freed(), before); // the scope still holds both
    }
    EXPECT_EQ(freed(), before + 1); // the plain one; the locked one stays readable
    EXPECT_EQ(o->vellQueryTitle(), "locked");
    {
        VellObjectScope scope;
        EXPECT_EQ(o->vellUnlockObject(), 0u);
    }
    EXPECT_EQ(freed(), before + 2);
}

// A populate that finds objects while another thread deletes them must not add a deleted one back:
// the folder's contents would keep a freed object (a view closing later read freed memory).
TEST_F(ObjectModelTest, APopulateRacingDeletesKeepsNoDeletedObject) {
    auto* f = makeFolder("Emptying");
    std::string dir = f->vellQueryPath();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < 150; ++i) writeFile(dir + "/r" + std::to_string(round) + "_" + std::to_string(i));
        ASSERT_TRUE(f->vellPopulate());
        std::vector<VellObject*> victims;
        for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o))
            if (o->vellQueryTitle().find('_') != std::string::npos) victims.push_back(o);
        // Held, as a view's record holds what it shows, so each pointer stays valid until let go.
        for (VellObject* o : victims) o->vellLockObject();
        std::thread reader([f] { f->vellPopulate(); });
        for (VellObject* o : victims) EXPECT_TRUE(o->vellDelete());
        reader.join();
        for (VellObject* o : victims) o->vellUnlockObject();
        // The reader may have listed a file just before it went and made a new object for it; the
        // next look drops such an object, while a deleted one added back is freed memory to it.
        ASSERT_TRUE(f->vellPopulate());
        EXPECT_EQ(f->vellQueryContentCount(), 0u);
        EXPECT_EQ(titles(f), std::set<std::string>{});
    }
}

TEST_F(ObjectModelTest, PathsAndContainingFolders) {
    auto* outer = makeFolder("Outer");
    ASSERT_NE(outer, nullptr);
    HOBJECT innerH = VellCreateObject("VellFolder", "Inner", "", outer->vellQueryPath().c_str(), 0);
    auto* inner = dynamic_cast<VellFolder*>(VellQueryObject(innerH));
    ASSERT_NE(inner, nullptr);
    char path[VELL_MAX_PATH];
    ASSERT_TRUE(inner->vellQueryFullPath(path, sizeof path));
    EXPECT_EQ(std::string(path), desktopPath() + "/Outer/Inner");
    EXPECT_EQ(inner->vellQueryFolder(), outer);
    EXPECT_EQ(outer->vellQueryFolder(), desktop_);
    EXPECT_EQ(desktop_->vellQueryFolder(), nullptr);
    char small[8];
    EXPECT_FALSE(inner->vellQueryFullPath(small, sizeof small)); // cut, and says so
    EXPECT_EQ(std::strlen(small), 7u);
    ASSERT_TRUE(inner->vellQueryFilename(path, sizeof path, FALSE));
    EXPECT_STREQ(path, "Inner");

    HOBJECT prog = VellCreateObject("VellProgram", "Tool", "", "<VELL_DESKTOP>", 0);
    EXPECT_EQ(VellQueryObject(prog)->vellQueryFolder(), desktop_);
    EXPECT_TRUE(desktop_->vellPopulate());
    EXPECT_TRUE(titles(desktop_).count("Tool"));
    EXPECT_TRUE(titles(desktop_).count("Outer"));
}

// The walk a slice at a time gives the same objects in the same order as one at a time, with the
// handles the objects answer (files a populate woke get theirs on the way), and stops at an object
// that left.
TEST_F(ObjectModelTest, ContentsInSlicesFollowTheWalkWithTheirHandles) {
    auto* f = makeFolder("Sliced");
    ASSERT_NE(f, nullptr);
    std::string dir = f->vellQueryPath();
    for (int i = 0; i < 7; ++i) writeFile(dir + "/f" + std::to_string(i));
    ASSERT_NE(VellCreateObject("VellProgram", "Prog", "", dir.c_str(), 0), 0u);
    ASSERT_TRUE(f->vellPopulate());
    std::vector<VellObject*> walked;
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o)) walked.push_back(o);
    ASSERT_EQ(walked.size(), 8u);

    std::vector<VellObject*> sliced;
    std::vector<HOBJECT> handles;
    VellObject* objects[3];
    HOBJECT got[3];
    VellObject* prev = nullptr;
    while (ULONG n = f->vellQueryContents(prev, 3, objects, got)) {
        ASSERT_LE(n, 3u);
        sliced.insert(sliced.end(), objects, objects + n);
        handles.insert(handles.end(), got, got + n);
        prev = objects[n - 1];
    }
    EXPECT_EQ(sliced, walked);
    for (size_t i = 0; i < sliced.size(); ++i) {
        EXPECT_NE(handles[i], 0u) << sliced[i]->vellQueryTitle();
        EXPECT_EQ(handles[i], sliced[i]->vellQueryHandle()) << sliced[i]->vellQueryTitle();
        EXPECT_EQ(VellQueryObject(handles[i]), sliced[i]);
    }

    // After an object that left the contents, nothing: the caller starts again.
    VellObject* gone = nullptr;
    for (VellObject* o : walked)
        if (o->vellQueryTitle() != "Prog") gone = o;
    ASSERT_NE(gone, nullptr);
    std::filesystem::remove(dir + "/" + gone->vellQueryTitle());
    ASSERT_TRUE(f->vellPopulate());
    EXPECT_EQ(f->vellQueryContents(gone, 3, objects, got), 0u); // compared, never read
    EXPECT_EQ(f->vellQueryContents(nullptr, 3, objects, got), 3u);
}

TEST_F(ObjectModelTest, DesktopIsADirectoryUnderHomeWithItsObjectId) {
    EXPECT_EQ(desktopPath(), std::string(VellHomeDir()) + "/Desktop");
    EXPECT_TRUE(std::filesystem::is_directory(desktopPath()));
    HOBJECT h = 0;
    ULONG size = sizeof h;
    ASSERT_TRUE(VellPrfQueryData(VELL_APP_LOCATION, VELL_DESKTOP_ID, &h, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(h, desktop_->vellQueryHandle());
    EXPECT_TRUE(desktop_->vellQueryStyle() & VELL_STYLE_NODELETE);
    EXPECT_FALSE(VellDestroyObject(h));
    EXPECT_STREQ(desktop_->vellGetClass()->vellclsQueryTitle(), "Desktop");
}

TEST_F(ObjectModelTest, FolderSettingsAreKeptPerView) {
    auto* f = makeFolder("Settings");
    EXPECT_TRUE(f->vellSetFldrAttr(0x40, VELL_OPEN_CONTENTS));
    EXPECT_TRUE(f->vellSetFldrFont("10.Sans", VELL_OPEN_DETAILS));
    EXPECT_EQ(f->vellQueryFldrAttr(VELL_OPEN_CONTENTS), 0x40u);
    EXPECT_EQ(f->vellQueryFldrAttr(VELL_OPEN_TREE), 0u);
    EXPECT_EQ(f->vellQueryFldrFont(VELL_OPEN_DETAILS), "10.Sans");
}

TEST_F(ObjectModelTest, ConcurrentPopulatesAddEachObjectOnce) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    auto* f = makeFolder("Busy", "ExTest");
    std::string dir = f->vellQueryPath();
    for (int i = 0; i < 200; ++i) writeFile(dir + "/f" + std::to_string(i));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([f] { f->vellPopulate(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(testExport<int (*)()>("ExTestAddTotal")(), 200);
    EXPECT_EQ(f->vellQueryContentCount(), 200u);
    for (int i = 0; i < 200; i += 37) EXPECT_EQ(testExport<int (*)(const char*)>("ExTestAddCount")(("f" + std::to_string(i)).c_str()), 1);
}
