#pragma once
// Guarded routines. A memory fault (SIGSEGV, SIGBUS) inside a guarded routine ends that routine with
// result 0 instead of ending the process: the fault path ends the list enumerations begun since the
// routine started (its walks, also those opened through other calls), gives back the lock hold the
// routine had, frees its temporary memory and restores the thread's signal mask; the source line
// current at the fault is kept. Every other signal passes untouched. Guards nest; the innermost
// catches. The signal mask is not saved on entry (that would be a system call per routine): the
// fault handler restores the mask of the interrupted code before it jumps back.
//
//   BOOL exSomething(Folder* self) {
//       ExGuardFrame g(&folderLockRequest, &folderLockRelease, self);
//       return ExGuarded(__LINE__, g, [&]() -> BOOL {
//           if (g.request(10000) != 0) return FALSE;
//           ...work; a fault here releases the hold and returns FALSE...
//           g.release();
//           return TRUE;
//       });
//   }
//
// The frame is the routine's whole undo state; keep everything the fault path must know in it, not
// in locals of the body. The body must not hold objects with destructors across code that may
// fault: the jump back skips them.
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <type_traits>

#include "foundation/ex_list.h"
#include "host/sys/guard.h"
#include "host/sys/mutex.h"

// Written by every guarded routine on entry, shared by all threads: names the routine that started
// last anywhere. Never restored on exit.
extern std::atomic<ULONG> exCurrentSourceLine;
// The current source line as it stood at the last caught fault; 0 until one is caught.
extern std::atomic<ULONG> exLastFaultLine;

// The guard's handler: for an access violation it records the line and jumps back with -1;
// for anything else it lets the search go on.
int ExFaultHandler(VellGuard* guard, int signo, void* faultAddress);

class ExGuardFrame {
public:
    typedef APIRET (*RequestFn)(void* context, ULONG timeoutMs);
    typedef APIRET (*ReleaseFn)(void* context);
    typedef void (*FreeFn)(void* context, void* memory);

    // A routine that takes no lock.
    ExGuardFrame() = default;
    // A routine whose lock is taken and given back through the two callables.
    ExGuardFrame(RequestFn request, ReleaseFn release, void* context);
    // A routine whose lock is a host mutex.
    explicit ExGuardFrame(HMTX mutex);
    ExGuardFrame(const ExGuardFrame&) = delete;
    ExGuardFrame& operator=(const ExGuardFrame&) = delete;

    // Requests the lock; on success the frame counts the hold as the routine's. Returns the result
    // of the request (VELLERR_INVALID_HANDLE for a frame without a lock).
    APIRET request(ULONG timeoutMs);
    // Gives back the routine's hold. The flag is cleared first: a fault after this point must not
    // release a second time (which would take a hold that belongs to the caller).
    APIRET release();
    // For a routine that ends a hold taken by an earlier call (the end of a walk): the hold counts
    // as the routine's from now on.
    void adoptHold();
    bool lockHeld() const { return lockHeld_; }

    // Temporary memory the fault path frees with freeFn(freeContext, memory).
    void holdTemp(void* memory, FreeFn freeFn, void* freeContext);
    // Frees the temporary memory now (if any) and forgets it.
    void freeTemp();
    void* temp() const { return temp_; }

    // Takes the mark of the thread's enumerations as the routine starts. Called by ExGuarded.
    void enter();
    // Ends the enumerations begun since enter and undoes what the flags say is held; each step at
    // most once. Called by ExGuarded.
    void faultPath();

    VellGuard guard{};

private:
    RequestFn request_ = nullptr;
    ReleaseFn release_ = nullptr;
    void* context_ = nullptr;
    // Set inside the body and read by the fault path after the jump back: volatile, so that no
    // value is kept only in a register the jump restores.
    volatile bool lockHeld_ = false;
    void* volatile temp_ = nullptr;
    volatile FreeFn freeFn_ = nullptr;
    void* volatile freeContext_ = nullptr;
    uint64_t enumMark_ = 0; // the thread's enumerations begun before the routine started
};

// Runs body() as a guarded routine that starts at source line `line`: its result, or 0 (FALSE,
// NULL) after a memory fault. sigsetjmp runs in this function's frame, which stays alive while the
// body runs; it does not save the signal mask (ExFaultHandler puts it back).
template <class Body>
auto ExGuarded(ULONG line, ExGuardFrame& frame, Body&& body) -> decltype(body()) {
    using R = decltype(body());
    static_assert(std::is_void_v<R> || std::is_scalar_v<R>, "a guarded routine returns a scalar");
    exCurrentSourceLine.store(line, std::memory_order_relaxed);
    frame.guard.handler = ExFaultHandler;
    frame.enter();
    VellRegisterGuard(&frame.guard);
    if (sigsetjmp(frame.guard.resume, 0) == 0) {
        if constexpr (std::is_void_v<R>) {
            body();
            VellDeregisterGuard(&frame.guard);
            return;
        } else {
            R result = body();
            VellDeregisterGuard(&frame.guard);
            return result;
        }
    }
    frame.faultPath();
    VellDeregisterGuard(&frame.guard);
    if constexpr (!std::is_void_v<R>) return R{};
}
