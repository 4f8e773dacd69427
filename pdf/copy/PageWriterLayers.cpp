// The copy's layer properties: only the layers its pages use, with their default states, groups,
// usage events and display order.
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PageCopier.h"
#include "pdf/copy/WriterTokens.h"

#include <algorithm>

namespace qw {

using writertokens::refText;
using writertokens::isStringToken;

// Builds the copy's layer properties by filtering each list of the source through m_log.objects,
// which maps source numbers to copy numbers. The layers must therefore have been copied before
// this runs; one without a number there is treated as left behind. Lists that end up empty are
// dropped, and with no copied layer at all the result is none. The display order is nested, so it
// goes through a recursive rewrite, while the other lists are flat or one level deep.
std::optional<PDFDict> PageWriter::writeOCProperties(const PDFDict& sourceCatalog)
{
    auto properties = m_src.resolveDict(sourceCatalog.lookup("OCProperties"));
    if (!properties)
        return std::nullopt;

    // The copied layers of a list, in the list's order, as the copy's references.
    auto copied = [&](const std::vector<PDFObj>& list) {
        // With list [4 9 12], where 4 became 20 and 12 became 21, the result refers to 20 and 21.
        // Direct elements are skipped, since they have no object number to look up.
        std::vector<PDFObj> out;
        for (const PDFObj& element : list) {
            if (!element.isRef())
                continue;
            auto number = m_log.objects.find(element.num());
            if (number != m_log.objects.end())
                out.push_back(PDFObj::rawText(refText(number->second)));
        }
        return out;
    };
    // Resolving first turns an indirect value into a direct one. A value with references inside is
    // omitted, because nothing here renumbers them.
    auto plainValue = [&](const PDFDict& from, const char* key, PDFDict& into) {
        auto value = m_src.resolve(from.lookup(key));
        if (value && !value->containsReference())
            into.append(key, *value);
    };

    auto layers = m_src.resolveArray(properties->lookup("OCGs"));
    std::vector<PDFObj> ocgs = copied(layers ? *layers : std::vector<PDFObj> {});
    if (ocgs.empty())
        return std::nullopt;

    PDFDict config;
    if (auto source = m_src.resolveDict(properties->lookup("D"))) {
        for (const char* key : { "BaseState", "Intent", "ListMode" })
            plainValue(*source, key, config);
        // These lists name single layers, so removing those left behind doesn't alter the state of
        // the ones kept.
        for (const char* key : { "ON", "OFF", "Locked" }) {
            if (auto list = m_src.resolveArray(source->lookup(key))) {
                auto kept = copied(*list);
                if (!kept.empty())
                    config.append(key, PDFObj::array(std::move(kept)));
            }
        }
        if (auto groups = m_src.resolveArray(source->lookup("RBGroups"))) {
            std::vector<PDFObj> kept;
            for (const PDFObj& element : *groups) {
                // A group may be an array in place or a reference to one. If 4 and 12 were copied,
                // group [4 9] shrinks to one member and goes, while [12 4] stays.
                auto group = follow(element);
                if (!group || !group->isArray())
                    continue;
                auto members = copied(*group->asArray());
                if (members.size() >= 2)  // one layer left alone is no choice
                    kept.push_back(PDFObj::array(std::move(members)));
            }
            if (!kept.empty())
                config.append("RBGroups", PDFObj::array(std::move(kept)));
        }
        if (auto usages = m_src.resolveArray(source->lookup("AS"))) {
            std::vector<PDFObj> kept;
            for (const PDFObj& element : *usages) {
                auto usage = follow(element);
                if (!usage || !usage->isDict())
                    continue;
                const PDFDict& usageDict = *usage->asDict();
                // A usage entry acts on the layers it lists, so without a copied one it has
                // nothing to switch and is dropped along with its event.
                auto list = m_src.resolveArray(usageDict.lookup("OCGs"));
                auto members = copied(list ? *list : std::vector<PDFObj> {});
                if (members.empty())
                    continue;
                PDFDict out;
                plainValue(usageDict, "Event", out);
                plainValue(usageDict, "Category", out);
                out.append("OCGs", PDFObj::array(std::move(members)));
                kept.push_back(PDFObj::dict(std::move(out)));
            }
            if (!kept.empty())
                config.append("AS", PDFObj::array(std::move(kept)));
        }
        if (auto order = m_src.resolveArray(source->lookup("Order"))) {
            auto kept = rewriteOrder(*order, 0);
            if (!kept.empty())
                config.append("Order", PDFObj::array(std::move(kept)));
        }
    }

    PDFDict out;
    out.append("OCGs", PDFObj::array(std::move(ocgs)));
    // /D is written even when it is empty, since the format requires a default configuration
    // beside /OCGs.
    out.append("D", PDFObj::dict(std::move(config)));
    return out;
}

// Returns the order with source layers replaced by the copy's and emptied groups removed. With 4
// and 12 copied but not 9, [(Plan) 4 [(Walls) 9] 12] keeps its label and both layers; the inner
// group is reduced to (Walls) and disappears.
std::vector<PDFObj> PageWriter::rewriteOrder(const std::vector<PDFObj>& elements, int depth)
{
    std::vector<PDFObj> out;
    for (const PDFObj& element : elements) {
        if (element.isRef()) {
            // A reference that isn't found here may still lead to a group stored as its own
            // object, so it falls through to the next test. A layer left behind ends there, as it
            // resolves to something other than an array.
            if (auto number = m_log.objects.find(element.num()); number != m_log.objects.end()) {
                out.push_back(PDFObj::rawText(refText(number->second)));
                continue;
            }
        }
        if (element.isRef() || element.isArray()) {
            // Groups met at depth 0 to 29 are entered, so the recursion reaches depth 30 at most.
            // This also ends a group that contains itself.
            if (depth > kMaxOrderDepth)
                continue;
            auto group = follow(element);
            if (!group || !group->isArray())
                continue;
            auto nested = rewriteOrder(*group->asArray(), depth + 1);
            // all_of is true for an empty list, so this one test covers empty groups as well.
            const bool labelOnly = std::all_of(nested.begin(), nested.end(), isStringToken);
            if (!labelOnly)  // an empty group, or a label whose layers all stayed behind
                out.push_back(PDFObj::array(std::move(nested)));
            continue;
        }
        // A string is taken as long as nothing has been kept before it; later strings and other
        // direct values are dropped.
        if (isStringToken(element) && out.empty())
            out.push_back(element);  // the group's label
    }
    return out;
}

}  // namespace qw
