/*
 * Carries a signal from its handler to Qt's event loop through a non-blocking pipe: the handler
 * records the number and writes a byte, the notifier empties the pipe and emits quitRequested. The
 * pipe and the number are shared by the whole process.
 */
#include "vell/shell/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace vell::shell {

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};

void onSignal(int signo) {
    g_signal.store(signo);
    char c = char(signo);
    // A full pipe loses nothing: bytes already waiting wake the notifier.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);
}
} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // On failure no handler is installed and notifier_ stays null.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Reads until the pipe is empty, or the notifier would fire again; signals arriving close
        // together may give one quitRequested.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        emit quitRequested();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

QuitSignals::~QuitSignals() {
    // Handlers go first, so none writes to a closed descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int QuitSignals::received() const { return g_signal.load(); }

} // namespace vell::shell
