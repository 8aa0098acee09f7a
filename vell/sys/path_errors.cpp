/*
 * Strips the path's last component and calls stat on what remains to choose the error.
 */
#include "vell/sys/path_errors.h"

#include <sys/stat.h>

#include <string>

#include "host/errors.h"

namespace vell::sys {

APIRET missingPathResult(const char* path) {
    std::string p(path);
    // Without this, "a/b/" would yield "a/b" as its own folder.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    // "b" gives ".", "/b" gives "/", "a/b" gives "a".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? VELLERR_FILE_NOT_FOUND
                                                                 : VELLERR_PATH_NOT_FOUND;
}

} // namespace vell::sys
