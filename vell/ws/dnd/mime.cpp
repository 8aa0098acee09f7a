/*
 * Turns drag items into Qt mime data on the way out, and dropped file URLs into drag items on the
 * way in. Going out, objectPaths picks the host objects that have a file path, and mimeForDrag
 * puts them beside the private mark that ownSerial reads back. Coming in, dragInfoFromUris makes
 * an object record for each path from droppedLocalFiles and returns drag information that the
 * caller must free, string handles included.
 */
#include "vell/ws/dnd/mime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "host/ws/container.h"
#include "vell/ws/object_hook.h"

namespace vell::ws::dnd {

std::vector<std::string> objectPaths(const VellDragInfo* info) {
    std::vector<std::string> out;
    for (ULONG i = 0; info && i < info->cditem; ++i) {
        const VellDragItem& item = info->items[i];
        if (!VellVerifyRMF(&item, VDRM_OBJECT, VDRF_OBJECT)) continue;
        std::string path = recordFilePath(reinterpret_cast<const VellRecordCore*>(item.ulItemID));
        if (!path.empty()) out.push_back(path);
    }
    return out;
}

QMimeData* mimeForDrag(const VellDragInfo* info, uint64_t serial) {
    auto* mime = new QMimeData;
    // Process 1234 with serial 7 gives "1234 7"; ownSerial splits at the blank and wants exactly
    // two parts.
    mime->setData(kPrivateMime, QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(quint64(serial)));
    QList<QUrl> urls;
    for (const std::string& p : objectPaths(info))
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    if (!urls.isEmpty()) mime->setUrls(urls);
    return mime;
}

VellDragInfo* dragInfoFromUris(const QMimeData* mime) {
    struct File {
        VellRecordCore* record;
        QFileInfo info;
    };
    std::vector<File> files;
    // Records are gathered first because the allocation below needs the final count, which leaves
    // out missing files and files without a record.
    for (const QString& path : droppedLocalFiles(mime)) {
        QFileInfo fi(path);
        if (!fi.exists()) continue;
        if (VellRecordCore* rec = fileRecord(fi.absoluteFilePath().toUtf8().constData())) files.push_back({rec, fi});
    }
    if (files.empty()) return nullptr;
    VellDragInfo* info = VellAllocDragInfo(ULONG(files.size()));
    if (!info) return nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        VellDragItem item{};
        item.ulItemID = uintptr_t(files[i].record);
        item.hstrType = VellCreateStrHandle(VDRT_FILE);
        item.hstrRMF = VellCreateStrHandle(VDRMF_OBJECT);
        // For /tmp/a/b.txt the container name is "/tmp/a/", with the closing slash, and the source
        // name is "b.txt".
        item.hstrContainerName = VellCreateStrHandle((files[i].info.absolutePath() + '/').toUtf8().constData());
        item.hstrSourceName = VellCreateStrHandle(files[i].info.fileName().toUtf8().constData());
        item.fsControl = files[i].info.isDir() ? VDC_CONTAINER : 0;
        item.fsSupportedOps = VDO_COPYABLE | VDO_MOVEABLE | VDO_LINKABLE;
        VellSetDragItem(info, &item, ULONG(i));
    }
    return info;
}

} // namespace vell::ws::dnd
