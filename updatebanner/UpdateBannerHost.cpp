/*
 * Moves the bar between application windows. The event filter records activations in
 * `m_activation`, which orders the snapshots that pickWindow hands to the selection rules; attach
 * then places the view and saves what detachView must restore. When the carrying window goes,
 * windowGone removes the bar and queues a new pick. That following works only between observe and
 * detach, and only while the banner holds an offer.
 */
#include "updatebanner/UpdateBannerHost.h"

#include "platform/updater/UpdaterWindows.h"
#include "updatebanner/UpdateBanner.h"
#include "updatebanner/UpdateBannerView.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace qw {

UpdateBannerHost::UpdateBannerHost(UpdateBanner& banner)
    : m_banner(banner)
{
    // Without an application object there is nothing to filter, so no activation is recorded and
    // the host can still be built.
    if (qApp)
        qApp->installEventFilter(this);
}

UpdateBannerHost::~UpdateBannerHost()
{
    // Gives the window its own margins back and drops the view, which is a child of that window
    // and not of the host.
    detach();
}

UpdateWindowCandidate UpdateBannerHost::candidate(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    const Qt::WindowFlags flags = w->windowFlags();
    const QWidget* active = QApplication::activeWindow();
    const QWidget* activeOwner =
        active && active->parentWidget() ? active->parentWidget()->window() : nullptr;
    const bool isPanel = type == Qt::Tool || type == Qt::Drawer;
    // A window-modal dialog with a parent counts as a sheet even without the Qt::Sheet type, so it
    // can't carry the bar.
    const bool isSheet = type == Qt::Sheet
        || (w->parentWidget() && w->windowModality() == Qt::WindowModal && type == Qt::Dialog);

    UpdateWindowCandidate c;
    // The address serves as the id; pickWindow matches it against the same list to get the widget
    // back.
    c.id = reinterpret_cast<qintptr>(w);
    c.isVisible = w->isVisible();
    c.isMiniaturized = w->isMinimized();
    c.isKey = w == active;
    // No main window apart from the active one here: the active window, or the owner of an
    // active panel or dialog.
    c.isMain = w == active || (activeOwner == w);
    c.canBecomeMain = (type == Qt::Window || type == Qt::Dialog) && !isSheet
        && !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
    c.isNormalLevel = type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
        && !flags.testFlag(Qt::WindowStaysOnTopHint) && !flags.testFlag(Qt::WindowStaysOnBottomHint);
    c.isSheet = isSheet;
    c.isPanel = isPanel;
    c.isUpdaterWindow = isUpdaterWindow(w);
    c.hasTitleBar = !flags.testFlag(Qt::FramelessWindowHint);
    const QRect frame = w->frameGeometry();
    c.width = frame.width();
    c.height = frame.height();
    return c;
}

bool UpdateBannerHost::isUpdaterWindow(const QWidget* window)
{
    return UpdaterWindows::isUpdaterWindow(window);
}

std::vector<std::pair<QWidget*, UpdateWindowCandidate>> UpdateBannerHost::windowCandidates() const
{
    QList<QWidget*> ordered;
    // Entries are guarded pointers: a destroyed window reads as null and is skipped. A widget that
    // has since been embedded in another is no window and is skipped too.
    for (const auto& w : m_activation) {
        if (w && w->isWindow())
            ordered.append(w);
    }
    // Windows never activated yet follow, the active one first.
    if (QWidget* active = QApplication::activeWindow(); active && !ordered.contains(active))
        ordered.prepend(active);
    // Qt gives these in no useful order, so they only fill in behind the windows whose activation
    // is known.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && !ordered.contains(w))
            ordered.append(w);
    }
    std::vector<std::pair<QWidget*, UpdateWindowCandidate>> result;
    for (QWidget* w : ordered)
        result.emplace_back(w, candidate(w));
    return result;
}

QWidget* UpdateBannerHost::pickWindow() const
{
    const auto candidates = windowCandidates();
    std::vector<UpdateWindowCandidate> snapshots;
    for (const auto& [w, c] : candidates)
        snapshots.push_back(c);
    const auto id = UpdateBannerLogic::pick(snapshots);
    if (!id)
        return nullptr;
    for (const auto& [w, c] : candidates) {
        if (c.id == *id)
            return w;
    }
    return nullptr;
}

