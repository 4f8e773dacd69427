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

    // Brings the question waiting for an answer to the front, when one is; a window opened
    // after it may cover it.
    void raiseQuestion();

    // Every alert of the application (a QMessageBox) opens with its keyboard focus shown, as a
    // ring inside the focused button: the default style draws none on a default button and shows
    // focus only after a keyboard focus change, which an alert that just opened has not had. A
    // click inside the alert hides the ring, as in any window. Once per process.
    static void showFocusOnAlerts();

    // Says that nothing on this desktop opened what the user asked for, and where it is, in a
    // warning alert over `parent` whose text is plain and can be selected; not waited for, gone
    // when closed.
    static void showNotOpened(QWidget* parent, const QString& objectName, const QString& title,
        const QString& text);

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_question;  // the innermost confirm() still waiting
};

}  // namespace qw
