#pragma once
// Qt peers: the QWidget that shows a visible window on the GUI thread. Only windows owned by the Qt
// GUI thread, visible up to the desktop, get one; everything else about a window lives in the window
// table and works without Qt.
//
// A control class provides its peer by registering a factory under its class name. The core creates
// the peer when the window becomes visible, keeps its geometry, visibility and enabled state in step
// with the table, turns the widget's input (mouse, keys, focus, close, resize) into host messages
// through the window's procedure chain, and deletes it with the window. A mouse or key message
// answered FALSE lets the widget handle the event natively (a native Qt control keeps working); TRUE
// eats it. Everything else (text, items, presentation parameters) the class's own procedure applies
// to the widget it gets from peerOf().
#include <QWidget>
#include <functional>

#include "host/ws/types.h"

namespace vell::ws {

// Makes the widget for a window of the class. parent: the parent window's peer, or NULL for a
// top-level window. The widget must not be shown by the factory.
using PeerFactory = std::function<QWidget*(HWND hwnd, QWidget* parent)>;
void registerPeerFactory(const char* className, PeerFactory factory);

// The window's peer, or NULL (no peer yet, or not on the GUI thread). GUI thread only.
QWidget* peerOf(HWND hwnd);
// The window a peer shows, or 0.
HWND windowOfPeer(const QWidget* widget);

} // namespace vell::ws
