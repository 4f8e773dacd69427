// Reading a plan set: checking that a PDF can be read with its page sizes, reading one page's
// title-block box, and reading every page of a set on a pool of worker threads with progress and
// cancellation.
//
// Threads: readTexts and readSet block the calling thread while up to Options::workers worker
// threads (never more than the page count) read the pages; each worker opens its own document.
// `progress` is called on the worker threads, outside any lock: calls may overlap and arrive out
// of order, so the receiver moves each (done, total) pair to its own thread. `isCancelled` is
// called from the workers and the calling thread and must be thread-safe.
//
// Errors: ReadError (unreadable, locked, empty, or the opening's time or memory ran out) from the
// file check or when a worker can't open the file; Cancelled when `isCancelled` answers true. A
// cancelled read returns nothing.
//
// Bounds: pages are opened through a PageGuard, so no page holds a read up: a page Poppler
// can't finish within Options::pageTimeLimit, or never could, reads as empty, and the cancel
// probe ends a page's layout, rendering or recognition while it runs. A recognition may take as
// long as one drawing (RecognitionWatch.h).
#pragma once

#include "core/reading/OCRChange.h"
#include "core/reading/PageGuard.h"
#include "core/reading/ReadError.h"
#include "core/reading/RegionText.h"
#include "core/reading/SheetRecord.h"
#include "core/reading/TitleBlockRegion.h"
#include "platform/base/CancelProbe.h"
#include "platform/base/Cancelled.h"

#include <QSizeF>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw::poppler {
class Document;
class Page;
}  // namespace qw::poppler

namespace qw {

namespace SetReader {

// Most worker threads by default: more gain little, Poppler's layout work is memory-bound.
inline constexpr int kMaxDefaultWorkers = 6;
// Worker stack size: page reading and recognition recurse deeply on some files.
inline constexpr unsigned kWorkerStackSize = 4 * 1024 * 1024;

struct Options {
    bool ocr = false;  // text recognition may be used
    OCRMode ocrMode = OCRMode::raw;  // how recognized titles are cleaned up
    int workers = 1;  // most worker threads to use
    // A page whose layout, rendering or recognition takes longer reads as empty.
    std::chrono::milliseconds pageTimeLimit = PageGuard::kPageTimeLimit;
    // The pages marked by earlier work on the same file (the box suggestion, the previews): they
    // are not worked on again; fresh when empty.
    std::shared_ptr<qw::poppler::PageBudgets> budgets;

    // workers = min(active processors, 6).
    Options(bool ocr, OCRMode ocrMode);
};

// The read was cancelled by its caller. Not a failure: callers show nothing for it.
using Cancelled = qw::Cancelled;

using Progress = std::function<void(int done, int total)>;
using CancelProbe = qw::CancelProbe;

struct PageSizes {
    int count = 0;
    std::vector<QSizeF> sizes;  // displayed size of each page; (0, 0) for a page that can't be had
};

// Throws ReadError, and Cancelled when `isCancelled` answers true meanwhile (it ends the second
// parser's look at the file too).
PageSizes pageSizes(const QString& path, const CancelProbe& isCancelled = {});

// The title-block text of one page: the region fitted to the page, its text-layer lines turned
// into the box's reading frame; source none when no line lies inside the box. A page cut short
// while its text is laid out gives no lines and says why (RegionText::unread). With `ocr` on, a
// recognition read may replace the text layer or stand beside it (SetReaderRecognition.h); it
// runs under `limits` (the page's, as the page was opened with): a recognition cut short (its
// worker died, out of memory, out of time) leaves the text layer standing and names the look it
// missed and why (RegionText::missedChecks); a page without a text layer says why it could not
// be read. Throws Cancelled when the stop probe of `limits` ends a recognition.
RegionText readPage(const qw::poppler::Page& page, int index, const TitleBlockRegion& region,
    bool ocr, OCRMode ocrMode, const qw::poppler::PageLimits& limits = {});

// The worker part of readSet alone over the given pages (all when absent), in that order. A page
// index the file doesn't have comes back as an empty text with that index. A page whose worker
// died under its read is read once more on a fresh worker, unless that made the page marked
// (PageBudgets). Throws ReadError and Cancelled.
std::vector<RegionText> readTexts(const QString& path, const TitleBlockRegion& region,
    const std::optional<std::vector<int>>& pages, const Options& options, const Progress& progress,
    const CancelProbe& isCancelled);

// One record per page, in page order, with flags; when the file's notes are missing as a whole,
// every page read says why (SheetRecord::notesUnread). Throws ReadError and Cancelled. With recognition
// on, progress counts two steps a page, its read and its turn in the recognition pass (at once for
// a page the pass won't read), so done reaches total only once the pass is over.
std::vector<SheetRecord> readSet(const QString& path, const TitleBlockRegion& region,
    const Options& options, const Progress& progress, const CancelProbe& isCancelled);

// Runs body(0) … body(count − 1) each on its own new thread with a 4 MiB stack and returns when
// all have ended. An exception escaping a body is rethrown here after every thread has ended
// (the first one, by worker index).
void runWorkers(int count, const std::function<void(int)>& body);

namespace detail {
// How workers open their documents (empty: through the read's guard); the tests put a failing
// opener here.
using DocumentOpener = std::function<std::unique_ptr<qw::poppler::Document>(const QString&)>;
// The progress one page's read makes: `of` its text steps out of `most` per page (one of one
// when `of` is absent). readSet counts a page's turn in the recognition pass as its second step.
struct PageSteps {
    int most = 1;
    std::function<int(const RegionText&)> of;
};
std::vector<RegionText> readTexts(const QString& path, const TitleBlockRegion& region,
    const std::optional<std::vector<int>>& pages, const Options& options, const Progress& progress,
    const CancelProbe& isCancelled, const DocumentOpener& open, const PageGuard* guard = nullptr,
    const PageSteps& steps = {});
}  // namespace detail

}  // namespace SetReader

}  // namespace qw
