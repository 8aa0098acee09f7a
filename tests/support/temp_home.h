#pragma once
#include <string>

namespace vtest {

// A fresh directory under $TMPDIR, removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const char* prefix = "vantrel-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The VELL_HOME the test program runs with (set up by the test main before any test).
const std::string& testHome();

} // namespace vtest
