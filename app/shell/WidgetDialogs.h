#pragma once

#include "app/model/AppDialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace qw {

// The model's alerts and panels as Qt dialogs, modal on the main window (or on the whole
// application while there is none). Texts are shown as plain text.
class WidgetDialogs : public AppDialogs {
    Q_DECLARE_TR_FUNCTIONS(WidgetDialogs)
public:
    explicit WidgetDialogs(QWidget* window = nullptr);
    void setWindow(QWidget* window) { m_window = window; }

    bool confirm(const QString& message, const QString& informative,
        const QString& actionTitle) override;
    QUrl chooseOpenFile(const QString& message) override;
    QUrl chooseFolder(const QString& prompt, const QString& message) override;
    void showAbout(const QString& credits) override;

private:
    QPointer<QWidget> m_window;
};

}  // namespace qw
