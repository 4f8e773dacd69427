// Opening, replacing and closing a set, and stopping the running job.
#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/model/AppModelJob.h"
#include "core/export/SheetExporter.h"
#include "core/reading/BoxSuggestion.h"
#include "core/reading/SetReader.h"
#include "pdf/copy/CopierWorker.h"
#include "platform/base/Cancelled.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileReader.h"
#include "platform/files/MemoryRelease.h"
#include "platform/files/SecurityScope.h"
#include "platform/poppler/PopplerDocument.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <filesystem>

namespace qw {

namespace {

std::filesystem::path localPath(const QUrl& url)
{
    return std::filesystem::path(url.toLocalFile().toStdString());
}

QString fileNameOf(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

struct SizesOutcome {
    int count = 0;
    std::vector<QSizeF> sizes;
    std::shared_ptr<const SourceFingerprint> fingerprint;
    std::exception_ptr error;
};

}  // namespace

AppModel::Token AppModel::startTask()
{
    m_task = std::make_shared<CancelFlag>();
    m_taskDone = false;
    return m_task;
}

void AppModel::finishTask(const Token& token)
{
    if (!isCurrent(token))
        return;
    m_taskDone = true;
    emit jobFinished();
}

bool AppModel::canUseRegion() const
{
    return m_region.has_value() && m_phase != Phase::reading && m_phase != Phase::opening;
}

void AppModel::chooseAndOpen()
{
    if (!m_dialogs)
        return;
    const QUrl url = m_dialogs->chooseOpenFile(
        tr("Choose a plan set PDF. It is only read, never changed."));
    if (!url.isEmpty())
        open(url);
}

void AppModel::openDropped(const QList<QUrl>& urls)
{
    const QMimeDatabase mimes;
    bool remotePdf = false;
    for (const QUrl& url : urls) {
        const QString name = url.isLocalFile() ? url.toLocalFile() : url.path();
        if (QFileInfo(name).suffix().isEmpty())
            continue;
        const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (!type.isValid() || !type.inherits(QStringLiteral("application/pdf")))
            continue;
        if (url.isLocalFile()) {
            open(url);
            return;
        }
        remotePdf = true;
    }
    // A link to a PDF on the web is a PDF all the same: say why it can't be opened.
    setErrorMessage(remotePdf
            ? tr("Only files on this computer can be opened. Save the PDF first, then drop "
                 "the saved file.")
            : tr("That isn’t a PDF. Drop a plan set saved as a PDF."));
}

bool AppModel::confirmAlert(
    const QString& message, const QString& informative, const QString& actionTitle)
{
    return m_dialogs && m_dialogs->confirm(message, informative, actionTitle);
}

bool AppModel::confirmDiscard(EditGuard::Action action)
{
    if (!m_persist)
        return true;
    if (!m_edits.needsConfirmation(action))
        return true;
    const QString lost = tr("Your corrections to sheet numbers and titles will be lost.");
    bool agreed = false;
    switch (action) {
    case EditGuard::Action::closeSet:
        agreed = confirmAlert(
            tr("Close the set with sheet edits not exported?"), lost, tr("Close Set"));
        break;
    case EditGuard::Action::openAnother:
        agreed = confirmAlert(
            tr("Open another set with sheet edits not exported?"), lost, tr("Open Anyway"));
        break;
    case EditGuard::Action::closeWindow:
        agreed = confirmAlert(tr("Close the window with sheet edits not exported?"),
            tr("Closing the window quits %1. Your corrections to sheet numbers and titles will be "
               "lost.")
                .arg(appDisplayName()),
            tr("Close and Quit"));
        break;
    case EditGuard::Action::quit:
        agreed = confirmAlert(tr("Quit with sheet edits not exported?"), lost, tr("Quit"));
        break;
    case EditGuard::Action::readAgain:
        agreed = confirmAlert(
            tr("Read the sheets again with sheet edits not exported?"), lost, tr("Read Again"));
        break;
    }
    if (!agreed)
        return false;
    m_edits.confirm(action);
    return true;
}

void AppModel::cancel()
{
    if (m_cancelFlag)
        m_cancelFlag->cancel();
    // A box found now would be dropped: the read that follows, or the set that goes, owns it.
    m_findFlag->cancel();
    if (m_task) {
        m_task->cancel();
        m_task.reset();
        m_taskDone = true;
    }
    setLookingForTitleBlock(false);
    if (m_phase == Phase::reading)
        setPhase(m_records.empty() ? Phase::region : Phase::review);
}

void AppModel::open(const QUrl& url, const std::optional<TitleBlockRegion>& region, bool autoRead)
{
    if (!confirmDiscard(EditGuard::Action::openAnother))
        return;
    cancel();
    m_checkFlag->cancel();
    m_checkFlag = std::make_shared<CancelFlag>();
    if (!m_sourceURL.isEmpty()) {
        qw::files::stopAccess(localPath(m_sourceURL));
        qw::poppler::Document::forget(m_sourceURL.toLocalFile());
    }
    m_fingerprint.reset();
    ++m_findGeneration;
    setFindingTitleBlock(false);
    setNotice(std::nullopt);
    qw::files::startAccess(localPath(url));
    setSourceURL(url);
    setSetName(QFileInfo(url.toLocalFile()).completeBaseName());
    setRecords({});
    m_edits.unexported = false;
    setSelection({});
    setFileNames({});
    setHadRecords(false);
    setRegionPreview(std::nullopt);
    // The old set's box and pages must not be read, shown or remembered for the new set while
    // it opens; this also drops a preview still waiting for the old set.
    setRegion(std::nullopt);
    setPageSizes({});
    setRegionPage(0);
    if (m_previewTask)
        m_previewTask->cancel();
    m_previewTimer.stop();
    // The new set's pages, none marked yet.
    m_pageBudgets = std::make_shared<qw::poppler::PageBudgets>();
    m_readBefore = false;
    m_images.open(url, m_pageBudgets, m_pageTimeLimit);
    releaseSetMemory();
    setPhase(Phase::opening);
    setProgressText(tr("Opening the set…"));

    const bool ocr = useOCR();
    const std::optional<TitleBlockRegion> box = region ? region : m_memory.region(fileNameOf(url));
    const bool fromMemory = !region.has_value();
    const Token token = startTask();
    const QString path = url.toLocalFile();
    runJob(
        m_jobPool,
        [path, token] {
            SizesOutcome out;
            try {
                // The bytes the user reviews are the ones read now; the export checks them.
                out.fingerprint = std::make_shared<const SourceFingerprint>(SourceFingerprint::take(
                    localPath(QUrl::fromLocalFile(path)), [token] { return token->isCancelled(); }));
                // Stop, quitting or opening another set ends the look at this one.
                SetReader::PageSizes read
                    = SetReader::pageSizes(path, [token] { return token->isCancelled(); });
                out.count = read.count;
                out.sizes = std::move(read.sizes);
            } catch (...) {
                out.error = withSystemReason(
                    localPath(QUrl::fromLocalFile(path)), std::current_exception());
            }
            return out;
        },
        [this, token, url, box, fromMemory, autoRead, ocr](SizesOutcome out) {
            if (token->isCancelled())
                return;
            if (out.error) {
                finishTask(token);
                openErrorMessage(out.error);
                return;
            }
            setPageSizes(out.sizes);
            m_fingerprint = out.fingerprint;
            m_images.checkSource(m_fingerprint);
            startExactCopyCheck(url, out.count);
            if (box) {
                setRegion(box);
                setRegionOrigin(fromMemory ? RegionOrigin::remembered : RegionOrigin::drawn);
                setRegionPage(0);
                finishTask(token);
                if (fromMemory || autoRead)
                    startReading();
                else
                    setPhase(Phase::region);
                return;
            }
            const CancelFlagPtr search = std::make_shared<CancelFlag>();
            m_searchFlag = search;
            setLookingForTitleBlock(true);
            setProgressText(tr("Looking for the title block…"));
            runJob(
                m_jobPool,
                [url, ocr, budgets = m_pageBudgets, limit = m_pageTimeLimit, token, search] {
                    return runBoxSearch(
                        url, ocr, budgets,
                        [token, search] { return token->isCancelled() || search->isCancelled(); },
                        limit);
                },
                [this, token, search](SetReader::BoxSearch found) {
                    if (search->isCancelled())
                        return;  // stopped: the box step opened without it
                    afterSuggestion(token, std::move(found.found));
                    // Pages that couldn't be read say nothing of whether the set has a title
                    // block: the default box comes with why.
                    if (found.unread && !token->isCancelled())
                        setSamplesUnread(*found.unread);
                });
        });
}

void AppModel::afterSuggestion(
    const Token& token, std::optional<std::pair<TitleBlockRegion, int>> found)
{
    if (token->isCancelled())
        return;
    if (found) {
        setRegionPage(found->second);
        setRegion(found->first);
        setRegionOrigin(RegionOrigin::suggested);
    } else {
        setRegionPage(0);
        const QSizeF reference = m_pageSizes.empty()
            ? QSizeF(kDefaultReferenceWidth, kDefaultReferenceHeight)
            : m_pageSizes.front();
        setRegion(
            TitleBlockRegion(kDefaultBox.clamped(), reference.width(), reference.height()));
        setRegionOrigin(RegionOrigin::notFound);
    }
    finishTask(token);
    setPhase(Phase::region);
    setLookingForTitleBlock(false);
}

void AppModel::stopOpening()
{
    if (m_phase != Phase::opening || !isCurrent(m_task))
        return;
    if (m_lookingForTitleBlock) {
        stopLookingForTitleBlock();
        return;
    }
    // Nothing of the set is known yet: back to the first screen, where another file opens.
    leaveSet();
}

void AppModel::stopLookingForTitleBlock()
{
    if (!m_lookingForTitleBlock || !m_searchFlag || !isCurrent(m_task))
        return;
    // The search's workers end at its next look at the flag; the box step doesn't wait for them.
    m_searchFlag->cancel();
    afterSuggestion(m_task, std::nullopt);
}

void AppModel::setLookingForTitleBlock(bool looking)
{
    if (m_lookingForTitleBlock == looking)
        return;
    m_lookingForTitleBlock = looking;
    emit lookingForTitleBlockChanged();
}

void AppModel::startExactCopyCheck(const QUrl& url, int pagesAsRead)
{
    const CancelFlagPtr flag = m_checkFlag;
    const std::filesystem::path path = localPath(url);
    const std::shared_ptr<const SourceFingerprint> print = m_fingerprint;
    runJob(
        m_checkPool,
        [path, flag, print, pagesAsRead]() -> std::optional<QString> {
            // A verdict on bytes other than the ones the open read is about another file: it is
            // dropped, and an export later refuses the changed file with its own message.
            try {
                const qw::CopierWorker copier(path, [flag] { return flag->isCancelled(); });
                if (print && copier.digest() != print->digest)
                    return std::nullopt;
                // A set whose pages the reader and the copier count apart can't be exported. The
                // open's count is of the same bytes; counting again would open the file once more
                // with nothing to stop it.
                SheetExporter::checkPageCounts(pagesAsRead, copier.pageCount());
                return std::nullopt;
            } catch (const std::filesystem::filesystem_error&) {
                // The source itself could not be read: say so, not something about a folder.
                return openErrorText(std::current_exception());
            } catch (const qw::CopierCrowded&) {
                // The read's workers held the room: no verdict on the file. The export checks
                // it again.
                return std::nullopt;
            } catch (...) {
                if (print && print->changedAt(path))
                    return std::nullopt;
                return exactCopyMessage(std::current_exception());
            }
        },
        [this, url, flag](std::optional<QString> message) {
            const bool shown = message && m_sourceURL == url && !flag->isCancelled();
            if (shown)
                setErrorMessage(message);
            emit exactCopyCheckFinished(url, shown);
        });
}

QString AppModel::openErrorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SetReader::ReadError& e) {
        switch (e.kind()) {
        case SetReader::ReadError::Kind::locked:
            return tr("This PDF is password-protected. Save a copy without the password from the "
                      "program it came from, and open that one.");
        case SetReader::ReadError::Kind::empty:
            return tr("This PDF has no pages.");
        // Our limits, not damage: the file may be sound.
        case SetReader::ReadError::Kind::outOfTime:
            return tr("This PDF took longer than its time to open, so its sheets can’t be read.");
        case SetReader::ReadError::Kind::outOfMemory:
            return tr("This PDF needed more memory to open than allowed, so its sheets can’t be "
                      "read.");
        case SetReader::ReadError::Kind::unreadable:
            break;
        }
    } catch (const std::filesystem::filesystem_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory || e.code() == std::errc::not_a_directory)
            return tr("This file isn’t there. It may have been moved, renamed or deleted.");
        if (qw::files::namesNoRegularFile(e.code()))
            return tr("This isn’t a file that can be opened: it is a folder or a special item, "
                      "not a PDF file.");
        if (e.code() == std::errc::permission_denied
            || e.code() == std::errc::operation_not_permitted)
            return tr("You don’t have permission to read this file. Ask its owner for access, or "
                      "open a copy you can read.");
        //: %1 is the system's own description of the error.
        return tr("This file couldn’t be read: %1.")
            .arg(QString::fromLocal8Bit(e.code().message()));
    } catch (...) {
    }
    return tr("This file couldn’t be read as a PDF.");
}

