#include "app/shell/WidgetDialogs.h"

#include "platform/desktop/AppDisplayName.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QPushButton>
#include <QTimer>

namespace qw {

namespace {

// The application's style with a ring drawn inside a push button that has keyboard focus. Fusion
// marks the focused button only with the outline it also gives the default button, so in an alert
// focus on the default button could not be seen.
class FocusRingStyle : public QProxyStyle {
public:
    FocusRingStyle() = default;  // follows the application's style
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus)
            || !(option->state & State_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
        painter->restore();
    }
};

// Shows the keyboard focus of every alert from the moment it opens: the style draws a focus ring
// only after a keyboard focus change, which an alert that just opened has not had.
class AlertFocus : public QObject {
public:
    explicit AlertFocus(QObject* parent)
        : QObject(parent)
        , m_style(new FocusRingStyle)
    {
        m_style->setParent(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                box->setAttribute(Qt::WA_KeyboardFocusChange);
                for (QPushButton* button : box->findChildren<QPushButton*>())
                    button->setStyle(m_style);
            }
        }
        return false;
    }

private:
    FocusRingStyle* m_style;
};

void plainInformative(QMessageBox& box)
{
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

}  // namespace

void WidgetDialogs::showFocusOnAlerts()
{
    static QPointer<AlertFocus> filter;
    if (filter || !qApp)
        return;
    filter = new AlertFocus(qApp);
    qApp->installEventFilter(filter);
}

void WidgetDialogs::showNotOpened(
    QWidget* parent, const QString& objectName, const QString& title, const QString& text)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    alert->setObjectName(objectName);
    alert->setTextFormat(Qt::PlainText);  // a path or an address is shown as it is
    alert->setText(text);
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

WidgetDialogs::WidgetDialogs(QWidget* window)
    : m_window(window)
{
}

bool WidgetDialogs::confirm(const QString& message, const QString& informative,
    const QString& actionTitle)
{
    QMessageBox box(m_window);
    box.setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    plainInformative(box);
    QPushButton* cancel = box.addButton(tr("Cancel"),
        QMessageBox::RejectRole);
    QPushButton* action = box.addButton(actionTitle, QMessageBox::DestructiveRole);
    cancel->setAccessibleName(cancel->text());
    action->setAccessibleName(action->text());
    action->setAutoDefault(false);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    const QPointer<QWidget> outer = m_question;
    m_question = &box;
    // A question that follows the window manager's close button comes after a click the
    // application never saw, and the window manager may leave the focus on the window clicked:
    // the question asks for it once shown, so that its keys work.
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
    box.exec();
    m_question = outer;
    return box.clickedButton() == action;
}

void WidgetDialogs::raiseQuestion()
{
    if (!m_question)
        return;
    m_question->raise();
    m_question->activateWindow();
}

QUrl WidgetDialogs::chooseOpenFile(const QString& message)
{
    QFileDialog dialog(m_window, message);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(tr("PDF documents (*.pdf *.PDF)"));
    dialog.setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return {};
    return dialog.selectedUrls().constFirst();
}

QUrl WidgetDialogs::chooseFolder(const QString& prompt, const QString& message)
{
    QFileDialog dialog(m_window, message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return {};
    return dialog.selectedUrls().constFirst();
}

void WidgetDialogs::showAbout(const QString& credits)
{
    QMessageBox box(m_window);
    box.setWindowTitle(tr("About %1").arg(appDisplayName()));
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("%1 %2")
                    .arg(appDisplayName(), QApplication::applicationVersion()));
    box.setInformativeText(credits);
    plainInformative(box);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(tr("OK"));
    box.exec();
}

}  // namespace qw
