// Names of exported files and folders: a reviewed sheet and the user's naming options become a
// name that is safe on common file systems (no path separators or wildcards, no reserved device
// names, bounded length, NFC) and distinct from the names already taken.
//
// Text is measured in user-perceived characters (extended grapheme clusters) and in UTF-8 bytes;
// case mappings are full and locale-independent. Every function is pure, touches no file, never
// throws and may run on any thread; the word lists are built once (thread-safe) and only read.
#pragma once

#include "core/export/NamingOptions.h"
#include "core/reading/SheetRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qw {

namespace FileNamer {

// No name is longer than this many bytes of UTF-8 (before ".pdf"): file systems allow 255.
inline constexpr qsizetype kMaxNameBytes = 240;
// Sanitizing never cuts a name below this many characters, whatever the maximum length says.
inline constexpr std::int64_t kMinNameLength = 8;
// The length limit used while a name is still being put together.
inline constexpr std::int64_t kWorkingLength = 4096;

// The set-wide facts that names, plans and index files draw on.
struct Context {
    QString setName;  // fills "{set}"
    std::int64_t pageCount = 1;  // records in the set; sets the width of "{page}"
    // Designator to display name; "" names sheets without a designator, "?" a designator
    // without a name of its own.
    QHash<QString, QString> disciplineNames;

    friend bool operator==(const Context&, const Context&) = default;
};

// The seven placeholders, in the order the naming panel offers them.
const QStringList& fields();

const QSet<QString>& smallWords();  // kept lower case inside a title-cased title
const QSet<QString>& acronyms();  // kept upper case in a title-cased title
const QSet<QString>& reservedNames();  // device names some file systems refuse

// The file name of one sheet without ".pdf"; never empty. seq is the file's 1-based position.
// Placeholders are replaced in one pass: a title that reads "{seq}" is not expanded again.
QString name(const SheetRecord& record, std::int64_t seq, const NamingOptions& options,
    const Context& context);

// The name, or "name (n)" with n from 2 up, whose lower-cased form is not in taken; the result's
// lower-cased form is added to taken.
QString unique(const QString& name, QSet<QString>& taken, std::int64_t maxLength);

// The text made safe as a file name and cut to maxLength (at least kMinNameLength) characters
// and kMaxNameBytes bytes; empty when nothing usable is left.
QString sanitize(const QString& text, std::int64_t maxLength);

// Without spaces, "-", "." and "_" at either end.
QString trimEdges(const QString& text);

QString applyTitleCase(const QString& title, NamingOptions::TitleCase titleCase);

// The display name of a designator, with the fallbacks "Other" and "Unnumbered"; never empty.
QString disciplineName(const QString& code, const QHash<QString, QString>& names);

}  // namespace FileNamer

}  // namespace qw
