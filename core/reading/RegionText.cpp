/*
 * Compares and hashes a reading member by member, so that equal readings hash alike. Both go down
 * through the nested readings in its lists, and the order within each list counts.
 */
#include "core/reading/RegionText.h"

namespace qw {

bool operator==(const RegionText& a, const RegionText& b)
{
    // Width and height are compared exactly because QSizeF's own == is fuzzy: frames it calls
    // equal could hash differently.
    return a.page == b.page && a.lines == b.lines && a.source == b.source
        && a.frame.width() == b.frame.width() && a.frame.height() == b.frame.height()
        && a.near == b.near && a.again == b.again && a.recognized == b.recognized
        && a.replaced == b.replaced && a.unread == b.unread && a.missedChecks == b.missedChecks;
}

size_t qHash(const RegionText& text, size_t seed) noexcept
{
    seed = qHashMulti(seed, text.page);
    seed = qHashRange(text.lines.begin(), text.lines.end(), seed);
    seed = qHashMulti(seed, text.source, text.frame.width(), text.frame.height());
    seed = qHashRange(text.near.begin(), text.near.end(), seed);
    seed = qHashRange(text.again.begin(), text.again.end(), seed);
    seed = qHashRange(text.recognized.begin(), text.recognized.end(), seed);
    seed = qHashRange(text.replaced.begin(), text.replaced.end(), seed);
    for (const MissedCheck& missed : text.missedChecks)
        seed = qHashMulti(seed, int(missed.look), int(missed.why));
    // The has_value flag keeps an absent reason apart from one whose number is 0.
    return qHashMulti(seed, text.unread.has_value(), text.unread ? int(*text.unread) : -1);
}

}  // namespace qw
