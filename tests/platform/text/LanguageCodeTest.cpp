/*
 * Expects the part of an identifier before its first hyphen or underscore, so es_ES.UTF-8 gives
 * es, and xx-YY gives xx although that names no real language.
 */
#include "platform/text/LanguageCode.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(LanguageCode, NamesTheLanguageOfAnIdentifier)
{
    const std::pair<const char*, const char*> cases[] = {
        { "es", "es" },
        { "es-MX", "es" },
        { "es_ES.UTF-8", "es" },
        { "en-GB", "en" },
        { "fr_FR", "fr" },
        { "xx-YY", "xx" },
        { "", "" },
    };
    for (const auto& [identifier, code] : cases)
        EXPECT_EQ(languageCode(QString::fromLatin1(identifier)), QString::fromLatin1(code)) << identifier;
}

}  // namespace
}  // namespace qw
