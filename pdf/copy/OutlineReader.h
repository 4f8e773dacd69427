// A document's bookmarks, read through the second PDF parser, with the page each one opens, within
// the copier's limits. It lives beside the copier, which carries bookmarks over and checks them;
// the walk itself is the second parser's (SecondOutline), which its worker runs for the set
// reader.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "platform/qpdf/SecondOutline.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qw {

class SecondDocument;

namespace OutlineReader {

// One bookmark: its title's bytes as in the file, the page it opens, where it sits in the tree.
using Mark = SecondOutline::Mark;

// How far the walk goes (CopyLimits).
SecondOutline::Limits limits();

// The bookmarks in pre-order (a mark precedes its children; siblings follow /Next). Never fails:
// no catalog or no /Outlines gives an empty list; loops, excess depth and mistyped entries end
// or skip the affected branch quietly. Page indices count pages as document.pages() lists them;
// a page object listed twice takes its first index. Touches only its own locals and the document.
std::vector<Mark> read(const SecondDocument& document);
// Opens the file with the second parser and reads its bookmarks; a file the parser can't open,
// or a locked one, gives none.
std::vector<Mark> read(const std::filesystem::path& path);

// Title bytes as text (the PDF text-string decoding).
std::string decodeTitle(std::span<const std::uint8_t> title);

}  // namespace OutlineReader
}  // namespace qw
