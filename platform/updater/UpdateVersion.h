// Comparison of release versions as the update feed writes them ("1.2", "1.10.3", "2.0b2").
// A version is read as numbers and words; anything else separates them. Numbers compare by
// value (any length), words without regard to case; a number is newer than a word in the same
// place, so "2.0b1" comes before "2.0.1". Where one version goes on: a word makes it older
// ("2.0b1" < "2.0"), a number above zero newer ("2.0.1" > "2.0"), trailing zeros change
// nothing ("2.0.0" == "2.0"). Pure; safe on any thread.
#pragma once

#include <QString>

namespace qw {

namespace UpdateVersion {

// Negative, zero or positive as `a` is older than, the same as, or newer than `b`.
int compare(const QString& a, const QString& b);

}  // namespace UpdateVersion

}  // namespace qw
