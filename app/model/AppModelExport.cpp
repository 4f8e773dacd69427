// The file-name preview, the discipline names and index texts, the export job and its messages.
#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/model/AppModelJob.h"
#include "core/export/ExportPlan.h"
#include "core/export/SheetExporter.h"
#include "core/reading/ReadError.h"
#include "pdf/copy/CopierWorker.h"
#include "pdf/copy/ExactCopyError.h"
#include "platform/base/Cancelled.h"
#include "platform/files/SecurityScope.h"
#include "platform/tesseract/Recognizer.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace qw {

namespace {

// A URL that is not a local file gives an empty path.
std::filesystem::path localPath(const QUrl& url)
{
    return std::filesystem::path(url.toLocalFile().toStdString());
}

QUrl urlOf(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// An exception_ptr can't be asked for its type, so this and the tests below rethrow it and see
// which handler takes it. Other types are swallowed, and a null error gives false.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const qw::Cancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}

// equivalent() compares the files themselves, so two spellings or links to one file match. It
// fails when a file is gone, which is just when a source error needs placing; then the normalized
// spellings are compared, and "/a/./b.pdf" still matches "/a/b.pdf". An empty path matches
// nothing, so an error that names no file is not blamed on the source.
bool samePath(const std::filesystem::path& a, const QString& b)
{
    if (b.isEmpty() || a.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path pb(b.toStdString());
    if (std::filesystem::equivalent(a, pb, ec))
        return true;
    return a.lexically_normal() == pb.lexically_normal();
}

// The source, not the destination, failed: it could not be opened or read any more.
bool sourceFailed(const std::exception_ptr& error, const QString& sourcePath)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SetReader::ReadError&) {
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        // A filesystem error can come from either side of the copy; its first path tells which.
        // One that names a file in the destination gives false and gets the message about the
        // folder.
        return samePath(e.path1(), sourcePath);
    } catch (...) {
    }
    return false;
}

// Whether opening the source ran past our time or memory: a limit, said as the open says it.
bool sourceTooLarge(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SetReader::ReadError& e) {
        return e.kind() == SetReader::ReadError::Kind::outOfTime
            || e.kind() == SetReader::ReadError::Kind::outOfMemory;
    } catch (...) {
    }
    return false;
}

bool isSourceChange(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SourceChanged&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The disk (or the user's quota on it) has no room left.
bool isDiskFull(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        // std::errc has no name for an exceeded quota, so EDQUOT is compared by value, in both
        // categories an errno can arrive in. The handler takes filesystem_error too, which derives
        // from system_error.
        return e.code() == std::errc::no_space_on_device
            || (e.code().category() == std::generic_category() && e.code().value() == EDQUOT)
            || (e.code().category() == std::system_category() && e.code().value() == EDQUOT);
    } catch (...) {
    }
    return false;
}

// Carries the job's end from the pool thread to the main thread: the result when the export
// finished, otherwise the exception that ended it.
struct ExportOutcome {
    std::optional<ExportResult> result;
    std::exception_ptr error;
};

}  // namespace

// The preview and the export both take their context from here, so they name files alike. The page
// count covers every record, left-out sheets included, and is at least 1 even before there are
// records.
FileNamer::Context AppModel::namingContext() const
{
    FileNamer::Context context;
    context.setName = m_setName;
    context.pageCount = m_records.empty() ? 1 : static_cast<std::int64_t>(m_records.size());
    context.disciplineNames = disciplineNames();
    return context;
}

