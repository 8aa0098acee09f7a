// Requests whose hooks misbehave: a memory fault ends the request, not the shell; a hook that does
// not return in time gets a time-out answer and the next request is served all the same.
#include <chrono>
#include <csignal>
#include <thread>

#include "shell_fixture.h"

namespace vtest {
namespace {

TEST_F(ShellProcess, FaultInAHookIsAnErrorAndTheShellGoesOn) {
    std::string h = createThing("Fragile");
    RunResult r = vell({"setup", h, "FAULT=YES;"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("memory fault"), std::string::npos) << r.err;
    ASSERT_TRUE(session.shellAlive()) << session.shellErr();
    EXPECT_EQ(queried(h, "title"), "Fragile");
}

class SlowShell : public ShellProcess {
protected:
    std::vector<std::string> shellEnv() const override { return {"VELL_SHELL_REQUEST_TIMEOUT_MS=1000"}; }
};

TEST_F(SlowShell, HookThatTakesTooLongIsAnsweredWithATimeOut) {
    std::string h = createThing("Slow");
    auto start = std::chrono::steady_clock::now();
    RunResult r = vell({"setup", h, "HANG=5000;"});
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("gave up on the request after 1000 ms"), std::string::npos) << r.err;
    EXPECT_LT(took, std::chrono::milliseconds(4500));
    // The stuck request thread still sleeps; a fresh one serves this at once.
    RunResult q = vell({"query", "<VELL_DESKTOP>"});
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
}

TEST_F(SlowShell, QuitSignalEndsTheShellEvenWhileAHookHangs) {
    std::string h = createThing("Stuck");
    std::string noted = createThing("Noted");
    ASSERT_EQ(vell({"setup", noted, "NOTE=late;"}).status, 0); // saved deferred
    std::thread client([&] { vell({"setup", h, "HANG=60000;"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.stopShell(SIGTERM), 0) << session.shellErr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    client.join();
    // The shell ended without freeing the objects under the hanging hook, but saved everything.
    ASSERT_TRUE(session.startShell()) << session.shellErr();
    const std::string block = uniqueName("noted");
    RunResult r = vell({"setup", noted, "SHMWRITE=" + block + ";", "--shm", block + ":11"});
    EXPECT_EQ(r.out, "TRUE\n4e 6f 74 65 64 7c 6c 61 74 65 00\n"); // "Noted|late"
}

} // namespace
} // namespace vtest
