#pragma once

#include <QString>

namespace qw {

// The language code of a locale identifier: "es-MX", "es_ES.UTF-8" and "es" all give "es". An
// identifier Qt can't read gives its part before any region or encoding, in lower case.
QString languageCode(const QString& identifier);

}  // namespace qw
