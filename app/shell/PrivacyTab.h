#pragma once

#include <QWidget>

namespace qw {

// Settings > Privacy: what the application does with the user's files and when it goes online.
class PrivacyTab : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyTab(QWidget* parent = nullptr);

    // The three statements, in order.
    static QStringList statements();
};

}  // namespace qw
