/*
 * Presents the stages of an update as modeless dialogs that take turns in one window slot. The
 * show methods that ask or tell something build a dialog, wrap the caller's callback in once(),
 * connect it to the dialog's closing or cancel signal and hand the dialog to replace(), which
 * retires the previous one. They return at once, and answers arrive later through those signals.
 * Download, extraction and installation can instead update one progress dialog in place, through
 * m_progress and the two byte counters. A dialog retired by replace() is disconnected first, so
 * its callback does not run.
 */
#include "platform/updater/StandardUpdateDriver.h"

#include "platform/desktop/AppDisplayName.h"
#include "platform/updater/ReleaseNotes.h"
#include "platform/updater/UpdaterWindows.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

namespace qw {

namespace {

// Wraps a function so that only its first call goes through.
template <typename F>
auto once(F f)
{
    // The flag is shared, not copied, because the returned function is itself copied into the
    // connected lambdas; each copy must see that the call was made. It is cleared before f runs,
    // so a nested call from inside f does nothing. An empty function is ignored.
    auto pending = std::make_shared<bool>(true);
    return [pending, f = std::move(f)](auto&&... args) {
        if (!*pending || !f)
            return;
        *pending = false;
        f(std::forward<decltype(args)>(args)...);
    };
}

QString appName()
{
    return appDisplayName();
}

// The notes as the dialog's details show them: what a window can lay out at once.
QString details(const QString& notes)
{
    return ReleaseNotes::shownText(
        notes, StandardUpdateDriver::tr("The rest of these notes is on the release page."));
}

}  // namespace

StandardUpdateDriver::StandardUpdateDriver(QObject* parent)
    : QObject(parent)
{
}

StandardUpdateDriver::~StandardUpdateDriver()
{
    // The dialogs are created without a parent, so the driver must delete the open one itself. The
    // pointer is null when the dialog has already been closed and deleted, and deleting null does
    // nothing.
    delete m_window.data();
}

// Makes `window` the current dialog and retires the old one; null just clears the slot.
void StandardUpdateDriver::replace(QWidget* window)
{
    if (m_window && m_window != window) {
        QWidget* old = m_window;
        // Disconnecting comes before hiding so that nothing the old dialog emits on its way out
        // can reach a callback. Deletion is deferred because this may run inside a handler of that
        // same dialog, when a reply leads straight to the next stage.
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    m_window = window;
    if (!window)
        return;
    UpdaterWindows::mark(window);
    // A dialog the user closes deletes itself, which also turns m_window and m_progress null if
    // they point to it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
}

// Shows `title` as the main text, with `text` below it; the window's own title is fixed.
void StandardUpdateDriver::showMessage(const QString& title, const QString& text, bool warning,
                                       Action acknowledgement)
{
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information,
                                tr("Software Update"), title, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text);
    box->setWindowModality(Qt::NonModal);
    auto ack = once(std::move(acknowledgement));
    // The finished signal comes both for the button and for closing the box another way, so either
    // counts as acknowledgement.
    connect(box, &QMessageBox::finished, this, [ack]() mutable { ack(); });
    replace(box);
}

// Opens a progress dialog that starts as a busy indicator, since a range of 0 to 0 means the total
// is unknown. Callers that learn a total set a real range later.
QProgressDialog* StandardUpdateDriver::progress(const QString& label, Action cancel)
{
    auto* dialog = new QProgressDialog(label, tr("Cancel"), 0, 0);
    dialog->setWindowTitle(tr("Software Update"));
    dialog->setWindowModality(Qt::NonModal);
    // Without this, Qt would hold the dialog back for a few seconds in case the work ended soon.
    dialog->setMinimumDuration(0);
    auto cancelOnce = once(std::move(cancel));
    connect(dialog, &QProgressDialog::canceled, this, [cancelOnce]() mutable { cancelOnce(); });
    replace(dialog);
    // Kept with its own type beside m_window, so that later stages can change the label and the
    // bar without opening a new dialog.
    m_progress = dialog;
    return dialog;
}

void StandardUpdateDriver::showUpdatePermissionRequest(std::function<void(bool)> reply)
{
    auto* box = new QMessageBox(QMessageBox::Question, tr("Check for updates automatically?"),
                                tr("Should %1 check for updates on its own about once a day?").arg(appName()));
    box->setTextFormat(Qt::PlainText);
    auto* yes = box->addButton(tr("Check Automatically"), QMessageBox::AcceptRole);
    box->addButton(tr("Don’t Check"), QMessageBox::RejectRole);
    auto answer = once(std::move(reply));
    // Closing the box without choosing a button counts as a refusal, because only the accepting
    // button gives true.
    connect(box, &QMessageBox::finished, this,
            [box, yes, answer]() mutable { answer(box->clickedButton() == yes); });
    replace(box);
}

void StandardUpdateDriver::showUserInitiatedUpdateCheck(Action cancel)
{
    progress(tr("Checking for updates…"), std::move(cancel));
}

// Offers an update with up to three choices. The accepting button reports UpdateChoice::install
// whatever its label says, including for an item that is information only.
void StandardUpdateDriver::showUpdateFound(const UpdateItem& item, const UpdateState& state,
                                           std::function<void(UpdateChoice)> reply)
{
    auto* box = new QMessageBox(QMessageBox::Information, tr("Software Update"),
                                tr("A new version of %1 is available: %2.").arg(appName(), item.displayVersion));
    box->setTextFormat(Qt::PlainText);
    const QString current = QCoreApplication::applicationVersion();
    if (!current.isEmpty())
        box->setInformativeText(tr("You have version %1.").arg(current));
    // Notes come from the network: plain text only. Qt's rich-text reader would load the files
    // their style sheets and images name, on this thread.
    const QString notes = ReleaseNotes::plainText(item.notes, item.notesFormat);
    // Without detailed text the box has no button for showing details, so empty notes add nothing
    // to it.
    if (!notes.isEmpty())
        box->setDetailedText(details(notes));
    const bool installing = state.stage == UpdateStage::installing;
    auto* install = box->addButton(item.isInformationOnly ? tr("Learn More…")
                                   : installing           ? tr("Install and Relaunch")
                                                          : tr("Install Update"),
                                   QMessageBox::AcceptRole);
    // Stays null for a critical update or one already being installed, which can only be accepted
    // or put off.
    QAbstractButton* skip = nullptr;
    if (!item.isCritical && !installing)
        skip = box->addButton(tr("Skip This Version"), QMessageBox::DestructiveRole);
    box->addButton(tr("Remind Me Later"), QMessageBox::RejectRole);
    box->setDefaultButton(static_cast<QPushButton*>(install));
    auto answer = once(std::move(reply));
    // The null test on `skip` matters: if no button was clicked, both pointers could be null and
    // would compare equal, turning a closed dialog into a skipped version. Anything other than the
    // two named buttons means dismiss.
    connect(box, &QMessageBox::finished, this, [box, install, skip, answer]() mutable {
        const auto* clicked = box->clickedButton();
        answer(clicked == install            ? UpdateChoice::install
               : (skip && clicked == skip) ? UpdateChoice::skip
                                             : UpdateChoice::dismiss);
    });
    replace(box);
}

// Puts notes that arrive later into the message box now showing, replacing its details. With no
// format given they are read as HTML. If the current window is a progress dialog, or there is
// none, they are dropped.
void StandardUpdateDriver::showUpdateReleaseNotes(const QByteArray& data)
{
    if (auto* box = qobject_cast<QMessageBox*>(m_window.data()))
        box->setDetailedText(details(ReleaseNotes::plainText(QString::fromUtf8(data), std::nullopt)));
}

// A failed download of the notes is not reported; the dialog showing stays as it is.
void StandardUpdateDriver::showUpdateReleaseNotesFailedToDownload(const QString&) {}

void StandardUpdateDriver::showUpdateNotFound(const QString& error, Action acknowledgement)
{
    showMessage(tr("You’re up to date"), error, false, std::move(acknowledgement));
}

void StandardUpdateDriver::showUpdaterError(const QString& error, Action acknowledgement)
{
    showMessage(tr("Update Error"), error, true, std::move(acknowledgement));
}

// The counters restart before the dialog opens, so bytes of an earlier download don't count
// towards this one.
void StandardUpdateDriver::showDownloadInitiated(Action cancel)
{
    m_expected = 0;
    m_received = 0;
    progress(tr("Downloading update…"), std::move(cancel));
}

void StandardUpdateDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t length)
{
    // The new range turns the busy indicator into a bar measured in thousandths, which keeps large
    // byte counts out of the dialog's int values.
    m_expected = length;
    if (m_progress)
        m_progress->setRange(0, 1000);
}

