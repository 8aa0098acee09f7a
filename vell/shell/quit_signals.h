#pragma once
// SIGTERM and SIGINT end the shell through its event loop: the handler only writes to a pipe, and a
// socket notifier on the window thread quits the loop, so the shutdown runs as ordinary code.
#include <QObject>

class QSocketNotifier;

namespace vell::shell {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; they stay until the object is destroyed.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    // The signal that arrived, 0 when none.
    int received() const;

signals:
    void quitRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vell::shell
