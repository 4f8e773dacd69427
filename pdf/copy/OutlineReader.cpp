#include "pdf/copy/OutlineReader.h"

#include "pdf/copy/CopyLimits.h"
#include "pdf/copy/NamedDestinations.h"
#include "pdf/reader/PDFStrings.h"
#include "platform/qpdf/SecondParser.h"

#include <unordered_map>
#include <unordered_set>

namespace qw::OutlineReader {

namespace {

// Names are keyed by their raw bytes: reading them as ISO Latin-1 is one-to-one, so two names
// are the same exactly when their bytes are. Only explicit destinations are kept.
using NameMap = NamedDestinations::Table;

struct Reader {
    const SecondDocument& doc;
    std::unordered_map<const void*, int> pageMap;
    std::unordered_set<const void*> visitedItems;
    std::optional<NameMap> names;  // built on first need
    std::vector<Mark> marks;

    void walkItems(SecondObject item, int parent, int depth);
    std::optional<int> findPage(const SecondObject& item);
    std::optional<int> pageOfDest(const SecondObject& dest);
    std::optional<int> destinationPage(const SecondObject& array) const;
    const NameMap& namedDestinations();
};

// An explicit destination: an array, or a dictionary whose /D is an array.
SecondObject explicitDest(const SecondObject& value)
{
    if (value.isArray())
        return value;
    if (value.isDictionary()) {
        SecondObject d = value.get("D");
        if (d.isArray())
            return d;
    }
    return {};
}

// A destination given by name: a string's bytes or a name's bytes.
std::optional<std::string> destinationName(const SecondObject& value)
{
    if (auto bytes = value.stringBytes())
        return std::string(bytes->begin(), bytes->end());
    return value.name();
}

const NameMap& Reader::namedDestinations()
{
    if (!names)
        names = NamedDestinations::read(doc, [](const SecondObject& value) {
            return explicitDest(value).exists();
        });
    return *names;
}

std::optional<int> Reader::destinationPage(const SecondObject& array) const
{
    const SecondObject first = array.at(0);
    if (!first.isDictionary())
        return std::nullopt;
    const auto found = pageMap.find(first.identity());
    if (found == pageMap.end())
        return std::nullopt;
    return found->second;
}

// A destination in any of its three forms: array, dictionary with a /D array, or a name.
std::optional<int> Reader::pageOfDest(const SecondObject& dest)
{
    const SecondObject array = explicitDest(dest);
    if (array.exists())
        return destinationPage(array);
    if (const auto name = destinationName(dest)) {
        const NameMap& map = namedDestinations();
        const auto found = map.find(*name);
        if (found != map.end())
            return destinationPage(explicitDest(found->second));
    }
    return std::nullopt;
}

std::optional<int> Reader::findPage(const SecondObject& item)
{
    if (auto page = pageOfDest(item.get("Dest")))
        return page;
    const SecondObject action = item.get("A");
    if (action.isDictionary() && action.get("S").name() == "GoTo")
        return pageOfDest(action.get("D"));
    return std::nullopt;
}

void Reader::walkItems(SecondObject item, int parent, int depth)
{
    if (depth >= CopyLimits::kOutlineDepth)
        return;
    while (item.isDictionary()) {
        if (marks.size() >= CopyLimits::kOutlineItems)
            return;
        if (!visitedItems.insert(item.identity()).second)
            return;
        SecondObject next = item.get("Next");
        if (auto title = item.get("Title").stringBytes()) {
            Mark mark;
            mark.title = std::move(*title);
            mark.page = findPage(item);
            mark.depth = depth;
            mark.parent = parent;
            marks.push_back(std::move(mark));
            walkItems(item.get("First"), static_cast<int>(marks.size() - 1), depth + 1);
        }
        item = std::move(next);
    }
}

}  // namespace

std::vector<Mark> read(const SecondDocument& document)
{
    const SecondObject outlines = document.catalog().get("Outlines");
    if (!outlines.isDictionary())
        return {};
    Reader reader { document, {}, {}, {}, {} };
    const auto& pages = document.pages();
    for (std::size_t i = 0; i < pages.size(); ++i)
        reader.pageMap.try_emplace(pages[i].identity(), static_cast<int>(i));
    reader.walkItems(outlines.get("First"), -1, 0);
    return std::move(reader.marks);
}

std::vector<Mark> read(const std::filesystem::path& path)
{
    const auto document = SecondDocument::open(path);
    return document ? read(*document) : std::vector<Mark> {};
}

std::string decodeTitle(std::span<const std::uint8_t> title)
{
    return decodeTextString(title);
}

}  // namespace qw::OutlineReader
