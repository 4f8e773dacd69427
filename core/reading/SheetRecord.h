// One page's reading result: the sheet number and title decided for the page, how sure the reader
// is, where the text came from, whether the page is exported, and its review flags. Plain value;
// safe to copy between threads.
//
// Flags are never set by hand: SheetAnalyzer::refreshFlags derives them for the whole set after
// every change, because duplicates and unusual patterns depend on the other records.
#pragma once

#include "core/reading/OCRChange.h"
#include "core/reading/PageUnread.h"
#include "core/reading/ReadSource.h"
#include "core/reading/SheetFlag.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qw {

class OrderedJsonWriter;

struct SheetRecord {
    int page = 0;  // 0-based page index in the set; also the record's identity
    QString number;  // empty when none was found
    QString title;  // empty when none was found
    double confidence = 0;  // of the number, 0 to 1
    ReadSource source = ReadSource::none;
    SheetFlags flags;  // always the output of the flag pass
    bool include = true;  // exported
    QStringList alternatives;  // other number values the reader considered
    bool edited = false;  // the user changed or confirmed the record
    std::optional<QString> ocrRead;  // the recognized title before cleanup changed it
    std::vector<OCRChange> ocrChanges;
    std::vector<OCRTie> ocrTies;
    bool titleUnsure = false;  // no title label was found, or the title reads oddly
    bool numberUnsure = false;  // other text in the box also looked like a sheet number
    std::optional<QString> bookmark;  // the page's bookmark, when it disagrees or stood in
    std::optional<PageUnread> unread;  // why the page's text could not be read, when it couldn't
    // Looks at the page that ended early: what they would have checked is flagged for a look.
    std::vector<MissedCheck> missedChecks;
    // Why the page was read without its notes, when it was: the text of its comments and stamps
    // can't be told from its own.
    std::optional<NotesUnread> notesUnread;

    SheetRecord() = default;
    // No flags, included, not edited, no cleanup traces, both unsure markers off.
    SheetRecord(int page, QString number, QString title, double confidence, ReadSource source,
        QStringList alternatives = {});

    int id() const { return page; }

    // Any flag other than ocr and ocrFixed: those two alone never ask for a look.
    bool needsReview() const;
    // The discipline designator of the number; nothing when the number has none.
    std::optional<QString> discipline() const;

    // Equal when all fields are; a confidence that is not a number equals nothing.
    friend bool operator==(const SheetRecord&, const SheetRecord&) = default;

    // Keys equal the field names, in field order; ocrRead, bookmark, unread, missedChecks and
    // notesUnread only when present.
    // Throws std::domain_error when the confidence is not a finite number (JSON has no form
    // for it).
    QByteArray toJson() const;
    void writeJson(OrderedJsonWriter& writer) const;
    // Nothing when a required key (page, number, title, confidence, source) is missing, a value
    // has the wrong type, or a flag or source names no case; other keys are ignored.
    static std::optional<SheetRecord> fromJson(const QJsonObject& object);
    static std::optional<SheetRecord> fromJson(const QByteArray& json);
};

size_t qHash(const SheetRecord& record, size_t seed = 0) noexcept;

// The flag pass. (The analyzer's other operations live in SheetAnalyzer.h.)
namespace SheetAnalyzer {

// A number read with less confidence than this, or one a missed look would have checked, is
// flagged lowConfidence; a title a missed look would have checked is flagged titleUnsure.
inline constexpr double lowConfidenceThreshold = 0.6;

// Replaces every record's flags by the flag pass over the whole set; nothing else changes. Pure
// function of the array; runs on the caller's thread.
void refreshFlags(std::vector<SheetRecord>& records);

// Length of the first run of numeric characters in the number; 0 when it holds none.
int digitRunLength(const QString& number);

}  // namespace SheetAnalyzer

}  // namespace qw
