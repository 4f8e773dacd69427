#include "baseline/CloseGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface_p.h>

namespace qw {

// Sees the window system's events before Qt delivers them: Qt drops a close of a window that a
// modal window blocks without any event a filter could see.
class CloseGuard::BlockedCloses : public QWindowSystemEventHandler {
public:
    explicit BlockedCloses(CloseGuard& guard)
        : m_guard(guard)
    {
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    ~BlockedCloses() override { QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this); }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (event->type == QWindowSystemInterfacePrivate::Close) {
            auto* close = static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(event);
            if (close->window && m_guard.takeBlockedClose(close->window.data())) {
                close->eventAccepted = false;
                return true;
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    CloseGuard& m_guard;
};

CloseGuard::CloseGuard() = default;
CloseGuard::~CloseGuard() = default;

CloseGuard& CloseGuard::shared()
{
    static CloseGuard* guard = new CloseGuard;  // lives for the whole process
    return *guard;
}

void CloseGuard::setShouldClose(std::function<bool()> shouldClose)
{
    m_shouldClose = shouldClose ? std::move(shouldClose) : [] { return true; };
}

void CloseGuard::setAsksOver(std::function<bool(QWidget* modal)> asksOver)
{
    m_asksOver = std::move(asksOver);
    if (m_asksOver && !m_blockedCloses)
        m_blockedCloses = std::make_unique<BlockedCloses>(*this);
    else if (!m_asksOver)
        m_blockedCloses.reset();
}

bool CloseGuard::asksOverFront() const
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != m_main && m_asksOver && m_asksOver(modal);
}

bool CloseGuard::takeBlockedClose(QWindow* window)
{
    // An unblocked close reaches the event filter below; one under a question that is up stays
    // dropped, as the question answers for it.
    if (!m_main || m_main->windowHandle() != window || !asksOverFront())
        return false;
    QMetaObject::invokeMethod(this, [this, window = m_main] {
        // Asked only if no other question opened over the sheet meanwhile.
        if (window && (!QApplication::activeModalWidget() || asksOverFront()))
            closeClicked(window);
    }, Qt::QueuedConnection);
    return true;
}

void CloseGuard::attach(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    if (m_main == window)
        return;
    if (m_main)
        m_main->removeEventFilter(this);
    m_main = window;
    window->installEventFilter(this);
}

void CloseGuard::closeClicked(QWidget* sender)
{
    QWidget* window = sender ? sender->window() : nullptr;
    if (!window)
        window = m_main;
    if (!window)
        return;
    if (ask())
        closeNow(window);
}

void CloseGuard::closeActiveWindow()
{
    QWidget* target = QApplication::activeWindow();
    if (!target)
        target = m_main;
    if (!target)
        return;
    if (target == m_main) {
        if (ask())
            closeNow(target);
        return;
    }
    target->close();
}

bool CloseGuard::closeIfAllowed(QWidget* window)
{
    const bool allowed = ask();
    if (allowed && window)
        closeNow(window);
    return allowed;
}

void CloseGuard::closeNow(QWidget* window)
{
    m_closing = true;
    window->close();
    m_closing = false;
}

bool CloseGuard::ask()
{
    // The question may run a nested event loop; a second close request meanwhile is dropped.
    if (m_asking)
        return false;
    m_asking = true;
    const bool allowed = shouldClose();
    m_asking = false;
    return allowed;
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    // A close the guard did not start (the window's close button, the window manager) is asked
    // about first; the window's own closeEvent handler is not consulted when the answer is yes.
    if (event->type() == QEvent::Close && watched == m_main) {
        if (m_closing) {
            event->accept();
            return true;
        }
        // The window can't close from inside its own close event: ask once it has returned.
        event->ignore();
        QMetaObject::invokeMethod(this, [this, window = m_main] {
            if (window)
                closeClicked(window);
        }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qw
