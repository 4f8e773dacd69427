// When the next scheduled update check is due: one interval after the last check started. A last
// check in the future (the clock was set back) counts as none, so checks don't stop for the
// length of the jump. Pure; safe on any thread.
#pragma once

#include <QDateTime>

#include <optional>

namespace qw {

namespace UpdateSchedule {

// About once a day.
inline constexpr qint64 kIntervalSeconds = 24 * 60 * 60;

bool isDue(const std::optional<QDateTime>& lastCheck, const QDateTime& now,
           qint64 intervalSeconds = kIntervalSeconds);

}  // namespace UpdateSchedule

}  // namespace qw
