#pragma once
#include <map>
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

// The VELL_HOME of the running test case (the test main makes a fresh one for each case).
const std::string& testHome();

// A name that no other running test uses: "<what>.<process id>.<serial>", for names every process
// of the machine shares (shared-memory blocks), so parallel test runs never meet.
std::string uniqueName(const std::string& what);

// Every file and folder below dir (paths relative to it) with its contents ("" for folders): what
// a test compares before and after to see that nothing there changed.
std::map<std::string, std::string> fileTree(const std::string& dir);

} // namespace vtest
