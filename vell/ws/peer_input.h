#pragma once
// Between the peers (peer.cpp) and the translation of their Qt input into host messages
// (peer_input.cpp).
class QMouseEvent;
class QObject;
class QPointF;
class QWidget;

namespace vell::ws {

// The event filter installed on every peer: mouse, keys, focus, context menu, close and the window
// manager's moves become host messages through the window's procedure chain.
QObject* inputBridge();
// A mouse event that arrived on a child widget of a peer (the container's viewport), delivered as
// the peer's own at local (the peer's coordinates). No new Qt event is made for it: a copy of a
// press resets Qt's double-click detection, and a person's double-click would never arrive.
bool deliverPeerMouse(QWidget* peer, const QMouseEvent& e, QPointF local);
// The plain peer has nothing native to fall back on, so its input never reaches its parent's peer.
bool isPlainPeer(const QWidget* widget);
// True while the core places a peer itself: its resize and move events are not the user's.
bool placingPeer();

// While one lives, key events the core sends to peers for Qt's own widgets (not keys the user
// pressed) pass the bridge without becoming host messages.
class QtOnlyKeys {
  public:
    QtOnlyKeys();
    ~QtOnlyKeys();
    QtOnlyKeys(const QtOnlyKeys&) = delete;
    QtOnlyKeys& operator=(const QtOnlyKeys&) = delete;
};

} // namespace vell::ws
