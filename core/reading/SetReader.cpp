#include "core/reading/SetReader.h"

#include "core/reading/PageReader.h"
#include "core/reading/ReadingFrame.h"
#include "core/reading/RecognitionWatch.h"
#include "core/reading/RegionRecognition.h"
#include "core/reading/SetReaderRecognition.h"
#include "core/reading/SheetAnalyzer.h"
#include "platform/poppler/PopplerDocument.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numeric>
#include <semaphore>

namespace qw {

namespace SetReader {

namespace {

// Opens with `open`, and once more where its worker died opening the file: it may have been
// ended from outside. A file refused, or out of time or memory, fails at once.
std::unique_ptr<qw::poppler::Document> openTwice(
    const std::function<std::unique_ptr<qw::poppler::Document>()>& open)
{
    try {
        return open();
    } catch (const qw::poppler::PopplerError& e) {
        if (!e.workerDied())
            throw;
    }
    return open();
}

std::unique_ptr<qw::poppler::Document> openDocument(
    const QString& path, const CancelProbe& isCancelled = {})
{
    try {
        return openTwice([&] { return qw::poppler::Document::open(path, { isCancelled }); });
    } catch (const qw::poppler::PopplerError& e) {
        throw ReadError(kindOf(e));
    }
}

// Shared by the workers of one read.
class Results {
public:
    explicit Results(std::size_t count)
        : m_items(count)
    {
    }

