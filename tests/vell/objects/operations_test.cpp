// Operations: create with its options, copy, move, shadow, create from template, destroy, and
// hostile titles that must never leave their folder.
#include <set>

#include "fixture.h"

using vtest::ObjectModelTest;
namespace fs = std::filesystem;

namespace {
// Passing null starts the walk, passing the last object gets the next one, and a null result ends
// it. The match is by pointer, so a different object with the same title does not count.
bool contains(VellFolder* f, VellObject* o) {
    for (VellObject* c = f->vellQueryContent(nullptr); c; c = f->vellQueryContent(c))
        if (c == o) return true;
    return false;
}

// Lists one level of the directory by bare file name. The set makes comparisons independent of the
// order in which the file system returns entries. A missing directory makes the iterator throw,
// which fails the test rather than giving an empty set.
std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}
} // namespace

TEST_F(ObjectModelTest, CopyMakesANewFileAndObjectInTheTarget) {
    auto* target = makeFolder("Target");
    writeFile(desktopPath() + "/doc.txt", "content");
    VellObject* doc = VellQueryObjectById((desktopPath() + "/doc.txt").c_str());
    ASSERT_NE(doc, nullptr);
    // Saved before the copy is made, so that reading it back from the copy below shows that
    // vellCopy carried the state over.
    ASSERT_TRUE(doc->vellSaveString("App", 1, "state"));
    // The target is populated while it is still empty. The test does not populate it again, so
    // finding the copy there later checks what vellCopy did to the folder's contents.
    target->vellPopulate();

    // TRUE asks for the new object to come back locked, which is why its lock count is expected to
    // be 1 below.
    VellObject* copy = doc->vellCopy(target, TRUE);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->vellQueryHandle(), doc->vellQueryHandle());
    EXPECT_EQ(copy->vellQueryLockCount(), 1u);
    std::ifstream in(target->vellQueryPath() + "/doc.txt");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "content");
    EXPECT_TRUE(fs::exists(desktopPath() + "/doc.txt"));
    EXPECT_TRUE(contains(target, copy));
    EXPECT_EQ(copy->vellQueryFolder(), target);
    char state[16];
    // The size goes in as the capacity of the buffer, so it has to be set before the call.
    ULONG size = sizeof state;
    EXPECT_TRUE(copy->vellRestoreString("App", 1, state, &size)); // the state came along
    // A second copy into the same folder gets a free name.
    VellObject* second = doc->vellCopy(target, FALSE);
    ASSERT_NE(second, nullptr);
    // The first copy already holds "doc.txt" in the target. The number goes after the whole name,
    // extension included, not before ".txt".
    EXPECT_EQ(second->vellQueryTitle(), "doc.txt (2)");
}

TEST_F(ObjectModelTest, CopyOfAFolderBringsItsFilesAndAbstractObjects) {
    auto* src = makeFolder("Src");
    auto* dest = makeFolder("Dest");
    writeFile(src->vellQueryPath() + "/inside.txt");
    // The program is abstract: it belongs to Src without being a file that a plain directory copy
    // would bring along. The copy therefore has to recreate it separately from inside.txt.
    ASSERT_NE(VellCreateObject("VellProgram", "Runner", "EXENAME=/bin/true;", src->vellQueryPath().c_str(), 0), 0u);
    // The cast gives null both when the copy fails and when the result is not a folder, so the one
    // assertion below covers both.
    auto* copy = dynamic_cast<VellFolder*>(src->vellCopy(dest, FALSE));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(fs::exists(dest->vellQueryPath() + "/Src/inside.txt"));
    copy->vellPopulate();
    std::set<std::string> t;
    for (VellObject* o = copy->vellQueryContent(nullptr); o; o = copy->vellQueryContent(o)) t.insert(o->vellQueryTitle());
    // Comparing whole sets catches a missing object and an unexpected one alike. Two objects with
    // the same title would collapse into one entry and go unnoticed.
    EXPECT_EQ(t, (std::set<std::string>{"inside.txt", "Runner"}));
    // Never into itself.
    EXPECT_EQ(src->vellCopy(src, FALSE), nullptr);
}

