// The shell process: one per home, the object model with the desktop awake, the window thread's
// Qt event loop, and the service that lets other programs reach the objects.
#include "vell/shell/shell.h"

#include <QApplication>
#include <QIcon>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/sys/profile.h"
#include "host/ws/queue.h"
#include "vell/objects/folder_watch.h"
#include "vell/shell/bus.h"
#include "vell/shell/display.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/instance.h"
#include "vell/shell/requests.h"
#include "vell/shell/quit_signals.h"
#include "vell/shell/service.h"
#include "vell/shell/stall_log.h"
#include "vell/shell/standard_objects.h"

namespace vell::shell {

namespace {

void say(const std::string& text) { std::fprintf(stderr, "vell shell: %s\n", text.c_str()); }

// Decides the platform before Qt starts, and says once when it is the offscreen one.
void choosePlatform(bool headless) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::string why;
    if (headless) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        say("running headless (Qt offscreen platform)");
    } else if (platform && std::string(platform) == "offscreen") {
        say("running headless (QT_QPA_PLATFORM is offscreen)");
    } else if (!platform && !displayReachable(&why)) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        say(why + "; running headless (Qt offscreen platform)");
    }
}

// Builds every registered class now, so a broken class library is reported at start, once. Each is
// tried in a process of its own first: a library that faults, aborts or exits while its class is
// built is skipped for the life of this shell (its objects stay where they are, unserved), and the
// shell serves on, so `vell deregister` and the uninstaller can remove it.
void loadRegisteredClasses() {
    for (auto& c : listClasses().value) {
        char why[512] = "";
        M_VellObject* cls = nullptr;
        if (VellClassMgrProbeClass(c.className.c_str(), c.module.c_str(), why, sizeof why) != VELL_OK) {
            std::string text = std::string(why) + "; the class is skipped (`vell deregister " + c.className +
                               "` removes it)";
            VellClassMgrSkipClass(c.className.c_str(), text.c_str());
            say("class " + c.className + " is not available: " + text);
            continue;
        }
        if (VellClassMgrFindClass(c.className.c_str(), 0, 0, &cls, why, sizeof why) != VELL_OK)
            say("class " + c.className + " is not available: " + why);
    }
}

// Why the object model did not start, in words.
std::string startFailure(APIRET rc) {
    switch (rc) {
    case VELLERR_CLASS_NOT_FOUND: return "the host's own classes cannot be built";
    case VELLERR_PATH_NOT_FOUND: return "the desktop folder or its record cannot be made (is the home writable?)";
    default: return "error " + std::to_string(rc);
    }
}

} // namespace

int runShell(int argc, char** argv, const ShellOptions& options) {
    std::string home = VellHomeDir();
    InstanceLock lock;
    std::string why;
    if (!lock.acquire(home, &why)) {
        say(why);
        return 1;
    }
    char profileWhy[1024];
    if (options.restoreProfile) {
        bool restored = VellPrfRestoreBackup(profileWhy, sizeof profileWhy);
        say(profileWhy);
        if (!restored) return 1;
    }
    if (!VellPrfOpen(profileWhy, sizeof profileWhy)) {
        say(profileWhy); // a damaged profile is named with its path and how to restore it
        return 1;
    }
    choosePlatform(options.headless);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the shell lives without windows
    // The shell's own icon from the icon theme, where the install puts it.
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral("io.vell.Shell")));

    // The window thread: this one, with the Qt event loop and a message queue of its own.
    HAB hab = VellInitialize(0);
    HMQ hmq = hab ? VellCreateMsgQueue(hab, 0) : 0;

    APIRET rc = VellObjectModelInit(home.c_str());
    if (rc != VELL_OK) {
        if (VellPrfDamaged(profileWhy, sizeof profileWhy))
            say(profileWhy);
        else
            say("the object model cannot start in " + home + ": " + startFailure(rc));
        if (hmq) VellDestroyMsgQueue(hmq);
        if (hab) VellTerminate(hab);
        return 1;
    }
    loadRegisteredClasses();
    vellmodel::enableFolderWatch(say); // awake folders follow other programs' changes
    if (auto made = createStandardObjects(); !made.empty())
        say("created " + std::to_string(made.size()) + " standard objects");
    furnishDesktop();
    if (VellDesktop* desktop = VellQueryDesktop()) desktop->vellPopulate();
    // On a display the desktop is on the screen; headless the shell serves requests only.
    if (QGuiApplication::platformName() != "offscreen" && !openDesktopView()) say("the desktop cannot be shown");

    QuitSignals quitSignals;
    // exit, not quit: Qt's quit first asks every window to close and is refused while one stays,
    // and our windows leave closing to their frame's procedure (a Group View, a settings view
    // stay). The views are saved after the loop, as they are.
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [] { QCoreApplication::exit(0); });

    // Asked for by load tests: the window thread's stalls, measured from here on.
    std::unique_ptr<StallLog> stalls;
    if (const char* path = std::getenv(kStallLogVariable); path && *path) {
        stalls = std::make_unique<StallLog>(path);
        if (!stalls->ok()) say(std::string("cannot write the stall log ") + path);
    }

    ShellService service;
    int status = 0;
    if (service.start(busNameForHome(home), &why)) {
        say("serving " + home + " as " + busNameForHome(home));
        // The default home's shell is the one bus activation starts: it answers the well-known name.
        if (isDefaultHome(home) && !service.alsoOwn(protocol::kDefaultBusName))
            say(std::string("another process owns ") + protocol::kDefaultBusName);
        app.exec();
        if (!service.stop()) {
            say("a request was still running at the end; it is abandoned");
            // Its thread may still be inside an object: save everything, free nothing, and end here
            // rather than tear down what that thread may touch when (if) its hook returns.
            VellSaveApplicationViews();
            VellObjectModelEndForExit();
            std::fflush(nullptr);
            std::_Exit(0);
        }
    } else {
        say(why);
        status = 1;
    }
    finishFolderReads();        // no view's worker still reads a folder when the objects go
    VellSaveApplicationViews(); // every view keeps its settings before the objects go
    // The windows still open go while the objects they show are there: a frame's end tells its object.
    if (hmq) VellDestroyMsgQueue(hmq);
    VellObjectModelTerm(); // writes the pending deferred saves
    if (hab) VellTerminate(hab);
    // A clean stop keeps a copy of the profile as it is now (the last few are kept).
    if (VellPrfDamaged(profileWhy, sizeof profileWhy)) {
        say(profileWhy);
    } else if (status == 0 && !VellPrfBackup(profileWhy, sizeof profileWhy)) {
        say(std::string("no backup of the profile was made: ") + profileWhy);
    }
    // The last connection's close folds the log into the file: a clean stop leaves one file.
    VellPrfClose();
    return status;
}

} // namespace vell::shell
