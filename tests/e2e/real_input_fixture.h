#pragma once
// A person at the desktop: the shell on a private X display under openbox, with the folder Vantrel
// (and its standard groups) on its desktop, driven only by real input (support/xinput.h: XTest, as
// a mouse and keyboard deliver it) at the places the accessibility bus says the records are, and
// checked where a person sees the outcome (the windows, the accessibility bus) or where it is
// stored (vantrel-groups, the files).
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "support/atspi.h"
#include "support/xinput.h"
#include "support/xvfb.h"
#include "vantrel_fixture.h"

namespace vtest {

class OnTheDisplay : public VantrelShell {
  protected:
    // Each test program on displays of its own numbers (ctest runs cases side by side).
    virtual int firstDisplay() const { return 230; }
    void SetUp() override;
    void TearDown() override;

    // --- Finding things where the screen reader sees them ----------------------------------------
    // A frame whose name is title (or ends with it), waited for up to ms.
    AtspiNode frame(const QString& title, int ms = 20000);
    // The first list of frame whose name starts with prefix ("" for any).
    AtspiNode list(const AtspiNode& frame, const QString& prefix = "");
    // The record of list named name, waited for up to ms.
    AtspiNode item(const AtspiNode& list, const QString& name, int ms = 20000);
    std::vector<std::string> names(const AtspiNode& list);
    // The middle of a node on the screen; dx, dy move off it (a fraction of its size).
    bool centre(const AtspiNode& n, int* x, int* y, double dx = 0, double dy = 0);
    // A point of the list's background below its last record.
    bool background(const AtspiNode& list, int* x, int* y);

    // --- Doing things as a person does -----------------------------------------------------------
    void clickOn(const AtspiNode& n, int button = 1, unsigned mods = kNoMods);
    void doubleClickOn(const AtspiNode& n);
    // Drags from one node to a point of another: offset dx, dy of its size from its middle (-0.5
    // its left or top edge, 0.5 its right or bottom edge).
    void dragOnto(const AtspiNode& from, const AtspiNode& to, unsigned mods = kNoMods, double dy = 0, double dx = 0);

    // Moves a top-level window by dragging its title bar, as a person does, until its client area
    // starts at (x, y); false when it did not get there.
    bool moveWindow(const std::string& title, int x, int y);
    // Closes a top-level window as a person does: a click on its title bar, then Alt+F4 (the
    // window manager's close); whether it went.
    bool closeWindow(const std::string& title);
    // Starts another program on the display; its pid (stopped in TearDown).
    pid_t startProgram(const std::vector<std::string>& args);

    // The pop-up menu a click or key just opened (the menu of its focused item, as a screen reader
    // meets it), waited for up to ms; invalid when none opened.
    // With withItem, the first such menu that holds an item of that name (earlier menus' focus
    // events are passed over).
    AtspiNode poppedUpMenu(const QString& withItem = "", int ms = 10000);
    // A help window showing the page titled title, waited for.
    bool helpShows(const std::string& title, int ms = 20000);

    // The product information the first Group View of a profile brings over itself: waited for,
    // and dismissed with Enter as a person does; false when it never showed or stayed.
    bool dismissProductInformation();
    // Opens the Group View of <VANTREL> by a double-click on its icon on the desktop (the first of
    // the profile: the product information comes with it and is dismissed); sets the pane nodes.
    void openGroupView();
    // The desktop's frame and list.
    AtspiNode desktop, desktopList;
    AtspiNode groupView, groupPane, contentsPane;

    // The titles of a group's members in order, through vantrel-groups.
    std::vector<std::string> memberTitles(const std::string& group);
    std::vector<std::string> groupTitles();
    std::string desktopPath() const;

    std::unique_ptr<Xvfb> x;
    std::unique_ptr<AccessibilityBus> bus;
    std::unique_ptr<AtspiClient> client;
    std::unique_ptr<XInput> input;
    std::vector<pid_t> programs_;
};

} // namespace vtest
