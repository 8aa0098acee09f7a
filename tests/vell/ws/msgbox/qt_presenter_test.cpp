// The Qt presenter, driven on the offscreen platform: a box asked for from another thread runs on
// the GUI thread, shows what was asked for, and reports the button that was clicked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

#include "vell/ws/gui.h"
#include "vell/ws/msgbox/presenters.h"

namespace {

// Checks when the Qt presenter counts as usable, then runs a real QMessageBox for a worker thread.
// The test's own thread runs the event loop, a timer there inspects and answers the box, and the
// worker ends the loop once it has its answer.
TEST(MsgBoxQt, OffscreenPlatformIsNoDisplay) {
    EXPECT_FALSE(vell::msgbox::qtPresenterUsable()) << "no QApplication yet";
    int argc = 1;
    char name[] = "msgbox_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    EXPECT_FALSE(vell::msgbox::qtPresenterUsable());
}

TEST(MsgBoxQt, BoxFromAnotherThreadRunsOnTheGuiThread) {
    int argc = 1;
    char name[] = "msgbox_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QString caption, text;
    bool defaultIsNo = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onGuiThread = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null until the box is open, so the timer simply tries again 10 ms later.
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!mb) return;
        onGuiThread = mb->thread() == app.thread();
        caption = mb->windowTitle();
        text = mb->text();
        icon = mb->icon();
        defaultIsNo = mb->defaultButton() == mb->button(QMessageBox::No);
        // Clicked last, after the box has been read. Cancel is not the default, No, so the answer
        // shows that the click itself was reported.
        mb->button(QMessageBox::Cancel)->click();
    });
    poll.start(10);

    std::atomic<ULONG> answer{0};
    std::thread worker([&] {
        VellMsgBox box{.caption = "Question", .text = "Really?", .buttons = VELL_MB_YES_NO_CANCEL,
                       .icon = VELL_MB_ICON_QUESTION, .defaultButton = 2};
        answer = vell::msgbox::presentWithQt(box);
        // Posted to the GUI thread only after the answer is stored, so a normal end of the loop
        // means the box was answered.
        vell::ws::gui::post([] { QApplication::quit(); });
    });
    QTimer::singleShot(10000, &app, [] { QApplication::exit(1); }); // never hang the test run
    int rc = app.exec();
    worker.join();

    // The timeout above would make this 1.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(answer.load(), VELL_MBID_CANCEL);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(caption, "Question");
    EXPECT_EQ(text, "Really?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_TRUE(defaultIsNo);
}

} // namespace
