// The set-level reading: the title-block texts of a whole set become one SheetRecord per page.
// Set evidence (repeated lines and values, the usual places of the number), two parses of every
// page, the bookmark decision, the per-page resolution across the set, and the flag pass.
//
// Every function is pure over its arguments and runs on the caller's thread; nothing throws.
// (The flag pass, refreshFlags, is declared with SheetRecord.)
#pragma once

#include "core/reading/RegionText.h"
#include "core/reading/SetEvidence.h"
#include "core/reading/SheetBookmark.h"
#include "core/reading/SheetRecord.h"
#include "core/reading/TitleBlockParser.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qw {

namespace SheetAnalyzer {

// Page index (RegionText::page) to the page's bookmark.
using Bookmarks = std::map<int, SheetBookmark>;
using Texts = std::vector<RegionText>;
using Results = std::vector<TitleBlockParser::Result>;

// --- The whole set ---

// One record per text, in the order of the texts, with flags set.
std::vector<SheetRecord> analyze(const Texts& texts, const Bookmarks& bookmarks);

// --- Set evidence ---

// A number candidate of the spot finder.
struct Hit {
    int page = 0;  // position in the list of texts
    QRectF rect;  // the number line's rectangle
    QSizeF frame;  // the page's region frame
    TitleBlockParser::Candidate c;
};

// Most spots a set keeps: a set rarely places its number in more than a few ways.
inline constexpr int kMaxSpots = 5;
// Most distinct seed cells tried per spot search: bounds the quadratic search.
inline constexpr int kMaxSeedCells = 4000;

// Boilerplate, lines on every page, repeated values and spots; no shapes, no numbering, no
// bookmark.
SetEvidence buildEvidence(const Texts& texts);
// Lines (upper case, white space collapsed) on at least max(minPages, ⌈share × n⌉) pages; empty
// for fewer than 4 texts.
QSet<QString> repeatedLines(const Texts& texts, int minPages, double share);
inline QSet<QString> repeatedLines(const Texts& texts)
{
    return repeatedLines(texts, 3, 0.5);
}
QList<SetEvidence::Spot> findSpots(const Texts& texts,
    const std::vector<QList<TitleBlockParser::Candidate>>& candidates,
    const QSet<QString>& repeated);
// Positions whose number line lies away from the set's usual places (empty unless most numbers
// are on a spot).
std::set<int> offSpotPages(const Texts& texts, const Results& results, const SetEvidence& evidence);
// The two page lists that recognition reads again, ascending.
std::vector<int> offSpotTextLayerPages(const Texts& texts);
std::vector<int> unlabelledTextLayerPages(const Texts& texts);
// Every value's positions gathered under it, in input order.
std::map<int, std::vector<int>> groupByValue(const std::vector<int>& values);

// --- Resolution across the set ---

// A number's pattern: its shape (SheetNumber::shape) with the length of its first digit run, so
// that A151 and A301 share one while A2 and O55 have others. A set writes its numbers in a few.
QString numbering(const QString& number);

// Whether a page's number stands against a recognition read's: the page's bookmark
// (evidence.bookmark) names it and not the read's, or it is written the way the set writes its
// numbers (evidence.numbering) and the read's is not.
bool confirmedAgainst(
    const QString& number, const QString& readNumber, const SetEvidence& evidence);
// Whether the page's bookmark title names `title` and not the read's `readTitle`.
bool titleConfirmedAgainst(
    const QString& title, const QString& readTitle, const SetEvidence& evidence);
// The texts with every page whose recognition read took its text layer's place
// (RegionText::replaced) and whose text layer the page confirms against the read, by number, or
// by title where both read the same number, back on its text layer with the read beside it; no
// page keeps a replaced text layer. Nothing when no page goes back.
std::optional<Texts> keptTextLayers(
    const Texts& texts, const SetEvidence& evidence, const Bookmarks& bookmarks);

// Where a title's first line sits, in a region's reading frame.
struct Place {
    double x = 0;  // left edge
    double mid = 0;  // horizontal centre
    double y = 0;  // top edge
    double size = 0;  // glyph size
    friend bool operator==(const Place&, const Place&) = default;
};

Results parsePages(const Bookmarks& bookmarks, const Texts& texts, const SetEvidence& evidence);
std::optional<Place> titlePlace(int i, const Results& results, const Texts& texts);
std::optional<Place> usualTitlePlace(
    const std::vector<int>& positions, const Results& results, const Texts& texts);
bool guessedTitlesAgree(const std::optional<Place>& place, const std::vector<int>& guessed,
    const Results& results, const Texts& texts, const std::vector<int>& labelled);
// The record of position i (valid in texts and results).
SheetRecord resolveSet(int i, const Texts& texts, const Results& results,
    const SetEvidence& evidence, const Bookmarks& bookmarks, const std::set<int>& offSpot,
    bool agree, const std::optional<Place>& place);

}  // namespace SheetAnalyzer

}  // namespace qw
