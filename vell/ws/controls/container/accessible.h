#pragma once
// What assistive technology learns of a container (Qt's accessibility, AT-SPI on Linux): the peer is
// a list whose items are the records in item order, named by their text, with the container's
// emphasis as their states (selected, focused for the cursored record) and a description of what
// the screen shows beyond the text (the owner's VCN_QUERYDESCRIPTION, "open", "shadow of ...").
// Qt's own interface for a QListView would read the view's selection model, which the container
// never uses (emphasis is the container's), so the peer gets this one.
#include <string>

class QAccessibleEvent;

#include "host/ws/container.h"

namespace vell::ws::cnr {

struct Cnr;

// Installs the interface factory (once per process; the container class's registration calls it).
void installAccessibility();

// What the container tells assistive technology; each does nothing while no client listens.
// Emphasis bits that changed on a record (selection, cursor, in-use).
void announceEmphasis(Cnr& c, VellRecordCore* r, ULONG changedBits);
// The container got the focus: the cursored record is the focused item.
void announceFocus(Cnr& c);

// The description of a record as the container gives it (also what a test reads).
std::string describeRecord(Cnr& c, VellRecordCore* r);

// Every event the containers announce also goes to the observer (NULL: none). Qt passes events on
// only while its platform bridge is active, which it never is on the offscreen platform: this is
// how headless tests see them.
void observeAnnouncements(void (*observer)(QAccessibleEvent*));

} // namespace vell::ws::cnr
