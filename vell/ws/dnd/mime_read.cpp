// Reading what another program's drag offers (vell/ws/dnd/mime.h): its text/uri-list and our own
// private type, which any program can offer too. Apart from the object model, so that it can be
// tested and fuzzed on its own.
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include "vell/ws/dnd/mime.h"

namespace vell::ws::dnd {

const char* const kPrivateMime = "application/x-vell-drag";

bool ownSerial(const QMimeData* mime, uint64_t& serial) {
    if (!mime || !mime->hasFormat(kPrivateMime)) return false;
    QList<QByteArray> parts = mime->data(kPrivateMime).split(' ');
    if (parts.size() != 2 || parts[0].toLongLong() != QCoreApplication::applicationPid()) return false;
    bool ok = false;
    serial = parts[1].toULongLong(&ok);
    return ok;
}

std::vector<QString> droppedLocalFiles(const QMimeData* mime) {
    std::vector<QString> out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        QString path = url.toLocalFile();
        // A relative path would name a file of whatever folder this process runs in, and a zero
        // character would cut the path short where it is handed on as a C string: both name
        // another file than the sender meant.
        if (QDir::isRelativePath(path) || path.contains(QChar(0))) continue;
        out.push_back(path);
    }
    return out;
}

} // namespace vell::ws::dnd
