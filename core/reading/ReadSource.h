// Where a record's text came from.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace qw {

enum class ReadSource {
    textLayer,  // the PDF's own text
    ocr,  // text recognition of a rendered image
    manual,  // typed by the user
    none,  // nothing was read
};

// The stored names equal the case names; any other name gives nothing.
QString toString(ReadSource source);
std::optional<ReadSource> readSourceFromString(const QString& name);

inline size_t qHash(ReadSource source, size_t seed = 0) noexcept
{
    return qHash(toString(source), seed);
}

}  // namespace qw
