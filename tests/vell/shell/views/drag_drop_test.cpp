// Drag and drop between folder views: the operation the keys choose, the default by file system,
// templates, the shredder, and what a folder refuses.
#include <cstring>
#include <filesystem>

#include <QCoreApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QUrl>
#include <fstream>
#include <memory>

#include "host/objects/standard_ids.h"
#include "vell/ws/peer.h"
#include "host/ws/dragdrop.h"
#include "vell/shell/views/views_fixture.h"
#include "vell/sys/other_fs.h"

namespace {

namespace fs = std::filesystem;

// Makes folders and files on disk, opens views on them, drags a record between the views by script
// and then checks the disk, the folders' contents and what the views show. Three routes are taken:
// drag() goes through the window layer from record to target, the test for another program's files
// sends Qt drag events straight to the view, and the refusal table calls the folder's drag-over
// method with a hand-built drag. Views fill and update while the event loop runs, so positions and
// titles are waited for, whereas results on disk are checked as soon as the drop returns.
class DragDrop : public vtest::ViewsTest {
protected:
    // Drags the record titled title from one view's client onto the background of another's (or
    // onto the record titled onto there), with keys held.
    bool drag(HWND from, const std::string& title, HWND to, ULONG keys, const std::string& onto = "") {
        LONG x0, y0, x1, y1;
        // A view just opened may not have its records yet, so the source position is polled for; a
        // record that never appears makes the drag fail.
        if (!vtest::runQtUntil([&] { return centreOf(from, title, &x0, &y0); })) return false;
        if (onto.empty()) {
            VellRect rc{};
            VellQueryWindowRect(to, &rc);
            // Six units in from the right and bottom edges counts as background, which holds while
            // the few records of a test do not reach that corner.
            x1 = rc.xRight - 6;
            y1 = rc.yBottom - 6;
        } else if (!vtest::runQtUntil([&] { return centreOf(to, onto, &x1, &y1); })) {
            return false;
        }
        // The scripted drag answers with a window; only the intended target counts as success, so
        // a drop that ended elsewhere or nowhere gives false.
        return VellScriptedDrag(from, x0, y0, to, x1, y1, keys) == to;
    }
    // Walks the contents from the first object (asked for with null) to the end. The class name
    // must match exactly, so a shadow and a file with the same title are counted apart.
    static size_t countOf(VellFolder* f, const std::string& title, const char* cls) {
        size_t n = 0;
        for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o))
            n += o->vellQueryTitle() == title && !std::strcmp(o->vellGetClassName(), cls);
        return n;
    }
};

TEST_F(DragDrop, TheKeysChooseMoveCopyOrShadow) {
    VellFolder* a = makeFolder("A");
    VellFolder* b = makeFolder("B");
    HWND ca = clientOf(openView(a)), cb = clientOf(openView(b));
    struct Case {
        const char* file;
        ULONG keys;
        bool stays;       // still in A on disk
        bool fileInB;     // a file of that name in B on disk
        bool shadowInB;   // a shadow of it in B
    } cases[] = {
        {"moved.txt", VKF_SHIFT, false, true, false},
        {"copied.txt", VKF_CTRL, true, true, false},
        {"shadowed.txt", VKF_CTRL | VKF_SHIFT, true, false, true},
        {"default.txt", 0, false, true, false}, // one file system: the default moves
    };
    // The rows share the two folders, so each uses its own file name; what an earlier row left in
    // A or B cannot satisfy a later one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        ASSERT_NE(makeFile(a, k.file), nullptr);
        ASSERT_TRUE(vtest::runQtUntil([&] { return shows(ca, k.file); })) << ::testing::PrintToString(titles(ca)) << a->vellQueryContentCount();
        ASSERT_TRUE(drag(ca, k.file, cb, k.keys));
        EXPECT_EQ(fs::exists(a->vellQueryPath() + "/" + k.file), k.stays);
        EXPECT_EQ(fs::exists(b->vellQueryPath() + "/" + k.file), k.fileInB);
        // A shadow has no file of its own name in B, so it is looked for among the folder's
        // objects rather than on disk.
        EXPECT_EQ(countOf(b, k.file, "VellShadow"), k.shadowInB ? 1u : 0u);
        // Both views follow.
        EXPECT_TRUE(vtest::runQtUntil([&] { return shows(ca, k.file) == k.stays && shows(cb, k.file); }));
    }
}

