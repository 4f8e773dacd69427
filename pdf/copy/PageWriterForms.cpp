// The form fields above copied widgets, and the copy's own form dictionary listing only them.
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PDFKeyTables.h"
#include "pdf/copy/PageCopier.h"
#include "pdf/copy/WriterTokens.h"
#include "pdf/reader/PDFError.h"

namespace qw {

using writertokens::refText;

// Gives each field node above a copied widget an object number, writes those nodes with their
// links cut down to what was copied, and builds a form dictionary from the top nodes. The climb
// here needs m_annotNew filled beforehand; it fills m_fieldNew, m_fieldOrder and m_fieldRoots.
// Writing a field relies on that, because m_fieldNew.at() throws for a node never collected. The
// form lists the roots in the order they were first met, and picks its fonts from m_used, so both
// must be complete before it is made.
void PageWriter::collectFields()
{
    for (const auto& list : m_annotPages) {
        for (const PDFObj& element : list) {
            if (!element.isRef() || !m_annotNew.contains(element.num()))
                continue;
            auto annotation = follow(element);
            if (!annotation || !annotation->isDict())
                continue;
            const PDFDict& widget = *annotation->asDict();
            auto subtype = m_src.resolve(widget.lookup("Subtype"));
            if (!subtype || !subtype->isName("Widget"))
                continue;
            // A widget with no type anywhere up its chain yields no field; the object number lets
            // the lookup use the form's /Kids tree when /Parent is missing.
            auto type = fieldType(widget, element.num());
            if (!type || *type == "Sig")
                continue;  // signature fields stay with the signed source

            // Every node on the path to the root field comes along, unnamed ones included.
            std::int64_t current = element.num();
            PDFDict dict = widget;
            // Climbs until no usable parent is left, and `current` ends as the root. With widget
            // 10 under 7 under 3, nodes 7 and 3 get numbers and 3 is the root; a second widget
            // under 7 climbs the same path and adds nothing.
            for (int step = 0; step < kMaxFieldDepth; ++step) {
                const auto parent = fieldParent(dict, current);
                if (!parent || !parent->isRef())
                    break;
                auto parentDict = follow(*parent);
                if (!parentDict || !parentDict->isDict())
                    break;
                const std::int64_t p = parent->num();
                // A copied annotation already has its number in m_annotNew and must not get a
                // second one as a field, so the branch ends at the node below it.
                if (m_annotNew.contains(p) || m_c.firstIndex().contains(p))
                    break;
                if (!m_fieldNew.contains(p)) {
                    m_fieldNew.emplace(p, allocate());
                    m_fieldOrder.emplace_back(p, parent->gen());
                }
                // A node naming itself as parent ends the climb here; a longer circle runs until
                // the step limit.
                if (p == current)
                    break;
                current = p;
                dict = *parentDict->asDict();
            }
            // A widget without a parent is its own root, which is why a root may have its number
            // in m_annotNew instead of m_fieldNew.
            if (m_rootSeen.insert(current).second)
                m_fieldRoots.push_back(current);
        }
    }
}

// An explicit /Parent wins over the tree even when it isn't a reference, so callers must test what
// they get. Without an object number the tree can't be searched and the answer is none.
std::optional<PDFObj> PageWriter::fieldParent(const PDFDict& node, std::optional<std::int64_t> num)
{
    if (const PDFObj* parent = node.find("Parent"))
        return *parent;
    if (!num)
        return std::nullopt;
    const auto& tree = treeParents();
    if (auto it = tree.find(*num); it != tree.end())
        return it->second;
    return std::nullopt;
}

// Maps each child's source number to a reference to its parent, by walking down from the form's
// /Fields. The map is put in place before the walk, so a source without a form leaves an empty map
// and isn't searched again.
const std::unordered_map<std::int64_t, PDFObj>& PageWriter::treeParents()
{
    if (m_treeParents)
        return *m_treeParents;
    m_treeParents.emplace();
    auto& parents = *m_treeParents;
    auto catalog = m_src.resolveDict(m_src.trailer.lookup("Root"));
    auto form = catalog ? m_src.resolveDict(catalog->lookup("AcroForm")) : std::nullopt;
    auto fields = form ? m_src.resolveArray(form->lookup("Fields")) : std::nullopt;
    if (!fields)
        return parents;
    // Each node once, at most kMaxFieldDepth levels down: a tree that lists a child under several
    // parents is walked in time linear in its nodes. A child keeps the first parent met.
    std::vector<std::pair<PDFObj, int>> stack;
    std::unordered_set<std::int64_t> seen;
    // All roots are marked seen before any kid is read, so a root never gets a parent. With
    // /Fields [5 8] and 5 listing kids 8 and 9, only 9 is mapped to 5. Pushing in reverse makes
    // the stack pop in the listed order.
    for (auto it = fields->rbegin(); it != fields->rend(); ++it)
        if (it->isRef() && seen.insert(it->num()).second)
            stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        m_src.checkTime();
        // Roots have depth 0, so nodes at depth 63 can still be recorded as children but their own
        // kids aren't read.
        if (depth + 1 >= kMaxFieldDepth)
            continue;
        auto dict = m_src.resolveDict(node);
        auto kids = dict ? m_src.resolveArray(dict->lookup("Kids")) : std::nullopt;
        if (!kids)
            continue;
        for (auto it = kids->rbegin(); it != kids->rend(); ++it) {
            if (!it->isRef() || !seen.insert(it->num()).second)
                continue;
            parents.emplace(it->num(), node);
            stack.emplace_back(*it, depth + 1);
        }
    }
    return parents;
}

