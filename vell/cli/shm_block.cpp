// Removal of the setup block on every way out: the destructor on a normal end, a signal handler
// (shm_unlink is async-signal-safe) for the signals that end a command from outside.
#include "vell/cli/shm_block.h"

#include <sys/mman.h>

#include <csignal>
#include <cstring>

#include "host/errors.h"
#include "host/sys/shm.h"

namespace vell::cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The POSIX name of the live block, "" when there is none. Written only while the ending signals
// are blocked, so the handler never sees half a name.
char g_object[VELL_SHM_MAX_NAME + 16];

void removeAndEnd(int signo) {
    if (g_object[0]) shm_unlink(g_object);
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    return set;
}

} // namespace

APIRET SetupBlock::create(const std::string& name, ULONG size) {
    // A reader that goes away makes writes fail instead of ending the command with the block left.
    std::signal(SIGPIPE, SIG_IGN);
    for (int s : kEndingSignals) std::signal(s, removeAndEnd);
    sigset_t ending = endingSet(), old;
    sigprocmask(SIG_BLOCK, &ending, &old);
    APIRET rc = VellAllocSharedMem(&base_, name.c_str(), size);
    if (rc == VELL_OK) {
        std::string object = VellSharedMemObjectName(name.c_str());
        std::memcpy(g_object, object.c_str(), object.size() + 1);
    } else {
        base_ = nullptr;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return rc;
}

SetupBlock::~SetupBlock() {
    if (!base_) return;
    sigset_t ending = endingSet(), old;
    sigprocmask(SIG_BLOCK, &ending, &old);
    VellFreeMem(base_); // the creator's release removes the name
    g_object[0] = '\0';
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace vell::cli
