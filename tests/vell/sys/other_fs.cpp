/*
 * Mounts a 32 MB tmpfs on construction and detaches it on destruction; mounted_ turns true only
 * after the mount succeeds, and until then whyNot_ gives the reason.
 */
#include "other_fs.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vtest {

OtherFs::OtherFs(const std::string& mountPoint) : path_(mountPoint) {
    if (geteuid() != 0) {
        whyNot_ = "mounting a second file system needs root";
        return;
    }
    ::mkdir(path_.c_str(), 0755);
    if (::mount("vell-other", path_.c_str(), "tmpfs", 0, "size=32m,mode=0755") != 0) {
        whyNot_ = "cannot mount a tmpfs on " + path_ + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

OtherFs::~OtherFs() {
    // Without a mount of its own, it leaves the folder in place.
    if (!mounted_) return;
    ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
}

} // namespace vtest
