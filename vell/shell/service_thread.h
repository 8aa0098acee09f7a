#pragma once
// The thread that owns the shell's own bus connection and its service object. Requests arrive in
// its event loop and go on to the request thread; neither is the window thread.
#include <QThread>
#include <future>
#include <string>

#include "vell/shell/runner.h"

namespace vell::shell {

class ServiceThread : public QThread {
public:
    ServiceThread(QString busName, RequestRunner& runner);
    // Starts the thread and waits until the service owns its name on the session bus. False (with
    // why) when there is no session bus or the name is taken.
    bool startService(std::string* why);
    // Gives the name up, so clients see no shell from now on, and ends the thread.
    void stopService();

protected:
    void run() override;

private:
    QString busName_;
    RequestRunner& runner_;
    std::promise<std::string> ready_; // "" when serving, else what failed
};

} // namespace vell::shell