// Rebuilds /Parent and /Kids from the copy's numbers and passes other entries through the list of
// allowed keys. Those two are handled first, so that list has no say over them.
void PageWriter::writeField(std::int64_t num, std::int64_t gen)
{
    beginObject(m_fieldNew.at(num));
    auto found = m_src.lookupObject(num, gen);
    // The number is already handed out and other objects may refer to it, so an unreadable field
    // still gets an object, holding null.
    if (!found || !found->value.isDict()) {
        put("null\nendobj\n");
        flush(false);
        return;
    }
    const PDFDict& field = *found->value.asDict();
    put("<<");
    for (const auto& e : field.entries) {
        const PDFObj& v = e.value;
        if (e.key == "Parent") {
            if (v.isRef() && m_fieldNew.contains(v.num())) {
                put("/Parent ");
                put(refText(m_fieldNew.at(v.num())));
                put("\n");
            }
        } else if (e.key == "Kids") {
            auto kids = m_src.resolveArray(v);
            put("/Kids [");
            bool first = true;
            for (const PDFObj& kid : kids ? *kids : std::vector<PDFObj> {}) {
                if (!kid.isRef())
                    continue;
                // A kid may be a widget or a deeper field, so both maps are asked. With kids 10,
                // 11 and 12 and no number for 11, two references are written; if none is left the
                // array stays, empty.
                std::optional<std::int64_t> number;
                if (auto a = m_annotNew.find(kid.num()); a != m_annotNew.end())
                    number = a->second;
                else if (auto f = m_fieldNew.find(kid.num()); f != m_fieldNew.end())
                    number = f->second;
                if (!number)
                    continue;  // a widget or field of a page left out
                if (!first)
                    put(" ");
                first = false;
                put(refText(*number));
            }
            put("]\n");
        } else if (!pdfkeys::fieldKeys().contains(e.key)) {
            // actions, structure and the like stay behind
        } else if (e.key == "TU" && hasKidFields(field)) {
            // a group's tooltip names its whole family, most of which may be left out
        } else {
            put(e.raw.token());
            put(" ");
            writeValue(v, false);
            put("\n");
        }
    }
    put(">>\nendobj\n");
    flush(false);
}

// Tells a group of fields from a field that merely has several widgets: a kid with its own /T is a
// field, one without is just another appearance of this field. The first named kid settles it.
bool PageWriter::hasKidFields(const PDFDict& field)
{
    auto kids = m_src.resolve(field.lookup("Kids"));
    if (!kids || !kids->isArray())
        return false;
    for (const PDFObj& kid : *kids->asArray()) {
        auto target = follow(kid);
        if (target && target->isDict() && target->asDict()->find("T"))
            return true;
    }
    return false;
}

// Gives none when no field was collected or the source has no form dictionary to take defaults
// from.
std::optional<PDFDict> PageWriter::makeForm()
{
    if (m_fieldRoots.empty())
        return std::nullopt;
    auto catalog = m_src.resolveDict(m_src.trailer.lookup("Root"));
    if (!catalog)
        return std::nullopt;
    auto source = m_src.resolveDict(catalog->lookup("AcroForm"));
    if (!source)
        return std::nullopt;

    PDFDict form;
    std::vector<PDFObj> fields;
    for (std::int64_t root : m_fieldRoots) {
        if (auto a = m_annotNew.find(root); a != m_annotNew.end())
            fields.push_back(PDFObj::rawText(refText(a->second)));
        else if (auto f = m_fieldNew.find(root); f != m_fieldNew.end())
            fields.push_back(PDFObj::rawText(refText(f->second)));
    }
    form.append("Fields", PDFObj::array(std::move(fields)));

    for (const char* key : { "DA", "Q", "NeedAppearances" }) {
        // Values are stored direct; one that still holds a reference would carry a source object
        // number, meaningless in the copy, so it is left out.
        auto v = m_src.resolve(source->lookup(key));
        if (v && !v->containsReference())
            form.append(key, *v);
    }

    // Only the default fonts the copy's drawing names; other resources and keys (signature flags,
    // calculation order, XFA) describe the whole source form.
    if (auto resources = m_src.resolveDict(source->lookup("DR"))) {
        if (auto fonts = m_src.resolveDict(resources->lookup("Font"))) {
            PDFDict kept;
            for (const auto& e : fonts->entries) {
                // The name stays as the source has it, because default appearance strings select
                // fonts by name; just the references in the value are renumbered.
                if (m_used.uses("Font", e.key))
                    kept.entries.push_back({ e.key, e.raw, renumbered(e.value) });
            }
            if (!kept.empty()) {
                PDFDict dr;
                dr.append("Font", PDFObj::dict(std::move(kept)));
                form.append("DR", PDFObj::dict(std::move(dr)));
            }
        }
    }
    return form;
}

}  // namespace qw
