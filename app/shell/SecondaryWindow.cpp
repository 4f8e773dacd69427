/*
 * Makes a parentless top-level window with a title bar and a close button, and installs, once per
 * process, an accessibility factory that gives such windows the Window role.
 */
#include "app/shell/SecondaryWindow.h"

#include "baseline/CloseWindowAction.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace qw {

namespace {

// Returning null leaves every other class to Qt's remaining factories.
QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qw::SecondaryWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

SecondaryWindow::SecondaryWindow(const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setWindowTitle(title);
    closeWithKeys(this);
}

}  // namespace qw
