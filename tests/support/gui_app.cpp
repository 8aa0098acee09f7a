#include "support/gui_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vtest {

QApplication& guiApp() {
    static int argc = 1;
    static char name[] = "vantrel-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void GuiTest::SetUp() {
    guiApp();
    hmq = VellCreateMsgQueue(VellInitialize(0), 0);
    ASSERT_NE(hmq, 0u);
}

void GuiTest::TearDown() {
    if (hmq) VellDestroyMsgQueue(hmq);
}

bool runQtUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) {
        // A real event loop run (not processEvents), so loop-level logic sees an idle Qt loop.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}

} // namespace vtest
