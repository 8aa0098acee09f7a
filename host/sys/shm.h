#pragma once
// Named shared memory that every process maps at the same address: a fixed address below 4 GiB
// derived from the name, so 32-bit addresses written into a block stay valid for every reader.
// Names are text without '/', at most VELL_SHM_MAX_NAME bytes; the POSIX object is "/vell." + name.
#include <string>

#include "host/types.h"

constexpr ULONG VELL_SHM_MAX_NAME = 200;
// The largest block the host makes or maps: far above any answer written into a block (the
// groups of a folder of 100,000 members take under 1 MiB), so a client cannot make a process map
// (and so pin) an arbitrary amount of memory. Larger blocks: VELLERR_BLOCK_TOO_LARGE.
constexpr ULONG VELL_SHM_MAX_SIZE = 16 * 1024 * 1024;

// Creates the named block (zero-filled) and maps it. VELLERR_ALREADY_EXISTS when the name is taken.
APIRET VellAllocSharedMem(void** base, const char* name, ULONG size);
// Opens an existing block for reading and writing at its fixed address; size (may be NULL)
// receives the block's size so writers can check it. VELLERR_NOT_FOUND when there is none.
APIRET VellGetNamedSharedMem(void** base, const char* name, ULONG* size);
// A process that opens a block it has mapped already (its own, say) gets the same mapping back;
// every successful create or open needs one VellFreeMem.
// Unmaps the block in this process at its last release there; when that process created the
// block, the name is removed too. VELLERR_INVALID_HANDLE for an address that is no block.
APIRET VellFreeMem(void* base);
// Creates a block as VellAllocSharedMem does, for another process to write an answer into (a
// client's question to the shell); VellFreeMem releases it. Such a block must not outlive its
// process: unless the program handles them itself, the ending signals (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT: Ctrl-C, a closed terminal, kill) remove the names of the live answer blocks and then end
// the process. At most VELL_SHM_MAX_ANSWERS live at once; beyond, VELLERR_NO_MEMORY.
constexpr ULONG VELL_SHM_MAX_ANSWERS = 8;
APIRET VellAllocAnswerSharedMem(void** base, const char* name, ULONG size);
// The POSIX shared-memory object of a name ("/vell." + name), for code that removes a block where
// it cannot call the library (a signal handler, with shm_unlink).
std::string VellSharedMemObjectName(const char* name);
// The address a name maps at (for tests and diagnostics).
uintptr_t VellSharedMemAddress(const char* name);
