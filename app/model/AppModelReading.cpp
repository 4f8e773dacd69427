// Reading every page of the set, its progress, and the review table's queries.
#include "app/model/AppModel.h"
#include "app/model/AppModelJob.h"
#include "core/reading/SetReader.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <atomic>

namespace qw {

std::shared_ptr<AppModel::ProgressRelay> AppModel::makeProgressRelay(const Token& token)
{
    auto relay = std::make_shared<ProgressRelay>();
    relay->model = this;
    relay->token = token;
    return relay;
}

namespace {

struct ReadOutcome {
    std::vector<SheetRecord> records;
    std::exception_ptr error;
};

}  // namespace

void AppModel::startReading()
{
    if (m_sourceURL.isEmpty() || !m_region)
        return;
    // Another file at the set's path is not read: the records and the screen stay as they are,
    // save that a set whose open reads at once shows its box step rather than stay opening.
    if (sourceReplaced()) {
        if (m_phase == Phase::opening)
            setPhase(Phase::region);
        return;
    }
    // A new read replaces every record, and with them the user's corrections.
    if (!confirmDiscard(EditGuard::Action::readAgain))
        return;
    cancel();
    const QString path = m_sourceURL.toLocalFile();
    m_memory.remember(*m_region, QFileInfo(path).fileName(), QDateTime::currentDateTimeUtc());
    emit memoryChanged();
    saveRegionMemory();
    setPhase(Phase::reading);
    setProgress(0);
    setProgressText(tr("Reading title blocks…"));
    const CancelFlagPtr flag = std::make_shared<CancelFlag>();
    m_cancelFlag = flag;
    SetReader::Options options(useOCR(), ocrCleanup() ? OCRMode::cleanup : OCRMode::raw);
    // The first read leaves alone the pages the box step marked, and the pictures those it marks.
    // A read asked for again starts afresh (the user may have changed the box or turned
    // recognition on); the pictures keep the set's budgets, so a page marked stays undrawn.
    options.pageTimeLimit = m_pageTimeLimit;
    options.budgets = m_readBefore ? nullptr : m_pageBudgets;
    m_readBefore = true;
    const Token token = startTask();
    const auto relay = makeProgressRelay(token);
    const TitleBlockRegion box = *m_region;
    runJob(
        m_jobPool,
        [path, box, options, flag, relay] {
            ReadOutcome out;
            try {
                out.records = SetReader::readSet(
                    path, box, options, [relay](int d, int t) { relay->report(d, t); },
                    [flag] { return flag->isCancelled(); });
            } catch (...) {
                // A file that is gone says so, not that it isn't a PDF.
                out.error = withSystemReason(
                    std::filesystem::path(path.toStdString()), std::current_exception());
            }
            return out;
        },
        [this, token, flag](ReadOutcome out) {
            if (flag->isCancelled())
                return;
            finishTask(token);
            // Replaced during the read: what it gave may be the other file's; the earlier
            // records stay.
            if (sourceReplaced()) {
                setPhase(m_records.empty() ? Phase::region : Phase::review);
                return;
            }
            if (out.error) {
                openErrorMessage(out.error);
                return;
            }
            setRecords(out.records);
            m_edits.unexported = false;
            refreshFileNames();
            if (!m_records.empty()) {
                const auto first = std::find_if(m_records.begin(), m_records.end(),
                    [](const SheetRecord& r) { return r.needsReview(); });
                setSelection({ first != m_records.end() ? first->page : m_records.front().page });
            }
            setPhase(Phase::review);
        });
}

std::vector<SheetRecord> AppModel::visibleRecords() const
{
    std::vector<SheetRecord> shown;
    for (const SheetRecord& r : m_records) {
        const bool show = m_filter == Filter::all
            || (m_filter == Filter::review && r.include && r.needsReview())
            || (m_filter == Filter::excluded && !r.include);
        if (show)
            shown.push_back(r);
    }
    return shown;
}

int AppModel::reviewCount() const
{
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(),
        [](const SheetRecord& r) { return r.include && r.needsReview(); }));
}

int AppModel::exportableCount() const
{
    return static_cast<int>(std::count_if(
        m_records.begin(), m_records.end(), [](const SheetRecord& r) { return r.include; }));
}

}  // namespace qw