TEST_F(ObjectModelTest, MoveChangesFolderAndKeepsTheHandle) {
    auto* a = makeFolder("A");
    auto* b = makeFolder("B");
    writeFile(a->vellQueryPath() + "/moving.txt");
    a->vellPopulate();
    b->vellPopulate();
    VellObject* o = VellQueryObjectById((a->vellQueryPath() + "/moving.txt").c_str());
    HOBJECT h = o->vellQueryHandle();
    // The program has no file to rename, so moving it exercises a different path from moving.txt,
    // where the file on disk has to change directory too.
    HOBJECT prog = VellCreateObject("VellProgram", "P", "", a->vellQueryPath().c_str(), 0);

    ASSERT_TRUE(o->vellMoveObject(b));
    ASSERT_TRUE(VellQueryObject(prog)->vellMoveObject(b));
    EXPECT_FALSE(fs::exists(a->vellQueryPath() + "/moving.txt"));
    EXPECT_TRUE(fs::exists(b->vellQueryPath() + "/moving.txt"));
    EXPECT_FALSE(contains(a, o));
    EXPECT_TRUE(contains(b, o));
    EXPECT_TRUE(contains(b, VellQueryObject(prog)));
    EXPECT_EQ(o->vellQueryFolder(), b);
    EXPECT_EQ(o->vellQueryHandle(), h);
    // Moving a folder carries its contents' paths along, across a restart too.
    ASSERT_TRUE(b->vellMoveObject(a));
    // The object o was not moved itself this time; its folder B was. Its path must still follow,
    // from B/moving.txt to A/B/moving.txt.
    EXPECT_EQ(dynamic_cast<VellFileSystem*>(o)->vellQueryPath(), a->vellQueryPath() + "/B/moving.txt");
    restart();
    // Objects are looked up again after a restart, by handle or by path. The pointers taken before
    // it belong to the earlier model and must not be used here.
    auto* again = dynamic_cast<VellFileSystem*>(VellQueryObject(h));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->vellQueryPath(), desktopPath() + "/A/B/moving.txt");
    EXPECT_EQ(VellQueryObject(prog)->vellQueryFolder()->vellQueryTitle(), "B");
    auto* a2 = dynamic_cast<VellFolder*>(VellQueryObjectById((desktopPath() + "/A").c_str()));
    // B now lies inside A, so moving A into B would make the folder its own descendant. The move
    // has to be refused.
    EXPECT_FALSE(a2->vellMoveObject(dynamic_cast<VellFolder*>(VellQueryObjectById((desktopPath() + "/A/B").c_str()))));
}

TEST_F(ObjectModelTest, ShadowLinksToTheOriginalAndFollowsItsMoves) {
    auto* a = makeFolder("Home");
    auto* b = makeFolder("Away");
    writeFile(a->vellQueryPath() + "/orig.txt");
    VellObject* orig = VellQueryObjectById((a->vellQueryPath() + "/orig.txt").c_str());
    VellObject* s = orig->vellCreateShadow(b, TRUE);
    ASSERT_NE(s, nullptr);
    auto* shadow = dynamic_cast<VellShadow*>(s);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->vellQueryTitle(), "orig.txt");
    EXPECT_EQ(shadow->vellQueryShadowedObject(), orig);
    EXPECT_TRUE(shadow->vellQueryStyle() & VELL_STYLE_NOSHADOW);
    // The NOSHADOW style checked above is what this call runs into: a shadow cannot be shadowed in
    // turn, and the result is null.
    EXPECT_EQ(shadow->vellCreateShadow(a, FALSE), nullptr);
    EXPECT_EQ(shadow->vellQueryFolder(), b);
    EXPECT_TRUE(fs::exists(a->vellQueryPath() + "/orig.txt")); // no file was made or moved
    EXPECT_EQ(entries(b->vellQueryPath()), std::set<std::string>{});

    // The original moves from Home to the desktop after the shadow was made. A shadow that
    // remembered the old path would fail to find it after the restart below.
    ASSERT_TRUE(orig->vellMoveObject(desktop_));
    // Read before the restart, because the handle is what finds the shadow again afterwards.
    HOBJECT sh = shadow->vellQueryHandle();
    restart();
    auto* again = dynamic_cast<VellShadow*>(VellQueryObject(sh));
    ASSERT_NE(again, nullptr);
    VellObject* target = again->vellQueryShadowedObject();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(dynamic_cast<VellFileSystem*>(target)->vellQueryPath(), desktopPath() + "/orig.txt");
}

