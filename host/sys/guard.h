#pragma once
// Memory-fault guard. A thread registers a guard before running guarded code; an access violation
// (SIGSEGV, SIGBUS) on a thread whose innermost registration is a guard calls the guard's handler,
// which normally jumps back to the resumption point saved right after the registration. Every other
// signal, and every fault outside a guard, behaves as if no guard existed. Guards nest; the
// innermost catches.
//
//   VellGuard g{};  g.handler = MyHandler;
//   VellRegisterGuard(&g);
//   if (sigsetjmp(g.resume, 1) == 0) { ...body...; VellDeregisterGuard(&g); }
//   else { ...fault path...; VellDeregisterGuard(&g); }
#include <csetjmp>
#include <csignal>

#include "host/types.h"

struct VellGuard;

enum VellGuardAnswer : int {
    VELL_GUARD_CONTINUE_SEARCH = 0, // not handled: the next registration (finally the host) decides
    VELL_GUARD_HANDLED = 1,         // the handler dealt with it (it normally never returns at all;
                                    // if it does return, the faulting access runs again)
};

// Called on the faulting thread with the signal number and the faulting address. To resume, the
// handler calls siglongjmp(guard->resume, -1) and does not return. The fault's signal is blocked
// while the handler runs, so the mask must be put back for the jump: either save the point with
// sigsetjmp(resume, 1) (one system call at every registration), or save it with
// sigsetjmp(resume, 0) and call VellGuardRestoreMask(guard) in the handler right before the jump
// (a system call only when a fault happens).
typedef int (*VellGuardHandler)(VellGuard* guard, int signo, void* faultAddress);

struct VellGuard {
    VellGuard* prev;          // set by VellRegisterGuard
    VellGuardHandler handler; // set by the caller
    sigjmp_buf resume;        // saved by the caller right after registering
    sigset_t faultMask;       // set before the handler runs: the mask of the code that faulted
};

// Sets the calling thread's signal mask to guard->faultMask. Async-signal-safe.
void VellGuardRestoreMask(VellGuard* guard);

// Register/deregister the innermost guard of the calling thread. Deregistration must be of the
// innermost guard; it also removes any inner guards a fault jumped past.
void VellRegisterGuard(VellGuard* guard);
void VellDeregisterGuard(VellGuard* guard);
