// The help window: finding a help library's page for a panel, and showing it in a top-level
// window whose peer is a QTextBrowser.
#include "host/ws/help.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/peer.h"

namespace fs = std::filesystem;

namespace vell::ws {
namespace {

// Held only while the values below are copied or set, never across a window call. The HelpPeer
// constructor and VM_DESTROY take it too, and it is not recursive, so creating or destroying a
// window under it could deadlock.
std::mutex g_m;
HWND g_window = 0;   // under g_m
ULONG g_panel = 0;   // under g_m
std::string g_page;  // the page shown, under g_m

std::string pageShown() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_page;
}

// The peer takes its first page from g_page, so VellShowHelpPanel must store the page before it
// creates the window. Later pages arrive through showPage.
class HelpPeer : public QWidget {
  public:
    explicit HelpPeer(QWidget* parent) : QWidget(parent), browser_(new QTextBrowser(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
        // Links with schemes other than file or qrc open outside; links between local pages stay
        // in this browser.
        browser_->setOpenExternalLinks(true);
        browser_->setFrameShape(QFrame::NoFrame);
        browser_->document()->setDocumentMargin(16);
        showPage(pageShown());
    }
    void showPage(const std::string& page) {
        // An empty page leaves the browser's content as it is.
        if (!page.empty()) browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(page)));
    }

  private:
    QTextBrowser* browser_;
};

MRESULT helpProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_CLOSE:
        VellDestroyWindow(h);
        return 0;
    case VM_SYSCOMMAND:
        // Closing is the one system command handled; the others are answered with 0 and do not
        // reach the default procedure.
        if (VellMpLoShort(mp1) == VSC_CLOSE) VellDestroyWindow(h);
        return 0;
    case VM_DESTROY: {
        std::lock_guard<std::mutex> lock(g_m);
        // The state is cleared only if it still belongs to this window, so the end of an older one
        // cannot wipe a newer one's. The next VellShowHelpPanel then creates a fresh window.
        if (g_window == h) g_window = 0, g_panel = 0, g_page.clear();
        return 0;
    }
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

fs::path programDir() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink does not terminate the buffer, so the string is built from the returned length.
    return n > 0 ? fs::path(std::string(buffer, size_t(n))).parent_path() : fs::path();
}

// Where the library's folder is, or an empty path.
fs::path findLibrary(HMODULE module, const std::string& library) {
    // A name with a slash is used as a path, and a module limits the search to its own folder.
    // Otherwise the VELL_LIBPATH folders come first, then those around the program. The first
    // candidate that is a directory wins.
    std::vector<fs::path> candidates;
    if (library.find('/') != std::string::npos) {
        candidates.emplace_back(library);
    } else if (module) {
        char name[4096];
        if (VellQueryModuleName(module, sizeof name, name) == 0) candidates.push_back(fs::path(name).parent_path() / library);
    } else {
        if (const char* path = std::getenv("VELL_LIBPATH")) {
            std::string all = path;
            for (size_t start = 0; start <= all.size();) {
                size_t end = all.find(':', start);
                if (end == std::string::npos) end = all.size();
                // Empty entries are skipped: "a::b" yields "a", then an empty range at 2, then
                // "b".
                if (end > start) candidates.push_back(fs::path(all.substr(start, end - start)) / library);
                start = end + 1;
            }
        }
        // Beside the programs in the build, and where an install puts the shell's own.
        candidates.push_back(programDir() / library);
        candidates.push_back(programDir() / "../lib" / library);
        candidates.push_back(programDir() / "../lib/vell" / library);
    }
    // With an error code, a missing or unreadable candidate counts as "not a directory" and does
    // not throw.
    std::error_code ec;
    for (const fs::path& p : candidates)
        if (fs::is_directory(p, ec)) return p;
    return {};
}

std::string titleOf(const fs::path& page) {
    QFile f(QString::fromStdString(page.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString html = QString::fromUtf8(f.read(64 * 1024));
    // The lazy match ends at the first closing tag, and the dot also takes line breaks. A title
    // spread over lines as "Using" and "Help" comes out as "Using Help", since simplified()
    // collapses the white space.
    auto m = QRegularExpression("<title>(.*?)</title>", QRegularExpression::CaseInsensitiveOption |
                                                            QRegularExpression::DotMatchesEverythingOption)
                 .match(html);
    return m.hasMatch() ? m.captured(1).simplified().toStdString() : std::string();
}

void registerHelp() {
    VellRegisterClass(VC_HELP, helpProc, 0, 0);
    registerPeerFactory(VC_HELP, [](HWND, QWidget* parent) -> QWidget* { return new HelpPeer(parent); });
}

const bool registered = controls::addBuiltinClass(registerHelp);

} // namespace

} // namespace vell::ws

using namespace vell::ws;

APIRET VellShowHelpPanel(HMODULE module, const char* library, ULONG panel) {
    fs::path dir = library ? findLibrary(module, library) : fs::path();
    if (dir.empty()) return VHERR_LIBRARY_NOT_FOUND;
    // Panel 120 is the file "120.html" in the library's folder. Library, page and queue are all
    // checked before any state changes, so a call that fails these checks leaves the help on show
    // untouched.
    fs::path page = dir / (std::to_string(panel) + ".html");
    std::error_code ec;
    if (!fs::is_regular_file(page, ec)) return VHERR_PANEL_NOT_FOUND;
    if (!VellQueryQueue()) return VHERR_NO_QUEUE;
    std::string title = titleOf(page);
    HWND h;
    {
        // The page is stored before the window is created because a new peer reads it in its
        // constructor.
        std::lock_guard<std::mutex> lock(g_m);
        h = g_window;
        g_panel = panel;
        g_page = page.string();
    }
    if (!h || !VellIsWindow(h)) {
        VellSwp pos;
        VellQueryDefaultPos(&pos);
        h = VellCreateWindow(HWND_DESKTOP, VC_HELP, title.c_str(), 0, pos.x, pos.y, 560, 480, 0, 0, nullptr);
        if (!h) return VHERR_NO_QUEUE;
        std::lock_guard<std::mutex> lock(g_m);
        g_window = h;
    }
    // An existing window is reused and still has the last panel's title and page, so both are set
    // here. Without a HelpPeer the cast gives null and only the title and stored state change.
    VellSetWindowText(h, title.c_str());
    if (auto* peer = dynamic_cast<HelpPeer*>(peerOf(h))) peer->showPage(page.string());
    // The flags ask for neither move nor size, so the zeros are ignored and the window stays where
    // the user put it.
    VellSetWindowPos(h, VHWND_TOP, 0, 0, 0, 0, VSWP_SHOW | VSWP_ZORDER | VSWP_ACTIVATE);
    return 0;
}

HWND VellQueryHelpWindow() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_window;
}

ULONG VellQueryHelpPanel() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_panel;
}