TEST_F(ObjectModelTest, CreateFromTemplateMakesANonTemplateCopy) {
    auto* target = makeFolder("Made");
    HOBJECT th = VellCreateObject("VellFolder", "Folder Template", "TEMPLATE=YES;", VELL_DESKTOP_ID, 0);
    VellObject* tmpl = VellQueryObject(th);
    ASSERT_TRUE(tmpl->vellQueryStyle() & VELL_STYLE_TEMPLATE);
    // The profile key is the class name, a colon and the handle in decimal, so a handle of 66
    // would give "VellFolder:66". The stored value is the handle again.
    std::string key = "VellFolder:" + std::to_string(th);
    HOBJECT listed = 0;
    ULONG size = sizeof listed;
    ASSERT_TRUE(VellPrfQueryData(VELL_APP_TEMPLATES, key.c_str(), &listed, &size));
    EXPECT_EQ(listed, th);

    VellObject* made = tmpl->vellCreateFromTemplate(target, TRUE);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->vellQueryStyle() & VELL_STYLE_TEMPLATE);
    EXPECT_TRUE(fs::is_directory(target->vellQueryPath() + "/Folder Template"));
    std::string madeKey = "VellFolder:" + std::to_string(made->vellQueryHandle());
    // The copy must not inherit the template's listing any more than its style, so a lookup under
    // its own handle finds nothing.
    EXPECT_FALSE(VellPrfQueryData(VELL_APP_TEMPLATES, madeKey.c_str(), &listed, &size));
    EXPECT_EQ(made->vellCreateFromTemplate(target, FALSE), nullptr); // not a template
    // Destroying the template removes its entry.
    ASSERT_TRUE(VellDestroyObject(th));
    // The earlier queries were given the address of size, so it is set to the full capacity again
    // before it is reused.
    size = sizeof listed;
    EXPECT_FALSE(VellPrfQueryData(VELL_APP_TEMPLATES, key.c_str(), &listed, &size));
}

TEST_F(ObjectModelTest, DestroySendsDataFilesToTheTrash) {
    writeFile(desktopPath() + "/old report.txt", "keep me");
    HOBJECT h = VellQueryObjectHandle((desktopPath() + "/old report.txt").c_str());
    desktop_->vellPopulate();
    ASSERT_TRUE(VellDestroyObject(h));
    EXPECT_FALSE(fs::exists(desktopPath() + "/old report.txt"));
    EXPECT_TRUE(fs::exists(trashFiles() + "/old report.txt"));
    std::ifstream info(xdg_ + "/Trash/info/old report.txt.trashinfo");
    std::string line, all;
    while (std::getline(info, line)) all += line + "\n";
    // The blank in the name is stored as %20, while the trashed file itself keeps the blank. The
    // search stops after "DeletionDate=" because the time differs from run to run.
    EXPECT_NE(all.find("[Trash Info]\nPath=" + desktopPath() + "/old%20report.txt\nDeletionDate="), std::string::npos);
    EXPECT_EQ(VellQueryObject(h), nullptr);
    // A second file of that name gets its own place in the trash.
    writeFile(desktopPath() + "/old report.txt", "second");
    ASSERT_TRUE(VellDestroyObject(VellQueryObjectHandle((desktopPath() + "/old report.txt").c_str())));
    // In the trash the number follows the name as ".2", unlike the " (2)" that a copy in a folder
    // gets.
    EXPECT_TRUE(fs::exists(trashFiles() + "/old report.txt.2"));
}

