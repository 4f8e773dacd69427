#pragma once

#include <QApplication>
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace qw::test {

inline QString planSet(const QString& name)
{
    return QString::fromStdString(qwtest::planset(name.toStdString()).string());
}

// Answers the next message box that opens by pressing the button titled `button`, and records
// its main text. Polls, since the box runs its own event loop.
class AlertAnswerer {
public:
    explicit AlertAnswerer(QString button)
        : m_button(std::move(button))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(20);
    }
    int answered() const { return m_answered; }
    const QString& lastText() const { return m_lastText; }

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == m_button) {
                    ++m_answered;
                    m_lastText = box->text();
                    button->click();
                    return;
                }
            }
        }
    }

    QString m_button;
    QTimer m_timer;
    int m_answered = 0;
    QString m_lastText;
};

}  // namespace qw::test