// Built anew on each call, so the names follow the translation installed at that moment. Different
// keys may share a name, as F and FP do.
QHash<QString, QString> AppModel::disciplineNames()
{
    return {
        { QStringLiteral("G"), tr("General") },
        { QStringLiteral("H"), tr("Hazardous Materials") },
        { QStringLiteral("V"), tr("Survey") },
        { QStringLiteral("B"), tr("Geotechnical") },
        { QStringLiteral("C"), tr("Civil") },
        { QStringLiteral("L"), tr("Landscape") },
        { QStringLiteral("S"), tr("Structural") },
        { QStringLiteral("A"), tr("Architectural") },
        { QStringLiteral("I"), tr("Interiors") },
        { QStringLiteral("Q"), tr("Equipment") },
        { QStringLiteral("F"), tr("Fire Protection") },
        { QStringLiteral("P"), tr("Plumbing") },
        { QStringLiteral("D"), tr("Process") },
        { QStringLiteral("M"), tr("Mechanical") },
        { QStringLiteral("E"), tr("Electrical") },
        { QStringLiteral("W"), tr("Distributed Energy") },
        { QStringLiteral("T"), tr("Telecommunications") },
        { QStringLiteral("R"), tr("Resource") },
        { QStringLiteral("X"), tr("Other Disciplines") },
        { QStringLiteral("Z"), tr("Contractor") },
        { QStringLiteral("O"), tr("Operations") },
        { QStringLiteral("ID"), tr("Interior Design") },
        { QStringLiteral("FP"), tr("Fire Protection") },
        { QStringLiteral("FA"), tr("Fire Alarm") },
        { QStringLiteral("LS"), tr("Life Safety") },
        { QString(), tr("Unnumbered") },
        { QStringLiteral("?"), tr("Other") },
    };
}

IndexLabels AppModel::indexLabels()
{
    IndexLabels labels;
    labels.heading = tr("Sheet Index");
    labels.number = tr("Sheet Number");
    labels.title = tr("Sheet Title");
    labels.discipline = tr("Discipline");
    labels.page = tr("Source Page");
    labels.file = tr("File");
    labels.csvName = tr("Sheet Index") + QStringLiteral(".csv");
    labels.pdfName = tr("Sheet Index") + QStringLiteral(".pdf");
    labels.unfinished = tr("unfinished");
    // Captures nothing, so it can travel with the labels to the export's pool thread.
    labels.summary = [](const QString& setName, std::int64_t sheets, const QString& date) {
        // The plural form takes an int, so a larger count is held at INT_MAX instead of wrapping
        // to a negative one. Both texts go into one arg call: a set name that contains "%2" is
        // then not filled in with the date.
        const int count = static_cast<int>(std::clamp<std::int64_t>(sheets, 0, INT_MAX));
        return tr("%1 · %n sheets · %2", nullptr, count).arg(setName, date);
    };
    return labels;
}

// Makes the same plan as exportTo, from the same inputs, and keeps only its names. Must run after
// a change to numbers, titles or inclusion, or the preview shows names the export won't use.
void AppModel::refreshFileNames()
{
    const ExportPlan plan = ExportPlan::make(m_records, naming(), namingContext(), indexLabels());
    setFileNames(plan.fileForPage);
}

QString AppModel::abbreviatedDate(const QDate& date, const QLocale& locale)
{
    // QLocale has no abbreviated style: English "Dec 16, 2026", Spanish "16 dic 2026".
    if (locale.language() == QLocale::Spanish) {
        QString month = locale.monthName(date.month(), QLocale::ShortFormat);
        // Locale data may write the short month with a period, as in "dic."; it is cut to give "16
        // dic 2026".
        if (month.endsWith(QLatin1Char('.')))
            month.chop(1);
        return QStringLiteral("%1 %2 %3").arg(date.day()).arg(month).arg(date.year());
    }
    // Every language but Spanish gets the English form, whatever the locale passed in.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(date, QStringLiteral("MMM d, yyyy"));
}

// The first step of an export: this checks that there is something to write, chooseExportFolder
// asks where, and exportTo starts the job.
void AppModel::exportAll()
{
    if (m_sourceURL.isEmpty() || exportableCount() == 0)
        return;
    chooseExportFolder();
}

void AppModel::chooseExportFolder()
{
    if (!m_dialogs)
        return;
    const QUrl folder = m_dialogs->chooseFolder(tr("Export Here"),
        tr("%1 makes a new folder here for the sheets. Nothing is overwritten.")
            .arg(appDisplayName()));
    // An empty URL means no folder was chosen, and the export ends there without a message.
    if (!folder.isEmpty())
        exportTo(folder);
}

