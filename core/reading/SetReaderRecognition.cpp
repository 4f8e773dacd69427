#include "core/reading/SetReaderRecognition.h"

#include "core/reading/NumberRanking.h"
#include "core/reading/ParserTables.h"
#include "core/reading/RecognitionWatch.h"
#include "core/reading/RegionRecognition.h"
#include "core/reading/SheetAnalyzer.h"
#include "core/reading/SheetNumber.h"
#include "core/reading/TitleBlockParser.h"
#include "platform/base/Cancelled.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace qw {

namespace SetReader {

namespace {

qsizetype lettersAndNumbers(const QList<TextLine>& lines)
{
    qsizetype count = 0;
    for (const TextLine& line : lines) {
        for (const QString& ch : UnicodeText::characters(line.text))
            count += (UnicodeText::isLetter(ch) || UnicodeText::isNumber(ch)) ? 1 : 0;
    }
    return count;
}

RegionText withRecognized(RegionText text, RegionText read)
{
    text.recognized = { std::move(read) };
    return text;
}

// The read takes the text layer's place, and keeps it: only the set can tell whether the text
// layer's number was right after all (SheetAnalyzer::keptTextLayers).
RegionText inPlaceOf(const RegionText& text, RegionText read)
{
    read.replaced = { text };
    return read;
}

bool hasBareTitleLabel(const QList<TextLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const TextLine& line) {
        const auto m = TitleBlockParser::matchLabel(line.text, TitleBlockParser::titleLabels());
        return m && m->rest.isEmpty();
    });
}

// Whether a confident second reading of any sampled page names a different number than its text
// layer does.
bool sampleDisagrees(const std::vector<RegionText>& texts, const std::vector<int>& sample)
{
    const SetEvidence evidence = SheetAnalyzer::buildEvidence(texts);
    for (int pos : sample) {
        const RegionText& text = texts[std::size_t(pos)];
        if (text.again.isEmpty())
            continue;
        const TitleBlockParser::Result fromLayer = TitleBlockParser::parse(text, evidence);
        const TitleBlockParser::Result again
            = TitleBlockParser::parse(text.again.first(), evidence);
        if (!again.number.isEmpty() && again.numberScore >= kConfidentNumberScore
            && SheetNumber::compact(again.number) != SheetNumber::compact(fromLayer.number))
            return true;
    }
    return false;
}

// The listed positions not read a second time yet.
std::vector<int> notReadAgain(
    const std::vector<RegionText>& texts, const std::vector<int>& positions)
{
    std::vector<int> rest;
    for (int pos : positions) {
        if (texts[std::size_t(pos)].again.isEmpty())
            rest.push_back(pos);
    }
    return rest;
}

// The pass's progress, (done, total) over the texts: the pages the pass may still read are what
// is left. Each group chosen leaves out the pages it doesn't hold, a page read counts once
// however many groups hold it, and when the pass ends nothing is left.
class PassProgress {
public:
    PassProgress(const std::vector<RegionText>& texts, const Progress& progress)
        : m_progress(progress)
        , m_settled(texts.size())
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            m_settled[i] = passMayRead(texts[i]) ? 0 : 1;
        m_left = int(std::count(m_settled.begin(), m_settled.end(), 0));
        report();
    }
    ~PassProgress() { onlyThese({}); }
    PassProgress(const PassProgress&) = delete;
    PassProgress& operator=(const PassProgress&) = delete;

    // Called between groups, on the pass's own thread.
    void onlyThese(const std::vector<int>& positions)
    {
        std::vector<char> listed(m_settled.size());
        for (int pos : positions)
            listed[std::size_t(pos)] = 1;
        for (std::size_t i = 0; i < m_settled.size(); ++i) {
            if (!listed[i])
                settle(i);
        }
        report();
    }
    // Called by the thread reading the page; each position has one reader at a time.
    void pageRead(int pos)
    {
        if (settle(std::size_t(pos)))
            report();
    }

private:
    bool settle(std::size_t pos)
    {
        if (m_settled[pos])
            return false;
        m_settled[pos] = 1;
        --m_left;
        return true;
    }
    void report()
    {
        if (m_progress)
            m_progress(int(m_settled.size()) - m_left, int(m_settled.size()));
    }

    const Progress& m_progress;
    std::vector<char> m_settled;
    std::atomic<int> m_left = 0;
};

}  // namespace

bool passMayRead(const RegionText& text)
{
    return text.source == ReadSource::textLayer && text.recognized.isEmpty();
}

