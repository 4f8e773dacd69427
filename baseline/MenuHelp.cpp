/*
 * Builds a Help entry whose action holds its own url copy.
 */
#include "baseline/MenuHelp.h"

#include <QDesktopServices>

namespace qw {

MenuHelp MenuHelp::forUrl(const QString& appName, const QUrl& url)
{
    return { appName, QKeySequence(), [url] { QDesktopServices::openUrl(url); } };
}

}  // namespace qw
