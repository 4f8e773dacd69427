/*
 * Supplies the closures behind "Close Window", one closing the active window directly and one
 * asking CloseGuard first, plus key bindings for secondary windows.
 */
#include "baseline/CloseWindowAction.h"

#include "baseline/CloseGuard.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace qw {

CloseWindowAction CloseWindowAction::standard()
{
    return { [] {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    } };
}

CloseWindowAction CloseWindowAction::guarded()
{
    return { [] { CloseGuard::shared().closeActiveWindow(); } };
}

void closeWithKeys(QWidget* window)
{
    if (!window)
        return;
    for (const QKeySequence& keys :
        { QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape) }) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        // Goes through QWidget::close, so the window's closeEvent can still refuse; the shortcuts
        // are deleted with their parent window.
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

}  // namespace qw
