// One PDF bookmark read as a sheet: a sheet number with its title when the bookmark starts with
// a number ("A101 - Floor Plan"), otherwise the number-like endings it contains.
//
// A plain value; every function is pure and safe on any thread. Nothing throws.
#pragma once

#include <QSet>
#include <QString>

#include "platform/qpdf/SecondOutline.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qw {
class SecondDocument;

struct SheetBookmark {
    // The bookmark title, white space collapsed to single spaces and trimmed.
    QString text;
    // The number at the start of the title (canonical form where that is a number); empty when
    // the title gave endings instead.
    QString number;
    // The rest of the title after the number; may be empty.
    QString title;
    // Compact forms of number-like endings; empty when `number` is set.
    QSet<QString> endings;

    friend bool operator==(const SheetBookmark&, const SheetBookmark&) = default;

    // Reads a bookmark title; nothing when it gives neither a number nor an ending.
    static std::optional<SheetBookmark> parse(const QString& text);
    // The set's bookmarks by page index (from 0), read through the second PDF parser's document
    // of the set; no document gives an empty map. On each page the first bookmark with a number
    // wins; a bookmark with endings only holds a page until a numbered one comes. Runs on the
    // caller's thread with the caller's document.
    static std::map<int, SheetBookmark> read(const qw::SecondDocument* document);
    // The same from bookmarks as the second parser's worker answers them (titles decoded and cut).
    static std::map<int, SheetBookmark> read(const std::vector<SecondOutline::Entry>& marks);
    // The bookmarks of the set at `path`, read in the second parser's worker (the file is not
    // yet known to be safe to parse here); none when it can't read them, when stopped, or past
    // the time a file may take.
    static std::map<int, SheetBookmark> readFile(
        const QString& path, const std::function<bool()>& stop);
    // Outline entries beyond this many are not looked at: sets have a few hundred sheets.
    static constexpr std::size_t kMaxEntries = 50000;

    // Whether a number read on the page agrees with the bookmark.
    bool matches(const QString& value) const;
};

size_t qHash(const SheetBookmark& bookmark, size_t seed = 0) noexcept;

// Whether two sheet numbers are the same for matching: equal compact forms, or one a prefix of
// the other covering more than nine tenths of it.
bool sameSheetNumber(const QString& a, const QString& b);

}  // namespace qw