namespace {

// What the per-page decision asks of a recognition read of the page's box.
struct Ask {
    std::optional<MissedCheck::Look> look;  // none: the text layer stands alone
    // Set: the read takes the text layer's place when its best number scores above this.
    std::optional<double> bar;
};

Ask askOf(const RegionText& text)
{
    // 1. The bar a recognition read must clear; a confident text layer skips to step 3.
    double bar = kRecognitionLead;
    bool confident = false;
    if (!text.lines.isEmpty()) {
        const QList<TitleBlockParser::Scored> ranked
            = TitleBlockParser::rankCandidates(text, SetEvidence());
        if (!ranked.isEmpty()) {
            if (ranked.first().score >= kConfidentNumberScore)
                confident = true;
            else
                bar = ranked.first().score + kRecognitionLead;
        }
    }
    // 2. An unconvincing text layer is compared with the read.
    if (!confident)
        return { MissedCheck::Look::number, bar };

    // 3. A confident text layer may still miss outlined lines.
    if (TitleBlockParser::numberLabelUnfilled(text))
        return { MissedCheck::Look::number, std::nullopt };
    const TitleBlockParser::Result parse = TitleBlockParser::parse(text, SetEvidence());
    if (parse.titleSource == TitleBlockParser::TitleSource::label)
        return {};
    if (text.lines.size() < kFewLines || hasBareTitleLabel(text.lines))
        return { MissedCheck::Look::title, std::nullopt };
    return {};
}

}  // namespace

std::optional<MissedCheck::Look> recognitionLook(const RegionText& text)
{
    return askOf(text).look;
}

RegionText decideRecognition(const RegionText& text, const RegionRead& recognitionRead)
{
    const Ask ask = askOf(text);
    if (!ask.look)
        return text;
    RegionText read = recognitionRead();
    if (!ask.bar)
        return withRecognized(text, std::move(read));

    // Compare. A read that found nothing never takes the text layer's place.
    if (read.lines.isEmpty())
        return withRecognized(text, std::move(read));
    if (lettersAndNumbers(text.lines) < kFewCharacters)
        return inPlaceOf(text, std::move(read));
    const QList<TitleBlockParser::Scored> ranked
        = TitleBlockParser::rankCandidates(read, SetEvidence());
    if (!ranked.isEmpty() && ranked.first().score > *ask.bar)
        return inPlaceOf(text, std::move(read));
    return withRecognized(text, std::move(read));
}

std::optional<PageUnread> detail::lookEnd(
    const RecognitionWatch& watch, const qw::poppler::Page& page)
{
    // How a recognition ended early becomes the page's reason here, and only here.
    if (const std::optional<PageUnread> why = pageUnreadOf(watch.ended()))
        return why;
    return pageUnreadOf(page.unread());
}

bool detail::mayLookAgain(PageUnread why, const qw::poppler::PageLimits& limits, int index)
{
    return (why == PageUnread::crashed || why == PageUnread::recognitionCrashed)
        && (!limits.budgets || limits.budgets->marked(index) == qw::poppler::Unread::none);
}

void detail::missed(RegionText& text, MissedCheck::Look look, PageUnread why)
{
    if (text.lines.isEmpty()) {
        if (!text.unread)
            text.unread = why;
        return;
    }
    const MissedCheck check { look, why };
    if (!text.missedChecks.contains(check))
        text.missedChecks.append(check);
}

void ocrPass(std::vector<RegionText>& texts, const QString& path, const TitleBlockRegion& region,
    OCRMode ocrMode, const CancelProbe& isCancelled, const PageGuard* guard,
    const Progress& progress)
{
    const auto read = [](const qw::poppler::Page& page, int index, OCRMode mode,
                          const NormRect& box, const qw::OCRReader::Perform& perform) {
        return PageReader::recognizeRegion(page, index, mode, box, perform);
    };
    detail::ocrPass(texts, path, region, ocrMode, isCancelled, read, kPassThreads, guard, progress);
}

std::vector<int> detail::passSample(const std::vector<int>& list, std::size_t textCount)
{
    if (textCount <= std::size_t(kSampleFromTexts) || list.empty())
        return list;
    const std::size_t count = list.size();
    std::vector<int> sample { list[0], list[count / 2], list[count - 1] };
    std::sort(sample.begin(), sample.end());
    sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    return sample;
}

