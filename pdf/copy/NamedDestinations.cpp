#include "pdf/copy/NamedDestinations.h"

#include "pdf/copy/CopyLimits.h"

#include <unordered_set>

namespace qw::NamedDestinations {

namespace {

void walkNameTree(const SecondObject& node, int depth, std::unordered_set<const void*>& visited,
    const Keep& keep, Table& out)
{
    if (depth >= CopyLimits::kNameTreeDepth || !node.isDictionary()
        || !visited.insert(node.identity()).second)
        return;
    const SecondObject pairs = node.get("Names");
    const std::size_t n = pairs.size();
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
            walkNameTree(kid, depth + 1, visited, keep, out);
}

}  // namespace

Table read(const SecondDocument& document, const Keep& keep)
{
    Table table;
    const SecondObject catalog = document.catalog();
    if (const SecondObject dests = catalog.get("Dests"); dests.isDictionary()) {
        for (auto& [key, value] : dests.entries())
            if (keep(value))
                table.insert_or_assign(key, std::move(value));
    }
    if (const SecondObject names = catalog.get("Names"); names.isDictionary()) {
        std::unordered_set<const void*> visited;
        walkNameTree(names.get("Dests"), 0, visited, keep, table);
    }
    return table;
}

}  // namespace qw::NamedDestinations
