/*
 * Feeds every field of a sheet through one running combiner, so sheets that compare equal hash
 * equal for the same seed, with title lines taken in order.
 */
#include "core/samples/SampleSheet.h"

namespace qw {

size_t qHash(const SampleSheet& sheet, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, sheet.number);
    seed = combine(seed, sheet.titleLines.size());
    for (const QString& line : sheet.titleLines)
        seed = combine(seed, line);
    // +0.0 folds both zeros together.
    seed = combine(seed, sheet.size.width() + 0.0);
    seed = combine(seed, sheet.size.height() + 0.0);
    seed = combine(seed, sheet.turned);
    seed = combine(seed, sheet.blank);
    return seed;
}

}  // namespace qw