// Starts the export on the main thread and returns at once. What the job needs is copied into
// locals first, since the model may be edited, or its set closed, while the pool thread writes.
void AppModel::exportTo(const QUrl& folder)
{
    if (m_sourceURL.isEmpty())
        return;
    const FileNamer::Context context = namingContext();
    const IndexLabels labels = indexLabels();
    // Planned again from the current records, not taken from the preview. A plan without items
    // ends here, before any state has changed.
    ExportPlan plan = ExportPlan::make(m_records, naming(), context, labels);
    if (plan.items.empty())
        return;
    const QString sourcePath = m_sourceURL.toLocalFile();
    const std::filesystem::path source = localPath(m_sourceURL);
    const std::filesystem::path parent = localPath(folder);
    const QString name = tr("%1 - Sheets").arg(m_setName);
    const QString setName = m_setName;
    // The local has the same name as the method and hides it from its own initializer on, so
    // this-> is required. The same holds for the next line.
    const bool writeCSV = this->writeCSV();
    const bool writeIndexPDF = this->writeIndexPDF();
    // Taken once at the start, so an export that runs past midnight carries a single date.
    const QString date = abbreviatedDate(QDate::currentDate(), QLocale());

    // Closing the set resets m_fingerprint; this shared copy keeps the fingerprint alive for the
    // raw pointer the job passes on.
    const std::shared_ptr<const SourceFingerprint> print = m_fingerprint;

    // A new flag for each export, so an earlier stop can't end this one. cancel() reaches it
    // through m_cancelFlag, and the job polls it through the lambda below.
    const CancelFlagPtr flag = std::make_shared<CancelFlag>();
    m_cancelFlag = flag;
    setExporting(true);
    setProgress(0);
    setProgressText(tr("Writing sheets…"));
    // Matched by stopAccess in the result handler, which runs for success, failure and
    // cancellation alike. A return added between the two would leave the access open.
    qw::files::startAccess(parent);
    // A job stored before is let go without being stopped; the export is the job now.
    const Token token = startTask();
    // Needs the token from startTask: the relay drops progress once that job is no longer the
    // current one.
    const auto relay = makeProgressRelay(token);
    runJob(
        m_jobPool,
        [=, plan = std::move(plan)] {
            // Recognizers kept idle from the read hold memory the copiers share with them; the
            // next read starts its own again. Ended here, off the main thread: reaping a large
            // process takes a while.
            recognizer::endIdleWorkers();
            ExportOutcome out;
            try {
                out.result = SheetExporter::exportSheets(source, plan, parent, name, setName,
                    context, writeCSV, writeIndexPDF, labels, date,
                    [relay](std::int64_t done, std::int64_t total) {
                        relay->report(static_cast<int>(done), static_cast<int>(total));
                    },
                    [flag] { return flag->isCancelled(); }, print.get());
            } catch (...) {
                // No exception may leave the pool thread, so whatever was thrown is kept and
                // turned into a message on the main thread.
                out.error = std::current_exception();
            }
            return out;
        },
        [this, token, parent, sourcePath](ExportOutcome out) {
            // The token is not checked first, unlike when a set is opened. A stopped export must
            // still give up its access, clear the exporting state and report what it saved;
            // finishTask itself ignores a token that is no longer current.
            qw::files::stopAccess(parent);
            setExporting(false);
            finishTask(token);
            if (out.result) {
                // Reached only with a result, so a stopped or failed export leaves the edits
                // counted as not exported.
                m_edits.noteExported();
                const bool index = out.result->indexCSV || out.result->indexPDF;
                setExportSummary(ExportSummary { QUuid::createUuid(), urlOf(out.result->folder),
                    static_cast<int>(out.result->files.size()), index });
                return;
            }
            // Stopping before anything was saved gives no message here, so no error is shown for
            // it.
            setErrorMessage(exportErrorMessage(out.error, sourcePath));
        });
}

