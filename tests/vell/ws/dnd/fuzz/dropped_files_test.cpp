// The files another program's text/uri-list names: only absolute local paths that stay whole as C
// strings; everything else in the list is skipped, the rest kept in order.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QStringList>

#include "vell/ws/dnd/mime.h"

namespace {

TEST(DroppedFiles, OnlyWholeAbsoluteLocalPathsAreTaken) {
    struct Case {
        const char* what;
        QByteArray uriList;
        QStringList files;
    } const cases[] = {
        {"two files in order", "file:///tmp/a%20b\r\nfile:///home/u/Documents/\r\n",
         {"/tmp/a b", "/home/u/Documents/"}},
        {"comments and remote URLs", "# from a browser\r\nhttps://example.org/x\r\nfile:///tmp/x\r\n", {"/tmp/x"}},
        {"a relative path names this process's folder", "file:notes.txt\r\nfile:///tmp/y\r\n", {"/tmp/y"}},
        {"a zero would cut the path short", "file:///tmp/safe%00/../../etc/passwd\r\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        mime.setData("text/uri-list", c.uriList);
        QStringList got;
        for (const QString& f : vell::ws::dnd::droppedLocalFiles(&mime)) got << f;
        EXPECT_EQ(got, c.files) << c.what;
    }
}

} // namespace
