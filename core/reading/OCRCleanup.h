// Look-alike cleanup of recognized titles: choosing among the recognizer's candidate readings and
// snapping single words to a fixed vocabulary of sheet-title words (0 for O, 5 for S, | for I,
// RN for M), without ever touching a sheet number.
//
// Pure functions over strings. The vocabulary and look-alike groups are built once on first use
// (thread-safe static initialisation) and only read afterwards; every function may run on any
// thread, concurrently. Nothing throws.
#pragma once

#include "core/reading/OCRChange.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qw {

// The maximal runs of letters and numbers of a text; every other character separates.
QStringList alphanumericWords(const QString& text);

namespace OCRCleanup {

// One cleaned line.
struct Line {
    QString text;
    QList<OCRChange> changes;
    QList<OCRTie> ties;

    friend bool operator==(const Line&, const Line&) = default;
};

// What snapping did to one word.
struct Snap {
    enum class Kind {
        fixed,  // `word` replaces the word
        tie,  // `options` fit equally well; the word stays as read
        unchanged,
    };
    Kind kind = Kind::unchanged;
    QString word;
    QStringList options;

    static Snap fixedTo(QString word) { return { Kind::fixed, std::move(word), {} }; }
    static Snap tieOf(QStringList options) { return { Kind::tie, {}, std::move(options) }; }
    static Snap none() { return {}; }

    friend bool operator==(const Snap&, const Snap&) = default;
};

// The 194 title words, in table order, and the same words as a set.
const QStringList& vocabularyList();
const QSet<QString>& vocabulary();
// {0, O}, {1, L, I}, {5, S}, {8, B}.
const QList<QStringList>& lookalikeGroups();

// Pieces between white space and the characters , ; ( ) # :
QStringList splitTokens(const QString& text);
bool looksLikeSheetNumber(const QString& token);
// The tokens of the upper-cased text that look like sheet numbers, in order.
QStringList numberTokens(const QString& text);
// The vocabulary pass's reading, unless either reading holds a sheet-number token.
std::optional<QString> vocabularyText(
    const QString& first, const std::optional<QString>& vocabularyReading);
// Share of the reading's words (two or more characters, with a letter) that are title words.
double score(const QString& reading, const QSet<QString>& vocabulary = OCRCleanup::vocabulary());

// Candidate choice, then word snapping, of one recognized line. `candidates` best first.
Line clean(const QStringList& candidates, const std::optional<QString>& vocabularyReading,
    const QSet<QString>& vocabulary = OCRCleanup::vocabulary());
// Every word snapped; white space kept exactly. Returns the text and the ties left as read.
std::pair<QString, QList<OCRTie>> snapWords(
    const QString& text, const QSet<QString>& vocabulary = OCRCleanup::vocabulary());
Snap snap(const QString& word, const QSet<QString>& vocabulary = OCRCleanup::vocabulary());

// The recursive step of snap: every text reachable from `characters[position...]` with look-alike
// substitutions, handed to `sink` with its substitution count.
using Sink = std::function<void(const QString& built, int count)>;
void expand(const QStringList& characters, qsizetype position, int count, const QString& built,
    const Sink& sink);
// Keeps `built` in `hits` with its least count when it is a vocabulary word.
void recordHit(
    QHash<QString, int>& hits, const QSet<QString>& vocabulary, const QString& built, int count);
// The vocabulary word in the letter case of the word as read.
QString matchCase(const QString& word, const QString& read);

}  // namespace OCRCleanup

}  // namespace qw