TEST_F(ObjectModelTest, DestroyingAFolderTakesItsContents) {
    auto* f = makeFolder("Doomed");
    std::string dir = f->vellQueryPath();
    writeFile(dir + "/one.txt");
    fs::create_directory(dir + "/nested");
    writeFile(dir + "/nested/two.txt");
    HOBJECT prog = VellCreateObject("VellProgram", "P", "OBJECTID=<DOOMED_PROG>;", dir.c_str(), 0);
    // Taken while the folder still exists; f must not be used once the folder has been destroyed.
    HOBJECT fh = f->vellQueryHandle();
    desktop_->vellPopulate();
    ASSERT_TRUE(VellDestroyObject(fh));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::exists(trashFiles() + "/one.txt"));
    // Files from both levels land directly in the trash under their own names, with no "Doomed" or
    // "nested" directory around them.
    EXPECT_TRUE(fs::exists(trashFiles() + "/two.txt"));
    EXPECT_EQ(VellQueryObject(fh), nullptr);
    EXPECT_EQ(VellQueryObject(prog), nullptr);
    // The program's id must go along with its object, or the name would still lead to a dead
    // handle.
    EXPECT_EQ(VellQueryObjectHandle("<DOOMED_PROG>"), 0u);
    for (VellObject* o = desktop_->vellQueryContent(nullptr); o; o = desktop_->vellQueryContent(o))
        EXPECT_NE(o->vellQueryTitle(), "Doomed");
}

TEST_F(ObjectModelTest, HostileTitlesNeverLeaveTheirFolder) {
    auto* f = makeFolder("Jail");
    std::string dir = f->vellQueryPath();
    // Both strings are declared ahead of the table because it keeps their c_str() pointers. A
    // title of 300 letters is expected to become a name of 255.
    const std::string longTitle(300, 'a'), longName(255, 'a'); // file names end at 255 bytes
    struct Case {
        const char* title;
        const char* file; // nullptr: refused
    } cases[] = {
        {"../x", ".._x"}, {"a/b", "a_b"}, {"/etc/passwd", "_etc_passwd"}, {"line\nbreak", "line\nbreak"},
        {"..", nullptr},  {".", nullptr}, {"", nullptr}, {"$(touch pwned)", "$(touch pwned)"},
        {"semi;colon", "semi;colon"}, {longTitle.c_str(), longName.c_str()},
    };
    for (const auto& c : cases) {
        // Each title is tried as a directory and as a plain file, since the two classes create
        // different things on disk.
        for (const char* cls : {"VellFolder", "VellDataFile"}) {
            APIRET rc = 0;
            // An explicit empty title falls back to the class title; refuse the others by title.
            if (!*c.title) continue;
            HOBJECT h = VellCreateObject(cls, c.title, "", dir.c_str(), 0, &rc);
            if (!c.file) {
                EXPECT_EQ(h, 0u) << c.title;
                EXPECT_EQ(rc, VELLERR_BAD_TITLE) << c.title;
                continue;
            }
            ASSERT_NE(h, 0u) << c.title;
            auto* o = dynamic_cast<VellFileSystem*>(VellQueryObject(h));
            std::string p = o->vellQueryPath();
            EXPECT_EQ(p.substr(0, dir.size() + 1), dir + "/") << c.title;
            // Together with the check above, this proves that the object sits directly in the
            // folder: "../x" must give dir + "/.._x", with no further slash.
            EXPECT_EQ(p.find('/', dir.size() + 1), std::string::npos) << c.title;
            // Cuts off a " (2)" if the name was numbered. Without one, find returns npos and
            // substr keeps the whole path.
            EXPECT_EQ(p.substr(0, p.find(" (2)")), dir + "/" + c.file) << c.title;
            // Frees the name for the second class, and leaves the folder empty for the listing at
            // the end of the test.
            ASSERT_TRUE(VellDestroyObject(h));
        }
    }
    // Renames are held to the same rule.
    writeFile(dir + "/victim");
    VellObject* v = VellQueryObjectById((dir + "/victim").c_str());
    EXPECT_TRUE(v->vellSetTitle("../../escaped"));
    EXPECT_TRUE(fs::exists(dir + "/.._.._escaped"));
    EXPECT_FALSE(v->vellSetTitle(".."));
    EXPECT_FALSE(v->vellSetTitle(""));
    // Two levels above the folder is where "../../escaped" would have landed if its slashes had
    // been kept.
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path().parent_path() / "escaped"));
    // A relative path, so this looks in the working directory of the test, where a shell running
    // the title "$(touch pwned)" would have left the file.
    EXPECT_FALSE(fs::exists("pwned"));
    // The two refused renames must leave the name from the accepted one in place, with nothing
    // else beside it.
    EXPECT_EQ(entries(dir), std::set<std::string>{".._.._escaped"});
}

