#pragma once
// Files the object model changes are reached through folders opened beneath the desktop or the
// home, following no symbolic link on the way (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS
// where the kernel has it, a walk of O_NOFOLLOW opens otherwise). Every change then works on the
// open folder, so a folder swapped for a link after any check cannot send it elsewhere: the check
// and the use are one. The desktop's own directory and the home are trusted as they are (either
// may be a link); nothing outside them is ever changed.
#include <string>

namespace vellfs {

class Beneath {
  public:
    // The folder that holds path, and path's name in it. Not ok() (errno set) when path is not
    // below the desktop or the home, has a "." or ".." part, or runs through a link.
    static Beneath parentOf(const std::string& path);
    // The folder path itself (name() is "."), under the same rule.
    static Beneath folder(const std::string& path);

    Beneath() = default;
    Beneath(Beneath&& o) noexcept;
    Beneath& operator=(Beneath&& o) noexcept;
    Beneath(const Beneath&) = delete;
    Beneath& operator=(const Beneath&) = delete;
    ~Beneath();

    bool ok() const { return fd_ >= 0; }
    // Not ok because path lies outside both the desktop and the home (not because of a link):
    // the shell's own windows may still work on such a file, named by its path (files dragged in
    // from other programs); requests never reach it (vell/shell/reach.cpp).
    bool outside() const { return outside_; }
    // Where to work on path: through the open folder when it is below the desktop or the home,
    // by path when outside both, "" when refused (a link or a ".." part on the way).
    static std::string usable(const std::string& path, Beneath* keep);
    int dir() const { return fd_; }
    const std::string& name() const { return name_; }
    // A path to the same file for calls that take paths: resolved through the open folder
    // (/proc/self/fd/N/name), never through the names above it again.
    std::string path() const;
    // The same for a name inside the open folder.
    std::string path(const std::string& inside) const;

  private:
    int fd_ = -1;
    bool outside_ = false;
    std::string name_;
};

// Removes a file or a whole tree named name in the open folder dir, never following a link.
bool removeTreeAt(int dir, const std::string& name);

} // namespace vellfs
