// Text recognition inside the set reader: the per-page decision whether a title block's text
// layer is good enough or a recognition read replaces it or stands beside it, and the pass over
// the whole set that reads suspect pages again (pages whose number sits away from where the
// others have theirs, and pages whose number stands under no label in a set where that is
// common). The pass never replaces text: it attaches a read as the page's only further read.
//
// Threads: the decision runs on the worker thread that reads the page. The pass runs on the
// caller's thread and reads on up to kPassThreads threads of its own, each with its own document;
// each read writes only its own page, so the result is the same as reading one page at a time.
// Every recognition waits for a slot of the process-wide limit.
//
// Nothing throws: a file that doesn't open ends the pass without changes, a page that can't be
// had is skipped, and a failed recognition gives a read without lines. A page's recognition runs
// under the guard's limits (RecognitionWatch.h): the stop probe ends the pass inside a page's
// read. A look that ends early otherwise (its worker died, out of memory, out of time) is left
// out, and the page keeps its text layer and says which look was missed and why
// (RegionText::missedChecks), or, with no text layer, why it could not be read. A look whose
// worker died is made once more on a fresh worker unless the page is marked (PageBudgets).
#pragma once

#include "core/reading/NormRect.h"
#include "core/reading/OCRChange.h"
#include "core/reading/RegionText.h"
#include "core/reading/SetReader.h"
#include "core/reading/TitleBlockRegion.h"
#include "recognition/OCRReader.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qw::poppler {
class Page;
}

namespace qw {

class RecognitionWatch;

namespace SetReader {

// A text layer whose best number scores this much is confident.
inline constexpr double kConfidentNumberScore = 0.75;
// An unconvincing text layer is replaced only by a read that beats it by more than this.
inline constexpr double kRecognitionLead = 0.05;
// A box with fewer letters and digits than this in its text layer has next to no text.
inline constexpr int kFewCharacters = 4;
// A confident text layer with fewer lines than this may be missing outlined lines.
inline constexpr int kFewLines = 4;
// Most threads the pass reads on: the recognition limit lets no more run at once.
inline constexpr int kPassThreads = 4;
// The pass samples this many pages of the unlabelled group before reading all of it.
inline constexpr int kSampleFromTexts = 4;

// Makes the recognition read of one page's box (the set reader's is
// PageReader::recognizeRegion); tests put their own here.
using RegionRead = std::function<RegionText()>;

// The per-page decision over the text-layer text of a page; `recognitionRead` is called at most
// once, only when the decision needs the read. A read without lines never replaces text-layer
// lines: it is attached instead.
RegionText decideRecognition(const RegionText& text, const RegionRead& recognitionRead);

// Which look the per-page decision makes with a recognition read of a page with this text; none
// when the text layer stands alone.
std::optional<MissedCheck::Look> recognitionLook(const RegionText& text);

// Whether the pass may read a page of this text: one whose text came from its text layer and
// got no recognition read beside it.
bool passMayRead(const RegionText& text);

// The recognition pass over the texts of a read, one per page, changing only `again`.
// Pages come through `guard` (one is made when none is given). `progress` gets (done, total)
// with total the number of texts: every text the pass won't read counts as done, so done starts
// at the count of texts passMayRead refuses, grows as pages are read or left out, and reaches
// total only when the pass ends.
void ocrPass(std::vector<RegionText>& texts, const QString& path, const TitleBlockRegion& region,
    OCRMode ocrMode, const CancelProbe& isCancelled, const PageGuard* guard = nullptr,
    const Progress& progress = {});

namespace detail {
// Why a look at `page` with recognition under `watch` ended early; none when it ran to its end
// or the stop probe ended it.
std::optional<PageUnread> lookEnd(const RecognitionWatch& watch, const qw::poppler::Page& page);
// Whether a look that ended for `why` is made once more: its worker died and the page is not
// marked in `limits`' budgets.
bool mayLookAgain(PageUnread why, const qw::poppler::PageLimits& limits, int index);
// Notes on `text` that `look` was missed for `why`; a text without lines instead could not be
// read at all.
void missed(RegionText& text, MissedCheck::Look look, PageUnread why);
// How the pass reads a page's box with the recognizer `perform`, which ends a recognition by
// throwing qw::Cancelled; the set reader's is PageReader::recognizeRegion.
using PageRegionRead = std::function<RegionText(const qw::poppler::Page& page, int index,
    OCRMode mode, const NormRect& box, const qw::OCRReader::Perform& perform)>;
void ocrPass(std::vector<RegionText>& texts, const QString& path, const TitleBlockRegion& region,
    OCRMode ocrMode, const CancelProbe& isCancelled, const PageRegionRead& read, int threads,
    const PageGuard* guard = nullptr, const Progress& progress = {});
// The sample of the unlabelled group: its first, middle and last entries when there are more
// than kSampleFromTexts texts, otherwise the whole list.
std::vector<int> passSample(const std::vector<int>& list, std::size_t textCount);
}  // namespace detail

}  // namespace SetReader

}  // namespace qw