    void put(std::size_t slot, RegionText text)
    {
        std::lock_guard lock(m_mutex);
        m_items[slot] = std::move(text);
    }
    int finishOne(int steps)
    {
        std::lock_guard lock(m_mutex);
        return m_done += steps;
    }
    std::vector<std::optional<RegionText>> take()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_items);
    }

private:
    std::mutex m_mutex;
    std::vector<std::optional<RegionText>> m_items;
    int m_done = 0;
};

// The set's bookmarks by page, read in the second parser's worker; a file the second parser
// can't read, or one stopped or out of time there, has none.
SheetAnalyzer::Bookmarks readBookmarks(const QString& path, const CancelProbe& isCancelled)
{
    return SheetBookmark::readFile(path, isCancelled);
}

RegionText emptyText(int page)
{
    return RegionText(page, {}, ReadSource::none, QSizeF(0, 0));
}

// The pages asked for, or every page of the set.
std::vector<int> pagesToRead(const std::optional<std::vector<int>>& pages, int pageCount)
{
    if (pages)
        return *pages;
    std::vector<int> positions(static_cast<std::size_t>(pageCount));
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

// What a limit that ended a later opening of a file (its first opening is over) says of the
// pages that opening was for; nothing for a file refused.
std::optional<PageUnread> ranOut(const qw::poppler::PopplerError& error)
{
    switch (error.kind()) {
    case qw::poppler::PopplerError::Kind::outOfTime:
        return PageUnread::outOfTime;
    case qw::poppler::PopplerError::Kind::outOfMemory:
        return PageUnread::outOfMemory;
    case qw::poppler::PopplerError::Kind::unreadable:
    case qw::poppler::PopplerError::Kind::locked:
        break;
    }
    return std::nullopt;
}

// A worker's own document. One that can't be opened fails the whole read (and tells the other
// workers through `failed`): its pages would otherwise come back as blank records in a read that
// reports success. The file has opened once already, so one whose opening here ran out of time
// or memory is no file that failed to open: nullptr, with what ran out in `why`, for the pages.
std::unique_ptr<qw::poppler::Document> openForWorker(const QString& path,
    const detail::DocumentOpener& open, const PageGuard& guard, std::atomic<bool>& failed,
    std::optional<PageUnread>& why)
{
    try {
        // The guard's opening heeds the stop probe while the file opens, too.
        std::unique_ptr<qw::poppler::Document> document
            = openTwice([&] { return open ? open(path) : guard.open(); });
        document->setLimits(guard.limits());
        return document;
    } catch (const qw::poppler::PopplerError& error) {
        if ((why = ranOut(error)))
            return nullptr;
        failed = true;
        throw ReadError(kindOf(error));
    } catch (...) {
        failed = true;
        throw;
    }
}

// The texts in the order of `positions`, a blank record for each page not read.
std::vector<RegionText> inPageOrder(Results& results, const std::vector<int>& positions)
{
    std::vector<std::optional<RegionText>> filled = results.take();
    std::vector<RegionText> texts;
    texts.reserve(filled.size());
    for (std::size_t i = 0; i < filled.size(); ++i)
        texts.push_back(filled[i] ? std::move(*filled[i]) : emptyText(positions[i]));
    return texts;
}

// Whether a page's read ended where its worker died, and may be made again.
bool workerDied(const RegionText& text, const qw::poppler::PageLimits& limits)
{
    if (text.unread)
        return detail::mayLookAgain(*text.unread, limits, text.page);
    return std::any_of(text.missedChecks.begin(), text.missedChecks.end(),
        [&](const MissedCheck& m) { return detail::mayLookAgain(m.why, limits, text.page); });
}

}  // namespace

Options::Options(bool ocr, OCRMode ocrMode)
    : ocr(ocr)
    , ocrMode(ocrMode)
    , workers(std::max(1, std::min(QThread::idealThreadCount(), kMaxDefaultWorkers)))
{
}

// The set's page count, no page asked for: a hostile page costs its look once, in the read.
// Throws as pageSizes does.
static int pageCount(const QString& path, const CancelProbe& isCancelled)
{
    const int count = openDocument(path, isCancelled)->pageCount();
    if (count <= 0)
        throw ReadError(ReadError::Kind::empty);
    return count;
}

namespace {

// Page sizes room is made for at once, past which it grows as pages come.
constexpr int kSizesReservedAtMost = 4096;

}  // namespace

PageSizes pageSizes(const QString& path, const CancelProbe& isCancelled)
{
    const auto doc = openDocument(path, isCancelled);
    PageSizes result;
    result.count = doc->pageCount();
    if (result.count <= 0)
        throw ReadError(ReadError::Kind::empty);
    // The count is the worker's word, from the file: room grows with the pages really got.
    result.sizes.reserve(std::size_t(std::min(result.count, kSizesReservedAtMost)));
    for (int i = 0; i < result.count; ++i) {
        // Every page asked for after the stop would be one more look at it: on a file of a
        // million pages the count would go on long after the stop.
        if (isCancelled && isCancelled())
            throw Cancelled();
        const auto page = doc->page(i);
        result.sizes.push_back(page ? page->displaySize() : QSizeF(0, 0));
    }
    // A stopped look at the file gives no pages: they must not pass for pages without a size.
    if (isCancelled && isCancelled())
        throw Cancelled();
    return result;
}

RegionText readPage(const qw::poppler::Page& page, int index, const TitleBlockRegion& region,
    bool ocr, OCRMode ocrMode, const qw::poppler::PageLimits& limits)
{
    const QSizeF size = page.displaySize();
    const NormRect box = region.rectFor(size);
    const PageReader::RegionLines lines = PageReader::regionLines(page, box);
    // A text layer cut short gives no lines: part of a title block would mislead.
    if (page.unfinished()) {
        RegionText cut = emptyText(index);
        cut.unread = pageUnreadOf(page.unread());
        return cut;
    }
    const ReadSource source = lines.inside.empty() ? ReadSource::none : ReadSource::textLayer;
    RegionText text = ReadingFrame::make(index, lines.inside, source, lines.near, box.scaled(size));
    if (!ocr)
        return text;
    RecognitionWatch watch(limits, index);
    try {
        RegionText decided = decideRecognition(text, [&] {
            return PageReader::recognizeRegion(page, index, ocrMode, box, watch.perform());
        });
        if (!page.unfinished() && !detail::lookEnd(watch, page))
            return decided;
    } catch (const Cancelled&) {
        if (!detail::lookEnd(watch, page))
            throw;
    }
    // Part of a recognition would mislead: the text layer stands as read, unchecked.
    if (const std::optional<PageUnread> why = detail::lookEnd(watch, page)) {
        if (const std::optional<MissedCheck::Look> look = recognitionLook(text))
            detail::missed(text, *look, *why);
    }
    return text;
}

void runWorkers(int count, const std::function<void(int)>& body)
{
    if (count <= 0)
        return;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    // Each worker signals when its body has ended; waiting for every signal orders the workers'
    // writes before what the caller reads next. The threads are then joined to release them.
    std::counting_semaphore<> finished(0);
    std::vector<std::unique_ptr<QThread>> threads;
    threads.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<QThread> thread(QThread::create([&body, &failures, &finished, i] {
            try {
                body(i);
            } catch (...) {
                failures[std::size_t(i)] = std::current_exception();
            }
            finished.release();
        }));
        thread->setStackSize(kWorkerStackSize);
        thread->start();
        threads.push_back(std::move(thread));
    }
    for (int i = 0; i < count; ++i)
        finished.acquire();
    for (auto& thread : threads)
        thread->wait();
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

std::vector<RegionText> readTexts(const QString& path, const TitleBlockRegion& region,
    const std::optional<std::vector<int>>& pages, const Options& options, const Progress& progress,
    const CancelProbe& isCancelled)
{
    return detail::readTexts(path, region, pages, options, progress, isCancelled, {});
}

std::vector<RegionText> detail::readTexts(const QString& path, const TitleBlockRegion& region,
    const std::optional<std::vector<int>>& pages, const Options& options, const Progress& progress,
    const CancelProbe& isCancelled, const DocumentOpener& open, const PageGuard* given,
    const PageSteps& steps)
{
    const int count = pageCount(path, isCancelled);
    std::optional<PageGuard> own;
    if (!given)
        own.emplace(path, isCancelled, options.pageTimeLimit, options.budgets);
    const PageGuard& guard = given ? *given : *own;
    const std::vector<int> positions = pagesToRead(pages, count);
    const int total = int(positions.size());
    Results results(positions.size());
    const int threads = std::max(1, std::min(total, options.workers));

    std::atomic<bool> failed = false;
    auto work = [&](int worker) {
        std::optional<PageUnread> openEnd;
        const std::unique_ptr<qw::poppler::Document> document
            = openForWorker(path, open, guard, failed, openEnd);
        for (int pos = worker; pos < total; pos += threads) {
            if (failed || (isCancelled && isCancelled()))
                return;
            int made = steps.most;
            if (!document) {
                RegionText unread = emptyText(positions[std::size_t(pos)]);
                unread.unread = openEnd;
                results.put(std::size_t(pos), std::move(unread));
            } else {  // one page's objects go before the next page is read
                const int index = positions[std::size_t(pos)];
                std::optional<RegionText> text;
                // Once more on a fresh page (and worker) when the worker died under the first.
                for (int attempt = 0; attempt < 2; ++attempt) {
                    // A worker that died between pages leaves no page to have: the next try
                    // starts a fresh one.
                    // Its text can't be told from its annotations': none of it is taken.
                    if (const auto why = guard.notesUnread(index, document->pageCount())) {
                        text = emptyText(index);
                        text->unread = why;
                        break;
                    }
                    const auto page = guard.page(*document, index);
                    if (!page)
                        continue;
                    text = readPage(
                        *page, index, region, options.ocr, options.ocrMode, guard.limits());
                    if (attempt > 0 || !workerDied(*text, guard.limits()))
                        break;
                    if (isCancelled && isCancelled())
                        return;
                }
                if (text) {
                    if (steps.of)
                        made = steps.of(*text);
                    results.put(std::size_t(pos), std::move(*text));
                }
            }
            const int done = results.finishOne(made);
            if (progress)
                progress(done, total * steps.most);
        }
    };
    try {
        runWorkers(threads, work);
    } catch (const ReadError&) {
        if (isCancelled && isCancelled())
            throw Cancelled();
        throw;
    }
    if (isCancelled && isCancelled())
        throw Cancelled();
    return inPageOrder(results, positions);
}

std::vector<SheetRecord> readSet(const QString& path, const TitleBlockRegion& region,
    const Options& options, const Progress& progress, const CancelProbe& isCancelled)
{
    pageCount(path, isCancelled);  // an unreadable file fails before our own reader takes its time
    const PageGuard guard(path, isCancelled, options.pageTimeLimit, options.budgets);
    detail::PageSteps steps;
    if (options.ocr) {
        steps.most = 2;
        steps.of = [](const RegionText& text) { return passMayRead(text) ? 1 : 2; };
    }
    std::vector<RegionText> texts = detail::readTexts(
        path, region, std::nullopt, options, progress, isCancelled, {}, &guard, steps);
    if (options.ocr) {
        // The pass's (done, total) runs over the second steps, after every page's first.
        const int pages = int(texts.size());
        const Progress passProgress = [&](int done, int) {
            if (progress)
                progress(pages + done, 2 * pages);
        };
        ocrPass(texts, path, region, options.ocrMode, isCancelled, &guard, passProgress);
    }
    if (isCancelled && isCancelled())
        throw Cancelled();
    const SheetAnalyzer::Bookmarks bookmarks = readBookmarks(path, isCancelled);
    if (isCancelled && isCancelled())
        throw Cancelled();
    std::vector<SheetRecord> records = SheetAnalyzer::analyze(texts, bookmarks);
    // Every page read took the kit's text as it stands, its annotations' with it: each says so.
    if (const std::optional<NotesUnread> why = guard.notesMissing(int(texts.size()))) {
        for (SheetRecord& record : records) {
            if (!record.unread)
                record.notesUnread = why;
        }
        SheetAnalyzer::refreshFlags(records);
    }
    return records;
}

}  // namespace SetReader

}  // namespace qw
