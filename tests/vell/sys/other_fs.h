#pragma once
// A second file system for moves across file systems: a small tmpfs mounted on a folder of the
// caller's choosing (made when missing), unmounted and removed at the end. Its user attributes may
// be larger than ext4's one block. Mounting needs root; available() is false, with the reason,
// otherwise.
#include <string>

namespace vtest {

class OtherFs {
  public:
    explicit OtherFs(const std::string& mountPoint);
    ~OtherFs();
    OtherFs(const OtherFs&) = delete;
    OtherFs& operator=(const OtherFs&) = delete;
    bool available() const { return mounted_; }
    const std::string& path() const { return path_; }
    const std::string& whyNot() const { return whyNot_; }

  private:
    std::string path_, whyNot_;
    bool mounted_ = false;
};

} // namespace vtest
