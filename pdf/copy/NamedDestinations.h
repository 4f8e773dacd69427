// A document's named destinations as the second parser reads them, for the bookmark reader and
// the copy check's links.
#pragma once

#include "platform/qpdf/SecondParser.h"

#include <functional>
#include <map>
#include <string>

namespace qw::NamedDestinations {

// Destination values by name. A name is keyed by its raw bytes: a /Dests key's bytes, a name
// tree key's string bytes.
using Table = std::map<std::string, SecondObject>;
// Which values a reader takes; a value it refuses leaves any earlier entry of its name alone.
using Keep = std::function<bool(const SecondObject& value)>;

// The catalog's /Dests, then the /Names /Dests name tree, whose entries win. In the tree a node's
// /Names pairs come before its /Kids; a pair whose key is not a string is skipped; a node met again
// or lying CopyLimits::kNameTreeDepth deep is not read. Never fails: a damaged part reads as
// missing.
Table read(const SecondDocument& document, const Keep& keep);

}  // namespace qw::NamedDestinations
