// The number side of the title-block parser: how strongly a text labels a sheet number, the
// label written above or beside a line, every sheet-number-like value in a box with a base score
// from its shape, size, label and surroundings, and the ranking of those values with the set's
// evidence (usual places, repeated values, confident shapes, the page's bookmark).
//
// Pure functions of their arguments; safe on any thread. Nothing throws.
#pragma once

#include "core/reading/RegionText.h"
#include "core/reading/SetEvidence.h"
#include "core/reading/SheetNumber.h"
#include "core/reading/TextLine.h"

#include <QList>
#include <QString>

namespace qw {

namespace TitleBlockParser {

enum class NumberLabel {
    none,  // no label
    other,  // the label of another field or of a number that is not this sheet's
    weak,  // a sheet-number label mixed with a word of another field
    strong,  // a sheet-number label
};

// A sheet-number-like value in a box, before set evidence.
struct Candidate {
    QString value;
    SheetNumber::Form form = SheetNumber::Form::standard;
    int line = 0;  // index in the box's lines
    double base = 0;  // score before set evidence
    NumberLabel label = NumberLabel::none;
    bool reference = false;  // the text before it makes it a reference to another drawing
    bool alone = false;  // alone in its line
    double confidence = 1.0;  // the line's confidence
    double relativeSize = 0;  // the line's glyph size relative to the body text, at most 1

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// A candidate scored with set evidence.
struct Scored {
    QString value;
    double score = 0;
    int line = 0;
    double confidence = 1.0;
    NumberLabel label = NumberLabel::none;

    friend bool operator==(const Scored&, const Scored&) = default;
};

// How the text reads as a sheet-number label.
NumberLabel numberLabel(const QString& text);
// The line is a bare title label, a bare number label or a strong number label.
bool isTitleLabel(int i, const QList<TextLine>& lines);
// The label written above or to the left of line `a`.
NumberLabel labelForLine(int a, const QList<TextLine>& lines);
// Every number candidate of the box, line by line (standard forms before the others).
QList<Candidate> numberCandidates(const RegionText& text);
// The candidates scored with the evidence, best first (stable for equal scores).
QList<Scored> rankCandidates(const RegionText& text, const SetEvidence& evidence);
// The best score with empty evidence; 0 without candidates.
double bestNumberScore(const RegionText& text);

}  // namespace TitleBlockParser

}  // namespace qw
