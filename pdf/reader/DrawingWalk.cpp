/*
 * Follows resource names from one content stream into the forms, tiling patterns, soft-mask groups
 * and Type 3 glyphs they lead to, adding up unknown operators and uses of missing resources in
 * errors. walkResources looks names up and passes each stream to walkStream, which decodes it,
 * runs walkContent and calls walkResources again one level deeper. False means something couldn't
 * be followed and travels straight up through both. The visited set holds the objects on the
 * current path and stops circles, while known keeps finished error counts by object number for
 * reuse.
 */
#include "pdf/reader/DrawingWalk.h"

#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"

namespace qw {

namespace {

// Returns a copy, so that a number added for one branch is not seen by its siblings: two forms may
// both draw a third.
std::set<std::int64_t> with(const std::set<std::int64_t>& visited, std::int64_t num)
{
    std::set<std::int64_t> out = visited;
    out.insert(num);
    return out;
}

}  // namespace

// A missing category, or one that is not a dictionary, gives none, and callers then treat it as
// holding no names.
std::optional<PDFDict> DrawingWalk::category(
    const std::optional<PDFDict>& resources, std::string_view key)
{
    if (!resources)
        return std::nullopt;
    const auto value = src.resolve(resources->lookup(key));
    if (!value || !value->asDict())
        return std::nullopt;
    return *value->asDict();
}

std::int64_t DrawingWalk::missingUses(
    const std::map<std::string, std::map<std::string, int>>& counts,
    const std::optional<PDFDict>& resources)
{
    std::int64_t missing = 0;
    for (const auto& [cat, uses] : counts) {
        const auto dict = category(resources, cat);
        for (const auto& [name, n] : uses) {
            const PDFObj* value = dict ? dict->find(name) : nullptr;
            // Adds the number of uses, not of names: a missing XObject drawn three times adds 3.
            // Without the category's dictionary, all its names count as missing.
            if (!value || value->isNull())
                missing += n;
        }
    }
    return missing;
}

bool DrawingWalk::walkResources(const DrawingUse& use, const std::optional<PDFDict>& resources,
    int depth, const std::set<std::int64_t>& visited)
{
    // Also ends circles the visited set can't see, such as those through a font written directly,
    // which has no object number.
    if (depth >= kMaxDepth)
        return false;
    // Comes before the early return, since a stream without names can still hold unknown
    // operators.
    errors += use.unknown;
    if (!use.hasNames())
        return true;
    errors += missingUses(use.counts, resources);

    if (!use.xobjects.empty()) {
        if (const auto dict = category(resources, "XObject")) {
            for (const std::string& name : use.xobjects) {
                const PDFObj* value = dict->find(name);
                if (!value || value->isNull())
                    continue;
                // A stream is always an indirect object, so a direct value here can't be followed.
                // A name without a value was already counted by missingUses and is passed over.
                if (!value->isRef())
                    return false;
                const auto found = src.lookupObject(value->num(), value->gen());
                if (!found || !found->value.asDict() || !found->stream)
                    continue;
                const auto subtype = src.resolve(found->value.asDict()->lookup("Subtype"));
                if (!subtype || !subtype->isName("Form"))
                    continue;
                if (!walkStream(
                        value->num(), value->gen(), *found, false, resources, depth, visited))
                    return false;
            }
        }
    }

    if (!use.patterns.empty()) {
        if (const auto dict = category(resources, "Pattern")) {
            for (const std::string& name : use.patterns) {
                const PDFObj* value = dict->find(name);
                // A direct value is skipped, not refused, since a shading pattern may be a plain
                // dictionary with no content to walk.
                if (!value || !value->isRef())
                    continue;
                const auto found = src.lookupObject(value->num(), value->gen());
                if (!found || !found->value.asDict() || !found->stream)
                    continue;
                const auto type = src.resolve(found->value.asDict()->lookup("PatternType"));
                // Only tiling patterns, type 1, have a content stream. The token is examined too,
                // so a type written as 1.0 is skipped.
                if (!type || type->integer() != 1 || !type->isRaw()
                    || type->token().find('.') != std::string_view::npos)
                    continue;
                if (!walkStream(
                        value->num(), value->gen(), *found, false, resources, depth, visited))
                    return false;
            }
        }
    }

    if (!use.extGStates.empty()) {
        if (const auto dict = category(resources, "ExtGState")) {
            for (const std::string& name : use.extGStates) {
                const PDFObj* entry = dict->find(name);
                if (!entry)
                    continue;
                std::optional<PDFObj> value = *entry;
                // Follows a chain of references one at a time; after kMaxLookups steps it throws
                // instead of looping on. A target that isn't found ends the chain with no value.
                for (int lookups = 0; value && value->isRef(); ++lookups) {
                    if (lookups == kMaxLookups)
                        throw PDFError::damaged("references in a circle");
                    const auto found = src.lookupObject(value->num(), value->gen());
                    value = found ? std::optional<PDFObj>(found->value) : std::nullopt;
                }
                if (!value || value->isNull() || !value->asDict())
                    continue;
                const auto softMask = src.resolve(value->asDict()->lookup("SMask"));
                // A soft mask given as a name, such as None, has no group to walk.
                if (!softMask || !softMask->asDict())
                    continue;
                const auto group = softMask->asDict()->lookup("G");
                if (!group || !group->isRef())
                    continue;
                const auto found = src.lookupObject(group->num(), group->gen());
                if (!found || !found->value.asDict() || !found->stream)
                    continue;
                if (!walkStream(
                        group->num(), group->gen(), *found, false, resources, depth, visited))
                    return false;
            }
        }
    }

    if (!use.fonts.empty()) {
        if (const auto dict = category(resources, "Font")) {
            for (const std::string& name : use.fonts) {
                const PDFObj* value = dict->find(name);
                if (!value)
                    continue;
                const auto font = src.resolve(*value);
                if (!font || !font->asDict())
                    continue;
                const PDFDict& fontDict = *font->asDict();
                const auto subtype = src.resolve(fontDict.lookup("Subtype"));
                if (!subtype || !subtype->isName("Type3"))
                    continue;
                // Fonts share the visited set with streams, so a glyph that shows text in its own
                // font doesn't enter it again.
                if (value->isRef() && visited.count(value->num()))
                    continue;
                const auto procs = src.resolveDictUncached(fontDict.lookup("CharProcs"));
                const auto fontResources = src.resolveDictUncached(fontDict.lookup("Resources"));
                if (!procs)
                    continue;
                const std::set<std::int64_t> inside
                    = value->isRef() ? with(visited, value->num()) : visited;
                // Glyphs use the font's own resources where given, otherwise those of the content
                // that selected the font.
                const std::optional<PDFDict>& glyphResources
                    = fontResources ? fontResources : resources;
                // Walks every glyph procedure, not just the ones shown, since the walk doesn't
                // record which characters a string uses.
                for (const auto& entry : procs->entries) {
                    if (!entry.value.isRef())
                        return false;
                    const auto found = src.lookupObject(entry.value.num(), entry.value.gen());
                    if (!found || !found->value.asDict() || !found->stream)
                        continue;
                    if (!walkStream(entry.value.num(), entry.value.gen(), *found, true,
                            glyphResources, depth, inside))
                        return false;
                }
            }
        }
    }
    return true;
}

bool DrawingWalk::walkStream(std::int64_t num, std::int64_t gen, const PDFSource::Found& found,
    bool glyph, const std::optional<PDFDict>& fallback, int depth,
    const std::set<std::int64_t>& visited)
{
    // The stored count is added again for each further place that uses the stream, without
    // decoding it a second time or spending budget.
    if (const auto it = known.find(num); it != known.end()) {
        errors += it->second;
        return true;
    }
    if (visited.count(num))
        return true;  // the stream draws itself, directly or through others
    // Charged once per stream decoded. The test follows the decrement, so a budget of 3 lets two
    // streams through and throws on the third.
    --budget;
    ++reads;
    if (budget <= 0)
        throw TooMuch();
    src.checkTime();

    const PDFDict& dict = *found.value.asDict();
    std::optional<Bytes> data;
    // A decoding error makes just this walk fail, but a cancellation must stop the whole job. The
    // walkContent call stays outside the try, so what its time check throws also passes through.
    try {
        data = src.streamData(dict, found.stream->from, found.stream->to, kStreamCap,
            decodableFilters(), num, gen, false);
    } catch (const PDFError& e) {
        if (e.kind() == PDFError::Kind::cancelled)
            throw;
        return false;
    }
    if (!data)
        return false;

    DrawingUse use;
    const Bytes parts[] = { std::move(*data) };
    const auto nesting = walkContent(parts, use, [this] { src.checkTime(); });
    // Marked content left open is refused everywhere, open text only in a glyph. Unbalanced q and
    // Q are accepted.
    if (!nesting || nesting->marked > 0 || (glyph && nesting->inText))
        return false;

    std::optional<PDFDict> own;
    // A glyph's own Resources entry is not consulted; its names are looked up in the fallback,
    // which already holds the font's choice.
    if (!glyph)
        own = src.resolveDict(dict.lookup("Resources"));
    // Taken before walkResources, which also adds this stream's unknown operators, so the
    // difference covers the stream and everything below it.
    const std::int64_t before = errors;
    if (!walkResources(use, own ? own : fallback, depth + 1, with(visited, num)))
        return false;
    // Stored only when the caller's resources played no part. A form that borrows the fallback
    // could give another count elsewhere, so it is walked again each time.
    if (own || !use.hasNames())
        known[num] = errors - before;
    return true;
}

}  // namespace qw
