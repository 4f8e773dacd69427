// A title-block box for a set opened without a remembered one: sample pages spread over the set,
// their text-layer lines and bookmarks, and the region suggester's answer; when too few samples
// support it and recognition is allowed, the right and bottom edges of the weak samples are read
// by recognition and the suggester is asked again.
//
// Bounds: each look at a page has the page's budget, and the caller's stop ends the whole search;
// nothing else cuts it short, so the box is the same on a quiet and on a busy machine unless a
// page ran out of its own budget. The samples are read in full (at most about
// ceil(samples / kSampleThreads) page budgets, then the edges). A page whose own look ran past
// its budget is marked in the budgets (PageBudgets) and is no sample; a page the caller's stop
// cut short is not marked, so later work on it has its whole budget.
//
// Threads: the samples are read on up to kSampleThreads threads and the edges on up to
// kEdgeThreads, each with its own document; both suggestions run on the caller's thread. The stop
// probe ends every page's layout, rendering or recognition under way (and the page workers with
// them); a stopped suggestion gives nothing. Nothing throws: a file that doesn't open, a set
// without pages or no suggestion give nothing.
//
// A sample page that can't be read (cut short, refused, its notes missing) is no sample; the box
// is found from those read. Only when none of them could be read does the search say so, with
// why: that is no sign that the set has no title block.
#pragma once

#include "core/reading/PageGuard.h"
#include "core/reading/PageUnread.h"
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
// A suggestion supported by fewer than this share of the samples is weak.
inline constexpr double kStrongSupport = 0.7;

// Why not one sample page could be read: the reason most of them gave (the first in page order
// on a tie), and the first sample page that gave it.
struct SamplesUnread {
    PageUnread why = PageUnread::crashed;
    int page = 0;

    friend bool operator==(const SamplesUnread&, const SamplesUnread&) = default;
};

// What a box search came to: the box with the index of the page it was found on, or nothing;
// and when nothing because not one sample page could be read, why. A stopped search gives
// neither.
struct BoxSearch {
    std::optional<std::pair<TitleBlockRegion, int>> found;
    std::optional<SamplesUnread> unread;
};

// The box search, as suggestRegion below.
BoxSearch searchRegion(const QString& path, int samples, bool allowOCR,
    std::shared_ptr<qw::poppler::PageBudgets> budgets = {}, std::function<bool()> stop = {},
    std::chrono::milliseconds pageTimeLimit = PageGuard::kPageTimeLimit);

// The suggested box with the index of the page it was found on; nothing when there is none.
// `samples` below 1 gives nothing. Each page has `pageTimeLimit` for each look (0: no bound); the
// pages marked go into `budgets` (PageGuard), which a read of the same file may go on with; fresh
// ones when empty. `stop` may be empty; it is asked from several threads.
std::optional<std::pair<TitleBlockRegion, int>> suggestRegion(const QString& path, int samples,
    bool allowOCR, std::shared_ptr<qw::poppler::PageBudgets> budgets = {},
    std::function<bool()> stop = {},
    std::chrono::milliseconds pageTimeLimit = PageGuard::kPageTimeLimit);

// The sampled page indices of an n-page set: i × n / k for i below k = min(n, samples), without
// repeats, ascending.
std::vector<int> samplePages(int pageCount, int samples);

}  // namespace SetReader

}  // namespace qw
