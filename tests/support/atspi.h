#pragma once
// A small client of the accessibility bus (AT-SPI over D-Bus, with QtDBus): what a screen reader
// sees of the applications of the session. Start one after the session bus (ShellSession) and the
// accessibility bus (AccessibilityBus) run; blocking calls, each with a time-out.
#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vtest {

// at-spi-bus-launcher on the session bus of DBUS_SESSION_BUS_ADDRESS (and on DISPLAY, where it
// leaves the accessibility bus's address for the applications), stopped with the object.
class AccessibilityBus {
  public:
    explicit AccessibilityBus(const std::string& display = "");
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;
    bool ready() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

  private:
    pid_t pid_ = 0;
    std::string runtimeDir_; // the bus's socket lives here, never in the user's folders
    std::string address_, error_;
};

// AT-SPI roles and states the tests look for (the numbers the accessibility bus sends).
enum AtspiRole : uint32_t {
    ATSPI_ROLE_ALERT = 2,
    ATSPI_ROLE_CHECK_BOX = 7,
    ATSPI_ROLE_DIALOG = 16,
    ATSPI_ROLE_FRAME = 23,
    ATSPI_ROLE_LIST = 31,
    ATSPI_ROLE_LIST_ITEM = 32,
    ATSPI_ROLE_MENU = 33,
    ATSPI_ROLE_MENU_BAR = 34,
    ATSPI_ROLE_MENU_ITEM = 35,
    ATSPI_ROLE_POPUP_MENU = 41,
    ATSPI_ROLE_PUSH_BUTTON = 43,
    ATSPI_ROLE_TEXT = 61,
    ATSPI_ROLE_APPLICATION = 75,
    ATSPI_ROLE_ENTRY = 79,
};
enum AtspiState : uint32_t {
    ATSPI_STATE_ACTIVE = 1,
    ATSPI_STATE_CHECKED = 4,
    ATSPI_STATE_ENABLED = 8,
    ATSPI_STATE_FOCUSABLE = 11,
    ATSPI_STATE_FOCUSED = 12,
    ATSPI_STATE_SELECTABLE = 22,
    ATSPI_STATE_SELECTED = 23,
    ATSPI_STATE_SENSITIVE = 24,
    ATSPI_STATE_SHOWING = 25,
    ATSPI_STATE_VISIBLE = 30,
};

// One accessible object: the bus name of its application and its object path.
struct AtspiNode {
    QString service;
    QString path;
    bool valid() const { return !service.isEmpty(); }
};

class AtspiListener;

class AtspiClient {
  public:
    // Connects to the accessibility bus the session bus names (org.a11y.Bus).
    AtspiClient();
    ~AtspiClient();
    bool connected() const { return connected_; }
    const QString& error() const { return error_; }

    // The applications registered with the registry.
    std::vector<AtspiNode> applications();
    QString name(const AtspiNode& n);
    QString description(const AtspiNode& n);
    uint32_t role(const AtspiNode& n);
    bool hasState(const AtspiNode& n, AtspiState s);
    std::vector<AtspiNode> children(const AtspiNode& n);
    // Where the object is on the screen, in pixels (AT-SPI's Component interface).
    bool extents(const AtspiNode& n, int& x, int& y, int& width, int& height);
    std::vector<QString> childNames(const AtspiNode& n);
    // The first object in depth-first child order below n (n itself excluded) that matches.
    AtspiNode find(const AtspiNode& n, const std::function<bool(const AtspiNode&)>& match, int depth = 12);
    // The tree below n as indented lines of role and name (for failure messages).
    std::string dump(const AtspiNode& n, int depth = 8);
    // Every application's tree.
    std::string dumpAll(int depth = 8);
    // The same, over every application, waiting up to ms for one to appear.
    AtspiNode waitFor(const std::function<bool(const AtspiNode&)>& match, int ms);

    // Events, as a screen reader gets them: a pop-up menu announces itself by the focus on its
    // active item (and is a child of its application while it is shown). listen() registers
    // for object events with the registry; the calling thread needs a QCoreApplication, whose
    // events waitForFocus processes while it waits.
    void listen();
    // The next object that gains the focus and matches, within ms; invalid when none did.
    AtspiNode waitForFocus(const std::function<bool(const AtspiNode&)>& match, int ms);
    AtspiNode parent(const AtspiNode& n);

  private:
    QString connection_;
    bool connected_ = false;
    AtspiListener* listener_ = nullptr;
    QString error_;
};

} // namespace vtest
