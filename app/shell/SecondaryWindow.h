#pragma once

#include <QWidget>

namespace qw {

// A window of its own beside the main one (Settings, More Apps): titled, closable, and a window
// to screen readers rather than a bare panel. Main thread only.
class SecondaryWindow : public QWidget {
    Q_OBJECT
public:
    explicit SecondaryWindow(const QString& title);
};

}  // namespace qw
