#pragma once
// A scratch folder on ext4, where a user attribute cannot grow beyond one block (about 4 KB). The
// temporary folder when it is ext4; otherwise a small ext4 image mounted on a loop device (as
// root). available() is false, with the reason, when neither works.
#include <string>

#include "support/temp_home.h"

namespace vtest {

class Ext4Dir {
  public:
    Ext4Dir();
    ~Ext4Dir();
    bool available() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& whyNot() const { return whyNot_; }

  private:
    TempDir scratch_{"vell-ext4"};
    std::string path_, whyNot_;
    bool mounted_ = false;
};

} // namespace vtest
