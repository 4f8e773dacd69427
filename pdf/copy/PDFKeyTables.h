// The one vocabulary of dictionary keys that the page writer and the copy check share: which keys
// each kind of dictionary may carry into a copy, which are never copied, which hold name maps, and
// what marks a dictionary as structural (a page, an annotation, a field, an outline item...).
//
// Every table is built once, on first use (thread-safe static initialisation), and never changes;
// any number of threads may read them at once.
#pragma once

#include "pdf/reader/PDFObj.h"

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
// when its kind has no table (the caller then uses anyKindKeys()).
const KeySet* knownKeys(bool isStream, const PDFDict& dict);

// Whether a dictionary looks like a page, page-tree node, annotation, form field, outline item,
// structure element, signature, embedded file, JavaScript action or other document structure
// that must never be copied as a plain value. Nothing is resolved.
bool isStructural(const PDFDict& dict);

}  // namespace qw::pdfkeys
