#include "platform/updater/UpdaterWindows.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace qw {

namespace {

constexpr char kProperty[] = "qwUpdaterWindow";

// Deletes the updater's windows that are still there when the application is torn down. Their
// owners may go later, after the widgets can no longer be deleted; their windows' answers are not
// given (a permission question left open is asked again on the next launch).
void deleteLeftWindows()
{
    QList<QPointer<QWidget>> left;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (UpdaterWindows::isUpdaterWindow(window))
            left.append(window);
    }
    for (const QPointer<QWidget>& window : left)
        delete window.data();
}

}  // namespace

namespace UpdaterWindows {

void mark(QWidget* window)
{
    if (!window)
        return;
    window->setProperty(kProperty, true);
    // The application clears its routines when it goes; a later application needs it again,
    // and it must run only once.
    qRemovePostRoutine(deleteLeftWindows);
    qAddPostRoutine(deleteLeftWindows);
}

bool isUpdaterWindow(const QWidget* window)
{
    return window && window->property(kProperty).toBool();
}

}  // namespace UpdaterWindows

}  // namespace qw
