// A title-block box for a set opened without a remembered one: sample pages spread over the set,
// their text-layer lines and bookmarks, and the region suggester's answer; when too few samples
// support it and recognition is allowed, the right and bottom edges of the weak samples are read
// by recognition and the suggester is asked again.
//
// Bounds: the whole search takes about one page's budget (the budget and kSearchGrace): past it,
// it stops and answers from the pages read so far. A page whose own look ran past its budget is
// marked in the budgets (PageBudgets); a page the search's bound or the caller's stop cut short
// is not, so later work on it has its whole budget.
//
// Threads: the samples are read on up to kSampleThreads threads and the edges on up to
// kEdgeThreads, each with its own document; both suggestions run on the caller's thread. The stop
// probe ends every page's layout, rendering or recognition under way (and the page workers with
// them); a stopped suggestion gives nothing. Nothing throws: a file that doesn't open, a set
// without pages or no suggestion give nothing.
#pragma once

#include "core/reading/PageGuard.h"
#include "core/reading/TitleBlockRegion.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

namespace SetReader {

// Edge reading runs on at most this many threads: recognition is limited process-wide anyway.
inline constexpr int kEdgeThreads = 3;
// Samples are read on at most this many threads: a page that takes its whole budget holds up
// only its own thread, while the others go on to the next samples.
inline constexpr int kSampleThreads = 3;
// The search may run this much past one page's budget: time to open the documents and for the
// pages it starts with to end by their own budget (and be marked) before its bound stops the
// rest.
inline constexpr std::chrono::milliseconds kSearchGrace { 2'000 };
// A suggestion supported by fewer than this share of the samples is weak.
inline constexpr double kStrongSupport = 0.7;

// The suggested box with the index of the page it was found on; nothing when there is none.
// `samples` below 1 gives nothing. Each page has `pageTimeLimit` for each look (0: no bound, and
// then the search has none either); the pages marked go into `budgets` (PageGuard), which a read
// of the same file may go on with; fresh ones when empty. `stop` may be empty; it is asked from
// several threads.
std::optional<std::pair<TitleBlockRegion, int>> suggestRegion(const QString& path, int samples,
    bool allowOCR, std::shared_ptr<qw::poppler::PageBudgets> budgets = {},
    std::function<bool()> stop = {},
    std::chrono::milliseconds pageTimeLimit = PageGuard::kPageTimeLimit);

// The sampled page indices of an n-page set: i × n / k for i below k = min(n, samples), without
// repeats, ascending.
std::vector<int> samplePages(int pageCount, int samples);

}  // namespace SetReader

}  // namespace qw
