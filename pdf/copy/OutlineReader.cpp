/*
 * Hands the bookmark walk and the title decoding to the second parser's helpers, adding the
 * copier's own limits.
 */
#include "pdf/copy/OutlineReader.h"

#include "pdf/copy/CopyLimits.h"
#include "platform/qpdf/PDFTextString.h"
#include "platform/qpdf/SecondParser.h"

namespace qw::OutlineReader {

SecondOutline::Limits limits()
{
    // In the order Limits takes them: outline depth 40, 200'000 items, name-tree depth 50.
    return { CopyLimits::kOutlineDepth, CopyLimits::kOutlineItems, CopyLimits::kNameTreeDepth };
}

std::vector<Mark> read(const SecondDocument& document)
{
    return SecondOutline::read(document, limits());
}

std::vector<Mark> read(const std::filesystem::path& path)
{
    const auto document = SecondDocument::open(path);
    return document ? read(*document) : std::vector<Mark> {};
}

std::string decodeTitle(std::span<const std::uint8_t> title)
{
    return PDFTextString::decode(title);
}

}  // namespace qw::OutlineReader
