#pragma once

#include <QString>

namespace qw::AppCatalogue {

// The resource holding the application's compiled catalogue for `language` ("en", "es").
QString path(const QString& language);

}  // namespace qw::AppCatalogue
