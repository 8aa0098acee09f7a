#pragma once
// Thread identifiers of this process: small numbers handed out once, never reused while the process
// lives, so an owner recorded in a mutex can never be mistaken for a later thread.
#include "host/types.h"

namespace vell::sys {
VellTid allocateThreadId();
// Makes tid the calling thread's identifier (a started thread takes the one its starter reported).
void adoptThreadId(VellTid tid);
} // namespace vell::sys
