#include "baseline/CloseGuard.h"

#include <QApplication>
#include <QCloseEvent>

namespace qw {

CloseGuard& CloseGuard::shared()
{
    static CloseGuard* guard = new CloseGuard;  // lives for the whole process
    return *guard;
}

void CloseGuard::setShouldClose(std::function<bool()> shouldClose)
{
    m_shouldClose = shouldClose ? std::move(shouldClose) : [] { return true; };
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
