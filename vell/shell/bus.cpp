// Bus names per home, the error names of the protocol, handle texts and the time limit.
#include "vell/shell/bus.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/sys/profile.h"
#include "vell/shell/sha1.h"

namespace vell::shell {

std::string busNameForHome(const std::string& home) {
    // Symbolic links, dots and relative spellings are resolved first, so that different spellings
    // of one home hash to the same name. The weak form also takes a home that does not exist yet;
    // on an error the text is hashed as given.
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(home, ec);
    std::string key = ec ? home : canonical.string();
    return protocol::kBusNamePrefix + sha1Hex(key).substr(0, protocol::kBusNameHashDigits);
}

std::string busName() { return busNameForHome(VellHomeDir()); }

std::string defaultHome() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/vell";
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : "/") + "/.local/share/vell";
}

bool isDefaultHome(const std::string& home) { return busNameForHome(home) == busNameForHome(defaultHome()); }

std::string errorName(APIRET code) {
    for (auto& e : protocol::kErrors)
        if (e.code == code) return std::string(protocol::kErrorPrefix) + e.name;
    // A code without a table entry still needs a valid error name, so its number is lost on the
    // way to the client.
    return std::string(protocol::kErrorPrefix) + "Failed";
}

APIRET errorCode(const std::string& name) {
    const std::string prefix = protocol::kErrorPrefix;
    // The 0 lets the client tell foreign errors from the protocol's own; an unknown tail after the
    // right prefix gives VELLERR_SHELL_FAILED instead.
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::string tail = name.substr(prefix.size());
    for (auto& e : protocol::kErrors)
        if (tail == e.name) return e.code;
    return VELLERR_SHELL_FAILED;
}

std::string handleText(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

std::chrono::milliseconds requestTimeLimit() {
    if (const char* v = std::getenv(protocol::kRequestTimeLimitVariable)) {
        // Text without a leading number gives 0 and, like a negative value, falls through to the
        // default; "250ms" counts as 250.
        long ms = std::strtol(v, nullptr, 10);
        if (ms > 0) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(protocol::kRequestTimeLimitMs);
}

} // namespace vell::shell
