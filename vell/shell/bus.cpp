// Bus names per home and the table of error names shared by the shell and its clients.
#include "vell/shell/bus.h"

#include <QCryptographicHash>
#include <filesystem>

#include "host/client.h"
#include "host/sys/profile.h"

namespace vell::shell {

QString busNameForHome(const std::string& home) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(home, ec);
    std::string key = ec ? home : canonical.string();
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1);
    return QStringLiteral("io.vell.Shell.h") + QString::fromLatin1(hash.toHex().left(16));
}

QString busName() { return busNameForHome(VellHomeDir()); }

namespace {
struct ErrorEntry {
    APIRET code;
    const char* name;
};
constexpr ErrorEntry kErrors[] = {
    {VELLERR_INVALID_HANDLE, "InvalidHandle"},
    {VELLERR_INVALID_PARAMETER, "InvalidParameter"},
    {VELLERR_NO_MEMORY, "NoMemory"},
    {VELLERR_TIMEOUT, "Timeout"},
    {VELLERR_FILE_NOT_FOUND, "FileNotFound"},
    {VELLERR_PATH_NOT_FOUND, "PathNotFound"},
    {VELLERR_BAD_FORMAT, "BadFormat"},
    {VELLERR_ALREADY_EXISTS, "AlreadyExists"},
    {VELLERR_NOT_FOUND, "NotFound"},
    {VELLERR_IO, "IO"},
    {VELLERR_CLASS_NOT_FOUND, "ClassNotFound"},
    {VELLERR_CLASS_BAD_VERSION, "ClassBadVersion"},
    {VELLERR_CLASS_NO_EXPORT, "ClassNoExport"},
    {VELLERR_CLASS_MODULE, "ClassModule"},
    {VELLERR_CLASS_REGISTERED, "ClassRegistered"},
    {VELLERR_CLASS_NOT_REGISTERED, "ClassNotRegistered"},
    {VELLERR_OBJECT_NOT_FOUND, "ObjectNotFound"},
    {VELLERR_OBJECT_EXISTS, "ObjectExists"},
    {VELLERR_BAD_TITLE, "BadTitle"},
    {VELLERR_NOT_ALLOWED, "NotAllowed"},
    {VELLERR_MODEL_INACTIVE, "ModelInactive"},
    {VELLERR_SHELL_FAILED, "Failed"},
};
constexpr const char* kPrefix = "io.vell.Shell.Error.";
} // namespace

QString errorName(APIRET code) {
    for (auto& e : kErrors)
        if (e.code == code) return QString::fromLatin1(kPrefix) + QString::fromLatin1(e.name);
    return QString::fromLatin1(kPrefix) + QStringLiteral("Failed");
}

APIRET errorCode(const QString& name) {
    if (!name.startsWith(QLatin1String(kPrefix))) return 0;
    QString tail = name.mid(int(std::char_traits<char>::length(kPrefix)));
    for (auto& e : kErrors)
        if (tail == QLatin1String(e.name)) return e.code;
    return VELLERR_SHELL_FAILED;
}

} // namespace vell::shell
