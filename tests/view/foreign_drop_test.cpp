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
