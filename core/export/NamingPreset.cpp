/*
 * Holds the table of built-in presets and hands out one shared reference to it. A local helper
 * turns each row into an id and a full set of options; as a row states all six options, later
 * changes to the struct's defaults leave the presets alone.
 */
#include "core/export/NamingPreset.h"

namespace qw {

namespace {
NamingPreset preset(const char* id, const char* templ, NamingOptions::Spaces spaces,
    NamingOptions::TitleCase titleCase, bool punctuation, std::int64_t maxLength,
    NamingOptions::Grouping grouping)
{
    NamingOptions options;
    // Latin-1 maps each byte to one character, so the literals must stay within ASCII to arrive
    // unchanged.
    options.templateText = QString::fromLatin1(templ);
    options.spaces = spaces;
    options.titleCase = titleCase;
    options.numberPunctuation = punctuation;
    options.maxLength = maxLength;
    options.grouping = grouping;
    return { QString::fromLatin1(id), options };
}
}  // namespace

const std::vector<NamingPreset>& NamingPreset::builtIn()
{
    using S = NamingOptions::Spaces;
    using T = NamingOptions::TitleCase;
    using G = NamingOptions::Grouping;
    // Some rows differ only in grouping, such as "number-title" and "discipline-folders".
    static const std::vector<NamingPreset> presets = {
        preset("number-title", "{number} - {title}", S::keep, T::asRead, true, 100, G::none),
        preset("number-only", "{number}", S::keep, T::asRead, true, 100, G::none),
        preset("underscores-caps", "{number}_{title}", S::underscore, T::upper, true, 64, G::none),
        preset("no-punctuation", "{number} {title}", S::keep, T::asRead, false, 100, G::none),
        preset("set-order", "{seq} {number} {title}", S::keep, T::asRead, true, 100, G::none),
        preset("discipline-folders", "{number} - {title}", S::keep, T::asRead, true, 100,
            G::disciplineFolders),
        preset("discipline-pdfs", "{code} - {discipline}", S::keep, T::asRead, true, 100,
            G::disciplinePDFs),
    };
    return presets;
}

size_t qHash(const NamingPreset& preset, size_t seed) noexcept
{
    // The id is hashed too, matching equality: the same options under another id are another
    // preset.
    return qHashMulti(seed, preset.id, preset.options);
}

}  // namespace qw
