// Facts about the whole source that no single page holds: named destinations, where a
// destination leads, bookmarks, whether a page's resources are its own, and page labels.
#include "pdf/copy/PageCopier.h"

#include "pdf/copy/CopyLimits.h"
#include "pdf/reader/PDFStrings.h"
#include "platform/qpdf/PDFTextString.h"

#include <algorithm>

namespace qw {

namespace {

// Destinations lead through at most this many names and /D dictionaries: a hostile file can loop.
constexpr int kMaxDestinationDepth = 3;

// Latin-1 text (as UTF-8) back to one byte per character.
std::string latin1Bytes(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xC0 && i + 1 < utf8.size()) {
            out.push_back(static_cast<char>(
                ((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            ++i;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

std::string asText(const Bytes& bytes)
{
    return { bytes.begin(), bytes.end() };
}

}  // namespace

std::optional<PageCopier::NameBytes> PageCopier::nameOrStringBytes(const PDFObj& value)
{
    if (!value.isRaw())
        return std::nullopt;
    const std::string_view t = value.token();
    if (t.size() >= 2 && t.front() == '<')
        return asText(decodeHexString(t.substr(1, t.size() - 2)));
    if (t.size() >= 2 && t.front() == '(')
        return asText(decodeLiteralString(t.substr(1, t.size() - 2)));
    if (!t.empty() && t.front() == '/')
        return latin1Bytes(decodeName(t.substr(1)));
    return std::nullopt;
}

std::optional<PDFDict> PageCopier::catalog()
{
    return m_source->resolveDict(m_source->trailer.lookup("Root"));
}

const std::map<PageCopier::NameBytes, PDFObj>& PageCopier::namedDestinations()
{
    static const std::map<NameBytes, PDFObj> kNone;
    if (m_names)
        return *m_names;
    auto root = catalog();
    if (!root)
        return kNone;
    std::map<NameBytes, PDFObj> result;
    if (auto dests = m_source->resolveDict(root->lookup("Dests"))) {
        for (const auto& e : dests->entries) {
            auto value = m_source->resolve(e.value);
            if (!value)
                continue;
            const NameBytes key = latin1Bytes(e.key);
            result.insert_or_assign(key, *value);
            m_oldDests.insert(key);
        }
    }
    if (auto names = m_source->resolveDict(root->lookup("Names"))) {
        std::set<std::int64_t> visited;
        walkNameTree(names->lookup("Dests"), 0, visited, result);
    }
    m_names = std::move(result);
    return *m_names;
}

void PageCopier::walkNameTree(const std::optional<PDFObj>& node, int depth,
    std::set<std::int64_t>& visited, std::map<NameBytes, PDFObj>& result)
{
    if (!node)
        return;
    if (node->isRef()) {
        if (!visited.insert(node->num()).second || depth >= CopyLimits::kNameTreeDepth)
            return;
    } else if (depth > CopyLimits::kNameTreeDepth - 1) {
        return;
    }
    if (visited.size() > CopyLimits::kTreeItems)
        return;
    auto dict = m_source->resolveDict(node);
    if (!dict)
        return;
    if (auto pairs = m_source->resolveArray(dict->lookup("Names")); pairs && pairs->size() >= 2) {
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
            auto key = m_source->resolve((*pairs)[i]);
            if (!key || !key->stringBytes())
                continue;
            auto value = m_source->resolve((*pairs)[i + 1]);
            if (!value)
                continue;
            const NameBytes name = asText(*key->stringBytes());
            result.insert_or_assign(name, *value);
            m_oldDests.erase(name);
        }
    }
    if (auto kids = m_source->resolveArray(dict->lookup("Kids"))) {
        for (const PDFObj& kid : *kids) {
            if (kid.isRef())
                walkNameTree(kid, depth + 1, visited, result);
        }
    }
}

std::optional<std::pair<int, std::vector<PDFObj>>> PageCopier::destinationPage(
    const std::optional<PDFObj>& destination, int depth)
{
    if (depth > kMaxDestinationDepth)
        return std::nullopt;
    auto value = m_source->resolve(destination);
    if (!value)
        return std::nullopt;
    if (value->isArray()) {
        const auto& elements = *value->asArray();
        if (!elements.empty() && elements.front().isRef()) {
            auto page = m_firstIndex.find(elements.front().num());
            if (page != m_firstIndex.end())
                return std::make_pair(page->second, elements);
        }
        return std::nullopt;
    }
    if (value->isDict())
        return destinationPage(value->asDict()->lookup("D"), depth + 1);
    auto name = nameOrStringBytes(*value);
    if (!name)
        return std::nullopt;
    const auto& names = namedDestinations();
    auto entry = names.find(*name);
    if (entry == names.end() || !(entry->second.isArray() || entry->second.isDict()))
        return std::nullopt;
    return destinationPage(entry->second, depth + 1);
}

const PageCopier::MarkList& PageCopier::marks()
{
    if (m_markList)
        return *m_markList;
    MarkList list;
    if (auto root = catalog()) {
        if (auto outlines = m_source->resolveDict(root->lookup("Outlines"))) {
            std::set<std::int64_t> visited;
            readOutlineItems(outlines->lookup("First"), -1, 0, visited, list.all);
        }
    }
    for (std::size_t i = 0; i < list.all.size(); ++i) {
        if (list.all[i].page)
            list.byPage[*list.all[i].page].push_back(static_cast<int>(i));
    }
    m_markList = std::move(list);
    return *m_markList;
}

void PageCopier::readOutlineItems(std::optional<PDFObj> item, int parent, int depth,
    std::set<std::int64_t>& visited, std::vector<Mark>& list)
{
    while (item) {
        if (!item->isRef() || depth >= CopyLimits::kOutlineDepth || visited.size() >= CopyLimits::kOutlineItems)
            return;
        if (!visited.insert(item->num()).second)
            return;
        auto dict = m_source->resolveDict(item);
        if (!dict)
            return;
        auto next = dict->lookup("Next");
        auto title = m_source->resolve(dict->lookup("Title"));
        if (title && title->stringBytes()) {
            auto destination = m_source->resolve(dict->lookup("Dest"));
            if (!destination) {
                if (auto action = m_source->resolveDict(dict->lookup("A"))) {
                    auto kind = m_source->resolve(action->lookup("S"));
                    if (kind && kind->isName("GoTo"))
                        destination = m_source->resolve(action->lookup("D"));
                }
            }
            Mark mark { *title, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
                parent };
            if (auto found = destinationPage(destination, 0)) {
                mark.page = found->first;
                mark.dest = PDFObj::array(found->second);
            }
            auto count = m_source->resolve(dict->lookup("Count"));
            mark.open = count && count->integer() && *count->integer() > 0;
            if (auto color = m_source->resolve(dict->lookup("C"));
                color && color->isArray() && !color->containsReference())
                mark.color = color;
            if (auto style = m_source->resolve(dict->lookup("F")); style && style->integer())
                mark.style = style;
            list.push_back(std::move(mark));
            readOutlineItems(
                dict->lookup("First"), static_cast<int>(list.size()) - 1, depth + 1, visited, list);
        }
        item = next;
    }
}

std::set<std::int64_t> PageCopier::resourceObjects(const PDFDict& dict)
{
    std::set<std::int64_t> out;
    const PDFObj* resources = dict.find("Resources");
    if (!resources)
        return out;
    if (resources->isRef())
        out.insert(resources->num());
    if (auto resolved = m_source->resolveDict(*resources)) {
        for (const auto& e : resolved->entries) {
            if (e.value.isRef())
                out.insert(e.value.num());
        }
    }
    return out;
}

bool PageCopier::ownsResources(int page)
{
    if (!m_listUsers) {
        std::map<std::int64_t, std::set<int>> users;
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            for (std::int64_t number : resourceObjects(m_pages[i].inherited))
                users[number].insert(static_cast<int>(i));
        }
        m_listUsers = std::move(users);
    }
    const PDFSource::Page& p = m_pages.at(static_cast<std::size_t>(page));
    const PDFObj* own = p.own.find("Resources");
    if (!own || own->isNull())
        return m_pages.size() == 1;  // inherited resources are shared with the other pages
    for (std::int64_t number : resourceObjects(p.inherited)) {
        auto users = m_listUsers->find(number);
        if (users != m_listUsers->end() && users->second.size() > 1)
            return false;
    }
    if (auto resources = m_source->resolveDict(*own)) {
        for (const char* category : { "XObject", "Pattern", "Font" }) {
            auto entries = m_source->resolveDict(resources->lookup(category));
            if (!entries)
                continue;
            for (const auto& e : entries->entries) {
                if (!e.value.isRef())
                    continue;
                auto found = m_source->lookupObject(e.value.num(), e.value.gen());
                if (!found || !found->value.isDict())
                    continue;
                const PDFObj* inner = found->value.asDict()->find("Resources");
                if (!inner)
                    continue;
                if (inner->isRef())
                    return false;
                if (inner->isDict()) {
                    for (const auto& r : inner->asDict()->entries) {
                        if (r.value.isRef())
                            return false;
                    }
                }
            }
        }
    }
    return true;
}

std::optional<std::string> PageCopier::pageLabel(int page)
{
    if (!m_labelRanges) {
        std::vector<std::pair<std::int64_t, PDFDict>> ranges;
        if (auto root = catalog()) {
            std::set<std::int64_t> visited;
            walkNumberTree(root->lookup("PageLabels"), 0, visited, ranges);
        }
        std::stable_sort(ranges.begin(), ranges.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        m_labelRanges = std::move(ranges);
    }
    const auto& ranges = *m_labelRanges;
    auto after = std::upper_bound(ranges.begin(), ranges.end(), static_cast<std::int64_t>(page),
        [](std::int64_t p, const auto& r) { return p < r.first; });
    if (after == ranges.begin())
        return std::nullopt;
    const auto& [start, range] = *std::prev(after);

    std::string prefix;
    if (auto p = m_source->resolve(range.lookup("P")); p && p->stringBytes())
        prefix = PDFTextString::decode(*p->stringBytes());
    std::int64_t first = 1;
    if (auto st = m_source->resolve(range.lookup("St")); st && st->integer())
        first = *st->integer();
    const std::int64_t n = page - start + first;
    std::string number;
    if (auto style = m_source->resolve(range.lookup("S"))) {
        auto name = style->name();
        auto lower = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(),
                [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return s;
        };
        if (name == "D")
            number = std::to_string(n);
        else if (name == "R")
            number = romanNumeral(n);
        else if (name == "r")
            number = lower(romanNumeral(n));
        else if (name == "A")
            number = letterLabel(n);
        else if (name == "a")
            number = lower(letterLabel(n));
    }
    return prefix + number;
}

void PageCopier::walkNumberTree(const std::optional<PDFObj>& node, int depth,
    std::set<std::int64_t>& visited, std::vector<std::pair<std::int64_t, PDFDict>>& ranges)
{
    if (!node)
        return;
    if (node->isRef()) {
        if (!visited.insert(node->num()).second || depth >= CopyLimits::kNumberTreeDepth)
            return;
    } else if (depth > CopyLimits::kNumberTreeDepth - 1) {
        return;
    }
    if (ranges.size() > CopyLimits::kTreeItems)
        return;
    auto dict = m_source->resolveDict(node);
    if (!dict)
        return;
    if (auto pairs = m_source->resolveArray(dict->lookup("Nums")); pairs && pairs->size() >= 2) {
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
            auto key = m_source->resolve((*pairs)[i]);
            if (!key || !key->isRaw() || !key->integer())
                continue;
            auto value = m_source->resolveDict((*pairs)[i + 1]);
            if (!value)
                continue;
            ranges.emplace_back(*key->integer(), std::move(*value));
        }
    }
    if (auto kids = m_source->resolveArray(dict->lookup("Kids"))) {
        for (const PDFObj& kid : *kids) {
            if (kid.isRef())
                walkNumberTree(kid, depth + 1, visited, ranges);
        }
    }
}

std::string PageCopier::romanNumeral(std::int64_t n)
{
    if (n < 1 || n > CopyLimits::kMaxRoman)
        return std::to_string(n);
    static const std::pair<int, const char*> kPairs[] = { { 1000, "M" }, { 900, "CM" },
        { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" }, { 40, "XL" },
        { 10, "X" }, { 9, "IX" }, { 5, "V" }, { 4, "IV" }, { 1, "I" } };
    std::string out;
    for (const auto& [value, text] : kPairs) {
        while (n >= value) {
            out += text;
            n -= value;
        }
    }
    return out;
}

std::string PageCopier::letterLabel(std::int64_t n)
{
    if (n < 1 || n > CopyLimits::kMaxLetters)
        return std::to_string(n);
    return std::string(
        static_cast<std::size_t>((n - 1) / 26 + 1), static_cast<char>('A' + (n - 1) % 26));
}

}  // namespace qw
