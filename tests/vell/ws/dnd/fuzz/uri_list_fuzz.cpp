// Fuzz target for what another program's drag offers (vell/ws/dnd/mime.h): its text/uri-list,
// turned into the local files a drop would take, and our private type, which any program can offer.
// Input: the uri-list, optionally a zero byte and the private type's data.
#include <QByteArray>
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

#include "vell/ws/dnd/mime.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vell::ws::dnd;
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype zero = input.indexOf('\0');
    QMimeData mime;
    mime.setData("text/uri-list", zero < 0 ? input : input.left(zero));
    if (zero >= 0) mime.setData(kPrivateMime, input.mid(zero + 1));

    // Every file a drop takes is named by an absolute path that survives as a C string.
    std::vector<QString> files = droppedLocalFiles(&mime);
    check(files.size() <= size_t(mime.urls().size()));
    for (const QString& path : files) {
        check(!path.isEmpty() && !QDir::isRelativePath(path) && !path.contains(QChar(0)));
        check(!path.toUtf8().contains('\0'));
    }

    uint64_t serial = 0;
    if (ownSerial(&mime, serial)) check(zero >= 0);
    return 0;
}
