#include "platform/updater/UpdaterWindows.h"

#include <QVariant>
#include <QWidget>

namespace qw {

namespace {
constexpr char kProperty[] = "qwUpdaterWindow";
}

namespace UpdaterWindows {

void mark(QWidget* window)
{
    if (window)
        window->setProperty(kProperty, true);
}

bool isUpdaterWindow(const QWidget* window)
{
    return window && window->property(kProperty).toBool();
}

}  // namespace UpdaterWindows

}  // namespace qw
