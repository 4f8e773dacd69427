// The copy check's comparisons of layers and form fields met on the pages, and of what belongs
// to the whole document, run after the pages.
#include "pdf/copy/PageCopyCheck.h"

#include "pdf/copy/CopyLimits.h"
#include "platform/qpdf/PDFTextString.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qw {

namespace {

using Value = PageCopyCheck::Value;
using Id = PageCopyCheck::Id;
using LayerMap = std::unordered_map<Id, Id>;

// Whitelist for a copied layer's own entries, built on the first call; compareLayer reports any
// other key it finds in the copy.
const pdfkeys::KeySet& copyLayerKeys()
{
    static const pdfkeys::KeySet s = pdfkeys::keySet("Type Name Intent Usage");
    return s;
}

// Usage categories the copy has to keep when the source layer has them. Other known usage keys may
// be left out of the copy.
const pdfkeys::KeySet& keptUsage()
{
    static const pdfkeys::KeySet s = pdfkeys::keySet("View Print Export");
    return s;
}

const pdfkeys::KeySet& propertiesKeys()
{
    static const pdfkeys::KeySet s = pdfkeys::keySet("OCGs D");
    return s;
}

// An absent dictionary yields a default Value, so callers can compare an entry without first
// testing whether its dictionary was there.
Value entryOf(const std::optional<Value>& dict, std::string_view key)
{
    return dict ? PageCopyCheck::readValue(dict->object.get(key)) : Value();
}

// An absent dictionary and an entry that gives no array both become an empty list, so a list left
// out of the copy compares equal to an empty one.
std::vector<Value> listOf(const std::optional<Value>& dict, std::string_view key)
{
    if (!dict)
        return {};
    return PageCopyCheck::arrayEntry(dict->object, key).value_or(std::vector<Value>());
}

// The identities of a list's dictionaries, each passed through `map` (dropped when it gives none).
template <typename Map> std::vector<Id> layerList(const std::vector<Value>& values, const Map& map)
{
    // Nothing here sorts or drops repeats, so two results compare equal only with the same layers
    // in the same order.
    std::vector<Id> out;
    for (const Value& v : PageCopyCheck::dictionaries(values)) {
        if (auto id = map(v.id()))
            out.push_back(*id);
    }
    return out;
}

// One usage application of a configuration's /AS: its event, categories and layers.
struct UsageSummary {
    std::string event;
    std::vector<std::string> categories;
    std::vector<Id> layers;
    friend bool operator==(const UsageSummary&, const UsageSummary&) = default;
};

// Reduces usage applications to comparable summaries. The source is read with a map to copied
// identities and the copy with an identity map, so both sides end up holding copy identities.
template <typename Map>
std::vector<UsageSummary> usageSummaries(const std::vector<Value>& values, const Map& map)
{
    std::vector<UsageSummary> out;
    for (const Value& v : PageCopyCheck::dictionaries(values)) {
        UsageSummary summary;
        summary.layers = layerList(
            PageCopyCheck::arrayEntry(v.object, "OCGs").value_or(std::vector<Value>()), map);
        // An application left without layers is dropped on both sides, so the copy may omit one
        // whose layers were not copied.
        if (summary.layers.empty())
            continue;
        // A category that is not a name becomes an empty string instead of being skipped, which
        // keeps the later categories at their positions.
        for (const Value& c :
            PageCopyCheck::arrayEntry(v.object, "Category").value_or(std::vector<Value>()))
            summary.categories.push_back(c.kind == Value::Kind::name ? c.bytes : std::string());
        if (const Value event = PageCopyCheck::readValue(v.object.get("Event"));
            event.kind == Value::Kind::name)
            summary.event = event.bytes;
        out.push_back(std::move(summary));
    }
    return out;
}

// Page labels as a document shows them, read on their own through the second parser: page
// index to label text, none for a page before the first range. Tree limits as the writer's.

// Numbers at or beyond this magnitude don't read as whole numbers, as in the writer's reader.
constexpr double kMaxWhole = 1e15;

// A number read as a whole number the way the writer reads one: truncated toward zero, none at
// or beyond kMaxWhole.
std::optional<long long> wholeOf(const SecondObject& value)
{
    const auto n = value.number();
    // The negated comparison also refuses NaN, for which a plain >= test would be false;
    // converting NaN or an out-of-range double to an integer is undefined.
    if (!n || !(std::fabs(*n) < kMaxWhole))
        return std::nullopt;
    return static_cast<long long>(*n);
}

// Gathers the ranges depth first, a node's own /Nums before its /Kids. The shared visited set ends
// cycles and keeps a node reached twice from adding its ranges again.
void collectRanges(const SecondObject& node, int depth, std::set<Id>& visited,
    std::vector<std::pair<long long, SecondObject>>& ranges)
{
    // The item limit is tested on entering a node, not per pair, so a single large node can carry
    // the list past it.
    if (depth >= CopyLimits::kNumberTreeDepth || ranges.size() > CopyLimits::kTreeItems
        || !visited.insert(node.identity()).second)
        return;
    const auto nums = node.get("Nums").items();
    // /Nums alternates start and range. The i + 1 bound ignores a trailing start with no range: [0
    // A 5] gives one pair.
    for (std::size_t i = 0; i + 1 < nums.size(); i += 2) {
        const auto key = wholeOf(nums[i]);
        // A pair with an unusable start or a value that is not a dictionary is skipped, and
        // reading goes on with the next pair.
        if (key && nums[i + 1].isDictionary())
            ranges.emplace_back(*key, nums[i + 1]);
    }
    for (const SecondObject& kid : node.get("Kids").items()) {
        if (kid.isDictionary() && kid.isIndirect())  // the writer follows references only
            collectRanges(kid, depth + 1, visited, ranges);
    }
}

// The check's own Roman numerals and letter labels, written apart from the writer's on purpose:
// with one shared function, a fault in it would write a wrong label and expect the same one.
std::string romanOf(long long n)
{
    // Numbers outside the Roman range fall back to plain digits, which also keeps the repeat count
    // below from being negative or huge.
    if (n < 1 || n > CopyLimits::kMaxRoman)
        return std::to_string(n);
    static const char* const kOnes[]
        = { "", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX" };
    static const char* const kTens[]
        = { "", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC" };
    static const char* const kHundreds[]
        = { "", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM" };
    // Thousands repeat M and the other digits index the tables: 1994 gives M, CM, XC and IV, so
    // MCMXCIV.
    return std::string(static_cast<std::size_t>(n / 1000), 'M') + kHundreds[n / 100 % 10]
        + kTens[n / 10 % 10] + kOnes[n % 10];
}

std::string lettersOf(long long n)
{
    if (n < 1 || n > CopyLimits::kMaxLetters)
        return std::to_string(n);
    // The letter repeats instead of counting on in base 26: 26 gives Z, 27 gives AA, and 28 gives
    // (28 + 25) / 26 = 2 times B, so BB.
    return std::string(
        static_cast<std::size_t>((n + 25) / 26), static_cast<char>('A' + (n - 1) % 26));
}

std::string lowered(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The labels of the given pages; none at all when the document has no /PageLabels.
std::optional<std::vector<std::optional<std::string>>> labelsOf(
    const SecondDocument& document, const std::vector<int>& pages)
{
    const SecondObject catalog = document.catalog();
    const SecondObject tree = catalog.get("PageLabels");
    // No tree differs from a tree without usable ranges: the first gives no list, the second a
    // list in which each page lacks a label. checkSettings depends on this difference.
    if (!tree.exists() || tree.kind() == SecondObject::Kind::null)
        return std::nullopt;
    std::vector<std::pair<long long, SecondObject>> ranges;
    if (tree.isDictionary()) {
        std::set<Id> visited;
        collectRanges(tree, 0, visited, ranges);
    }
    // Lookup below needs the ranges sorted by start. The stable sort keeps equal starts in reading
    // order, so the last one read is the one used.
    std::stable_sort(ranges.begin(), ranges.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::optional<std::string>> out;
    for (int page : pages) {
        // Finds the first range starting after the page; the one before it governs. With starts 0
        // and 4, page 5 runs to the end and steps back to start 4.
        auto after = std::upper_bound(ranges.begin(), ranges.end(), static_cast<long long>(page),
            [](long long p, const auto& r) { return p < r.first; });
        if (after == ranges.begin()) {
            out.emplace_back();
            continue;
        }
        const auto& [start, range] = *std::prev(after);
        std::string text;
        if (auto prefix = range.get("P").stringBytes())
            text = PDFTextString::decode(*prefix);
        const long long first = wholeOf(range.get("St")).value_or(1);
        // Counts on from the range's first number: with start 4 and /St 10, page 6 gets 6 - 4 + 10
        // = 12. Without a usable /St counting begins at 1.
        const long long n = page - start + first;
        const auto style = range.get("S").name();
        // A missing or unknown style adds no number, so the label is then the prefix alone,
        // possibly empty but still present.
        if (style == "D")
            text += std::to_string(n);
        else if (style == "R")
            text += romanOf(n);
        else if (style == "r")
            text += lowered(romanOf(n));
        else if (style == "A")
            text += lettersOf(n);
        else if (style == "a")
            text += lowered(lettersOf(n));
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

// Compares one source layer with its copy. Key rules are checked at once, while values go through
// push, so the caller has to run drainWork afterwards. With `direct` false the name is held to a
// neutral form instead of the source's name.
void PageCopyCheck::compareLayer(const SecondObject& source, const SecondObject& copy, bool direct)
{
    const Entries s = entries(source);
    const Entries c = entries(copy);
    for (const auto& [key, value] : c) {
        if (!copyLayerKeys().contains(key))
            mismatch("a layer");
    }
    // A missing key reads as a default Value, so an entry present on one side only still reaches
    // the comparison.
    auto entry = [](const Entries& e, std::string_view key) {
        auto it = e.find(key);
        return it == e.end() ? Value() : it->second;
    };
    if (direct) {
        push(entry(s, "Name"), entry(c, "Name"), Context::plain);
    } else {
        // The source's name is not consulted here; the copy needs a string that begins with "Layer
        // ".
        const Value name = entry(c, "Name");
        if (name.kind != Value::Kind::string || !name.bytes.starts_with("Layer "))
            mismatch("a layer");
    }
    push(entry(s, "Intent"), entry(c, "Intent"), Context::plain);

    const Value su = entry(s, "Usage");
    const Value cu = entry(c, "Usage");
    // A /Usage that is not a dictionary counts as empty, on either side.
    const Entries sourceUsage = su.isDict() ? entries(su.object) : Entries();
    const Entries copyUsage = cu.isDict() ? entries(cu.object) : Entries();
    for (const auto& [key, value] : copyUsage) {
        if (!pdfkeys::usageKeys().contains(key))
            mismatch("a layer");
    }
    for (const auto& [key, value] : sourceUsage) {
        if (!pdfkeys::usageKeys().contains(key))
            continue;
        // A category present in both has to match. One missing from the copy is a mismatch only if
        // it is among the kept ones.
        if (auto it = copyUsage.find(key); it != copyUsage.end())
            push(value, it->second, Context::plain);
        else if (keptUsage().contains(key))
            mismatch("a layer");
    }
}

// Compares one field node and, through /Parent, its ancestors. m_seen pairs each source node met
// with one copy node, which detects a field copied twice as well as saving repeated work.
void PageCopyCheck::compareField(const SecondObject& source, const SecondObject& copy)
{
    // A source node met again has to lead to the same copy node as before; its entries were
    // already handled then.
    if (auto it = m_seen.find(source.identity()); it != m_seen.end()) {
        if (it->second != copy.identity())
            mismatch("a field");
        return;
    }
    // Recorded before the entries are walked, because /Parent recurses: a chain that loops back
    // finds this pair and stops.
    m_seen.emplace(source.identity(), copy.identity());

    const Entries s = entries(source);
    const Entries c = entries(copy);
    // The copy may not add keys of its own; keys the source has are judged one by one in the next
    // loop.
    for (const auto& [key, value] : c) {
        if (!s.contains(key))
            mismatch("a field");
    }
    for (const auto& [key, v] : s) {
        auto found = c.find(key);
        const Value* w = found == c.end() ? nullptr : &found->second;
        if (key == "Parent") {
            if (!v.isDict())
                continue;
            if (w && w->isDict()) {
                compareField(v.object, w->object);
            } else {
                // A source parent missing from the copy is accepted only if its /Type is a name
                // other than Annot. An untyped parent may be a field, so losing it is a mismatch.
                auto type = v.object.get("Type").name();
                if (!type || *type == "Annot")
                    mismatch("a field");
            }
        } else if (key == "Kids") {
            // Only the shape of /Kids is checked, not its length or members against the source.
            // The loop below reads through w, so mismatch must not return here.
            if (!w || !w->isArray())
                mismatch("a field");
            for (const Value& kid : arrayValues(w->object)) {
                if (!kid.isDict())
                    mismatch("a field");
            }
        } else if (key == "TU" && !w && hasKidFields(source)) {
            // The copy may drop /TU from a node that has child fields; on other nodes its absence
            // is not excused here.
            continue;
        } else if (pdfkeys::fieldKeys().contains(key)) {
            // A key absent from the copy is still pushed with a default Value, so a lost field
            // entry is compared too.
            push(v, w ? *w : Value(), Context::field);
        } else if (w) {
            // Keys outside the known field keys must not be carried over, even though the source
            // has them.
            mismatch("a field");
        }
    }
}

// Checks the layers reached through membership dictionaries, then the document-level layer
// settings. The source's lists are translated to copy identities, with uncopied layers dropped,
// and the results must equal the copy's own lists.
void PageCopyCheck::checkLayers()
{
    // Layers met only inside membership dictionaries carry a neutral name in the copy.
    for (const auto& [id, layer] : m_members)
        compareLayer(layer.first, layer.second, false);
    drainWork();

    const auto sourceProperties = dictionaryEntry(m_source->catalog(), "OCProperties");
    const auto copyProperties = dictionaryEntry(m_copy->catalog(), "OCProperties");
    LayerMap layers;
    for (const auto& [from, to] : m_layers)
        layers.emplace(from.identity(), to.identity());
    // emplace keeps an existing entry, so for a layer in both maps the pairing from m_layers
    // stands.
    for (const auto& [id, layer] : m_members)
        layers.emplace(layer.first.identity(), layer.second.identity());
    auto throughMap = [&](Id id) -> std::optional<Id> {
        auto it = layers.find(id);
        return it == layers.end() ? std::nullopt : std::optional<Id>(it->second);
    };
    auto asIs = [](Id id) -> std::optional<Id> { return id; };

    const auto expected = layerList(listOf(sourceProperties, "OCGs"), throughMap);
    if (layerList(listOf(copyProperties, "OCGs"), asIs) != expected)
        mismatch("layers");
    // With no source layer carried over, the copy must not have /OCProperties at all, not even an
    // empty one.
    if (expected.empty()) {
        if (copyProperties)
            mismatch("layers");
        return;
    }
    // Dereferencing is valid here: the expected list is not empty and the copy's equals it, so
    // both dictionaries exist.
    for (const auto& [key, value] : entries(copyProperties->object)) {
        if (!propertiesKeys().contains(key))
            mismatch("layers");
    }

    const auto sourceConfig = dictionaryEntry(sourceProperties->object, "D");
    const auto copyConfig = dictionaryEntry(copyProperties->object, "D");
    for (const char* key : { "BaseState", "Intent", "ListMode" }) {
        Value source = entryOf(sourceConfig, key);
        // A source entry that is a dictionary is left out of the comparison.
        if (!source.isDict())
            push(std::move(source), entryOf(copyConfig, key), Context::plain);
    }
    // These lists are compared in order, after dropping the source layers that have no copy.
    for (const char* key : { "ON", "OFF", "Locked" }) {
        if (layerList(listOf(copyConfig, key), asIs)
            != layerList(listOf(sourceConfig, key), throughMap))
            mismatch("a layer's state");
    }

    auto groups = [&](const std::optional<Value>& config, const auto& map) {
        std::vector<std::vector<Id>> out;
        for (const Value& group : listOf(config, "RBGroups")) {
            if (!group.isArray())
                continue;
            auto members = layerList(arrayValues(group.object), map);
            // A group needs two surviving members to count: if one layer of three was copied, the
            // group is dropped on both sides.
            if (members.size() >= 2)
                out.push_back(std::move(members));
        }
        return out;
    };
    if (groups(copyConfig, asIs) != groups(sourceConfig, throughMap))
        mismatch("layer groups");

    if (usageSummaries(listOf(copyConfig, "AS"), asIs)
        != usageSummaries(listOf(sourceConfig, "AS"), throughMap))
        mismatch("layer events");

    // Layers are compared by identity: each copy layer gets a number on first meeting.
    std::unordered_map<Id, int> numbers;
    auto numbered = [&](Id id) {
        // The size is read before the insertion, so new layers get 0, 1, 2 and so on, while a
        // known one returns its earlier number.
        return numbers.emplace(id, static_cast<int>(numbers.size())).first->second;
    };
    // Both orders share one numbering. A source layer is first mapped to its copy, so equal
    // numbers mean the same copy layer; one without a copy yields no number.
    const auto copyOrder = flattenLists(
        listOf(copyConfig, "Order"),
        [&](const Value& v) -> std::optional<int> { return numbered(v.id()); }, 0);
    const auto sourceOrder = flattenLists(
        listOf(sourceConfig, "Order"),
        [&](const Value& v) -> std::optional<int> {
            auto id = throughMap(v.id());
            return id ? std::optional<int>(numbered(*id)) : std::nullopt;
        },
        0);
    if (copyOrder != sourceOrder)
        mismatch("layer order");
    drainWork();
}

// Checks the copy's form against the source's and against m_roots, the identities its /Fields must
// hold.
void PageCopyCheck::checkForm()
{
    const auto sourceForm = dictionaryEntry(m_source->catalog(), "AcroForm");
    const auto copyForm = dictionaryEntry(m_copy->catalog(), "AcroForm");
    if (!sourceForm) {
        if (copyForm)
            mismatch("the form");
        return;
    }
    std::vector<Id> fields;
    for (const Value& v : dictionaries(listOf(copyForm, "Fields")))
        fields.push_back(v.id());
    // Compared as sets, so the order of root fields is free; the size test catches a repeated
    // field that the sets would hide.
    if (fields.size() != m_roots.size()
        || std::set<Id>(fields.begin(), fields.end())
            != std::set<Id>(m_roots.begin(), m_roots.end()))
        mismatch("the form");
    // Reached without a copy form only when m_roots is empty, so a form left out is accepted when
    // there are no fields to list.
    if (!copyForm)
        return;

    for (const auto& [key, value] : entries(copyForm->object)) {
        if (key == "Fields")
            continue;
        if (key == "DR") {
            const auto sourceResources = dictionaryEntry(sourceForm->object, "DR");
            if (!value.isDict() || !sourceResources)
                mismatch("the form");
            // Walks the copy's resources only: whatever is there must match the source entry of
            // the same category and name, but unused source resources may be absent.
            for (const auto& [category, names] : entries(value.object)) {
                const auto sourceCategory = dictionaryEntry(sourceResources->object, category);
                if (!names.isDict() || !sourceCategory)
                    mismatch("the form");
                for (const auto& [name, copied] : entries(names.object))
                    push(readValue(sourceCategory->object.get(name)), copied, Context::plain);
            }
        } else if (key == "DA" || key == "Q" || key == "NeedAppearances") {
            push(readValue(sourceForm->object.get(key)), value, Context::plain);
        } else {
            mismatch("the form");
        }
    }
    // The loop above sees just the keys the copy has, so this pass catches a source setting that
    // was lost.
    for (const char* key : { "DA", "Q", "NeedAppearances" }) {
        if (!readValue(sourceForm->object.get(key)).isNull()
            && readValue(copyForm->object.get(key)).isNull())
            mismatch("the form");
    }
    drainWork();
}

// Rebuilds the outline expected from the source marks and compares it line by line with the one
// read from the copy.
void PageCopyCheck::checkBookmarks()
{
    // The page index is built on first use and kept. Marks without a page are not in it, so they
    // survive only as ancestors of other marks.
    if (!m_markPages) {
        std::map<int, std::vector<int>> byPage;
        for (std::size_t i = 0; i < m_marks.size(); ++i) {
            if (m_marks[i].page)
                byPage[*m_marks[i].page].push_back(static_cast<int>(i));
        }
        m_markPages = std::move(byPage);
    }
    // Holds mark indexes in ascending order, so the expected lines follow the order of m_marks,
    // whatever page led to them.
    std::set<int> surviving;
    for (const auto& [page, place] : m_firstPlace) {
        auto marks = m_markPages->find(page);
        if (marks == m_markPages->end())
            continue;
        for (int index : marks->second) {
            // Adds the mark and its ancestors, stopping at the root or at a mark already present,
            // whose ancestors were added with it.
            for (int at = index; at != -1 && surviving.insert(at).second;)
                at = m_marks[static_cast<std::size_t>(at)].parent;
        }
    }
    std::vector<Line> expected;
    for (int index : surviving) {
        const auto& mark = m_marks[static_cast<std::size_t>(index)];
        Line line { mark.depth, mark.title, std::nullopt };
        if (mark.page) {
            // The target becomes the page's first place in the copy. An ancestor kept for its
            // children whose own page was not copied is expected without a target.
            if (auto place = m_firstPlace.find(*mark.page); place != m_firstPlace.end())
                line.page = place->second;
        }
        expected.push_back(std::move(line));
    }
    std::vector<Line> copied;
    for (const auto& mark : OutlineReader::read(*m_copy))
        copied.push_back(Line { mark.depth, mark.title, mark.page });
    if (copied != expected)
        mismatch("bookmarks");
}

void PageCopyCheck::checkSettings()
{
    const SecondObject sourceCatalog = m_source->catalog();
    const SecondObject copyCatalog = m_copy->catalog();
    if (!copyCatalog.isDictionary())
        mismatch("the document's settings");
    const Entries copyEntries = entries(copyCatalog);
    for (const auto& [key, value] : copyEntries) {
        if (!pdfkeys::catalogKeys().contains(key))
            mismatch("the document's settings");
    }
    // Checked only when the copy has them; a setting left out is not reported here.
    for (const char* key : { "Version", "Extensions", "Lang" }) {
        if (auto it = copyEntries.find(key); it != copyEntries.end())
            push(readValue(sourceCatalog.get(key)), it->second, Context::plain);
    }
    if (auto names = copyEntries.find("Names");
        names != copyEntries.end() && names->second.isDict()) {
        const Entries kinds = entries(names->second.object);
        // A name dictionary in the copy may hold /Dests and nothing else, and may not be empty.
        if (kinds.size() != 1 || !kinds.contains("Dests"))
            mismatch("the document's settings");
    }
    if (auto viewer = copyEntries.find("ViewerPreferences");
        viewer != copyEntries.end() && viewer->second.isDict()) {
        const SecondObject source = sourceCatalog.get("ViewerPreferences");
        for (const auto& [key, value] : entries(viewer->second.object))
            push(readValue(source.get(key)), value, Context::plain);
    }
    if (auto intents = copyEntries.find("OutputIntents");
        intents != copyEntries.end() && intents->second.isArray()) {
        const auto source = arrayEntry(sourceCatalog, "OutputIntents");
        if (!source)
            mismatch("the document's settings");
        const auto sourceIntents = dictionaries(*source);
        const auto copyIntents = arrayValues(intents->second.object);
        // Intents are paired by position below, so the counts have to agree before the source list
        // is indexed.
        if (sourceIntents.size() != copyIntents.size())
            mismatch("the document's settings");
        for (std::size_t i = 0; i < copyIntents.size(); ++i) {
            if (!copyIntents[i].isDict())
                mismatch("the document's settings");
            for (const auto& [key, value] : entries(copyIntents[i].object))
                push(readValue(sourceIntents[i].object.get(key)), value, Context::plain);
        }
    }
    drainWork();

    // Every copied page shows the label it had in the source. A copy has no labels at all when
    // the source has none, or when one of its pages has none there.
    const auto sourceLabels = labelsOf(*m_source, m_wanted);
    // Page i of the copy comes from source page m_wanted[i], so the copy's labels are asked for at
    // 0, 1, 2 and so on.
    std::vector<int> places(m_wanted.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = static_cast<int>(i);
    const auto copyLabels = labelsOf(*m_copy, places);
    const bool unlabelled = !sourceLabels
        || std::any_of(
            sourceLabels->begin(), sourceLabels->end(), [](const auto& label) { return !label; });
    if (unlabelled) {
        if (copyLabels)
            mismatch("page labels");
        return;
    }
    if (!copyLabels)
        mismatch("page labels");
    for (std::size_t i = 0; i < m_wanted.size(); ++i) {
        if ((*copyLabels)[i] != (*sourceLabels)[i]) {
            // Sets the current page to the source page number before the mismatch is raised.
            m_page = m_wanted[i];
            mismatch("page labels");
        }
    }
}

}  // namespace qw