TEST_F(DragDrop, ATemplateDraggedMakesANewObjectAndTheShredderDeletes) {
    VellFolder* a = makeFolder("A");
    VellFolder* b = makeFolder("B");
    // The shredder gets its well-known object ID here, and creation fails rather than reusing an
    // existing object, so the handle belongs to the one this test made.
    HOBJECT trashHandle = VellCreateObject("VellFolder", "Shredder", "OBJECTID=" VELL_ID_SHREDDER ";", VELL_DESKTOP_ID,
                                           VELL_CO_FAILIFEXISTS);
    ASSERT_NE(trashHandle, 0u);
    VellObject* pad = makeFile(a, "Letter.txt", "Dear ...");
    ASSERT_TRUE(pad && pad->vellSetup("TEMPLATE=YES;"));
    makeFile(a, "junk.txt");
    HWND ca = clientOf(openView(a)), cb = clientOf(openView(b));
    // The shredder lies on the desktop, so the desktop needs an open view before its record can be
    // a drop target.
    HWND desk = clientOf(openView(desktop_));

    ASSERT_TRUE(drag(ca, "Letter.txt", cb, 0));
    EXPECT_TRUE(fs::exists(a->vellQueryPath() + "/Letter.txt")) << "the template stays";
    EXPECT_TRUE(fs::exists(b->vellQueryPath() + "/Letter.txt"));
    // The new object is looked up by its path in B, which keeps it apart from the template of the
    // same name in A.
    VellObject* made = VellQueryObjectById((b->vellQueryPath() + "/Letter.txt").c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->vellQueryStyle() & VELL_STYLE_TEMPLATE) << "the new object is no template";

    ASSERT_TRUE(drag(ca, "junk.txt", desk, 0, "Shredder"));
    EXPECT_FALSE(fs::exists(a->vellQueryPath() + "/junk.txt"));
    EXPECT_TRUE(fs::exists(xdg_ + "/Trash/files/junk.txt")) << "dropped on the shredder: in the trash";
    EXPECT_TRUE(vtest::runQtUntil([&] { return !shows(ca, "junk.txt"); }));
}

TEST_F(DragDrop, TheDefaultCopiesAcrossFileSystems) {
    vtest::OtherFs other(desktop_->vellQueryPath() + "/Other");
    if (!other.available()) GTEST_SKIP() << other.whyNot();
    // Reading the desktop again makes the new directory known as an object, so that the lookup by
    // path below can find it.
    desktop_->vellPopulate();
    auto* o = dynamic_cast<VellFolder*>(VellQueryObjectById(other.path().c_str()));
    VellFolder* a = makeFolder("A");
    ASSERT_TRUE(o && a);
    makeFile(a, "far.txt");
    HWND ca = clientOf(openView(a)), co = clientOf(openView(o));
    // No keys are held, as in the "default.txt" row above, which moved; here the file must stay at
    // its source as well.
    ASSERT_TRUE(drag(ca, "far.txt", co, 0));
    EXPECT_TRUE(fs::exists(a->vellQueryPath() + "/far.txt"));
    EXPECT_TRUE(fs::exists(other.path() + "/far.txt"));
}

