/*
 * Drives the two window-modal sheets around an export from the model's signals. ExportSheets opens
 * the progress sheet when exporting starts and closes it when exporting ends. It opens the
 * completion sheet once the model holds a summary, no other modal dialog is up and the window is
 * visible. The user's choices go back through the model: Stop asks it to cancel, and dismissing
 * the completion sheet clears its summary. Both sheets delete themselves on close and are held in
 * QPointers, so a pointer to a destroyed sheet reads as null.
 */
#include "app/screens/ExportSheets.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ProgressPane.h"
#include "app/screens/ReviewStyle.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qw {

namespace {

// Returned by reference so that setFolderOpener() can assign to it. All completion sheets in the
// process share this one opener.
std::function<void(const QUrl&)>& folderOpener()
{
    static std::function<void(const QUrl&)> opener
        = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

}  // namespace

ExportProgressSheet::ExportProgressSheet(AppModel* model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("exportProgressSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Export Sheets"));
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    m_text = ReviewStyle::label(QString(), this);
    m_text->setFont(ReviewStyle::semiboldFont(font()));
    column->addWidget(m_text);
    m_bar = new PercentBar(this);
    column->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("percent"));
    ScreenStyle::makeSecondary(m_percent);
    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // Stop.
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &ExportProgressSheet::stopExport);
    row->addWidget(m_percent);
    row->addStretch(1);
    row->addWidget(m_stop);
    column->addLayout(row);

    connect(model, &AppModel::progressChanged, this, &ExportProgressSheet::refresh);
    connect(model, &AppModel::progressTextChanged, this, &ExportProgressSheet::refresh);
    // The signals report later changes only, so the current text and progress are read once here,
    // after the labels and the bar exist.
    refresh();
}

void ExportProgressSheet::refresh()
{
    m_text->setText(m_model->progressText());
    // A value outside 0 to 1 is pulled to the nearer end: 1.2 fills the bar and -0.1 empties it.
    const double value = qBound(0.0, m_model->progress(), 1.0);
    m_bar->setFraction(value);
    // The number is read back from the bar, so the text and the bar show the same rounding.
    m_percent->setText(tr("%1%").arg(m_bar->percent()));
}

// Stop and Escape both end here. The exporting() test keeps a late click from reaching cancel()
// once the export is over.
void ExportProgressSheet::stopExport()
{
    // Only the export's stop flag is set; the sheet stays until the export job ends.
    if (m_model->exporting())
        m_model->cancel();
}

// QDialog sends Escape here. The base reject() is deliberately not called, as it would hide the
// sheet while files are still being written.
void ExportProgressSheet::reject()
{
    stopExport();
}

