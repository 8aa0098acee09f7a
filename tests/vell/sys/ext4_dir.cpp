/*
 * Settles on a folder at construction: the scratch folder itself if its file system matches,
 * otherwise an image mounted inside it. path_ stays empty until one of these succeeds, and each
 * failing exit fills whyNot_ instead.
 */
#include "ext4_dir.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>

namespace vtest {
namespace {
constexpr long kExtMagic = 0xEF53; // ext2, ext3 and ext4 share it
}

Ext4Dir::Ext4Dir() {
    struct statfs fs;
    if (statfs(scratch_.path().c_str(), &fs) == 0 && fs.f_type == kExtMagic) {
        path_ = scratch_.path();
        return;
    }
    if (geteuid() != 0) {
        whyNot_ = "the temporary folder is not ext4, and mounting an ext4 image needs root";
        return;
    }
    const std::string image = scratch_.path() + "/fs.img", mnt = scratch_.path() + "/mnt";
    // Without ea_inode, so ext4 keeps its one-block limit for attributes.
    const std::string make = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -F -O ^ea_inode '" + image +
                             "' >/dev/null 2>&1 && mkdir -p '" + mnt + "' && mount -o loop '" + image +
                             "' '" + mnt + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
        whyNot_ = "the temporary folder is not ext4 and an ext4 image could not be loop-mounted";
        return;
    }
    mounted_ = true;
    path_ = mnt;
}

Ext4Dir::~Ext4Dir() {
    // Runs before scratch_ is destroyed, so the mount is detached before its folder goes. A lazy
    // unmount succeeds even while a file there is still open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

} // namespace vtest
