#include "baseline/WindowReader.h"

#include "baseline/CloseGuard.h"

#include <QEvent>

namespace qw {

WindowReader* WindowReader::install(QWidget* view, Found found)
{
    auto* reader = new WindowReader(view);
    reader->setFound(std::move(found));
    return reader;
}

WindowReader::WindowReader(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void WindowReader::setFound(Found found)
{
    m_found = std::move(found);
    report();
}

bool WindowReader::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        report();
        break;
    default:
        break;
    }
    return handled;
}

void WindowReader::report()
{
    // Only a window on screen counts: a view not yet placed in its window is a window of its own.
    if (m_found && parentWidget() && window()->isVisible())
        m_found(window());
}

void guardWindowClose(QWidget* view)
{
    WindowReader::install(view, [](QWidget* window) { CloseGuard::shared().attach(window); });
}

}  // namespace qw
