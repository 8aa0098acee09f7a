// vantrelinst: installs the Vantrel class library into the running shell, or removes it again.
// Without arguments it shows its dialog; headless.h describes the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/ws/queue.h"
#include "installer/dialog.h"
#include "installer/headless.h"

namespace {

bool haveDisplay() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    bool dialog = false;
    int status = vantrelinst::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), &dialog);
    if (!dialog) {
        vantrelinst::FreeLoadedLibraries();
        return status;
    }
    if (!haveDisplay()) {
        std::fprintf(stderr, "vantrelinst: no display for the dialog; use --install or --uninstall\n%s",
                     vantrelinst::kUsage);
        return 1;
    }
    // Before the queue, so the dialog's windows get their widgets; the class's icon from the icon
    // theme, where the install puts it.
    VellCreateApplication(argc, argv, "io.vell.Vantrel");
    HAB hab = VellInitialize(0);
    HMQ hmq = VellCreateMsgQueue(hab, 0);
    vantrelinst::Startup startup = vantrelinst::FindDefaultFolder();
    vantrelinst::BoxPrompter prompter;
    vantrelinst::DialogContext context{&startup, &prompter};
    vantrelinst::RunInstallerDialog(&context);
    VellDestroyMsgQueue(hmq);
    VellTerminate(hab);
    vantrelinst::FreeLoadedLibraries();
    VellDestroyApplication();
    return 0;
}