void UpdateBannerHost::attach(QWidget* window)
{
    if (!window)
        return;
    auto* view = new UpdateBannerView(m_banner, window);
    // The bar is at least 30 pixels high: a hint of 26 gives 30, a hint of 34 stays 34.
    m_barHeight = std::max(30, view->sizeHint().height());
    m_placement = UpdateBannerLogic::placement(!window->windowFlags().testFlag(Qt::FramelessWindowHint));
    if (m_placement == UpdateBannerPlacement::titlebarAccessory) {
        // Laid out above the content: the content moves down by the bar's height.
        m_savedMargins = window->contentsMargins();
        // With a saved top margin of 8 and a bar of 30, the content starts at 38. The original
        // margins are kept whole for detachView.
        QMargins raised = m_savedMargins;
        raised.setTop(raised.top() + m_barHeight);
        window->setContentsMargins(raised);
    }
    m_window = window;
    m_windowIdentity = window;
    m_view = view;
    m_destroyed = connect(window, &QObject::destroyed, this, [this](QObject* gone) { windowGone(gone); });
    layoutBar();
    view->show();
    view->raise();
}

void UpdateBannerHost::layoutBar()
{
    if (!m_window || !m_view)
        return;
    // The bar starts at the window's original top margin, the strip that the raised margin has
    // freed: with 8 and 30 it covers 8 to 38. As an overlay it starts at 0.
    const int top = m_placement == UpdateBannerPlacement::titlebarAccessory ? m_savedMargins.top() : 0;
    m_view->setGeometry(0, top, m_window->width(), m_barHeight);
}

void UpdateBannerHost::detachView()
{
    // A window the bar has left must not report its destruction here later.
    disconnect(m_destroyed);
    if (m_view) {
        // The view may be inside one of its own button handlers: hide now, delete later.
        m_view->hide();
        m_view->deleteLater();
    }
    // Skipped when the window is already destroyed, as the guarded pointer is null by then. An
    // overlay never changed the margins.
    if (m_window && m_placement == UpdateBannerPlacement::titlebarAccessory)
        m_window->setContentsMargins(m_savedMargins);
    m_view = nullptr;
    m_window = nullptr;
    m_windowIdentity = nullptr;
}

void UpdateBannerHost::detach()
{
    detachView();
    m_observing = false;
}

void UpdateBannerHost::observe()
{
    m_observing = true;
}

bool UpdateBannerHost::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow()) {
            // Removing the old entry first keeps a window in the list once, and the same pass
            // drops entries of destroyed windows.
            m_activation.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
            m_activation.prepend(w);
            if (m_observing)
                windowBecameActive();
        }
    }
    if (m_window && watched == m_window) {
        switch (type) {
        case QEvent::Hide:
            windowGone(watched);
            break;
        case QEvent::WindowStateChange:
            if (m_window->isMinimized())
                windowGone(watched);
            break;
        case QEvent::Resize:
            // Checked anew at each new size: a window that became too small loses the bar, any
            // other gets the bar stretched to its new width.
            if (!UpdateBannerLogic::isEligible(candidate(m_window)))
                windowGone(watched);
            else
                layoutBar();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void UpdateBannerHost::windowGone(QObject* window)
{
    // Compared by address: a window being destroyed has already cleared the guarded pointer.
    if (!window || window != m_windowIdentity || !m_observing)
        return;
    detachView();
    // Picking waits for the next event loop turn, so the hide or destruction under way can finish
    // first. With the host as context, the call is dropped if the host is deleted meanwhile.
    QTimer::singleShot(0, this, [this] { reattachIfNeeded(); });
}

void UpdateBannerHost::reattachIfNeeded()
{
    // Things may have changed since the call was queued: the offer may be settled, or an
    // activation may have placed the bar already.
    if (!m_banner.offer() || m_window || !m_observing)
        return;
    if (QWidget* w = pickWindow())
        attach(w);
}

void UpdateBannerHost::windowBecameActive()
{
    // A bar already in place stays where it is when the user switches to another window.
    if (!m_window)
        reattachIfNeeded();
}

}  // namespace qw
