#pragma once
// Between the peers (peer.cpp) and the translation of their Qt input into host messages
// (peer_input.cpp).
class QObject;
class QWidget;

namespace vell::ws {

// The event filter installed on every peer: mouse, keys, focus, context menu, close and the window
// manager's moves become host messages through the window's procedure chain.
QObject* inputBridge();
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
