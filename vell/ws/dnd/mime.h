#pragma once
// What a drag carries between programs: our private type (which drag of which process) and the
// paths of host objects as text/uri-list; and the drag information of files another program drags
// in.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "host/ws/dragdrop.h"

class QMimeData;

namespace vell::ws::dnd {

extern const char* const kPrivateMime; // "application/x-vell-drag"

// The data of a drag leaving through Qt: the private type naming serial, and the file URLs of the
// items rendered as host objects that are files or folders.
QMimeData* mimeForDrag(const VellDragInfo* info, uint64_t serial);
// The paths of the items rendered as host objects (items of other kinds are skipped).
std::vector<std::string> objectPaths(const VellDragInfo* info);
// The serial of a drag this process started, when the data is ours.
bool ownSerial(const QMimeData* mime, uint64_t& serial);
// The local files another program's text/uri-list names: absolute paths in its order;
// other URLs, relative paths and paths with a zero character are skipped.
std::vector<QString> droppedLocalFiles(const QMimeData* mime);
// Drag information for another program's drag: one item per local file of its text/uri-list,
// rendered as the file's host object. NULL when it names no file we can make an object of.
VellDragInfo* dragInfoFromUris(const QMimeData* mime);

} // namespace vell::ws::dnd
