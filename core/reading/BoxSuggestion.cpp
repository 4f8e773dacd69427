#include "core/reading/BoxSuggestion.h"

#include "core/reading/PageGuard.h"

#include "core/reading/PageReader.h"
#include "core/reading/RegionRecognition.h"
#include "core/reading/RecognitionWatch.h"
#include "core/reading/RegionSuggester.h"
#include "core/reading/SetReader.h"
#include "core/reading/SheetNumber.h"
#include "platform/base/Cancelled.h"
#include "platform/poppler/PopplerDocument.h"

#include <QPointF>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace qw {

namespace SetReader {

namespace {

// Bookmarks are handed to the suggester only when at least this many samples have one.
constexpr std::size_t kMinBookmarkedSamples = 2;

// Edge lines read so far, shared by the edge threads.
class EdgeLines {
public:
    void put(int position, std::vector<PageLine> lines)
    {
        std::lock_guard lock(m_mutex);
        m_items[position] = std::move(lines);
    }
    std::map<int, std::vector<PageLine>> take()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_items);
    }

private:
    std::mutex m_mutex;
    std::map<int, std::vector<PageLine>> m_items;
};

// A sample that shows no lone sheet number inside the suggested box.
bool isWeak(const RegionSuggester::Sample& sample, const NormRect& rect)
{
    return std::none_of(sample.lines.begin(), sample.lines.end(), [&](const PageLine& line) {
        if (!rect.contains(QPointF(line.rect.midX(), line.rect.midY())))
            return false;
        const std::vector<SheetNumber::Candidate> found = SheetNumber::candidates(line.text);
        return std::any_of(
            found.begin(), found.end(), [](const SheetNumber::Candidate& c) { return c.alone; });
    });
}

}  // namespace

std::vector<int> samplePages(int pageCount, int samples)
{
    std::vector<int> pages;
    if (pageCount < 1 || samples < 1)
        return pages;
    const int k = std::min(pageCount, samples);
    for (int i = 0; i < k; ++i) {
        const int index = int(static_cast<long long>(i) * pageCount / k);
        if (pages.empty() || pages.back() != index)
            pages.push_back(index);
    }
    return pages;
}

namespace {

// What reading the sample pages gave: the samples read, in sample order, each with its page
// index, and why each sample page that gave none could not be read.
struct SampleRead {
    std::vector<RegionSuggester::Sample> sampled;
    std::vector<int> indices;
    std::vector<SamplesUnread> unread;  // in sample order
};

// The lines of the sampled pages of `first`'s file. Several threads take the next sample as they
// come free, each with its own document (the first one `first`); none takes another once
// `stopped` says so. Every sample is read whatever the order the threads take them in, so the
// samples kept depend only on the pages: a page left unfinished, out of its own budget or marked
// before, or whose text can't be told from its annotations', says nothing of where the title
// block is and is no sample.
SampleRead readSamples(const PageGuard& guard, std::unique_ptr<qw::poppler::Document> first,
    int samples, const std::function<bool()>& stopped)
{
    const std::vector<int> pages = samplePages(first->pageCount(), samples);
    const int kitPages = first->pageCount();
    std::vector<std::optional<RegionSuggester::Sample>> read(pages.size());
    std::vector<std::optional<PageUnread>> why(pages.size());
    std::atomic<std::size_t> next = 0;
    const int threads = std::clamp(int(pages.size()), 1, kSampleThreads);
    runWorkers(threads, [&](int worker) {
        const std::unique_ptr<qw::poppler::Document> own
            = worker == 0 ? std::move(first) : guard.openQuietly();
        if (!own)
            return;
        for (std::size_t position = next++; position < pages.size() && !stopped();
             position = next++) {
            // As in the read: its text can't be told from its annotations'.
            if (const auto notes = guard.notesUnread(pages[position], kitPages)) {
                why[position] = notes;
                continue;
            }
            const auto page = guard.page(*own, pages[position]);
            if (!page) {
                // Only a stop or a file found damaged under its look gives no page.
                if (!stopped())
                    why[position] = PageUnread::unchecked;
                continue;
            }
            const QSizeF size = page->displaySize();
            std::vector<PageLine> lines = PageReader::pageLines(*page);
            if (!page->unfinished())
                read[position] = RegionSuggester::Sample { std::move(lines), size.width(),
                    size.height() };
            else
                why[position] = pageUnreadOf(page->unread());
        }
    });
    SampleRead out;
    for (std::size_t position = 0; position < pages.size(); ++position) {
        if (read[position]) {
            out.sampled.push_back(std::move(*read[position]));
            out.indices.push_back(pages[position]);
        } else if (why[position]) {
            out.unread.push_back({ *why[position], pages[position] });
        }
    }
    return out;
}

// The reason most unread samples gave, with the first page that gave it; the first in sample
// order on a tie.
std::optional<SamplesUnread> commonReason(const std::vector<SamplesUnread>& unread)
{
    std::optional<SamplesUnread> best;
    long most = 0;
    for (const SamplesUnread& sample : unread) {
        const long count = std::count_if(unread.begin(), unread.end(),
            [&sample](const SamplesUnread& other) { return other.why == sample.why; });
        if (count > most) {
            best = sample;
            most = count;
        }
    }
    return best;
}

// The sheet bookmarks of the sampled pages, by sample position; none when too few samples have
// one.
RegionSuggester::Bookmarks sampleBookmarks(
    const QString& path, const std::vector<int>& indices, const std::function<bool()>& stop)
{
    const std::map<int, SheetBookmark> byPage = SheetBookmark::readFile(path, stop);
    RegionSuggester::Bookmarks bookmarks;
    for (std::size_t position = 0; position < indices.size(); ++position) {
        const auto found = byPage.find(indices[position]);
        if (found != byPage.end())
            bookmarks.emplace(int(position), found->second);
    }
    if (bookmarks.size() < kMinBookmarkedSamples)
        bookmarks.clear();
    return bookmarks;
}

// Replaces the lines of every sample the suggestion doesn't hold up on with those read from
// the page's edges by recognition, several pages at once.
void rereadWeakEdges(const PageGuard& guard, const std::vector<int>& indices,
    const std::optional<RegionSuggester::Suggestion>& suggestion,
    std::vector<RegionSuggester::Sample>& sampled)
{
    std::vector<int> weak;
    for (std::size_t position = 0; position < sampled.size(); ++position) {
        if (!suggestion || isWeak(sampled[position], suggestion->rect))
            weak.push_back(int(position));
    }
    EdgeLines edges;
    const int threads = weak.empty() ? 1 : std::min(int(weak.size()), kEdgeThreads);
    runWorkers(threads, [&](int worker) {
        const std::unique_ptr<qw::poppler::Document> own = guard.openQuietly();
        if (!own)
            return;
        for (std::size_t j = std::size_t(worker); j < weak.size(); j += std::size_t(threads)) {
            const int position = weak[j];
            const int index = indices[std::size_t(position)];
            const auto page = guard.page(*own, index);
            if (!page)
                continue;
            // The page's edges take their time from its budget; edges it cuts short give nothing.
            RecognitionWatch watch(guard.limits(), index);
            try {
                edges.put(position, PageReader::edgeLines(*page, watch.perform()));
            } catch (const Cancelled&) {
            }
        }
    });
    for (auto& [position, lines] : edges.take()) {
        if (!lines.empty())
            sampled[std::size_t(position)].lines = std::move(lines);
    }
}

}  // namespace

