// A title-block box for a set opened without a remembered one: sample pages spread over the set,
// their text-layer lines and bookmarks, and the region suggester's answer; when too few samples
// support it and recognition is allowed, the right and bottom edges of the weak samples are read
// by recognition and the suggester is asked again.
//
// Threads: sampling and both suggestions run on the caller's thread; the edge reading runs on up
// to kEdgeThreads threads of its own, each with its own document. The stop probe ends every page's
// layout or rendering under way; a stopped suggestion gives nothing. Nothing throws: a file that
// doesn't open, a set without pages or no suggestion give nothing.
#pragma once

#include "core/reading/TitleBlockRegion.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qw::poppler {
class PageBudgets;
}  // namespace qw::poppler

namespace qw {

namespace SetReader {

// Edge reading runs on at most this many threads: recognition is limited process-wide anyway.
inline constexpr int kEdgeThreads = 3;
// A suggestion supported by fewer than this share of the samples is weak.
inline constexpr double kStrongSupport = 0.7;

// The suggested box with the index of the page it was found on; nothing when there is none.
// `samples` below 1 gives nothing. Each page's time comes out of `budgets` (PageGuard), which a
// read of the same file may go on with; fresh ones when empty. `stop` may be empty.
std::optional<std::pair<TitleBlockRegion, int>> suggestRegion(const QString& path, int samples,
    bool allowOCR, std::shared_ptr<qw::poppler::PageBudgets> budgets = {},
    std::function<bool()> stop = {});

// The sampled page indices of an n-page set: i × n / k for i below k = min(n, samples), without
// repeats, ascending.
std::vector<int> samplePages(int pageCount, int samples);

}  // namespace SetReader

}  // namespace qw
