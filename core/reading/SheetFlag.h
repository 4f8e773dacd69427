// Review flags that tell the user which sheets deserve a look. The declaration order is the order
// in which flags sort and are listed; the stored name of each flag is its case name.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <set>

namespace qw {

enum class SheetFlag {
    missingNumber,  // the page has no sheet number
    duplicate,  // another included sheet has the same number (ignoring letter case)
    unusualPattern,  // the number is written differently from most numbers of the set
    lowConfidence,  // read with low confidence, or other text in the box also looked like one
    missingTitle,  // the page has no sheet title
    titleUnsure,  // the title is not under a title label, or it reads oddly
    bookmark,  // the page's bookmark disagrees with the number, or stood in for it
    ocrUnsure,  // a recognized title word could be one of several words
    ocr,  // the title block was read by text recognition
    ocrFixed,  // look-alike characters in a recognized title were cleaned up
    notesUnread,  // read without knowing where its annotations draw text of their own
};

// Every flag, in order.
inline constexpr std::array<SheetFlag, 11> kAllSheetFlags = {
    SheetFlag::missingNumber,
    SheetFlag::duplicate,
    SheetFlag::unusualPattern,
    SheetFlag::lowConfidence,
    SheetFlag::missingTitle,
    SheetFlag::titleUnsure,
    SheetFlag::bookmark,
    SheetFlag::ocrUnsure,
    SheetFlag::ocr,
    SheetFlag::ocrFixed,
    SheetFlag::notesUnread,
};

// A set of flags; iterates in flag order.
using SheetFlags = std::set<SheetFlag>;

// The stored name equals the case name; any other name gives nothing.
QString toString(SheetFlag flag);
std::optional<SheetFlag> sheetFlagFromString(const QString& name);

inline size_t qHash(SheetFlag flag, size_t seed = 0) noexcept
{
    return qHash(toString(flag), seed);
}

}  // namespace qw
