// A document's bookmarks as the second parser reads them, with the page each one opens: the raw
// walk under the copier's bookmark reader, and what the second parser's worker hands back.
#pragma once

#include "platform/qpdf/SecondParser.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qw::SecondOutline {

// One bookmark.
struct Mark {
    std::vector<std::uint8_t> title;  // the /Title string's bytes as in the file, not decoded
    std::optional<int> page;  // 0-based page index; none when the destination isn't a page here
    int depth = 0;  // 0 at the top level
    int parent = -1;  // index of the parent mark in the list; -1 at the top level

    friend bool operator==(const Mark&, const Mark&) = default;
};

// One bookmark as the second parser's worker answers it: its title decoded and cut, so that what
// the application takes from a hostile file is small.
struct Entry {
    std::string title;  // UTF-8, at most kMaxTitle code points
    std::optional<int> page;  // as Mark::page
    int depth = 0;
    int parent = -1;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// A bookmark title is one line naming a sheet: real ones run to about a hundred characters, and
// a line past this many is no sheet's name. 50,000 such titles still fit in a few tens of MB.
inline constexpr std::size_t kMaxTitle = 256;
// The most bytes a cut title takes in UTF-8.
inline constexpr std::size_t kMaxTitleBytes = 4 * kMaxTitle;

// How far the walks go on a hostile file.
struct Limits {
    int depth = 0;  // outline levels read
    std::size_t items = 0;  // marks read, in pre-order
    int nameTreeDepth = 0;  // levels of the /Dests name tree read
};

// The bookmarks in pre-order (a mark precedes its children; siblings follow /Next). Never fails:
// no catalog or no /Outlines gives an empty list; loops, excess depth and mistyped entries end
// or skip the affected branch quietly. Page indices count pages as document.pages() lists them;
// a page object listed twice takes its first index. Touches only its own locals and the document.
std::vector<Mark> read(const SecondDocument& document, const Limits& limits);

// The marks with their titles decoded (PDFTextString) and cut at kMaxTitle code points.
std::vector<Entry> entries(const std::vector<Mark>& marks);

// Destination values by name. A name is keyed by its raw bytes: a /Dests key's bytes, a name
// tree key's string bytes.
using Destinations = std::map<std::string, SecondObject>;
// Which values a reader takes; a value it refuses leaves any earlier entry of its name alone.
using Keep = std::function<bool(const SecondObject& value)>;

// The catalog's /Dests, then the /Names /Dests name tree, whose entries win. In the tree a node's
// /Names pairs come before its /Kids; a pair whose key is not a string is skipped; a node met again
// or lying `nameTreeDepth` deep is not read. Never fails: a damaged part reads as missing.
Destinations namedDestinations(const SecondDocument& document, const Keep& keep, int nameTreeDepth);

}  // namespace qw::SecondOutline
