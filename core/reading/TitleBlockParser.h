// The title-block parser's front door: one page's title-block text and the set's evidence give
// a sheet number with its score, runner-up and alternatives, and a sheet title with its score,
// lines and source, with the marks that ask for a review.
//
// Every function is pure and safe on any thread (the set reader parses on several workers at
// once). Nothing throws: a box without lines gives an empty result.
#pragma once

#include "core/reading/NumberRanking.h"
#include "core/reading/ParserTables.h"
#include "core/reading/RegionText.h"
#include "core/reading/SetEvidence.h"
#include "core/reading/TitleFinder.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qw {

namespace TitleBlockParser {

enum class TitleSource {
    none,  // no title found
    label,  // found through a title label
    guess,  // chosen among the box's lines without a label
};

QString toString(TitleSource source);
std::optional<TitleSource> titleSourceFromString(const QString& name);

// One page's parse.
struct Result {
    QString number;  // empty when no candidate reached the threshold
    QString title;  // may be empty
    double numberScore = 0;  // 0 when no number
    double runnerUp = 0;  // best score of a different number; 0 when none
    double titleScore = 0;  // 0.95 for a label title, 0.72 for a guess, else 0
    QStringList alternatives;  // up to 4 other values, best first
    double readConfidence = 1.0;  // lowest confidence of the number's and title's lines
    QList<int> titleLines;  // indices into the box's lines
    TitleSource titleSource = TitleSource::none;
    bool titleOdd = false;  // the title is doubtful
    std::optional<int> numberLine;
    bool numberLabelled = false;  // a number was chosen under a strong label

    friend bool operator==(const Result&, const Result&) = default;
};

size_t qHash(const Result& result, size_t seed = 0) noexcept;

// A number scoring below this is no number.
inline constexpr double kNumberThreshold = 0.4;
inline constexpr double kLabelTitleScore = 0.95;
inline constexpr double kGuessTitleScore = 0.72;

Result parse(const RegionText& text, const SetEvidence& evidence);
// parse with evidence holding only the given boilerplate lines.
Result parseWithBoilerplate(const RegionText& text, const QSet<QString>& boilerplate);
// Some line reads as a strong sheet-number label (and is no sheet count) while no candidate of
// the box stands under a strong label.
bool numberLabelUnfilled(const RegionText& text);

}  // namespace TitleBlockParser

}  // namespace qw
