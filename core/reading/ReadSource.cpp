/*
 * Converts a text source to its stored name and back, with toString as the one place the names are
 * written.
 */
#include "core/reading/ReadSource.h"

namespace qw {

QString toString(ReadSource source)
{
    switch (source) {
    case ReadSource::textLayer:
        return QStringLiteral("textLayer");
    case ReadSource::ocr:
        return QStringLiteral("ocr");
    case ReadSource::manual:
        return QStringLiteral("manual");
    case ReadSource::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<ReadSource> readSourceFromString(const QString& name)
{
    // A new source must be added to this list too, or its stored name would not load.
    for (ReadSource s :
        { ReadSource::textLayer, ReadSource::ocr, ReadSource::manual, ReadSource::none })
        if (name == toString(s))
            return s;
    return std::nullopt;
}

}  // namespace qw
