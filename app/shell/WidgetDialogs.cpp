#include "app/shell/WidgetDialogs.h"

#include "app/model/AppDisplayName.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace qw {

namespace {

void plainInformative(QMessageBox& box)
{
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

}  // namespace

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
    box.exec();
    return box.clickedButton() == action;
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
