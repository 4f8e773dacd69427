// The copy check's rules for resources and annotations, which the writer trims and rewrites.
#include "pdf/copy/PageCopyCheck.h"

#include <array>

namespace qw {

namespace {

using Value = PageCopyCheck::Value;
using Entries = PageCopyCheck::Entries;

// The resource categories whose entries are matched name by name. Other keys of a resource
// dictionary are compared as whole values, and only when the copy kept them.
constexpr std::array<const char*, 7> kCategories
    = { "Font", "XObject", "ExtGState", "ColorSpace", "Pattern", "Shading", "Properties" };

bool isCategory(std::string_view key)
{
    for (const char* c : kCategories) {
        if (key == c)
            return true;
    }
    return false;
}

const pdfkeys::KeySet& colorSpaceFamilies()
{
    static const pdfkeys::KeySet s
        = pdfkeys::keySet("DeviceGray DeviceRGB DeviceCMYK G RGB CMYK I Indexed Pattern CalGray "
                          "CalRGB Lab ICCBased Separation DeviceN");
    return s;
}

// The pointer leads into the map, so it is good only while that map lives. It is null when the key
// is absent.
const Value* find(const Entries& e, std::string_view key)
{
    auto it = e.find(key);
    return it == e.end() ? nullptr : &it->second;
}

// The entries of a category's dictionary; empty when the value is not a dictionary.
Entries categoryEntries(const Entries& resources, std::string_view category)
{
    const Value* v = find(resources, category);
    return v && v->isDict() ? PageCopyCheck::entries(v->object) : Entries();
}

// Only dictionaries and streams can be structural. The copy may leave such a value out even where
// its name is in use.
bool structuralValue(const Value& v)
{
    return (v.isDict() || v.isStream()) && PageCopyCheck::isStructural(v.object);
}

// Calls f(category, its source entries, the copy's) for each category the source's resources
// hold as a dictionary.
template <typename F>
void eachCategory(const Value& source, const std::optional<Value>& copy, F&& f)
{
    const Entries r = PageCopyCheck::entries(source.object);
    // Without a copy its entries are empty, so f sees every name of the source as missing from the
    // copy.
    const Entries r2 = copy ? PageCopyCheck::entries(copy->object) : Entries();
    for (const char* category : kCategories) {
        const Value* s = find(r, category);
        if (s && s->isDict())
            f(category, PageCopyCheck::entries(s->object), categoryEntries(r2, category));
    }
}

}  // namespace

// Names are pooled over all contents noted, not kept per content: F1 used in one form counts
// against each resource dictionary in m_lists that defines F1.
void PageCopyCheck::unite(const NameSets& names)
{
    for (const auto& [category, set] : names)
        m_allUsed[category].insert(set.begin(), set.end());
}

// Checks what the copy holds against the source. A name the copy lacks passes here, because
// whether it was in use is known only once all contents are noted; checkPageNames settles that
// from the pairs in m_lists.
void PageCopyCheck::compareResources(
    const std::optional<Value>& source, const std::optional<Value>& copy)
{
    // The pair is recorded even when the copy has no resources at all, so that a lost dictionary
    // is still checked for names in use.
    if (source)
        m_lists.emplace_back(*source, copy);

    const Entries r = source ? entries(source->object) : Entries();
    const Entries r2 = copy ? entries(copy->object) : Entries();
    // The copy may drop keys but not add any. Without source resources r is empty, and any key of
    // the copy fails.
    for (const auto& [key, value] : r2) {
        if (!r.contains(key))
            mismatch("resources");
    }

    for (const auto& [key, value] : r) {
        if (isCategory(key)) {
            const Entries s = categoryEntries(r, key);
            const Entries c = categoryEntries(r2, key);
            // Only the copy's names are walked: each must exist in the source, and the
            // dereferences below rely on mismatch not returning.
            for (const auto& [name, copyValue] : c) {
                const Value* sourceValue = find(s, name);
                if (!sourceValue)
                    mismatch("resources");
                // A kept colour space can name another one. In [/Indexed /CS0 255 <...>] the
                // family name is filtered out and CS0 becomes a used name, though no content
                // operator mentions it.
                if (key == "ColorSpace")
                    noteColorSpaces(*sourceValue, 0);
                push(*sourceValue, copyValue, Context::plain);
            }
        } else if (const Value* w = find(r2, key)) {
            push(value, *w, Context::plain);
        }
    }
}

// Depth starts at 0 and grows by one for each nested array. The limit ends the recursion for an
// array that holds itself. Noting a name too many does no harm unless a ColorSpace dictionary
// defines it, since the name checks look only at defined names.
void PageCopyCheck::noteColorSpaces(const Value& value, int depth)
{
    if (depth > kMaxColorSpaceDepth)
        return;
    if (value.isArray()) {
        const auto items = arrayValues(value.object);
        for (std::size_t i = 0; i < items.size() && i < 5; ++i)
            noteColorSpaces(items[i], depth + 1);
    } else if (value.kind == Value::Kind::name && !colorSpaceFamilies().contains(value.bytes)) {
        m_allUsed["ColorSpace"].insert(value.bytes);
    }
}

// Fails when a name is in use, the source defines it and the copy lacks it. A used name that the
// source doesn't define passes, as the copy has nothing to keep.
void PageCopyCheck::checkUsedNames(
    const Value& source, const std::optional<Value>& copy, const NameSets& allUsed)
{
    eachCategory(source, copy, [&](const char* category, const Entries& defined,
                                   const Entries& kept) {
        std::set<std::string> used;
        if (auto it = allUsed.find(category); it != allUsed.end())
            used = it->second;
        // Device colour operators such as rg use these entries without naming them, so no scan of
        // a content can find them. They count as used wherever they are defined.
        if (std::string_view(category) == "ColorSpace")
            used.insert({ "DefaultGray", "DefaultRGB", "DefaultCMYK" });
        for (const std::string& name : used) {
            const Value* sourceValue = find(defined, name);
            if (!sourceValue)
                continue;  // entries() leaves null values out
            if (!kept.contains(name) && !structuralValue(*sourceValue))
                mismatch("a resource");
        }
    });
}

// Appends to the list without removing duplicates. Two dictionaries that both lose F1 give two
// equal pairs, which only repeats a lookup in checkPageNames.
void PageCopyCheck::droppedNames(const Value& source, const std::optional<Value>& copy,
    std::vector<std::pair<std::string, std::string>>& dropped)
{
    eachCategory(source, copy, [&](const char* category, const Entries& defined,
                                   const Entries& kept) {
        for (const auto& [name, value] : defined) {
            if (!kept.contains(name) && !structuralValue(value))
                dropped.emplace_back(category, name);
        }
    });
}

// Has to run after the work stack is drained: comparing dictionaries is what fills m_lists,
// m_pendingScans and the colour space names in m_allUsed.
void PageCopyCheck::checkPageNames()
{
    // In this mode noteContent has already scanned each content and united its names, so m_allUsed
    // is complete.
    if (m_scans == NameScan::always) {
        for (const auto& [source, copy] : m_lists)
            checkUsedNames(source, copy, m_allUsed);
        return;
    }
    // The same rule as checkUsedNames, asked the other way round: only a name the copy lacks can
    // fail it, so the scans run only when there is one.
    std::vector<std::pair<std::string, std::string>> dropped;
    for (const auto& [source, copy] : m_lists)
        droppedNames(source, copy, dropped);
    if (dropped.empty())
        return;
    // Scan results are kept by the content's identity, so a form drawn from several places is
    // parsed once.
    for (const SecondObject& content : m_pendingScans) {
        const Id id = content.identity();
        auto it = id ? m_scanned.find(id) : m_scanned.end();
        if (it == m_scanned.end()) {
            NameSets names = usedNames(content);
            // Without an identity there is no key to keep the result under, so these names are
            // united at once and the content is scanned again if it is listed again.
            if (!id) {
                unite(names);
                continue;
            }
            it = m_scanned.emplace(id, std::move(names)).first;
        }
        unite(it->second);
    }
    // If F1 and F2 were both dropped and only F1 was set by a Tf in some scanned content, F1 fails
    // here and F2 passes.
    for (const auto& [category, name] : dropped) {
        const bool isDefault = category == "ColorSpace"
            && (name == "DefaultGray" || name == "DefaultRGB" || name == "DefaultCMYK");
        auto used = m_allUsed.find(category);
        if (isDefault || (used != m_allUsed.end() && used->second.contains(name)))
            mismatch("a resource");
    }
}

// Walks the source's keys, and the first branch that fits a key decides its rule. The order
// matters: a widget's Parent must be caught before the general Parent branch, which treats the
// entry as a link between annotations. The map leads from a source annotation's identity to its
// copy.
void PageCopyCheck::compareAnnotation(const SecondObject& source, const SecondObject& copy,
    int position, const std::unordered_map<Id, SecondObject>& annotations)
{
    const Entries sourceEntries = entries(source);
    const Entries copyEntries = entries(copy);
    const bool widget = readValue(source.get("Subtype")).isName("Widget");
    std::optional<std::string> type;
    if (widget)
        type = chainFieldType(source, false);
    // A signature widget, or one whose field type can't be found, doesn't count as a field widget.
    // Its copy must have lost Parent, V and DV.
    const bool fieldWidget = widget && type && *type != "Sig";

    for (const auto& [key, value] : copyEntries) {
        if (!sourceEntries.contains(key))
            mismatch("an annotation");
    }

    // The copy annotation that the map gives for a source value, when it gives one.
    auto mapped = [&](const Value& v) -> const SecondObject* {
        if (!v.isDict())
            return nullptr;
        auto it = annotations.find(v.id());
        return it == annotations.end() ? nullptr : &it->second;
    };

    for (const auto& [key, value] : sourceEntries) {
        const Value* copyValue = find(copyEntries, key);
        // The copy may leave out P, but a P that is there must lead to a copy of the page being
        // checked.
        if (key == "P") {
            if (copyValue && !isOnCopiedPage(*copyValue))
                mismatch("an annotation's page");
        } else if (key == "Parent" && fieldWidget) {
            if (!value.isDict() || !copyValue || !copyValue->isDict())
                mismatch("a field");
            compareField(value.object, copyValue->object);
        } else if (key == "Parent" && widget) {
            if (copyValue)
                mismatch("a field");
        } else if (key == "Parent" || key == "Popup" || key == "IRT") {
            // These links are compared by identity alone. The entry must lead to the mapped copy
            // of its target, or be gone when the target has none.
            if (const SecondObject* target = mapped(value)) {
                if (!copyValue || !copyValue->isDict() || copyValue->id() != target->identity())
                    mismatch("an annotation's note");
            } else if (copyValue) {
                mismatch("an annotation's note");
            }
        } else if (key == "RT") {
            // RT only qualifies IRT, so it is kept exactly when the IRT target was copied. A
            // missing copy value is pushed as an empty one, which makes compareValues report the
            // loss.
            const Value* irt = find(sourceEntries, "IRT");
            if (irt && mapped(*irt))
                push(value, copyValue ? *copyValue : Value(), Context::plain);
            else if (copyValue)
                mismatch("an annotation's note");
        } else if (key == "Dest") {
            compareDestination(value, copyValue ? std::optional<Value>(*copyValue) : std::nullopt);
        } else if (key == "A") {
            compareAction(value, copyValue ? std::optional<Value>(*copyValue) : std::nullopt);
        } else if (key == "FS") {
            // An attached file's specification may be dropped. When kept, it must be reduced to a
            // plain string with the file's name.
            if (copyValue && !namesSameFile(value, *copyValue))
                mismatch("a file's name");
        } else if (key == "V" || key == "DV") {
            if (fieldWidget)
                push(value, copyValue ? *copyValue : Value(), Context::plain);
            else if (copyValue)
                mismatch("a signature");
        } else if (key == "AP") {
            compareAppearance(value, copyValue);
        } else if (pdfkeys::annotationDropKeys().contains(key)) {
            if (copyValue)
                mismatch("an annotation's entry");
        } else if (copyValue) {
            push(value, *copyValue, Context::plain);
        } else if (!structuralValue(value) && !loggedUnknownKey(key, position)) {
            mismatch("an annotation's entry");
        }
    }

    if (fieldWidget) {
        // Several widgets can share one root field, so the set keeps each root in m_roots once.
        const SecondObject root = compareFieldChain(source, copy);
        if (m_rootSeen.insert(root.identity()).second)
            m_roots.push_back(root.identity());
    }
}

// A page may be copied more than once. With m_wanted holding 4, 2, 4 and m_page being 4, the pages
// at places 0 and 2 both pass and the one at place 1 fails.
bool PageCopyCheck::isOnCopiedPage(const Value& copyPage) const
{
    if (!copyPage.isDict())
        return false;
    const auto it = m_copyPages.find(copyPage.id());
    return it != m_copyPages.end() && m_wanted.at(static_cast<std::size_t>(it->second)) == m_page;
}

// The copy must hold a string, so a dictionary fails even when it names the same file. Against a
// source dictionary, a match with any one of its five name entries is enough.
bool PageCopyCheck::namesSameFile(const Value& source, const Value& copy)
{
    if (copy.kind != Value::Kind::string)
        return false;
    if (source.kind == Value::Kind::string)
        return source.bytes == copy.bytes;
    if (!source.isDict())
        return false;
    bool named = false;
    for (const char* key : { "UF", "F", "Unix", "DOS", "Mac" }) {
        const Value candidate = readValue(source.object.get(key));
        if (candidate.kind == Value::Kind::string && candidate.bytes == copy.bytes)
            named = true;
    }
    return named;
}

void PageCopyCheck::compareAppearance(const Value& source, const Value* copy)
{
    if (!source.isDict() || !copy || !copy->isDict())
        mismatch("an appearance");
    for (const auto& [state, unused] : entries(copy->object)) {
        if (state != "N" && state != "R" && state != "D")
            mismatch("an appearance");
    }
    // A state absent on both sides gives two nulls, which match. Keys below a state are free names
    // such as On or Off, so the map context makes every one of them count instead of checking them
    // against a key table.
    for (const char* state : { "N", "R", "D" })
        push(readValue(source.object.get(state)), readValue(copy->object.get(state)),
            Context::map);
}

bool PageCopyCheck::loggedUnknownKey(const std::string& key, int position) const
{
    // The log excuses only keys outside the writer's table. A known key that went missing fails
    // whatever the log says.
    if (pdfkeys::annotationKeys().contains(key))
        return false;
    const auto page = m_log.unknown.find(m_place);
    if (page == m_log.unknown.end())
        return false;
    const auto annotation = page->second.find(position);
    return annotation != page->second.end() && annotation->second.contains(key);
}

}  // namespace qw
