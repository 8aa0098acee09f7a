#pragma once
// Recursive, thread-owned mutex with time-out. The folder lock and the host object lock.
#include "host/types.h"

typedef struct VellMutex* HMTX;

constexpr ULONG VELL_WAIT_FOREVER = 0xFFFFFFFFu;
constexpr ULONG VELL_NO_WAIT = 0;

// Creates an unowned mutex private to the process.
APIRET VellCreateMutex(HMTX* out);
// Closes it; the handle is invalid afterwards. A held mutex is closed all the same.
APIRET VellCloseMutex(HMTX mtx);
// Waits at most timeoutMs for the mutex. 0 when held on return (a holder gets it again at once,
// and every success needs one release); VELLERR_TIMEOUT when the wait ran out.
APIRET VellRequestMutex(HMTX mtx, ULONG timeoutMs);
// Releases one hold. VELLERR_NOT_OWNER for a thread that does not hold it.
APIRET VellReleaseMutex(HMTX mtx);
// The owner's process and thread and its hold count; count 0 (and tid 0) when nobody holds it.
APIRET VellQueryMutex(HMTX mtx, VellPid* pid, VellTid* tid, ULONG* count);

// The calling thread's process and thread identifiers, as VellQueryMutex reports them.
VellPid VellCurrentProcess();
VellTid VellCurrentThread();
