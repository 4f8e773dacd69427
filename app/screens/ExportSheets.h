#pragma once

#include "app/model/ExportSummary.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace qw {

class AppModel;

class PercentBar;

// Shown while an export runs: the progress line, a bar with the share of files done, and Stop.
// Only the end of the export closes it; Escape acts as Stop, and closing the sheet closes the
// window it is attached to, as that window's own close button does.
class ExportProgressSheet : public QDialog {
    Q_OBJECT
public:
    ExportProgressSheet(AppModel* model, QWidget* parent);

    void stopExport();
    void reject() override;

    QLabel* textLabel() const { return m_text; }
    PercentBar* bar() const { return m_bar; }
    QLabel* percentLabel() const { return m_percent; }
    QPushButton* stopButton() const { return m_stop; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    AppModel* m_model;
    QLabel* m_text;
    PercentBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_stop;
};

// Shown after a successful export: how many files went where, whether the index was written, a
// reminder to check the names, and buttons to open the folder or close the sheet.
class ExportDoneSheet : public QDialog {
    Q_OBJECT
public:
    ExportDoneSheet(AppModel* model, const ExportSummary& summary, QWidget* parent);

    // Closes the sheet; the model's summary is cleared.
    void done();
    void showInFolder();
    void reject() override { done(); }

    // How the folder is opened; tests replace it.
    static void setFolderOpener(std::function<void(const QUrl&)> opener);

    QLabel* filesLabel() const { return m_files; }
    QLabel* indexLabel() const { return m_index; }
    QLabel* reminderLabel() const { return m_reminder; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* showButton() const { return m_show; }

private:
    AppModel* m_model;
    ExportSummary m_summary;
    QLabel* m_files;
    QLabel* m_index = nullptr;
    QLabel* m_reminder;
    QPushButton* m_done;
    QPushButton* m_show;
};

// Opens the progress sheet while the model exports and the completion sheet while it holds a
// summary, both window-modal on the window of `anchor`.
class ExportSheets : public QObject {
    Q_OBJECT
public:
    ExportSheets(AppModel* model, QWidget* anchor);

    ExportProgressSheet* progressSheet() const { return m_progress; }
    ExportDoneSheet* doneSheet() const { return m_done; }

private:
    void showProgress();
    void showSummary();

    AppModel* m_model;
    QWidget* m_anchor;
    QPointer<ExportProgressSheet> m_progress;
    QPointer<ExportDoneSheet> m_done;
    QPointer<QDialog> m_waitingFor;  // the question the completion sheet waits to open after
};

}  // namespace qw
