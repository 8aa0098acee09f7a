// The Group View on a real X display: the test starts its own Xvfb (and a window manager when one
// is installed), runs view_demo, and checks the three screenshots show a filled view.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "build_paths.h"

extern char** environ;

namespace vtest {
namespace {

pid_t spawnQuiet(const std::vector<std::string>& args, const std::string& display) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : 0;
}

class Xvfb {
public:
    Xvfb() {
        for (int n = 140; n < 400 && display_ < 0; ++n)
            if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
                !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                display_ = n;
        if (display_ < 0) return;
        pid_ = spawnQuiet({"Xvfb", display(), "-screen", "0", "800x600x24", "-nolisten", "tcp"}, "");
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(display_);
        for (int i = 0; pid_ && i < 200 && !std::filesystem::exists(sock); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready_ = pid_ && std::filesystem::exists(sock);
    }
    ~Xvfb() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    std::string display() const { return ":" + std::to_string(display_); }

private:
    int display_ = -1;
    pid_t pid_ = 0;
    bool ready_ = false;
};

size_t colours(const QImage& shot) {
    std::set<QRgb> seen;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) seen.insert(shot.pixel(x, y));
    return seen.size();
}

TEST(GroupViewOnADisplay, TheStandardGroupsTheDraggedSplitAndOwnerDrawnShadowsAppear) {
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start (scripts/install-deps installs it)";
    pid_t wm = spawnQuiet({"openbox"}, x.display());
    if (wm) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    TempDir home("view-home"), shots("view-shots");
    RunResult r = runProgram({VANTREL_BUILD_DIR "/bin/view_demo", home.path(), shots.path()},
                             {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home.path(),
                              "VELL_LIBPATH=" VANTREL_BUILD_DIR "/lib"},
                             home.path());
    if (wm) {
        kill(wm, SIGTERM);
        waitpid(wm, nullptr, 0);
    }
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"groupview.png", "groupview_dragged.png", "groupview_ownerdraw.png"}) {
        QImage shot(QString::fromStdString(shots.path() + "/" + name));
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_GE(shot.width(), 600) << name;
        EXPECT_GT(colours(shot), 20u) << name << ": text and icons, not an empty field";
    }
    if (const char* keep = std::getenv("VANTREL_KEEP_SHOTS"))
        for (const char* name : {"groupview.png", "groupview_dragged.png", "groupview_ownerdraw.png"})
            std::filesystem::copy_file(shots.path() + "/" + name, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
}

} // namespace
} // namespace vtest
