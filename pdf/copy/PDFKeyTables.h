// The one vocabulary of dictionary keys that the page writer and the copy check share: which keys
// each kind of dictionary may carry into a copy, which are never copied, which hold name maps, and
// what marks a dictionary as structural (a page, an annotation, a field, an outline item...).
//
// Every table is built once, on first use (thread-safe static initialisation), and never changes;
// any number of threads may read them at once.
#pragma once

#include "pdf/reader/PDFObj.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qw::pdfkeys {

// Decoded key names, compared exactly; transparent so that string_view lookups need no copy.
using KeySet = std::set<std::string, std::less<>>;

// The words of a text split at white space, empty words dropped; a word written twice counts once.
KeySet keySet(std::string_view text);

// Kinds of dictionary met inside copied objects. Every stream kind includes streamKeys().
const KeySet& streamKeys();
const KeySet& formKeys();
const KeySet& imageKeys();
const KeySet& patternKeys();
const KeySet& shadingKeys();
// A dictionary with both /PatternType and /ShadingType: whichever way the drawing uses it, it
// reads its entries from one of the two tables.
const KeySet& patternOrShadingKeys();
const KeySet& functionKeys();
const KeySet& otherStreamKeys();
const KeySet& fontKeys();
const KeySet& fontDescriptorKeys();
const KeySet& extGStateKeys();
const KeySet& layerKeys();
const KeySet& layerRuleKeys();
// For a dictionary whose kind has no table of its own.
const KeySet& anyKindKeys();

// Tables with a rule of their own.
const KeySet& neverCopiedKeys();
const KeySet& mapKeys();
const KeySet& pageKeys();
const KeySet& annotationKeys();
const KeySet& annotationDropKeys();
const KeySet& fieldKeys();
const KeySet& usageKeys();
const KeySet& viewerKeys();
const KeySet& catalogKeys();
const KeySet& annotationSubtypes();
const KeySet& structuralTypes();

// The key table for a dictionary's kind, judged from its own entries (nothing resolved); null
// when its kind has no table (the caller then uses anyKindKeys()). `has(key)` says whether an
// entry is there, `nameOf(key)` gives a name entry's text (std::optional<std::string>), so the
// writer and the copy check, which see entries through different parsers, judge alike.
template <typename Has, typename NameOf>
const KeySet* knownKeysBy(bool isStream, Has has, NameOf nameOf)
{
    if (has("HalftoneType"))
        return nullptr;
    if (has("ShadingType"))
        return has("PatternType") ? &patternOrShadingKeys() : &shadingKeys();
    if (has("PatternType"))
        return &patternKeys();
    if (has("FunctionType"))
        return &functionKeys();
    if (!isStream) {
        const auto type = nameOf("Type");
        if (!type)
            return nullptr;
        if (*type == "Font")
            return &fontKeys();
        if (*type == "FontDescriptor")
            return &fontDescriptorKeys();
        if (*type == "ExtGState")
            return &extGStateKeys();
        if (*type == "OCG")
            return &layerKeys();
        if (*type == "OCMD")
            return &layerRuleKeys();
        return nullptr;
    }
    const auto subtype = nameOf("Subtype");
    if (subtype && *subtype == "Image")
        return &imageKeys();
    if (subtype && *subtype == "Form")
        return &formKeys();
    return has("BBox") ? &formKeys() : &otherStreamKeys();
}

const KeySet* knownKeys(bool isStream, const PDFDict& dict);

// Whether a dictionary looks like a page, page-tree node, annotation, form field, outline item,
// structure element, signature, embedded file, JavaScript action or other document structure
// that must never be copied as a plain value. Nothing is resolved.
bool isStructural(const PDFDict& dict);

}  // namespace qw::pdfkeys
