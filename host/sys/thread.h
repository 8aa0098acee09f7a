#pragma once
// Threads: started with a stack size, never joined.
#include "host/types.h"

typedef void (*VellThreadFn)(void* arg);

// Stacks smaller than this are raised to it (the callers' 40,000 bytes are too small for Qt).
constexpr ULONG VELL_MIN_STACK = 512 * 1024;

// Starts fn(arg) on a new detached thread. tidOut (may be NULL) receives its VellCurrentThread().
APIRET VellStartThread(VellThreadFn fn, void* arg, ULONG stackSize, VellTid* tidOut);
void VellSleep(ULONG ms);
