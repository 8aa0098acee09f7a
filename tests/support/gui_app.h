#pragma once
// Window-system tests: the QApplication (Qt's offscreen platform) made on the test's main thread,
// once per process, and the main thread's message queue.
#include <gtest/gtest.h>

#include <functional>

#include "host/ws/queue.h"

class QApplication;

namespace vtest {

// The process's QApplication, made on first use on the calling (main) thread.
QApplication& guiApp();

// A test with the QApplication and a message queue on the main thread (destroyed after the test,
// with every window the test left).
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    HMQ hmq = 0;
};

// Lets Qt and the main thread's queue run (posted messages drained by the Qt loop) until pred() is
// true or ms milliseconds have passed; returns pred().
bool runQtUntil(const std::function<bool()>& pred, int ms = 5000);

} // namespace vtest