// Files another program drags in (text/uri-list) are copied into the folder under the pointer;
// that program keeps its files.
TEST_F(DragDrop, FilesFromAnotherProgramAreCopiedIn) {
    vtest::TempDir elsewhere("other-program");
    std::vector<std::string> paths;
    for (const char* n : {"song.ogg", "letter.txt"}) {
        paths.push_back(elsewhere.path() + "/" + n);
        std::ofstream(paths.back()) << n;
    }
    VellFolder* a = makeFolder("A");
    HWND ca = clientOf(openView(a));
    auto* view = qobject_cast<QListView*>(vell::ws::peerOf(ca));
    ASSERT_NE(view, nullptr);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(paths[0])), QUrl::fromLocalFile(QString::fromStdString(paths[1]))});
    // The point lies 8 pixels inside the bottom right corner of the viewport, clear of the
    // two-item drop's future records since the folder is still empty.
    QPoint at(view->viewport()->width() - 8, view->viewport()->height() - 8); // the background
    // The source offers both copy and move, so that the files stay behind is the folder's choice
    // and not forced by the offer.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    // Qt sends a drop only where the drag was accepted before, so the enter event comes first and
    // must be accepted. Both events are delivered synchronously, which lets them point at mime on
    // the stack.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string name = paths[i].substr(paths[i].rfind('/') + 1);
        EXPECT_TRUE(fs::exists(a->vellQueryPath() + "/" + name)) << name;
        EXPECT_TRUE(fs::exists(paths[i])) << "the other program keeps " << name;
    }
    EXPECT_TRUE(vtest::runQtUntil([&] { return shows(ca, "song.ogg") && shows(ca, "letter.txt"); }));
}

// What a folder answers over a drag, without a drag running: a table of drags.
TEST_F(DragDrop, WhatAFolderRefuses) {
    VellFolder* a = makeFolder("A");
    VellFolder* inner = makeFolder("Inner", a);
    VellObject* file = makeFile(a, "f.txt");
    ASSERT_TRUE(inner && file);
    // Fills an item as a host object's drag source would: the object's record serves as the item
    // ID and the rendering format is a string handle, which must be released along with the drag
    // info.
    auto itemFor = [](VellDragItem* it, VellObject* o, const char* rmf) {
        it->ulItemID = uintptr_t(VellQueryObjectRecord(o->vellQueryHandle()));
        it->hstrRMF = VellCreateStrHandle(rmf);
    };
    struct Case {
        const char* name;
        VellFolder* target;
        std::vector<VellObject*> objects;
        USHORT op;
        bool plainText; // one more item, not a host object
        USHORT indicator;
    } cases[] = {
        {"a file into another folder", inner, {file}, VDO_MOVE, false, VDOR_DROP},
        {"a folder into itself", a, {a}, VDO_COPY, false, VDOR_NODROPOP},
        {"a folder below itself", inner, {a}, VDO_MOVE, false, VDOR_NODROPOP},
        {"a move into the folder it is in", a, {file}, VDO_MOVE, false, VDOR_NODROPOP},
        {"a copy into the folder it is in", a, {file}, VDO_COPY, false, VDOR_DROP},
        {"a shadow of the folder in itself", a, {a}, VDO_LINK, false, VDOR_DROP},
        {"host objects mixed with plain text", inner, {file}, VDO_MOVE, true, VDOR_NEVERDROP},
        {"an operation nobody can name", inner, {file}, VDO_UNKNOWN, false, VDOR_NODROPOP},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The plain text item takes the last slot: one object plus text gives n = 2, with the
        // object at index 0 and the text at n - 1 = 1.
        ULONG n = ULONG(k.objects.size() + (k.plainText ? 1 : 0));
        VellDragInfo* info = VellAllocDragInfo(n);
        info->usOperation = k.op;
        for (size_t i = 0; i < k.objects.size(); ++i) itemFor(VellQueryDragItemPtr(info, ULONG(i)), k.objects[i], VDRMF_OBJECT);
        if (k.plainText) VellQueryDragItemPtr(info, n - 1)->hstrRMF = VellCreateStrHandle("<DRM_OS2FILE,DRF_TEXT>");
        // The answer packs two values; the drop indicator is in the low half.
        EXPECT_EQ(VellMpLoShort(k.target->vellDragOver(0, info)), k.indicator);
        // The string handles are reached through the items, so they go first, while the drag info
        // still exists.
        VellDeleteDragInfoStrHandles(info);
        VellFreeDragInfo(info);
    }
}

} // namespace
