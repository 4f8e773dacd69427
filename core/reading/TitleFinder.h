// The title side of the title-block parser: whether a line can be part of a sheet title, the walk
// that gathers title lines next to an anchor line (nearest first), the grouping of a stack of
// like lines, and the checks that mark a found title as doubtful.
//
// Pure functions of their arguments; safe on any thread. Nothing throws. Lines are addressed by
// their index in the box's lines.
#pragma once

#include "core/reading/RegionText.h"
#include "core/reading/SetEvidence.h"
#include "core/reading/TextLine.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qw {

namespace TitleBlockParser {

// Whether line i can be part of a title. `lenient` accepts shorter lines and lines found in the
// set's boilerplate.
bool canBeTitle(int i, bool lenient, const QList<TextLine>& lines, std::optional<int> numberLine,
    const SetEvidence& evidence);

// How the walk of titleNearNumber differs for the box suggester.
struct TitleWalkVariant {
    // A bare number label ("SHEET NO" alone) ends the walk; otherwise only a strong label does.
    bool bareNumberLabelEnds = true;
    // The test a side line must pass besides having three letters; empty: the acceptance test.
    std::function<bool(int)> sideLineTest;
};

// The title lines next to `anchor` (below it or above it), nearest first, at most five, in
// reading order. `note` (may be empty) hears of lines that seem to belong to the title but were
// not taken; `accept` decides which lines may be title lines; the walk ends at `stopLine`.
QList<int> titleNearNumber(int anchor, const QList<TextLine>& lines, bool looseSizes, bool below,
    const std::function<void(int)>& note, const std::function<bool(int)>& accept,
    std::optional<int> stopLine, const TitleWalkVariant& variant = {});

// A stack of like lines around `start`, drawn from `allowed`, at most seven, by top edge.
QList<int> groupLines(
    int start, const QList<TextLine>& lines, const QSet<int>& allowed, bool looseSizes);

// The title text looks odd (an address, a company, a cut-off phrase, misread letters...).
// `recognized`: the text came from text recognition.
bool titleLooksOdd(const QString& title, bool recognized);
// Some line just outside the box seems to continue the title.
bool titleRunsOutside(const QList<int>& titleLines, const RegionText& text);
// An alphabetic code point beyond Latin Extended-B (above U+024F).
bool hasNonLatinLetter(const QString& text);
// The pieces between white space and commas.
QStringList titleTokens(const QString& text);

}  // namespace TitleBlockParser

}  // namespace qw
