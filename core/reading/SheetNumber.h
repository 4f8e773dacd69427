// What a sheet number looks like: the four accepted forms, the canonical form every comparison
// works on, the discipline designator, shape, compact and sort keys, and the finders that pick
// number candidates out of one line of title-block text.
//
// Everything here is a pure, total function of strings over fixed tables; nothing throws. The
// tables and compiled patterns are built once on first use (thread-safe static initialisation)
// and only read afterwards, so every function may run on any thread, concurrently.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace qw {

namespace SheetNumber {

enum class Form {
    standard,  // A101, A-101, S2.01, FP-3, E101A
    twoGroups,  // A-FP-101, C.AB2
    digitsFirst,  // 3A, 2S101, 10E-4B
    digitsOnly,  // 7, 1204
};

// A standard-form number found in a line.
struct Candidate {
    QString value;  // the normalised number
    QString before;  // the words in front of it joined by spaces, or "CALLOUT"
    bool alone = false;  // the line holds nothing else but number-label words
    bool joined = false;  // made from two adjacent words

    friend bool operator==(const Candidate&, const Candidate&) = default;
};
size_t qHash(const Candidate& candidate, size_t seed = 0) noexcept;

// A number of one of the three other forms found in a line.
struct OtherFormCandidate {
    QString value;
    Form form = Form::digitsOnly;
    QString before;
    bool alone = false;

    friend bool operator==(const OtherFormCandidate&, const OtherFormCandidate&) = default;
};

// Fixed tables, as hash sets where they are looked up.
const QSet<QString>& disciplineLetters();  // the 21 single-letter designators
const QSet<QString>& twoLetterPrefixes();  // the 21 two-letter designators
const QSet<QString>& wholeDesignators();  // ID, FP, FA, LS
const QSet<QString>& labelWords();  // SHEET, NO, NUMBER, ...
const QSet<QString>& unitWords();  // FT, RD, AM, ... (12FT is no number)
const QSet<QString>& stopWords();  // letters that never begin a standard number
// Discipline order of the sort key: "GHVBCLSAIQFPDMEWTRXZO".
const QString& disciplineOrder();
// Designator -> English discipline name (25 rows).
const QHash<QString, QString>& disciplineNames();

// The canonical form of a number: upper case, dashes unified, no white space, stray punctuation
// trimmed, look-alike letters in the numeric tail read as digits.
QString normalize(const QString& text);
// The text, unchanged, is a number of the standard form (callers normalise first).
bool isStandard(const QString& text);
// The form of the text, or nothing when it is no sheet number.
std::optional<Form> form(const QString& text);
// The discipline designator; empty when the number does not start with a letter.
QString discipline(const QString& number);
// The run of letters at the start, upper-cased.
QString leadingLetters(const QString& text);
// Upper case, letters and digits only: the key two numbers are compared by.
QString compact(const QString& text);
// Digits become "9", letters "L" before the first digit and "l" after it; runs collapse.
QString shape(const QString& number);
// Orders numbers by discipline, then numerically, in plain string order.
QString sortKey(const QString& number);
// The word, trimmed of ".", ":" and "#", is a label word ("#" alone counts too).
bool isNumberLabel(const QString& word);

// Standard-form numbers in a line, in the order found, callouts last.
std::vector<Candidate> candidates(const QString& line);
// Numbers of the other three forms in a line.
std::vector<OtherFormCandidate> otherFormCandidates(const QString& line);

}  // namespace SheetNumber

}  // namespace qw
