/*
 * Reads named destinations through SecondOutline, passing on the caller's filter and the copier's
 * name-tree depth limit.
 */
#include "pdf/copy/NamedDestinations.h"

#include "pdf/copy/CopyLimits.h"
#include "platform/qpdf/SecondOutline.h"

namespace qw::NamedDestinations {

Table read(const SecondDocument& document, const Keep& keep)
{
    return SecondOutline::namedDestinations(document, keep, CopyLimits::kNameTreeDepth);
}

}  // namespace qw::NamedDestinations
