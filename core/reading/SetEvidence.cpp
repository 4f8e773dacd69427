/*
 * Decides whether a page's line stands where a spot expects the sheet number.
 */
#include "core/reading/SetEvidence.h"

#include <cmath>

namespace qw {

bool SetEvidence::Spot::fitsFrame(const QSizeF& pageFrame) const
{
    return std::abs(pageFrame.width() - frame.width()) < kFrameTolerance * frame.width()
        && std::abs(pageFrame.height() - frame.height()) < kFrameTolerance * frame.height();
}

bool SetEvidence::Spot::holds(const QRectF& line, const QSizeF& pageFrame) const
{
    // A spot at 900 in a frame 1000 wide is expected at 1000 when the page's is 1100; one at 300
    // stays.
    const double dx = x > 0.5 * frame.width() ? pageFrame.width() - frame.width() : 0.0;
    const double dy = y > 0.5 * frame.height() ? pageFrame.height() - frame.height() : 0.0;
    return std::abs(line.center().x() - (x + dx)) <= kReachX
        && std::abs(line.center().y() - (y + dy)) <= kReachY;
}

}  // namespace qw