void detail::ocrPass(std::vector<RegionText>& texts, const QString& path,
    const TitleBlockRegion& region, OCRMode ocrMode, const CancelProbe& isCancelled,
    const PageRegionRead& read, int threads, const PageGuard* given, const Progress& progress)
{
    PassProgress done(texts, progress);
    std::optional<PageGuard> own;
    if (!given) {
        try {
            own.emplace(path, isCancelled);
        } catch (const qw::Cancelled&) {
            return;  // stopped before the pass began: nothing read, as when stopped later
        }
    }
    const PageGuard& guard = given ? *given : *own;
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    // Once more where the worker died opening the file: it may have been ended from outside. The
    // file opened for the read, so an opening here that ran out of time or memory tells the
    // pages it was for (`why`) that their check could not be made.
    const auto open = [&](std::optional<PageUnread>& why) -> std::unique_ptr<qw::poppler::Document> {
        for (int attempt = 0; attempt < 2 && !cancelled(); ++attempt) {
            try {
                return guard.open();
            } catch (const qw::poppler::PopplerError& e) {
                if (e.kind() == qw::poppler::PopplerError::Kind::outOfTime)
                    why = PageUnread::outOfTime;
                else if (e.kind() == qw::poppler::PopplerError::Kind::outOfMemory)
                    why = PageUnread::outOfMemory;
                if (!e.workerDied())
                    return nullptr;
            } catch (const qw::Cancelled&) {
                return nullptr;
            }
        }
        return nullptr;
    };
    std::optional<PageUnread> openEnd;
    const std::unique_ptr<qw::poppler::Document> document = open(openEnd);
    if (!document && !openEnd)
        return;
    const auto box
        = [&](const qw::poppler::Page& page) { return region.rectFor(page.displaySize()); };

    // Reads the listed positions, each into its own text only.
    const auto readAll = [&](const std::vector<int>& positions) {
        if (positions.empty())
            return;
        // Marks the position's check as not made, for what ended the opening.
        const auto unopened = [&](const std::optional<PageUnread>& why, int pos) {
            if (why)
                missed(texts[std::size_t(pos)], MissedCheck::Look::crossCheck, *why);
            done.pageRead(pos);
        };
        const auto readOne = [&](const qw::poppler::Document& doc, int pos) {
            RegionText& text = texts[std::size_t(pos)];
            // Once more on a fresh page (and worker) when the worker died under the first.
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (cancelled())
                    return;
                const auto page = guard.page(doc, text.page);
                if (!page)
                    continue;  // its worker died before it could be had
                RecognitionWatch watch(guard.limits(), text.page);
                if (!page->unfinished()) {
                    try {
                        RegionText again
                            = read(*page, text.page, ocrMode, box(*page), watch.perform());
                        if (!page->unfinished() && !lookEnd(watch, *page)) {
                            text.again = { std::move(again) };
                            break;
                        }
                    } catch (const Cancelled&) {
                        if (!lookEnd(watch, *page))
                            return;  // stopped: the pass ends
                    }
                }
                const std::optional<PageUnread> why = lookEnd(watch, *page);
                if (!why)
                    break;
                if (attempt == 0 && mayLookAgain(*why, guard.limits(), text.page))
                    continue;
                // The text layer's reading stands, unchecked.
                missed(text, MissedCheck::Look::crossCheck, *why);
                break;
            }
            done.pageRead(pos);
        };
        const int workers = std::max(1, std::min(threads, int(positions.size())));
        if (workers == 1 || !document) {
            for (int pos : positions) {
                if (cancelled())
                    return;
                if (document)
                    readOne(*document, pos);
                else
                    unopened(openEnd, pos);
            }
            return;
        }
        runWorkers(workers, [&](int worker) {
            std::optional<PageUnread> ownEnd;
            const std::unique_ptr<qw::poppler::Document> own = open(ownEnd);
            if (!own && !ownEnd)
                return;
            for (std::size_t k = std::size_t(worker); k < positions.size();
                 k += std::size_t(workers)) {
                if (own)
                    readOne(*own, positions[k]);
                else if (!cancelled())
                    unopened(ownEnd, positions[k]);
            }
        });
    };

    // Pages whose number line sits off every usual place.
    readAll(SheetAnalyzer::offSpotTextLayerPages(texts));

    // Pages whose number stands under no label, in a set where that is common.
    const std::vector<int> unlabelled = SheetAnalyzer::unlabelledTextLayerPages(texts);
    if (unlabelled.empty() || cancelled())
        return;
    done.onlyThese(unlabelled);
    const std::vector<int> sample = passSample(unlabelled, texts.size());
    readAll(sample);
    // The rest only when the sample shows the text layer's numbers can't be trusted.
    if (sampleDisagrees(texts, sample)) {
        const std::vector<int> rest = notReadAgain(texts, unlabelled);
        done.onlyThese(rest);
        readAll(rest);
    }
}

}  // namespace SetReader

}  // namespace qw
