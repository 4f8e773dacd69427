// Tells the updater's own windows (its standard driver's dialogs) from the application's, so that
// nothing else places content in them. Main thread only.
//
// A marked window still there when the application is torn down is deleted at the start of the
// teardown, unanswered, whoever owns it: its owner may outlive the widgets.
#pragma once

class QWidget;

namespace qw {

namespace UpdaterWindows {

void mark(QWidget* window);
bool isUpdaterWindow(const QWidget* window);

}  // namespace UpdaterWindows

}  // namespace qw
