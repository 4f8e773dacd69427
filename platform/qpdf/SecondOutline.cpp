/*
 * Walks a document's outline into a flat pre-order list and works out which page each bookmark
 * opens. read() indexes the pages by object identity, then walkItems() follows /First and /Next
 * and asks findPage() about every titled item. A destination given by name goes through a table
 * that is built from the catalog at most once per read, and only when a bookmark needs it. Depth
 * limits and sets of visited objects bound both the outline walk and the name tree walk, so a loop
 * cuts a branch short. entries() is a separate last step that decodes the titles of a finished
 * list.
 */
#include "platform/qpdf/SecondOutline.h"

#include "platform/qpdf/PDFTextString.h"

#include <unordered_map>
#include <unordered_set>

namespace qw::SecondOutline {

namespace {

void walkNameTree(const SecondObject& node, int depth, int maxDepth,
    std::unordered_set<const void*>& visited, const Keep& keep, Destinations& out)
{
    // The insert comes last, so a node refused for its depth isn't marked as visited and can still
    // be read if it turns up again nearer the root.
    if (depth >= maxDepth || !node.isDictionary() || !visited.insert(node.identity()).second)
        return;
    const SecondObject pairs = node.get("Names");
    const std::size_t n = pairs.size();
    // Keys and values alternate, and a last key without a value is ignored: of 5 elements, the
    // pairs at 0 and 2 are read and element 4 is not.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const auto key = pairs.at(i).stringBytes();
        if (!key)
            continue;
        SecondObject value = pairs.at(i + 1);
        if (keep(value))
            out.insert_or_assign(std::string(key->begin(), key->end()), std::move(value));
    }
    for (const SecondObject& kid : node.get("Kids").items())
        if (kid.isDictionary())
            walkNameTree(kid, depth + 1, maxDepth, visited, keep, out);
}

struct Reader {
    const SecondDocument& doc;
    const Limits& limits;
    std::unordered_map<const void*, int> pageMap;
    std::unordered_set<const void*> visitedItems;
    std::optional<Destinations> names;  // built on first need; only explicit destinations
    std::vector<Mark> marks;

    void walkItems(SecondObject item, int parent, int depth);
    std::optional<int> findPage(const SecondObject& item);
    std::optional<int> pageOfDest(const SecondObject& dest);
    std::optional<int> destinationPage(const SecondObject& array) const;
    const Destinations& namedDestinations();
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

// The filter admits only what explicitDest() accepts, so a name that stands for another name is
// left out and lookups can't run in circles. The qualified call is needed because the plain name
// would find this member instead of the free function.
const Destinations& Reader::namedDestinations()
{
    if (!names)
        names = SecondOutline::namedDestinations(
            doc, [](const SecondObject& value) { return explicitDest(value).exists(); },
            limits.nameTreeDepth);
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
        const Destinations& map = namedDestinations();
        const auto found = map.find(*name);
        // The table holds values as found, so one that is a dictionary still has to be unwrapped
        // to its /D array.
        if (found != map.end())
            return destinationPage(explicitDest(found->second));
    }
    return std::nullopt;
}

std::optional<int> Reader::findPage(const SecondObject& item)
{
    // /Dest takes precedence only when it leads to a page; otherwise the item's action is tried.
    if (auto page = pageOfDest(item.get("Dest")))
        return page;
    const SecondObject action = item.get("A");
    if (action.isDictionary() && action.get("S").name() == "GoTo")
        return pageOfDest(action.get("D"));
    return std::nullopt;
}

void Reader::walkItems(SecondObject item, int parent, int depth)
{
    if (depth >= limits.depth)
        return;
    while (item.isDictionary()) {
        if (marks.size() >= limits.items)
            return;
        // An item met before ends the whole sibling chain, since its /Next would only repeat items
        // already walked.
        if (!visitedItems.insert(item.identity()).second)
            return;
        SecondObject next = item.get("Next");
        // An item without a title string is left out together with its children, but the walk goes
        // on to its siblings.
        if (auto title = item.get("Title").stringBytes()) {
            Mark mark;
            mark.title = std::move(*title);
            mark.page = findPage(item);
            mark.depth = depth;
            mark.parent = parent;
            marks.push_back(std::move(mark));
            // The parent is passed as an index because the recursion grows marks, which may move
            // its elements.
            walkItems(item.get("First"), static_cast<int>(marks.size() - 1), depth + 1);
        }
        item = std::move(next);
    }
}

}  // namespace

std::vector<Mark> read(const SecondDocument& document, const Limits& limits)
{
    const SecondObject outlines = document.catalog().get("Outlines");
    if (!outlines.isDictionary())
        return {};
    Reader reader { document, limits, {}, {}, {}, {} };
    const auto& pages = document.pages();
    for (std::size_t i = 0; i < pages.size(); ++i)
        reader.pageMap.try_emplace(pages[i].identity(), static_cast<int>(i));
    reader.walkItems(outlines.get("First"), -1, 0);
    // The move is explicit because marks is a member of a local, which a plain return would copy.
    return std::move(reader.marks);
}

std::vector<Entry> entries(const std::vector<Mark>& marks)
{
    std::vector<Entry> out;
    out.reserve(marks.size());
    for (const Mark& mark : marks)
        out.push_back({ PDFTextString::decode(mark.title, kMaxTitle), mark.page, mark.depth,
            mark.parent });
    return out;
}

Destinations namedDestinations(const SecondDocument& document, const Keep& keep, int nameTreeDepth)
{
    Destinations table;
    const SecondObject catalog = document.catalog();
    if (const SecondObject dests = catalog.get("Dests"); dests.isDictionary()) {
        for (auto& [key, value] : dests.entries())
            if (keep(value))
                table.insert_or_assign(key, std::move(value));
    }
    if (const SecondObject names = catalog.get("Names"); names.isDictionary()) {
        std::unordered_set<const void*> visited;
        walkNameTree(names.get("Dests"), 0, nameTreeDepth, visited, keep, table);
    }
    return table;
}

}  // namespace qw::SecondOutline
