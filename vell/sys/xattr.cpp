// Extended attributes in Linux's "user." namespace. Writes are followed by an fsync of the path, so
// the attribute is on disk when the call returns.
#include "host/sys/xattr.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "host/errors.h"
#include "host/sys/profile.h"
#include "vell/sys/path_errors.h"

namespace {

constexpr size_t kNameMax = 255; // the kernel's limit for the whole name, prefix included

bool fullName(const char* name, std::string* out) {
    if (!name || !*name) return false;
    *out = std::string("user.") + name;
    return out->size() <= kNameMax;
}

APIRET fromErrno(int err, const char* path) {
    switch (err) {
    case ENOENT:
        return vell::sys::missingPathResult(path);
    case ENOTDIR:
        return VELLERR_PATH_NOT_FOUND;
    case ENODATA:
        return VELLERR_ATTR_NOT_FOUND;
    case ENOTSUP:
        return VELLERR_NOT_SUPPORTED;
    case ENOMEM:
        return VELLERR_NO_MEMORY;
    default:
        return VELLERR_IO;
    }
}

APIRET syncPath(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, path);
    int rc = fsync(fd);
    close(fd);
    return rc == 0 ? VELL_OK : VELLERR_IO;
}

} // namespace

APIRET VellReadAttribute(const char* path, const char* name, void* buffer, ULONG* size) {
    std::string full;
    if (!path || !size || !fullName(name, &full)) return VELLERR_INVALID_PARAMETER;
    // A zero-length read asks the kernel for the size, so an empty buffer is handled as none.
    const bool sizeOnly = !buffer || *size == 0;
    ssize_t n = getxattr(path, full.c_str(), sizeOnly ? nullptr : buffer, sizeOnly ? 0 : *size);
    if (n > 0 && buffer && *size == 0) {
        *size = static_cast<ULONG>(n);
        return VELLERR_BUFFER_OVERFLOW;
    }
    if (n >= 0) {
        *size = static_cast<ULONG>(n);
        return VELL_OK;
    }
    if (errno != ERANGE) return fromErrno(errno, path);
    // Too small a buffer: report the size it needs.
    n = getxattr(path, full.c_str(), nullptr, 0);
    if (n < 0) return fromErrno(errno, path);
    *size = static_cast<ULONG>(n);
    return VELLERR_BUFFER_OVERFLOW;
}

APIRET VellWriteAttribute(const char* path, const char* name, const void* data, ULONG size) {
    std::string full;
    if (!path || (!data && size) || !fullName(name, &full)) return VELLERR_INVALID_PARAMETER;
    VellPrfBeforeWrite(); // what an attribute names must be in the profile first
    if (setxattr(path, full.c_str(), data ? data : "", size, 0) != 0) {
        if (errno == E2BIG || errno == ENOSPC || errno == ERANGE) return VELLERR_ATTR_TOO_LARGE;
        return fromErrno(errno, path);
    }
    return syncPath(path);
}

APIRET VellDeleteAttribute(const char* path, const char* name) {
    std::string full;
    if (!path || !fullName(name, &full)) return VELLERR_INVALID_PARAMETER;
    if (removexattr(path, full.c_str()) != 0) return fromErrno(errno, path);
    return syncPath(path);
}
