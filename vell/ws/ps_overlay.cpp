// The layer over a window that keeps what presentation spaces drew on it outside paint.
#include "vell/ws/ps_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "vell/ws/gui.h"
#include "vell/ws/peer.h"

namespace vell::ws {
namespace {

// Holds the figures drawn on a window outside paint in a transparent child widget over its peer,
// and replays them in order at each repaint. overlayDraw finds the peer, makes the overlay on
// first use and adds the figure. The overlay lets mouse events through and follows the peer's size
// through an event filter.
class Overlay : public QWidget {
  public:
    explicit Overlay(QWidget* host) : QWidget(host) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        host->installEventFilter(this);
        setGeometry(host->rect());
        show();
    }

    void add(bool xr, const std::string& key, std::function<void(QPainter&)> paint) {
        // Drawing an XOR figure twice removes it, so a matching key erases the earlier one instead
        // of adding another. The search goes back from the newest figure and stops at the first
        // one that is not XOR, since a figure beneath that no longer cancels out: after fill, A,
        // B, a second A leaves fill, B.
        if (xr)
            for (size_t i = figures_.size(); i-- > 0 && figures_[i].xr;)
                if (figures_[i].key == key) {
                    figures_.erase(figures_.begin() + i);
                    update();
                    return;
                }
        figures_.push_back(Figure{xr, key, std::move(paint)});
        raise(); // above children made since
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const Figure& f : figures_) {
            p.save();
            if (f.xr) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            f.paint(p);
            p.restore();
        }
    }
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == parent() && ev->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // The event is just watched, so the peer still handles its own resize.
        return false;
    }

  private:
    struct Figure {
        bool xr;
        std::string key;
        std::function<void(QPainter&)> paint;
    };
    std::vector<Figure> figures_;
};

std::map<HWND, QPointer<Overlay>>& overlays() {
    static std::map<HWND, QPointer<Overlay>> m;
    return m;
}

} // namespace

void overlayDraw(HWND hwnd, bool exclusiveOr, const std::string& key, std::function<void(QPainter&)> paint) {
    QWidget* host = peerOf(hwnd);
    if (!host) return; // nothing shows the window: nothing to draw on
    QPointer<Overlay>& o = overlays()[hwnd];
    // Qt deletes the overlay with its peer and the QPointer then reads null. A window given a new
    // peer gets a fresh, empty overlay.
    if (!o || o->parentWidget() != host) o = new Overlay(host);
    o->add(exclusiveOr, key, std::move(paint));
}

} // namespace vell::ws
