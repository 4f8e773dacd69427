// The title-block box step and its debounced one-page preview.
#include "app/model/AppModel.h"
#include "app/model/AppModelJob.h"
#include "core/reading/SetReader.h"
#include "core/reading/SheetAnalyzer.h"
#include "platform/poppler/PopplerDocument.h"

#include <QFileInfo>

#include <algorithm>

namespace qw {

void AppModel::adjustRegion()
{
    if (m_sourceURL.isEmpty())
        return;
    setHadRecords(!m_records.empty());
    if (!m_selection.empty())
        setRegionPage(*m_selection.begin());
    setPhase(Phase::region);
    refreshPreview();
}

void AppModel::leaveRegion()
{
    if (m_hadRecords)
        setPhase(Phase::review);
    else if (m_sourceURL.isEmpty())
        setPhase(Phase::empty);
}

void AppModel::setRegionRect(const NormRect& rect)
{
    if (m_regionPage < 0 || m_regionPage >= static_cast<int>(m_pageSizes.size()))
        return;
    setNotice(std::nullopt);  // a box of the user's own answers "nothing was found"
    const QSizeF size = m_pageSizes[static_cast<std::size_t>(m_regionPage)];
    setRegion(TitleBlockRegion(rect.clamped(), size.width(), size.height()));
    setRegionOrigin(RegionOrigin::drawn);
}

std::optional<NormRect> AppModel::regionRect() const
{
    if (!m_region || m_regionPage < 0 || m_regionPage >= static_cast<int>(m_pageSizes.size()))
        return std::nullopt;
    return m_region->rectFor(m_pageSizes[static_cast<std::size_t>(m_regionPage)]);
}

void AppModel::findTitleBlockAgain()
{
    if (m_sourceURL.isEmpty() || m_findingTitleBlock)
        return;
    const QUrl url = m_sourceURL;
    const bool ocr = useOCR();
    const int generation = m_findGeneration;
    const CancelFlagPtr flag = std::make_shared<CancelFlag>();
    m_findFlag = flag;
    setNotice(std::nullopt);
    setFindingTitleBlock(true);
    runJob(
        m_jobPool,
        [url, ocr, flag, budgets = m_pageBudgets, limit = m_pageTimeLimit] {
            return runBoxSearch(
                url, ocr, budgets, [flag] { return flag->isCancelled(); }, limit);
        },
        [this, url, generation, flag](SetReader::BoxSearch search) {
            if (generation == m_findGeneration)
                setFindingTitleBlock(false);
            if (flag->isCancelled()) {  // what a stopped search found is not the answer
                emit findFinished(false);
                return;
            }
            // Only while the box step still shows this file: a box found for a set that was
            // replaced, or after reading began, would overwrite a box in use.
            if (m_sourceURL != url || m_phase != Phase::region || generation != m_findGeneration) {
                emit findFinished(false);
                return;
            }
            const auto& found = search.found;
            // Pages that couldn't be read say nothing of whether the set has a title block.
            if (!found && search.unread) {
                setSamplesUnread(*search.unread);
                emit findFinished(false);
                return;
            }
            if (!found) {
                setNotice(tr("No title block was found. Draw a box around it on the page."));
                emit findFinished(false);
                return;
            }
            if (found->second < 0 || found->second >= static_cast<int>(m_pageSizes.size())) {
                emit findFinished(false);
                return;
            }
            setRegionPage(found->second);
            setRegion(found->first);
            setRegionOrigin(RegionOrigin::suggested);
            emit findFinished(true);
        });
}

void AppModel::setSamplesUnread(const SetReader::SamplesUnread& why)
{
    if (m_samplesUnread == why && !m_notice)
        return;
    m_notice.reset();
    m_samplesUnread = why;
    emit noticeChanged();
}

SetReader::BoxSearch AppModel::runBoxSearch(const QUrl& url, bool useOCR,
    std::shared_ptr<qw::poppler::PageBudgets> budgets, std::function<bool()> stop,
    std::chrono::milliseconds pageTimeLimit)
{
    return SetReader::searchRegion(url.toLocalFile(), kSuggestSamples, useOCR, std::move(budgets),
        std::move(stop), pageTimeLimit);
}

std::vector<RegionMemory::Entry> AppModel::rememberedBoxes() const
{
    std::optional<QString> exclude;
    if (!m_sourceURL.isEmpty())
        exclude = QFileInfo(m_sourceURL.toLocalFile()).fileName();
    return m_memory.recentRegions(exclude, kRememberedBoxesLimit);
}

void AppModel::useRegion(const RegionMemory::Entry& entry)
{
    setNotice(std::nullopt);
    setRegion(entry.region);
    setRegionOrigin(RegionOrigin::drawn);
}

bool AppModel::previewPending() const
{
    return m_previewTask && !m_previewTask->isCancelled()
        && (m_previewTimer.isActive() || !m_previewDone);
}

void AppModel::refreshPreview()
{
    if (m_previewTask)
        m_previewTask->cancel();
    m_previewTimer.stop();
    if (m_phase != Phase::region || m_sourceURL.isEmpty() || !m_region)
        return;
    m_previewTask = std::make_shared<CancelFlag>();
    m_previewDone = false;
    m_previewTimer.start();
}

void AppModel::showReplacedPreview()
{
    RegionText text(m_regionPage, {}, ReadSource::none, QSizeF(0, 0));
    text.unread = PageUnread::sourceChanged;
    const std::vector<SheetRecord> records = SheetAnalyzer::analyze({ text }, {});
    setRegionPreview(records.empty() ? std::nullopt : std::optional(records.front()));
    emit previewFinished();
}

void AppModel::runPreview()
{
    const Token token = m_previewTask;
    if (!token || token->isCancelled())
        return;
    // Nothing is read from a file that replaced the one the set's open read: the page says why.
    if (sourceReplaced()) {
        m_previewDone = true;
        showReplacedPreview();
        return;
    }
    const QString path = m_sourceURL.toLocalFile();
    const int page = m_regionPage;
    const TitleBlockRegion box = *m_region;
    const bool ocr = useOCR();
    const OCRMode mode = ocrCleanup() ? OCRMode::cleanup : OCRMode::raw;
    const auto budgets = m_pageBudgets;  // the set's marked pages, shared with its pictures
    const auto limit = m_pageTimeLimit;
    runJob(
        m_jobPool,
        [path, page, box, ocr, mode, token, budgets, limit]() -> std::optional<SheetRecord> {
            if (token->isCancelled())
                return std::nullopt;
            try {
                // Its recognition heeds the same stop and budget as its drawing. A preview
                // overtaken by the next nudge is stopped: that costs the page nothing.
                const qw::poppler::PageLimits limits {
                    [token] { return token->isCancelled(); }, limit, budgets };
                const auto document = qw::poppler::Document::open(path, limits);
                const auto pdfPage = document->page(page);
                if (!pdfPage)
                    return std::nullopt;
                RegionText text = SetReader::readPage(*pdfPage, page, box, ocr, mode, limits);
                // As in the read: a page cut short shows nothing of itself, only why.
                if (pdfPage->unfinished()) {
                    text = RegionText(page, {}, ReadSource::none, QSizeF(0, 0));
                    text.unread = pageUnreadOf(pdfPage->unread());
                }
                const std::vector<SheetRecord> records = SheetAnalyzer::analyze({ text }, {});
                if (records.empty())
                    return std::nullopt;
                return records.front();
            } catch (...) {
                return std::nullopt;
            }
        },
        [this, token](std::optional<SheetRecord> record) {
            if (token->isCancelled())
                return;
            m_previewDone = true;
            // Replaced while the page was read: what came back is the other file's.
            if (sourceReplaced()) {
                showReplacedPreview();
                return;
            }
            setRegionPreview(record);
            emit previewFinished();
        });
}

}  // namespace qw