std::exception_ptr AppModel::withSystemReason(
    const std::filesystem::path& path, const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error&) {
        return error;
    } catch (const qw::Cancelled&) {
        return error;
    } catch (...) {
    }
    try {
        qw::files::FileReader reader(path);
    } catch (const std::filesystem::filesystem_error&) {
        return std::current_exception();
    }
    return error;
}

void AppModel::openErrorMessage(const std::exception_ptr& error)
{
    setErrorMessage(openErrorText(error));
    // Without records nothing of the set is shown: it is not open any more.
    if (m_records.empty())
        forgetSet();
    setPhase(m_records.empty() ? Phase::empty : Phase::review);
}

void AppModel::forgetSet()
{
    if (!m_sourceURL.isEmpty()) {
        qw::files::stopAccess(localPath(m_sourceURL));
        qw::poppler::Document::forget(m_sourceURL.toLocalFile());
        setSourceURL(QUrl());
    }
    setSetName(QString());
    m_fingerprint.reset();
    m_pageBudgets.reset();
    m_checkFlag->cancel();
    m_findFlag->cancel();
    ++m_findGeneration;
    setFindingTitleBlock(false);
    setNotice(std::nullopt);
    setPageSizes({});
    setRegion(std::nullopt);
    m_images.open(QUrl());
    releaseSetMemory();
}

