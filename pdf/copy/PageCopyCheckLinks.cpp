// The copy check's comparison of annotation destinations and actions: a link must lead to the
// copy of its target page, through the copy's own named destinations, or be gone when its target
// page stayed behind.
#include "pdf/copy/PageCopyCheck.h"

#include "pdf/copy/NamedDestinations.h"

#include <algorithm>

namespace qw {

namespace {

using Value = PageCopyCheck::Value;
using NameTable = std::map<std::string, Value>;

// Destinations lead through at most this many names and /D dictionaries.
constexpr int kMaxDestinationDepth = 4;

// A document's named destinations, every value kept: one that leads nowhere resolves to nothing.
NameTable readNames(const SecondDocument& document)
{
    NameTable table;
    for (const auto& [name, value] :
        NamedDestinations::read(document, [](const SecondObject&) { return true; }))
        table.emplace(name, PageCopyCheck::readValue(value));
    return table;
}

struct Resolved {
    PageCopyCheck::Id page = nullptr;
    std::vector<Value> further;
};

std::optional<Resolved> resolveDestination(const Value& value, const NameTable& names, int depth)
{
    if (depth >= kMaxDestinationDepth)
        return std::nullopt;
    switch (value.kind) {
    case Value::Kind::name:
    case Value::Kind::string: {
        auto found = names.find(value.bytes);
        if (found == names.end())
            return std::nullopt;
        const Value::Kind kind = found->second.kind;
        if (kind == Value::Kind::name || kind == Value::Kind::string)
            return std::nullopt;  // names don't chain
        return resolveDestination(found->second, names, depth + 1);
    }
    case Value::Kind::array: {
        auto items = PageCopyCheck::arrayValues(value.object);
        if (items.empty() || !items.front().isDict())
            return std::nullopt;
        Resolved out { items.front().id(), {} };
        out.further.assign(items.begin() + 1, items.end());
        return out;
    }
    case Value::Kind::dict:
        return resolveDestination(
            PageCopyCheck::readValue(value.object.get("D")), names, depth + 1);
    default:
        return std::nullopt;
    }
}

}  // namespace

void PageCopyCheck::compareDestination(const Value& source, const std::optional<Value>& copy)
{
    if (!m_sourceNames)
        m_sourceNames = readNames(*m_source);
    const auto resolved = resolveDestination(source, *m_sourceNames, 0);
    std::optional<int> place;
    if (resolved) {
        const auto& pages = sourcePages();
        if (auto index = pages.find(resolved->page); index != pages.end()) {
            if (auto first = m_firstPlace.find(index->second); first != m_firstPlace.end())
                place = first->second;
        }
    }
    if (!place) {
        // The target isn't in the copy: neither is the link's destination.
        if (copy)
            mismatch("a link");
        return;
    }
    if (!copy)
        mismatch("a link");
    if (!m_copyNames)
        m_copyNames = readNames(*m_copy);
    const auto target = resolveDestination(*copy, *m_copyNames, 0);
    if (!target || target->page != m_copy->page(static_cast<std::size_t>(*place) + 1).identity())
        mismatch("a link");
    if (target->further.size() != resolved->further.size())
        mismatch("a link");
    for (std::size_t i = 0; i < resolved->further.size(); ++i)
        push(resolved->further[i], target->further[i], Context::plain);
}

void PageCopyCheck::compareAction(const Value& source, const std::optional<Value>& copy)
{
    const std::optional<std::string> kind
        = source.isDict() ? source.object.get("S").name() : std::nullopt;
    const bool copyDict = copy && copy->isDict();
    if (!kind) {
        if (copy)
            mismatch("a link");
        return;
    }
    if (*kind == "GoTo") {
        if (!copyDict) {
            compareDestination(readValue(source.object.get("D")), std::nullopt);
            return;
        }
        for (const auto& [key, value] : entries(copy->object)) {
            if (key != "S" && key != "D")
                mismatch("a link");
        }
        // A /D missing from the copy's action reads as null, which counts as a destination.
        compareDestination(readValue(source.object.get("D")), readValue(copy->object.get("D")));
        return;
    }

    std::vector<const char*> keys;
    if (*kind == "URI")
        keys = { "URI", "IsMap" };
    else if (*kind == "Named")
        keys = { "N" };
    else if (*kind == "GoToR")
        keys = { "F", "D", "NewWindow" };
    else {
        // Scripts, launches and the like never reach a copy.
        if (copy)
            mismatch("a link");
        return;
    }
    if (!copyDict) {
        if (*kind != "GoToR")  // only a remote go-to may be dropped
            mismatch("a link");
        return;
    }
    if (copy->object.get("S").name() != kind)
        mismatch("a link");
    for (const auto& [key, value] : entries(copy->object)) {
        if (key != "S" && std::find_if(keys.begin(), keys.end(), [&](const char* k) {
                return key == k;
            }) == keys.end())
            mismatch("a link");
    }
    for (const char* key : keys)
        push(readValue(source.object.get(key)), readValue(copy->object.get(key)), Context::plain);
}

}  // namespace qw
