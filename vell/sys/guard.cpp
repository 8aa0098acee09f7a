// Memory-fault guard: one process-wide SIGSEGV/SIGBUS handler and a per-thread chain of guards.
// A fault that no guard takes goes to whatever handler was there before ours (the default action,
// or a sanitizer's report), so an unguarded fault ends the process exactly as without us.
#include "host/sys/guard.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

// initial-exec: the handler reads it, and that access must not allocate.
__attribute__((tls_model("initial-exec"))) thread_local VellGuard* t_innermost = nullptr;

struct sigaction g_prevSegv;
struct sigaction g_prevBus;

void passOn(int signo, siginfo_t* info, void* context) {
    const struct sigaction& prev = signo == SIGBUS ? g_prevBus : g_prevSegv;
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
        prev.sa_sigaction(signo, info, context);
        return;
    }
    if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(signo);
        return;
    }
    // An ignored signal that someone sent stays ignored; a real fault cannot be ignored.
    if (prev.sa_handler == SIG_IGN && info->si_code <= 0) return;
    // Default action: it is delivered again as soon as this handler returns (blocked until then).
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);
}

void onFault(int signo, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const sigset_t& interrupted = static_cast<ucontext_t*>(context)->uc_sigmask;
    for (VellGuard* g = t_innermost; g; g = g->prev) {
        g->faultMask = interrupted;
        if (g->handler && g->handler(g, signo, info->si_addr) == VELL_GUARD_HANDLED) {
            errno = savedErrno;
            return; // the handler mended the cause; the access runs again
        }
    }
    passOn(signo, info, context);
    errno = savedErrno;
}

void install() {
    struct sigaction sa {};
    sa.sa_sigaction = onFault;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &sa, &g_prevSegv);
    sigaction(SIGBUS, &sa, &g_prevBus);
}

// A thread's own signal stack, so a guard also catches a fault caused by running out of stack.
// A thread that has one already (a sanitizer gives threads theirs) keeps it.
struct AltStack {
    void* mem = nullptr;
    size_t size = 0;
    bool checked = false;

    void ensure() {
        if (checked) return;
        checked = true;
        stack_t cur;
        if (sigaltstack(nullptr, &cur) == 0 && !(cur.ss_flags & SS_DISABLE)) return;
        size = 256 * 1024;
        mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) {
            mem = nullptr;
            return;
        }
        stack_t st{};
        st.ss_sp = mem;
        st.ss_size = size;
        if (sigaltstack(&st, nullptr) != 0) {
            munmap(mem, size);
            mem = nullptr;
        }
    }

    ~AltStack() {
        if (!mem) return;
        stack_t cur;
        if (sigaltstack(nullptr, &cur) == 0 && cur.ss_sp == mem) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(mem, size);
    }
};

thread_local AltStack t_altStack;

} // namespace

void VellRegisterGuard(VellGuard* guard) {
    if (!guard) return;
    // A function-local static rather than std::call_once: its check is one load per registration.
    static const bool installed = (install(), true);
    (void)installed;
    t_altStack.ensure();
    guard->prev = t_innermost;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_innermost = guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void VellGuardRestoreMask(VellGuard* guard) { pthread_sigmask(SIG_SETMASK, &guard->faultMask, nullptr); }

void VellDeregisterGuard(VellGuard* guard) {
    // Inner guards that a fault jumped past go with it; a guard not on the chain changes nothing.
    for (VellGuard* g = t_innermost; g; g = g->prev) {
        if (g == guard) {
            t_innermost = guard->prev;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            return;
        }
    }
}