void AppModel::releaseSetMemory()
{
    // What the closed set's reading and pictures held is free now, but the allocator keeps it
    // in its pools; hand it back, at low priority and away from the main thread.
    m_checkPool.start([] { qw::files::releaseFreedMemory(); });
}

bool AppModel::confirmStopJobs(EditGuard::Action action)
{
    // An export already told to stop (by Stop, or by the window's close just before the quit)
    // needs no second question.
    if (m_exporting && !(m_cancelFlag && m_cancelFlag->isCancelled())) {
        const bool window = action == EditGuard::Action::closeWindow;
        const bool agreed = confirmAlert(
            window ? tr("Close the window while the sheets are being exported?")
                   : tr("Quit while the sheets are being exported?"),
            tr("The export stops. The files saved so far are kept whole and checked, in a folder "
               "marked unfinished; the rest and the index are not written."),
            window ? tr("Stop and Close") : tr("Stop and Quit"));
        if (!agreed)
            return false;
    }
    // Stop the export or read now; the pools are waited for when the model goes.
    cancel();
    return true;
}

void AppModel::closeSet()
{
    if (!confirmDiscard(EditGuard::Action::closeSet))
        return;
    leaveSet();
}

void AppModel::leaveSet()
{
    cancel();
    m_checkFlag->cancel();
    if (m_previewTask)
        m_previewTask->cancel();
    m_previewTimer.stop();
    m_edits.unexported = false;
    setRecords({});
    forgetSet();
    setPhase(Phase::empty);
}

}  // namespace qw
