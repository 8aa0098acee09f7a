// vantrel-groups OBJECT [--json]: prints a Vantrel folder's groups. The worked example of reading
// a folder through setup strings and shared memory: ask the length, make a block that large, ask
// the content, follow the addresses in it (the block sits at the same address in the shell).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/client.h"
#include "host/sys/shm.h"
#include "tools/vantrel-groups/group_block.h"

namespace {

constexpr int kDone = 0, kRefused = 1, kUsage = 2;
constexpr uint32_t kLargestBlock = 64u * 1024 * 1024;

const char kUsageText[] =
    "usage: vantrel-groups OBJECT [--json]\n"
    "\n"
    "Prints the groups of the Vantrel folder OBJECT (a handle, an object id such as \"<VANTREL>\",\n"
    "or a path inside the desktop), one line per group: the title, a tab, the member count, a tab,\n"
    "the members' handles (0x...) separated by blanks. --json prints a JSON array of\n"
    "{\"title\", \"members\"} instead. Needs the running shell of VELL_HOME.\n"
    "Exit status: 0 done, 1 refused (reason on standard error), 2 usage error.\n";

struct Failure {
    std::string text;
};

// A shared block of ours, released on every path.
class Block {
  public:
    explicit Block(uint32_t size) : size_(size) {
        static int serial = 0;
        name_ = "vantrel-groups." + std::to_string(::getpid()) + "." + std::to_string(++serial);
        APIRET rc = VellAllocSharedMem(&base_, name_.c_str(), size);
        if (rc != VELL_OK) {
            base_ = nullptr;
            throw Failure{"cannot make a shared memory block of " + std::to_string(size) + " bytes (error " +
                          std::to_string(rc) + ")"};
        }
        if (reinterpret_cast<uintptr_t>(base_) > UINT32_MAX) {
            VellFreeMem(base_);
            throw Failure{"the shared memory block lies above 4 GiB; its addresses cannot be read"};
        }
    }
    ~Block() {
        if (base_) VellFreeMem(base_);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    const std::string& name() const { return name_; }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(base_); }
    uint32_t size() const { return size_; }
    uint32_t address() const { return uint32_t(reinterpret_cast<uintptr_t>(base_)); }

  private:
    std::string name_;
    void* base_ = nullptr;
    uint32_t size_;
};

// Applies "KEYWORD=<block name>;" to the folder; the block then holds the answer.
void ask(const std::string& object, const char* keyword, const Block& block) {
    std::string setup = std::string(keyword) + "=" + block.name() + ";";
    VellClientSetObjectData(object.c_str(), setup.c_str());
    if (VellClientLastError() != VELL_OK) throw Failure{VellClientErrorText()};
}

uint32_t checkedLength(const std::string& object, uint32_t length) {
    if (length == 0) throw Failure{object + " wrote no group list (is it a Vantrel folder?)"};
    if (length < 8 || length > kLargestBlock)
        throw Failure{object + " answered an impossible length (" + std::to_string(length) + " bytes)"};
    return length;
}

// Tries of the content question, each with more spare room than the last: a folder that grows
// while it is read (another program applying setup strings) still gets read within these.
constexpr int kTries = 8;

std::vector<vantrel::groups::Group> readGroups(const std::string& object) {
    uint32_t length;
    {
        Block probe(4);
        ask(object, "QUERYGROUPCONTENTLENGTH", probe);
        length = checkedLength(object, vantrel::groups::blockLength(probe.bytes(), probe.size()));
    }
    // The list may grow between two questions; a folder then writes only the length it needs,
    // and the next try asks with that length and more room to spare.
    uint64_t room = 1024;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Block block(uint32_t(std::min<uint64_t>(length + room, kLargestBlock)));
        ask(object, "QUERYGROUPCONTENT", block);
        uint32_t written = checkedLength(object, vantrel::groups::blockLength(block.bytes(), block.size()));
        if (written > block.size()) {
            length = written;
            room = std::max<uint64_t>(room * 4, written / 4);
            continue;
        }
        std::vector<vantrel::groups::Group> groups;
        std::string why;
        if (!vantrel::groups::readGroupBlock(block.bytes(), block.size(), block.address(), &groups, &why))
            throw Failure{"the group list of " + object + " is damaged: " + why};
        return groups;
    }
    throw Failure{"the group list of " + object + " kept growing faster than it could be read (" +
                  std::to_string(kTries) + " tries); try again"};
}

int usage(const std::string& text) {
    std::fprintf(stderr, "vantrel-groups: %s\n%s", text.c_str(), kUsageText);
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    std::string object;
    bool json = false, haveObject = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            return kDone;
        }
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return usage("unknown option '" + a + "'");
        } else if (haveObject) {
            return usage("one OBJECT only");
        } else {
            object = a;
            haveObject = true;
        }
    }
    if (!haveObject || object.empty()) return usage("no OBJECT given");
    try {
        auto groups = readGroups(object);
        std::string out = json ? vantrel::groups::formatJson(groups) : vantrel::groups::formatText(groups);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return std::fflush(stdout) == 0 ? kDone : kRefused;
    } catch (const Failure& f) {
        std::fprintf(stderr, "vantrel-groups: %s\n", f.text.c_str());
        return kRefused;
    }
}
