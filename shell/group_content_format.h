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
