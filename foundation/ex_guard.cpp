#include "foundation/ex_guard.h"

#include "host/errors.h"

std::atomic<ULONG> exCurrentSourceLine{0};
std::atomic<ULONG> exLastFaultLine{0};

int ExFaultHandler(VellGuard* guard, int signo, void*) {
    if (signo != SIGSEGV && signo != SIGBUS) return VELL_GUARD_CONTINUE_SEARCH;
    exLastFaultLine.store(exCurrentSourceLine.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // The resumption point did not save the mask; without this the fault's signal would stay
    // blocked after the jump, and the next fault on this thread would end the process.
    VellGuardRestoreMask(guard);
    siglongjmp(guard->resume, -1);
}

namespace {
APIRET requestMutex(void* mutex, ULONG timeoutMs) { return VellRequestMutex(static_cast<HMTX>(mutex), timeoutMs); }
APIRET releaseMutex(void* mutex) { return VellReleaseMutex(static_cast<HMTX>(mutex)); }
} // namespace

ExGuardFrame::ExGuardFrame(RequestFn request, ReleaseFn release, void* context)
    : request_(request), release_(release), context_(context) {}

ExGuardFrame::ExGuardFrame(HMTX mutex) : ExGuardFrame(requestMutex, releaseMutex, mutex) {}

APIRET ExGuardFrame::request(ULONG timeoutMs) {
    if (!request_) return VELLERR_INVALID_HANDLE;
    APIRET rc = request_(context_, timeoutMs);
    if (rc == VELL_OK) lockHeld_ = true;
    return rc;
}

APIRET ExGuardFrame::release() {
    if (!release_ || !lockHeld_) return VELLERR_NOT_OWNER;
    lockHeld_ = false;
    return release_(context_);
}

void ExGuardFrame::adoptHold() { lockHeld_ = release_ != nullptr; }

void ExGuardFrame::holdTemp(void* memory, FreeFn freeFn, void* freeContext) {
    freeFn_ = freeFn;
    freeContext_ = freeContext;
    temp_ = memory;
}

void ExGuardFrame::freeTemp() {
    void* memory = temp_;
    temp_ = nullptr; // forgotten first, so that a fault inside the free does not free twice
    if (memory && freeFn_) freeFn_(freeContext_, memory);
}

void ExGuardFrame::enter() { enumMark_ = ExListEnumMark(); }

void ExGuardFrame::faultPath() {
    // Walks first: they belong under the lock that is given back next.
    ExListEndEnumsSince(enumMark_);
    if (lockHeld_) release();
    freeTemp();
}
