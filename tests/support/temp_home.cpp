/*
 * Gives tests directories that live as long as their object, names that differ between processes
 * and calls, and snapshots of a directory tree.
 */
#include "support/temp_home.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vtest {

TempDir::TempDir(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    // mkdtemp writes the real name over the XXXXXX in templ, so path_ is taken from it afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed for " + templ);
    path_ = templ;
}

std::string uniqueName(const std::string& what) {
    static std::atomic<unsigned> serial{0};
    return what + "." + std::to_string(getpid()) + "." + std::to_string(++serial);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::map<std::string, std::string> fileTree(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string text;
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Cutting dir off leaves the slash: with dir "/tmp/a", "/tmp/a/b/c.txt" is stored as
        // "/b/c.txt".
        out[e.path().string().substr(dir.size())] = text;
    }
    return out;
}

} // namespace vtest
