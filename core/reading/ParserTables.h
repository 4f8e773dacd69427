// The title-block parser's fixed vocabulary (field labels, marker words, patterns) and the small
// text and geometry tests that the number side, the title side and the box suggester share.
//
// Everything is a pure function of its arguments; the tables and compiled patterns are built
// once on first use (thread-safe static initialisation) and only read afterwards. Lines are
// addressed by their index in a list; rectangles are in points, y down.
#pragma once

#include "core/reading/TextLine.h"

#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qw {

namespace TitleBlockParser {

// --- Tables (upper case) ---
const QStringList& numberLabels();  // 13, in order: "SHEET NO" ... "NUMBER"
const QStringList& bareNumberWords();  // "NO", "NUMBER", "#"
const QStringList& numberWords();  // "NO", "NUMBER", "NUM"
const QSet<QString>& supersededWords();  // the number is another, older or keyed sheet's
const QSet<QString>& nonNumberWords();  // a NO / NUMBER label of some other field
const QSet<QString>& referenceWords();  // right before a number: a reference to a drawing
const QStringList& titleLabels();  // 10, in order: "SHEET TITLE" ... "CONTENTS"
const QStringList& otherLabels();  // 52 labels of the other fields
const QStringList& joiningWords();  // a title cannot end with these
const QStringList& pairingWords();  // "&", "AND", "-", "/"
const QSet<QString>& addressWords();  // street addresses and company names

// --- Patterns, searched in upper-cased text ---
const QRegularExpression& sheetCountPattern();
const QRegularExpression& ofPattern();
const QRegularExpression& datePattern();
const QRegularExpression& phonePattern();
const QRegularExpression& scalePattern();

// --- Text forms ---
// Upper-cased, "." and ":" as spaces, white space collapsed to single spaces.
QString labelForm(const QString& text);
// Upper-cased, white space collapsed to single spaces.
QString collapsedUpper(const QString& text);
// The pieces between space characters (U+0020 only), empty pieces dropped.
QStringList words(const QString& text);
// Characters with the Unicode letter and numeric properties.
qsizetype letters(const QString& text);
qsizetype digits(const QString& text);

// `text` starts with `prefix` followed by a space / ends with a space followed by `suffix`.
bool startsWithWord(const QString& text, const QString& prefix);
bool endsWithWord(const QString& text, const QString& suffix);

// --- Text tests ---
// Equal, or one character inserted, deleted or substituted.
bool withinOneEdit(const QString& a, const QString& b);

struct LabelMatch {
    QString label;
    QString rest;  // what follows the label; empty for a bare label

    friend bool operator==(const LabelMatch&, const LabelMatch&) = default;
};
// The first label of `labels`, longest first, that the text carries, with the text after it.
std::optional<LabelMatch> matchLabel(const QString& text, const QStringList& labels);
// The text looks like the label of a field rather than a value.
bool isOtherLabel(const QString& text);
// Copyright, web, e-mail, phone, date or scale text, or too few letters.
bool isBoilerplate(const QString& text);
// The text is a sheet count ("SHEET 3 OF 12").
bool isSheetCountLine(const QString& text);

// --- Line tests ---
// The nearest line just above `r` (where the label of a value under it stands).
std::optional<int> lineAbove(
    const QSet<int>& excluded, const QList<TextLine>& lines, const QRectF& r);
// The two lines belong to one stacked block of text.
bool canJoin(int a, int b, const QList<TextLine>& lines);
// Line i before line j: by top edge ascending when `below`, else by bottom edge descending.
bool edgeOrder(bool below, const TextLine& i, const TextLine& j);
// Line i before line j in reading order (rows top to bottom, then left to right).
bool readingOrder(const TextLine& i, const TextLine& j);

}  // namespace TitleBlockParser

}  // namespace qw
