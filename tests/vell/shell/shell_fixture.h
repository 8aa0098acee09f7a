#pragma once
// A running shell on the test's own home and bus, with the test class library at hand.
#include <gtest/gtest.h>

#include <string>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace vtest {

inline const std::string kTestModule = std::string(VANTREL_BUILD_DIR) + "/lib/SHELLTEST.DLL";

class ShellProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.ok()) << session.error();
        ASSERT_TRUE(session.startShell(shellEnv())) << session.shellErr();
    }
    virtual std::vector<std::string> shellEnv() const { return {}; }

    RunResult vell(const std::vector<std::string>& args) const { return session.vell(args); }

    // Registers the test class and creates one of its objects on the desktop; its handle text.
    std::string createThing(const std::string& title, const std::string& setup = "") {
        RunResult reg = vell({"register", "ShTestThing", kTestModule});
        EXPECT_EQ(reg.status, 0) << reg.err;
        RunResult r = vell({"create", "ShTestThing", title, setup, "<VELL_DESKTOP>"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string h = r.out;
        while (!h.empty() && h.back() == '\n') h.pop_back();
        return h;
    }

    // The value of one "key: value" line of `vell query`.
    std::string queried(const std::string& object, const std::string& key) {
        RunResult r = vell({"query", object});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string prefix = key + ": ";
        size_t at = r.out.find("\n" + prefix);
        at = r.out.compare(0, prefix.size(), prefix) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
        if (at == std::string::npos) return "<no " + key + ">";
        size_t end = r.out.find('\n', at);
        return r.out.substr(at + prefix.size(), end - at - prefix.size());
    }

    ShellSession session;
};

} // namespace vtest
