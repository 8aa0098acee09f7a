// Files another program drags in (text/uri-list) dropped on a group record: without a modifier key
// they are copied into the folder (that program keeps them) and the copies join that group.
#include <QCoreApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>

#include "commands_fixture.h"
#include "host/ws/dragdrop.h"
#include "support/temp_home.h"
#include "vell/ws/peer.h"

namespace vtest {
namespace {

using ForeignDropTest = CommandsTest;

// A Qt drag event of the mime data over the group pane's viewport, at the centre of a record.
std::unique_ptr<QDropEvent> deliver(HWND pane, VellRecordCore* record, QEvent::Type type, QMimeData* mime) {
    auto* view = qobject_cast<QListView*>(vell::ws::peerOf(pane));
    if (!view) return nullptr;
    VellRect rc{};
    VellSendMsg(pane, VCM_QUERYRECORDRECT, MPARAM(&rc), MPARAM(record));
    QPoint local = QPoint((rc.xLeft + rc.xRight) / 2, (rc.yTop + rc.yBottom) / 2) - view->viewport()->geometry().topLeft();
    std::unique_ptr<QDropEvent> e(type == QEvent::Drop
                                      ? new QDropEvent(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                                                       Qt::NoModifier)
                                      : new QDragEnterEvent(local, Qt::CopyAction | Qt::MoveAction, mime,
                                                            Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::sendEvent(view->viewport(), e.get());
    return e;
}

TEST_F(ForeignDropTest, TwoFilesFromAnotherProgramDroppedOnAGroupRecordAreCopiedInAndJoinThatGroup) {
    Group* tools = addGroup("Tools");
    Group* misc = folder->exQueryMiscGroup();
    TempDir elsewhere("foreign");
    std::vector<std::string> paths;
    QList<QUrl> urls;
    for (const char* name : {"notes.txt", "photo.png"}) {
        paths.push_back(elsewhere.path() + "/" + name);
        std::ofstream(paths.back()) << "x";
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(paths.back())));
    }
    HWND frame = open();
    QMimeData mime;
    mime.setUrls(urls);
    auto enter = deliver(groupPane(frame), recordOf(frame, tools), QEvent::DragEnter, &mime);
    ASSERT_NE(enter, nullptr) << "the group pane has no Qt view";
    EXPECT_TRUE(enter->isAccepted());
    auto drop = deliver(groupPane(frame), recordOf(frame, tools), QEvent::Drop, &mime);
    EXPECT_TRUE(drop->isAccepted());
    EXPECT_EQ(drop->dropAction(), Qt::CopyAction) << "another program is never told to delete what it dragged";
    settle();
    EXPECT_EQ(members(tools), (std::vector<std::string>{"notes.txt", "photo.png"}));
    EXPECT_TRUE(members(misc).empty()) << "they join the group they were dropped on, and no other";
    for (const std::string& p : paths) {
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
        std::string name = p.substr(p.find_last_of('/') + 1);
        EXPECT_TRUE(std::filesystem::exists(folder->vellQueryPath() + "/" + name)) << name;
    }
}

} // namespace
} // namespace vtest

namespace vtest {
namespace {

// A drop into the contents pane (the host hands it to the folder's drop method) that a memory
// fault ends: -1, its batch closed, its string handles gone, the pane showing again.
TEST_F(ForeignDropTest, ADropEndedByAFaultClosesItsBatchAndShowsThePaneAgain) {
    Group* misc = folder->exQueryMiscGroup();
    VellObject* good = objectInFolder("Good");
    VellObject* faulty = testProgram("Faulty");
    HWND frame = open();
    display(frame, misc);
    settle();
    VellDragInfo* info = VellAllocDragInfo(2);
    info->usOperation = VDO_COPY;
    info->hwndSource = contentsPane(frame);
    ULONG i = 0;
    for (VellObject* o : {good, faulty}) {
        VellDragItem item{};
        item.hwndItem = contentsPane(frame);
        item.ulItemID = uintptr_t(objectRecord(o));
        item.hstrRMF = VellCreateStrHandle(VDRMF_OBJECT);
        VellSetDragItem(info, &item, i++);
    }
    HSTR rmf = VellQueryDragItemPtr(info, 0)->hstrRMF;
    TestProgramControls::faultNow = true;
    MRESULT result = folder->vellDrop(contentsPane(frame), info, VellQueryDragItemPtr(info, 0));
    TestProgramControls::faultNow = false;
    settle();
    EXPECT_EQ(LONG(result), -1);
    EXPECT_FALSE(folder->exAreChangesInProgress());
    EXPECT_TRUE(VellIsWindowVisible(contentsPane(frame)));
    EXPECT_EQ(VellQueryStrHandle(rmf, 0, nullptr), 0u) << "the drop's strings are deleted";
    // The copy made before the fault joined the displayed group and shows.
    EXPECT_EQ(members(misc).size(), 3u);
    EXPECT_EQ(texts(contentsPane(frame)).size(), 3u);
    VellFreeDragInfo(info);
}

} // namespace
} // namespace vtest
