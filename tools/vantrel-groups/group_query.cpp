// Reading a Vantrel folder's group list through the running shell: see group_query.h.
#include "tools/vantrel-groups/group_query.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/client.h"
#include "host/sys/shm.h"

namespace vantrel::groups {

namespace {

constexpr uint32_t kLargestBlock = 64u * 1024 * 1024;

struct Failure {
    std::string text;
};

// A shared block of ours, released on every path.
class Block {
  public:
    explicit Block(uint32_t size) : size_(size) {
        static int serial = 0;
        name_ = "vantrel-groups." + std::to_string(::getpid()) + "." + std::to_string(++serial);
        // An answer block: a signal that ends the tool while it waits removes it too.
        APIRET rc = VellAllocAnswerSharedMem(&base_, name_.c_str(), size);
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

std::vector<Group> readGroups(const std::string& object) {
    uint32_t length;
    {
        Block probe(4);
        ask(object, "QUERYGROUPCONTENTLENGTH", probe);
        length = checkedLength(object, ExGroupContentBlockLength(probe.bytes(), probe.size()));
    }
    // The list may grow between two questions; a folder then writes only the length it needs,
    // and the next try asks with that length and more room to spare.
    uint64_t room = 1024;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Block block(uint32_t(std::min<uint64_t>(length + room, kLargestBlock)));
        ask(object, "QUERYGROUPCONTENT", block);
        uint32_t written = checkedLength(object, ExGroupContentBlockLength(block.bytes(), block.size()));
        if (written > block.size()) {
            length = written;
            room = std::max<uint64_t>(room * 4, written / 4);
            continue;
        }
        std::vector<Group> groups;
        std::string why;
        if (!ExReadGroupContent(block.bytes(), block.size(), block.address(), &groups, &why))
            throw Failure{"the group list of " + object + " is damaged: " + why};
        return groups;
    }
    throw Failure{"the group list of " + object + " kept growing faster than it could be read (" +
                  std::to_string(kTries) + " tries); try again"};
}

} // namespace

bool queryGroups(const std::string& object, std::vector<Group>* out, std::string* why) {
    try {
        *out = readGroups(object);
        return true;
    } catch (const Failure& f) {
        if (why) *why = f.text;
        return false;
    }
}

} // namespace vantrel::groups
