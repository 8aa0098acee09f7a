// Renames and moves of file-system objects that survive a crash: see moves.h.
#include "vell/objects/moves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/sys/profile.h"
#include "vell/objects/beneath.h"
#include "vell/objects/crash_point.h"
#include "vell/objects/internal.h"

namespace vellmodel {

void crashPoint(const char* step) {
    const char* at = std::getenv("VELL_CRASH_AT");
    if (at && !std::strcmp(at, step)) ::_exit(86);
}

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

bool below(const std::string& path, const std::string& top) {
    return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == '/');
}

// Removes path when it lies below the desktop or the home with no link on the way.
bool removeBeneath(const std::string& path) {
    vellfs::Beneath folder = vellfs::Beneath::parentOf(path);
    return folder.ok() && vellfs::removeTreeAt(folder.dir(), folder.name());
}

} // namespace

bool recordMoveIntent(const MoveIntent& in) {
    std::string value = in.to + '\0' + in.staging + '\0' + in.phase + '\0';
    return VellPrfWriteData(APP_MOVES, in.from.c_str(), value.data(), ULONG(value.size())) != FALSE;
}

void dropMoveIntent(const std::string& from) { VellPrfWriteData(APP_MOVES, from.c_str(), nullptr, 0); }

bool moveSubtreeRecords(const std::string& from, const std::string& to) {
    return VellPrfTransact([&] {
        std::vector<std::pair<std::string, std::string>> rows;
        if (!VellPrfQueryPrefix(APP_PATHS, from.c_str(), &rows)) return false;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& row) { return !below(row.first, from); }),
                   rows.end());
        size_t done = 0;
        for (auto& [key, value] : rows) {
            if (++done == rows.size() / 2 + 1) crashPoint("move:records");
            if (!VellPrfWriteData(APP_PATHS, key.c_str(), nullptr, 0)) return false;
            HOBJECT h = 0;
            if (value.size() != sizeof h) continue;
            std::memcpy(&h, value.data(), sizeof h);
            Record r;
            // An index entry whose record says otherwise is stale (see handleForPath): it just goes.
            if (!readRecord(h, &r) || r.kind != ObjectKind::FileSystem || r.path != key) continue;
            r.path = to + key.substr(from.size());
            if (!writeRecord(h, r)) return false;
        }
        return true;
    }) != FALSE;
}

void recoverMoves() {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!VellPrfQueryPrefix(APP_MOVES, "", &rows)) return;
    for (auto& [from, value] : rows) {
        std::string fields[3];
        size_t at = 0;
        for (auto& f : fields) {
            if (at >= value.size()) break;
            f = value.c_str() + at;
            at += f.size() + 1;
        }
        const std::string& to = fields[0];
        const std::string& staging = fields[1];
        bool placing = fields[2] == "placing";
        bool done = true;
        if (to.empty()) {
            // Unreadable: the records stay where they are.
        } else if (!staging.empty() && exists(staging)) {
            // An unfinished copy across file systems: it goes, the source is whole.
            done = removeBeneath(staging);
        } else if (!staging.empty()) {
            // Placed: the copy is whole at to. The records follow and the source goes.
            if (placing && exists(to)) {
                done = moveSubtreeRecords(from, to);
                if (done) removeBeneath(from);
            }
        } else if (exists(to) && !exists(from)) {
            done = moveSubtreeRecords(from, to); // renamed on disk, the records not yet
        }
        if (done) dropMoveIntent(from); // otherwise the next start tries again
    }
}

} // namespace vellmodel

namespace vellfs {

std::string stagingPath(const std::string& dir) {
    static std::atomic<unsigned> counter{0};
    return dir + "/" + STAGING_PREFIX + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

} // namespace vellfs