void ExportProgressSheet::closeEvent(QCloseEvent* event)
{
    if (m_model->exporting()) {
        // The sheet is part of its window: the window manager's close of it (Alt+F4 lands here,
        // as the sheet holds the focus) is the window's close, which asks while sheets are being
        // exported. Asked once this event is over.
        event->ignore();
        // Queued on the window itself, so the call is dropped if the window is destroyed first.
        // Without a parent there is nothing to close and the event is just ignored.
        if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    QDialog::closeEvent(event);
}

ExportDoneSheet::ExportDoneSheet(AppModel* model, const ExportSummary& summary, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_summary(summary)
{
    setObjectName(QStringLiteral("exportDoneSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Sheets saved"));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    QFont title = ReviewStyle::largeFont(font());
    title.setWeight(QFont::DemiBold);
    const int size = QFontMetrics(title).height();
    auto* icon = new Symbols::Decoration(Symbols::pixmap(QStringLiteral("check-badge"), size,
        FlagColors::green(), devicePixelRatioF()), this);
    QLabel* saved = ReviewStyle::label(tr("Sheets saved"), this, false);
    saved->setFont(title);
    QPalette green = saved->palette();
    green.setColor(QPalette::WindowText, FlagColors::green());
    saved->setPalette(green);
    heading->addWidget(icon);
    heading->addWidget(saved, 1);
    column->addLayout(heading);

    // Only the last part of the path is shown: “/home/plans/Set A” gives “Set A”.
    const QString folderName = QFileInfo(summary.folder.toLocalFile()).fileName();
    m_files = ReviewStyle::label(
        tr("%n files in “%1”.", nullptr, summary.files).arg(folderName), this);
    m_files->setObjectName(QStringLiteral("filesLine"));
    column->addWidget(m_files);
    // Without an index m_index stays null, so callers of indexLabel() must check it.
    if (summary.index) {
        m_index = ReviewStyle::label(tr("The sheet index is in the same folder."), this);
        m_index->setObjectName(QStringLiteral("indexLine"));
        ScreenStyle::makeSecondary(m_index);
        column->addWidget(m_index);
    }
    m_reminder = ReviewStyle::label(tr("Check the names before you submit them anywhere: %1 "
                                       "copies what the title blocks say and doesn’t check "
                                       "plans against any rule.")
                                        .arg(appDisplayName()),
        this);
    m_reminder->setFont(ScreenStyle::smallFont(font()));
    ScreenStyle::makeSecondary(m_reminder);
    column->addWidget(m_reminder);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setAutoDefault(false);
    m_show = new QPushButton(tr("Show in Folder"), this);
    m_show->setObjectName(QStringLiteral("showInFolder"));
    // Enter opens the folder. Done gives up auto-default above, so focus on it doesn't move the
    // default there.
    m_show->setDefault(true);
    buttons->addWidget(m_done);
    buttons->addWidget(m_show);
    column->addLayout(buttons);
    connect(m_done, &QPushButton::clicked, this, &ExportDoneSheet::done);
    connect(m_show, &QPushButton::clicked, this, &ExportDoneSheet::showInFolder);
}

// Applies to sheets already open too, and lasts until the next call. An empty function brings back
// the desktop's own opener.
void ExportDoneSheet::setFolderOpener(std::function<void(const QUrl&)> opener)
{
    folderOpener() = opener ? std::move(opener)
                            : [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void ExportDoneSheet::done()
{
    // Qualified because this class's done() hides QDialog's. Deletion on close is deferred to the
    // event loop, so the members can still be used below.
    QDialog::done(QDialog::Rejected);
    // The sheet shown is this summary's; a newer one stays.
    if (m_model->exportSummary() && m_model->exportSummary()->id == m_summary.id)
        m_model->setExportSummary(std::nullopt);
}

void ExportDoneSheet::showInFolder()
{
    // The folder comes from the sheet's own copy of the summary, so a newer export doesn't change
    // which one opens.
    folderOpener()(m_summary.folder);
    done();
}

// Only connects: an export already running is not shown until the next signal. As a child of the
// anchor, this object never outlives it.
ExportSheets::ExportSheets(AppModel* model, QWidget* anchor)
    : QObject(anchor)
    , m_model(model)
    , m_anchor(anchor)
{
    connect(model, &AppModel::exportingChanged, this, &ExportSheets::showProgress);
    connect(model, &AppModel::exportSummaryChanged, this, &ExportSheets::showSummary);
}

void ExportSheets::showProgress()
{
    if (m_model->exporting()) {
        // A repeated signal during one export keeps the sheet already open.
        if (!m_progress) {
            m_progress = new ExportProgressSheet(m_model, m_anchor->window());
            m_progress->setAttribute(Qt::WA_DeleteOnClose);
            m_progress->open();
        }
        return;
    }
    if (m_progress) {
        // The pointer is cleared first, so progressSheet() is null for whatever runs during the
        // close. The sheet is ended with done() because its reject() only asks for a stop.
        ExportProgressSheet* sheet = m_progress;
        m_progress = nullptr;
        sheet->QDialog::done(QDialog::Accepted);
    }
}

void ExportSheets::showSummary()
{
    // An earlier sheet goes first, whether its summary was replaced or cleared. Going straight to
    // QDialog::done() leaves the model's summary alone, which the sheet's own done() might clear.
    if (m_done) {
        ExportDoneSheet* old = m_done;
        m_done = nullptr;
        old->QDialog::done(QDialog::Rejected);
    }
    const std::optional<ExportSummary>& summary = m_model->exportSummary();
    if (!summary)
        return;
    // A modal sheet over the main window blocks every window already modal on it: opened over a
    // question still waiting (the export ended while the user was asked about quitting, say), it
    // would leave that question shown but unanswerable. It waits for the answer instead.
    if (auto* waiting = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // The dialog may also be the progress sheet, if the summary arrives before it closes.
        // Remembering the dialog keeps repeated signals from connecting twice. The queued,
        // one-time connection runs this method again from the top after the dialog is finished, so
        // the summary is read afresh and another open dialog is waited for in turn.
        if (waiting != m_waitingFor) {
            m_waitingFor = waiting;
            connect(waiting, &QDialog::finished, this, &ExportSheets::showSummary,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        return;
    }
    m_waitingFor = nullptr;
    // The window closed meanwhile (agreed to close while the question waited): a sheet shown on
    // it would cancel the quit that closing the last window asked for, and then go with it,
    // leaving the application running without a window.
    if (!m_anchor->window()->isVisible())
        return;
    m_done = new ExportDoneSheet(m_model, *summary, m_anchor->window());
    m_done->setAttribute(Qt::WA_DeleteOnClose);
    m_done->open();
}

}  // namespace qw
