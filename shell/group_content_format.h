#pragma once
// The group content block, as the class writes it into another program's named shared memory for
// QUERYGROUPCONTENT (and its length for QUERYGROUPCONTENTLENGTH). Little-endian 32-bit numbers:
//   0   L, the block's length: 8 + 12 G + 4 M + the titles with their zero bytes
//   4   G, the number of groups
//   8   G entries of 12 bytes: title address, member count, first member address (0 when none)
//       the M member handles, group after group
//       the G titles, each with its zero byte
// Addresses are absolute 32-bit addresses of the block as the reader maps it (base), which the
// host's named shared memory makes the same in every process.
// The block's size is the asker's choice and is not trusted: nothing is ever written past it.
// The reader (vantrel-groups, the installer) trusts nothing in the block either: it follows no
// address it has not checked against the block, so a damaged block is refused with a reason.
#include <cstddef>
#include <string>
#include <vector>

#include "host/types.h"

struct ExContentGroup {
    const char* title;
    std::vector<HOBJECT> members;
};

// L for these groups; 0 when it would not fit in 32 bits (no block can hold it).
ULONG ExGroupContentLength(const std::vector<ExContentGroup>& groups);

// Writes the answer into block (size bytes, mapped at base): L at offset 0 when the block has room
// for it, and, when whole and the block has room for all L bytes, the whole block. A block too
// small for the answer gets the length alone, so the asker can retry with a larger one. TRUE when
// everything asked for was written.
BOOL ExWriteGroupContent(BYTE* block, ULONG size, ULONG base, BOOL whole, const std::vector<ExContentGroup>& groups);

// --- the reader ------------------------------------------------------------------------------------

struct ExReadGroup {
    std::string title;
    std::vector<HOBJECT> members;
};

// L at offset 0 (0 when the block is shorter than 4 bytes).
ULONG ExGroupContentBlockLength(const BYTE* block, size_t size);

// Reads the groups of a block of size bytes mapped at base. Every address is checked against the
// block before it is followed (in 64 bits, so counts and addresses near 2^32 cannot wrap around
// into it): a damaged block gives FALSE and the reason in why, never a read outside it.
bool ExReadGroupContent(const BYTE* block, size_t size, ULONG base, std::vector<ExReadGroup>* out,
                        std::string* why);
