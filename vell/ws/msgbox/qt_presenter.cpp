// The presenter for processes with a display: a modal QMessageBox on the GUI thread.
#include "vell/ws/msgbox/presenters.h"
#include "vell/ws/gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <vector>

namespace {

std::atomic<QWidget* (*)(HWND)> g_resolver{nullptr};

QMessageBox::Icon qtIcon(VellMbIcon icon) {
    switch (icon) {
    case VELL_MB_ICON_INFORMATION: return QMessageBox::Information;
    case VELL_MB_ICON_WARNING: return QMessageBox::Warning;
    case VELL_MB_ICON_ERROR: return QMessageBox::Critical;
    case VELL_MB_ICON_QUESTION: return QMessageBox::Question;
    case VELL_MB_ICON_NONE: break;
    }
    return QMessageBox::NoIcon;
}

QAbstractButton* addButton(QMessageBox& mb, ULONG id) {
    switch (id) {
    case VELL_MBID_OK: return mb.addButton(QMessageBox::Ok);
    case VELL_MBID_CANCEL: return mb.addButton(QMessageBox::Cancel);
    case VELL_MBID_YES: return mb.addButton(QMessageBox::Yes);
    case VELL_MBID_NO: return mb.addButton(QMessageBox::No);
    case VELL_MBID_RETRY: return mb.addButton(QMessageBox::Retry);
    case VELL_MBID_ABORT: return mb.addButton(QMessageBox::Abort);
    case VELL_MBID_IGNORE: return mb.addButton(QMessageBox::Ignore);
    // The box's one accepting button: labelled as this desktop labels it (Enter still presses it).
    case VELL_MBID_ENTER: return mb.addButton(QMessageBox::Ok);
    }
    return nullptr;
}

// Runs on the GUI thread.
ULONG runBox(const VellMsgBox& box) {
    QWidget* (*resolver)(HWND) = g_resolver.load();
    QWidget* parent = resolver && box.owner != HWND_DESKTOP ? resolver(box.owner) : nullptr;
    QMessageBox mb(qtIcon(box.icon), QString::fromUtf8(box.caption), QString::fromUtf8(box.text),
                   QMessageBox::NoButton, parent);
    mb.setObjectName(QStringLiteral("vellMsgBox%1").arg(box.id));
    mb.setWindowModality(Qt::ApplicationModal);
    if (box.modality == VELL_MB_SYSTEM_MODAL) mb.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Movability is not applied: the window manager moves every dialog, and Qt cannot forbid it.

    vell::msgbox::ButtonSet set = vell::msgbox::buttonsOf(box.buttons);
    std::vector<std::pair<QAbstractButton*, ULONG>> buttons;
    for (int i = 0; i < set.count; ++i) {
        QAbstractButton* b = addButton(mb, set.ids[i]);
        buttons.emplace_back(b, set.ids[i]);
        if (ULONG(i + 1) == box.defaultButton)
            if (auto* push = qobject_cast<QPushButton*>(b)) mb.setDefaultButton(push);
    }
    // The window manager draws the caption in the title bar beside its buttons; a short text would
    // make the box too narrow for it, and the caption would be cut.
    if (auto* grid = qobject_cast<QGridLayout*>(mb.layout())) {
        QFont bold = mb.font();
        bold.setBold(true);
        int want = QFontMetrics(bold).horizontalAdvance(mb.windowTitle()) + 8 * QFontMetrics(bold).height();
        grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    mb.exec();
    QAbstractButton* clicked = mb.clickedButton();
    for (auto& [b, id] : buttons)
        if (b == clicked) return id;
    // Closed without a button (window closed with no escape button): as if nobody answered.
    return vell::msgbox::defaultAnswer(box);
}

} // namespace

namespace vell::msgbox {

bool qtPresenterUsable() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

ULONG presentWithQt(const VellMsgBox& box) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return presentHeadless(box);
    if (QThread::currentThread() == app->thread()) return runBox(box);
    ULONG answer = VELL_MBID_ERROR;
    vell::ws::gui::runOnGuiThread([&] { answer = runBox(box); });
    return answer;
}

} // namespace vell::msgbox

void VellMsgBoxSetWidgetResolver(QWidget* (*resolver)(HWND window)) { g_resolver.store(resolver); }
