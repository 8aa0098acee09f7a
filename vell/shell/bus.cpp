// Bus names per home and the error names of the protocol.
#include "vell/shell/bus.h"

#include <QCryptographicHash>
#include <cstdlib>
#include <filesystem>

#include "host/sys/profile.h"

namespace vell::shell {

QString busNameForHome(const std::string& home) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(home, ec);
    std::string key = ec ? home : canonical.string();
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1);
    return QString::fromLatin1(protocol::kBusNamePrefix) +
           QString::fromLatin1(hash.toHex().left(protocol::kBusNameHashDigits));
}

QString busName() { return busNameForHome(VellHomeDir()); }

QString errorName(APIRET code) {
    QString prefix = QString::fromLatin1(protocol::kErrorPrefix);
    for (auto& e : protocol::kErrors)
        if (e.code == code) return prefix + QString::fromLatin1(e.name);
    return prefix + QStringLiteral("Failed");
}

APIRET errorCode(const QString& name) {
    QString prefix = QString::fromLatin1(protocol::kErrorPrefix);
    if (!name.startsWith(prefix)) return 0;
    QString tail = name.mid(prefix.size());
    for (auto& e : protocol::kErrors)
        if (tail == QLatin1String(e.name)) return e.code;
    return VELLERR_SHELL_FAILED;
}

std::chrono::milliseconds requestTimeLimit() {
    if (const char* v = std::getenv(protocol::kRequestTimeLimitVariable)) {
        long ms = std::strtol(v, nullptr, 10);
        if (ms > 0) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(protocol::kRequestTimeLimitMs);
}

} // namespace vell::shell
