/*
 * Tells whether enough seconds have passed since the last check; one exactly an interval old is
 * due.
 */
#include "platform/updater/UpdateSchedule.h"

namespace qw {

namespace UpdateSchedule {

bool isDue(const std::optional<QDateTime>& lastCheck, const QDateTime& now, qint64 intervalSeconds)
{
    if (!lastCheck || !lastCheck->isValid() || *lastCheck > now)
        return true;
    return lastCheck->secsTo(now) >= intervalSeconds;
}

}  // namespace UpdateSchedule

}  // namespace qw