BoxSearch searchRegion(const QString& path, int samples, bool allowOCR,
    std::shared_ptr<qw::poppler::PageBudgets> budgets, std::function<bool()> stop,
    std::chrono::milliseconds pageTimeLimit)
{
    // No bound on the whole search: one that cut it short would leave out samples only on a busy
    // machine, and the box would depend on the machine's load. Each page has its own budget, and
    // the caller's stop ends the rest.
    const auto stopped = [&stop] { return stop && stop(); };
    std::optional<PageGuard> made;
    try {
        made.emplace(path, stop, pageTimeLimit, std::move(budgets));
    } catch (const qw::Cancelled&) {
        return {};
    }
    const PageGuard& guard = *made;
    std::unique_ptr<qw::poppler::Document> document = guard.openQuietly();
    if (!document || document->pageCount() < 1)
        return {};

    SampleRead samplesRead = readSamples(guard, std::move(document), samples, stopped);
    if (stopped())
        return {};
    std::vector<RegionSuggester::Sample>& sampled = samplesRead.sampled;
    const std::vector<int>& indices = samplesRead.indices;
    // Nothing was read to look for a title block in: that is the answer, not "none found".
    if (sampled.empty())
        return { std::nullopt, commonReason(samplesRead.unread) };
    const RegionSuggester::Bookmarks bookmarks = sampleBookmarks(path, indices, stop);

    std::optional<RegionSuggester::Suggestion> suggestion
        = RegionSuggester::suggest(sampled, bookmarks);
    const int support = suggestion ? suggestion->support : 0;
    if (allowOCR && support < kStrongSupport * double(sampled.size()) && !stopped()) {
        rereadWeakEdges(guard, indices, suggestion, sampled);
        suggestion = RegionSuggester::suggest(sampled, bookmarks);
    }

    if (!suggestion || stopped())
        return {};
    const RegionSuggester::Sample& anchor = sampled[std::size_t(suggestion->samplePage)];
    return { std::make_pair(TitleBlockRegion(suggestion->rect.clamped(), anchor.width, anchor.height),
                 indices[std::size_t(suggestion->samplePage)]),
        std::nullopt };
}

std::optional<std::pair<TitleBlockRegion, int>> suggestRegion(const QString& path, int samples,
    bool allowOCR, std::shared_ptr<qw::poppler::PageBudgets> budgets, std::function<bool()> stop,
    std::chrono::milliseconds pageTimeLimit)
{
    return searchRegion(path, samples, allowOCR, std::move(budgets), std::move(stop), pageTimeLimit)
        .found;
}

}  // namespace SetReader

}  // namespace qw
