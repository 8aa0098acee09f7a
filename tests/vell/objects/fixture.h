#pragma once
// The object model started in the test's own VELL_HOME, with its own trash, and the test class
// library's log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/objects/objects.h"
#include "host/sys/module.h"
#include "host/sys/profile.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace vtest {

class ObjectModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ctest ENVIRONMENT property does not reliably carry the library path; set it here.
        setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 1);
        xdg_ = testHome() + "/xdg";
        setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
        ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
        desktop_ = VellQueryDesktop();
        ASSERT_NE(desktop_, nullptr);
        // The test class library's log counts for this case only.
        if (auto reset = testExport<void (*)()>("ExTestResetLog")) reset();
    }
    void TearDown() override { VellObjectModelTerm(); }

    // Stops the object model, closes the profile and starts both again, as a new shell would.
    void restart() {
        VellObjectModelTerm();
        VellPrfClose();
        ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
        desktop_ = VellQueryDesktop();
        ASSERT_NE(desktop_, nullptr);
    }

    std::string desktopPath() const { return desktop_->vellQueryPath(); }
    std::string trashFiles() const { return xdg_ + "/Trash/files"; }

    static void writeFile(const std::string& path, const std::string& text = "x") {
        std::ofstream(path) << text;
    }

    // A plain folder on the desktop, by title.
    VellFolder* makeFolder(const char* title, const char* cls = "VellFolder") {
        HOBJECT h = VellCreateObject(cls, title, "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
        return dynamic_cast<VellFolder*>(VellQueryObject(h));
    }

    // An export of TESTCLS.DLL.
    template <class F>
    static F testExport(const char* name) {
        HMODULE m = nullptr;
        if (VellLoadModule(nullptr, 0, "TESTCLS", &m) != VELL_OK) return nullptr;
        void* p = nullptr;
        VellQueryProcAddr(m, name, &p);
        return reinterpret_cast<F>(p);
    }

    std::string xdg_;
    VellDesktop* desktop_ = nullptr;
};

} // namespace vtest