TEST_F(ObjectModelTest, CreateOptionsForAnExistingObjectId) {
    HOBJECT first = VellCreateObject("VellFolder", "First", "OBJECTID=<MINE>;", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    ASSERT_NE(first, 0u);
    APIRET rc = 0;
    // The clash is on the object id, not on the title: "Second" is free, yet nothing may be
    // created under it.
    EXPECT_EQ(VellCreateObject("VellFolder", "Second", "OBJECTID=<MINE>;", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS, &rc), 0u);
    EXPECT_EQ(rc, VELLERR_OBJECT_EXISTS);
    EXPECT_FALSE(fs::exists(desktopPath() + "/Second"));

    // The existing object is kept with its handle. The TITLE keyword decides the new name, so
    // First becomes Renamed and the title argument goes unused.
    HOBJECT updated = VellCreateObject("VellFolder", "Ignored", "OBJECTID=<MINE>;TITLE=Renamed;", VELL_DESKTOP_ID,
                                       VELL_CO_UPDATEIFEXISTS);
    EXPECT_EQ(updated, first);
    EXPECT_TRUE(fs::is_directory(desktopPath() + "/Renamed"));
    EXPECT_FALSE(fs::exists(desktopPath() + "/First"));

    // Replacing, unlike updating, gives a new handle. The old object and its directory go, and the
    // id then leads to the new one.
    HOBJECT replaced = VellCreateObject("VellFolder", "Fresh", "OBJECTID=<MINE>;", VELL_DESKTOP_ID, VELL_CO_REPLACEIFEXISTS);
    ASSERT_NE(replaced, 0u);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(VellQueryObject(first), nullptr);
    EXPECT_FALSE(fs::exists(desktopPath() + "/Renamed"));
    EXPECT_EQ(VellQueryObjectHandle("<MINE>"), replaced);

    EXPECT_EQ(VellCreateObject("VellFolder", "Lost", "", "<NO_SUCH_PLACE>", 0, &rc), 0u);
    EXPECT_EQ(rc, VELLERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(VellCreateObject("VellFolder", "Lost", "", (desktopPath() + "/missing").c_str(), 0, &rc), 0u);
}

TEST_F(ObjectModelTest, DestroyingALockedObjectLeavesTheHolderAValidPointer) {
    HOBJECT h = VellCreateObject("VellProgram", "Held", "OBJECTID=<HELD>;", VELL_DESKTOP_ID, 0);
    VellObject* held = VellQueryObject(h);
    // This lock keeps the memory behind held valid once the object has been destroyed and can no
    // longer be found by handle, id or folder.
    held->vellLockObject();
    desktop_->vellPopulate();
    ASSERT_TRUE(VellDestroyObject(h));
    EXPECT_EQ(VellQueryObject(h), nullptr);
    EXPECT_EQ(VellQueryObjectHandle("<HELD>"), 0u);
    for (VellObject* o = desktop_->vellQueryContent(nullptr); o; o = desktop_->vellQueryContent(o)) EXPECT_NE(o, held);
    EXPECT_EQ(held->vellQueryTitle(), "Held"); // the sanitizer build checks this is no freed memory
    // Gives back the lock taken above. The count drops to 0, so held must not be used after this.
    EXPECT_EQ(held->vellUnlockObject(), 0u);
}
