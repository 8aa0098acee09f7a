// The fault guard around requests and the hop onto the window thread.
#include "vell/shell/guarded.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <exception>

#include "host/sys/guard.h"
#include "vell/ws/gui.h"

namespace vell::shell {

namespace {
// Turns a memory fault or a C++ exception in fn into a false result with a reason: onFault records
// the signal and address here, then jumps back into runGuarded, which puts them in the message.
// Thread-local, so faults on two threads do not mix.
thread_local int t_signo = 0;
thread_local void* t_address = nullptr;

int onFault(VellGuard* g, int signo, void* address) {
    t_signo = signo;
    t_address = address;
    siglongjmp(g->resume, -1);
}

// Kept apart so that nothing of the caller lives across the jump.
bool callGuarded(const std::function<void()>& fn, std::string* exceptionText) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        *exceptionText = e.what();
    } catch (...) {
        *exceptionText = "an unknown exception";
    }
    return false;
}
} // namespace

bool runGuarded(const std::function<void()>& fn, std::string* why) {
    std::string exceptionText;
    VellGuard guard{};
    guard.handler = onFault;
    VellRegisterGuard(&guard);
    // Returns 0 on the way in and -1 when onFault jumps back. The 1 saves the signal mask, which
    // siglongjmp then restores.
    if (sigsetjmp(guard.resume, 1) == 0) {
        bool ok = callGuarded(fn, &exceptionText);
        VellDeregisterGuard(&guard);
        if (!ok && why) *why = "the request ended with " + exceptionText;
        return ok;
    }
    VellDeregisterGuard(&guard);
    if (why) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "the request ended with a memory fault (signal %d at %p)", t_signo, t_address);
        *why = buf;
    }
    return false;
}

bool runOnWindowThread(std::function<void()> fn, long limitMs) {
    // Without a Qt application there is no thread to hop to: fn runs here and limitMs plays no
    // part.
    if (!QCoreApplication::instance()) {
        fn();
        return true;
    }
    return vell::ws::gui::runOnGuiThread(std::move(fn), limitMs);
}

} // namespace vell::shell