// Words for errors about exact copying alone. Any other error, or none, gives nullopt, which lets
// exportErrorMessage go on to its other causes. The check that runs after a set opens uses the
// same texts.
std::optional<QString> AppModel::exactCopyMessage(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const qw::CopierCrowded&) {
        // Our workers together ran out of the memory they share, even with the copy alone: the
        // room was taken, the file is not at fault.
        return tr("There wasn’t enough memory free to check the copies of these sheets while %1 "
                  "was doing other work. It isn’t the PDF’s size: try the export again when no "
                  "pages are being read.")
            .arg(appDisplayName());
    } catch (const qw::ExactCopyError& e) {
        switch (e.kind()) {
        case qw::ExactCopyError::Kind::damaged:
            return tr("This PDF can’t be copied exactly: it’s damaged, or parts of it can be read "
                      "two ways. %1 doesn’t save changed drawings, so you can read its sheets but "
                      "not export them. Save it again from the program that made it and open that "
                      "one.")
                .arg(appDisplayName());
        case qw::ExactCopyError::Kind::mismatch:
            return tr("This PDF can’t be copied exactly: the copy of page %1 didn’t match, so it "
                      "wasn’t kept. %2 doesn’t save changed drawings.")
                .arg(e.page() + 1)
                .arg(appDisplayName());
        case qw::ExactCopyError::Kind::protected_:
            return tr("This PDF can’t be copied exactly: it’s protected (encrypted). %1 doesn’t "
                      "save changed drawings, so you can read its sheets but not export them. Ask "
                      "for an unprotected PDF, or save one from the program that made it.")
                .arg(appDisplayName());
        case qw::ExactCopyError::Kind::tooLarge:
            // Our limits refused a file that may well be valid: not damage.
            return tr("This PDF is too large to check that its sheets can be copied exactly. %1 "
                      "doesn’t save drawings it hasn’t checked, so you can read its sheets but "
                      "not export them.")
                .arg(appDisplayName());
        case qw::ExactCopyError::Kind::crashed:
            return tr("This PDF can’t be copied exactly: the program that checks its "
                      "copies stopped working. %1 doesn’t save drawings it hasn’t checked, so you "
                      "can read its sheets but not export them.")
                .arg(appDisplayName());
        }
    } catch (...) {
    }
    return std::nullopt;
}

QString AppModel::sourceChangedMessage()
{
    return tr("The plan set changed on disk since it was read. Open it again to read the new "
              "version.");
}

// Builds the message in two parts: why the export ended, then what was kept. Gives nullopt only
// when the user stopped it and no folder of saved files remains.
std::optional<QString> AppModel::exportErrorMessage(
    const std::exception_ptr& error, const QString& sourcePath)
{
    std::exception_ptr cause = error;
    struct Stop {
        std::int64_t saved = 0;
        std::int64_t total = 0;
        std::optional<std::filesystem::path> folder;
    };
    std::optional<Stop> stopped;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ExportStopped& e) {
        stopped = Stop { e.saved(), e.total(), e.folder() };
        // ExportStopped wraps the real reason. The tests below look at the reason, while the
        // counts and the folder are kept for the second part.
        cause = e.reason();
    } catch (...) {
    }
    QStringList sentences;
    const bool cancelled = isCancellation(cause);
    // The order matters. A cancelled export takes an empty branch, so it isn't told that the
    // folder can't be written to. sourceTooLarge comes before sourceFailed because the latter
    // accepts any ReadError and would hide the time and memory limits. The last branch, about the
    // folder, takes what no test recognized.
    if (const std::optional<QString> copy = exactCopyMessage(cause))
        sentences << *copy;
    else if (cancelled)
        ;
    else if (isSourceChange(cause))
        sentences << sourceChangedMessage();
    else if (isDiskFull(cause))
        sentences << tr("The disk is full. Make room on it, or choose a folder on another disk, "
                        "and try again.");
    else if (sourceTooLarge(cause))
        sentences << openErrorText(cause);
    else if (sourceFailed(cause, sourcePath))
        sentences << tr("The plan set couldn’t be read. Check that its file is still there and "
                        "readable, then open it again.");
    else
        sentences << tr("The sheets couldn’t be written there. Choose a folder you can save to "
                        "and try again.");
    // This comes before the cancelled test, so a user who stops after 12 of 40 files still learns
    // that 12 were saved and where. For a cancelled export it is the whole message.
    if (stopped && stopped->folder) {
        const int total = static_cast<int>(std::clamp<std::int64_t>(stopped->total, 0, INT_MAX));
        // %n takes the total and picks the plural form. The saved count and the folder name are
        // filled in together, so a percent sign and digit in the name stay as they are.
        sentences << tr("%1 of %n files were saved, in “%2”. They are whole and checked; the rest "
                        "and the index are missing.",
                         nullptr, total)
                         .arg(QString::number(stopped->saved),
                             QString::fromStdString(stopped->folder->filename().string()));
        return sentences.join(QLatin1Char(' '));
    }
    // Stopped with no folder to point to: the user asked for this, so nothing is said.
    if (cancelled)
        return std::nullopt;
    // A full disk always says how much was kept, even when it refused the first folder.
    if (stopped || isDiskFull(cause))
        sentences << tr("Nothing was saved.");
    return sentences.join(QLatin1Char(' '));
}

}  // namespace qw
