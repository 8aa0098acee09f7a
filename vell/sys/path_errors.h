#pragma once
// Turns a "no such file" from the system into the two results callers tell apart.
#include "host/types.h"

namespace vell::sys {
// VELLERR_PATH_NOT_FOUND when path's folder does not exist, else VELLERR_FILE_NOT_FOUND.
APIRET missingPathResult(const char* path);
} // namespace vell::sys
