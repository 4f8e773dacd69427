#include "pdf/copy/OutlineReader.h"

#include "pdf/reader/PDFStrings.h"
#include "platform/qpdf/SecondParser.h"

#include <unordered_map>
#include <unordered_set>

namespace qw::OutlineReader {

namespace {

// Names are keyed by their raw bytes: reading them as ISO Latin-1 is one-to-one, so two names
// are the same exactly when their bytes are.
using NameMap = std::unordered_map<std::string, SecondObject>;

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

void walkNameTree(
    const SecondObject& node, int depth, std::unordered_set<const void*>& visited, NameMap& out)
{
    if (depth >= kMaxNameTreeDepth || !node.isDictionary()
        || !visited.insert(node.identity()).second)
        return;
    const SecondObject pairs = node.get("Names");
    const std::size_t n = pairs.size();
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const auto key = pairs.at(i).stringBytes();
        if (!key)
            continue;
        SecondObject dest = explicitDest(pairs.at(i + 1));
        if (!dest.exists())
            continue;
        out.insert_or_assign(std::string(key->begin(), key->end()), std::move(dest));
    }
    for (const SecondObject& kid : node.get("Kids").items())
        if (kid.isDictionary())
            walkNameTree(kid, depth + 1, visited, out);
}

const NameMap& Reader::namedDestinations()
{
    if (names)
        return *names;
    names.emplace();
    const SecondObject catalog = doc.catalog();
    const SecondObject dests = catalog.get("Dests");
    if (dests.isDictionary()) {
        for (const auto& [key, value] : dests.entries()) {
            SecondObject dest = explicitDest(value);
            if (dest.exists())
                names->insert_or_assign(key, std::move(dest));
        }
    }
    // The name tree comes second, so its entries win over /Dests.
    const SecondObject tree = catalog.get("Names").get("Dests");
    std::unordered_set<const void*> visited;
    walkNameTree(tree, 0, visited, *names);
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
            return destinationPage(found->second);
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
    if (depth >= kMaxDepth)
        return;
    while (item.isDictionary()) {
        if (marks.size() >= kMaxMarks)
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