// `length` is the size of the newest piece, not a running total, so it is added up here.
void StandardUpdateDriver::showDownloadDidReceiveData(std::uint64_t length)
{
    m_received += length;
    // 3,000,000 of 12,000,000 bytes gives 250. The cap at 1000 holds when more arrives than was
    // announced, and the test on m_expected prevents a division by zero.
    if (m_progress && m_expected > 0)
        m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(1000, m_received * 1000 / m_expected)));
}

// Reuses the download's dialog. The range is set again because the bar is still a busy indicator
// if no length was announced.
void StandardUpdateDriver::showDownloadDidStartExtractingUpdate()
{
    if (m_progress) {
        m_progress->setLabelText(tr("Preparing update…"));
        m_progress->setRange(0, 1000);
        m_progress->setValue(0);
    }
}

void StandardUpdateDriver::showExtractionReceivedProgress(double fraction)
{
    // The fraction is limited to 0 to 1 before scaling, so 0.5 gives 500 and 1.2 gives 1000.
    if (m_progress)
        m_progress->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
}

void StandardUpdateDriver::showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply)
{
    auto* box = new QMessageBox(QMessageBox::Information, tr("Software Update"),
                                tr("The update is ready to install."));
    box->setTextFormat(Qt::PlainText);
    auto* install = box->addButton(tr("Install and Relaunch"), QMessageBox::AcceptRole);
    box->addButton(tr("Later"), QMessageBox::RejectRole);
    auto answer = once(std::move(reply));
    // Closing the box means the same as "Later": both give UpdateChoice::dismiss.
    connect(box, &QMessageBox::finished, this, [box, install, answer]() mutable {
        answer(box->clickedButton() == install ? UpdateChoice::install : UpdateChoice::dismiss);
    });
    replace(box);
}

// Continues in the open progress dialog, or opens one if there is none. The range returns to 0 to
// 0 because installation reports no progress here.
void StandardUpdateDriver::showInstallingUpdate(bool, Action)
{
    if (m_progress) {
        m_progress->setLabelText(tr("Installing update…"));
        m_progress->setRange(0, 0);
    } else {
        // The empty action makes cancelling call nothing, since once() ignores an empty function.
        progress(tr("Installing update…"), nullptr);
    }
}

void StandardUpdateDriver::showUpdateInstalledAndRelaunched(bool, Action acknowledgement)
{
    showMessage(tr("Software Update"), tr("%1 was updated.").arg(appName()), false,
                std::move(acknowledgement));
}

void StandardUpdateDriver::showUpdateInFocus()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

// Takes down the current dialog without answering it: replace() disconnects it before hiding it,
// so a pending reply is not called.
void StandardUpdateDriver::dismissUpdateInstallation()
{
    replace(nullptr);
}

}  // namespace qw
