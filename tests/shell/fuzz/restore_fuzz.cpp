// Fuzz target for the walk over group save data (what a folder's restore reads from its attribute
// or saved state). Built as a libFuzzer program with clang; with g++ the same entry runs over the
// corpus in save_format_tests. Every byte a visit is handed is read, so that the address
// sanitizer sees any read past the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/group_save_format.h"

namespace {

struct Seen {
    const uint8_t* begin;
    const uint8_t* end;
    ULONG sum = 0;
};

void check(bool ok) {
    if (!ok) std::abort();
}

void visit(void* context, const ExSavedGroup& group) {
    auto* seen = static_cast<Seen*>(context);
    check(std::strlen(group.title) <= EX_SAVED_TITLE_MAX);
    check(group.members >= seen->begin && group.members + 4 * size_t(group.count) <= seen->end);
    for (ULONG i = 0; i < group.count; ++i) seen->sum += ExSavedMember(group, i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read one byte past the end is a heap overflow.
    std::vector<uint8_t> copy(data, data + size);
    Seen seen{copy.data(), copy.data() + copy.size()};
    BOOL complete = FALSE;
    ULONG records = ExWalkGroupSave(copy.data(), ULONG(copy.size()), &visit, &seen, &complete);
    // Every record takes at least 5 bytes (count and a zero byte).
    check(size_t(records) * 5 <= size);
    return 0;
}
