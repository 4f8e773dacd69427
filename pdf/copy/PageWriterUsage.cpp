// The drawing scan of the copied pages and the trimming of resource dictionaries to what that
// drawing uses.
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PDFKeyTables.h"
#include "pdf/copy/PageCopier.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"

namespace qw {

namespace {

using KeySet = pdfkeys::KeySet;

// Resource categories a trimmed dictionary keeps only the used names of.
const KeySet& trimmedCategories()
{
    static const KeySet s
        = pdfkeys::keySet("Font XObject ExtGState ColorSpace Pattern Shading Properties");
    return s;
}

// Categories whose resources the scan looks into, in this order; Properties never.
constexpr const char* kFollowed[]
    = { "XObject", "Pattern", "Font", "ExtGState", "Shading", "ColorSpace" };

// In use without being named by any operator.
const KeySet& defaultSpaces()
{
    static const KeySet s = pdfkeys::keySet("DefaultGray DefaultRGB DefaultCMYK");
    return s;
}

// Colour-space family names, which never name a resource.
const KeySet& spaceFamilies()
{
    static const KeySet s = pdfkeys::keySet("DeviceGray DeviceRGB DeviceCMYK G RGB CMYK I Indexed "
                                            "Pattern CalGray CalRGB Lab ICCBased Separation "
                                            "DeviceN");
    return s;
}

// Annotation parents climbed for default-appearance texts.
constexpr int kMaxAnnotationParents = 32;
// Limits of the recursive walks: hostile files can nest without end.
constexpr int kMaxResourceDepth = 8;
// Tested with > where the other two limits use >=: colour spaces are followed at depths 0 to 5,
// resources at 0 to 7 and appearances at 0 to 3.
constexpr int kMaxColorSpaceDepth = 5;
constexpr int kMaxAppearanceDepth = 4;
// Colorants looked at in one DeviceN colour space.
constexpr std::size_t kMaxColorants = 64;

}  // namespace

bool PageWriter::usedName(const std::string& category, const std::string& name) const
{
    // Names in this set count as used in every category.
    if (m_used.any.contains(name))
        return true;
    auto set = m_used.names.find(category);
    return set != m_used.names.end() && set->second.contains(name);
}

std::optional<Bytes> PageWriter::decodeForScan(
    const PDFDict& dict, std::int64_t from, std::int64_t to, std::int64_t num, std::int64_t gen)
{
    try {
        return m_src.streamData(dict, from, to, kScanCap, decodableFilters(), num, gen, true);
    } catch (const PDFError& e) {
        // Only an error that refuses this part becomes an empty result; every other one passes on
        // and ends the scan. The callers decide what an undecoded stream means for them.
        if (!e.refusesPart())
            throw;
        return std::nullopt;
    }
}

void PageWriter::scanBytes(Bytes bytes)
{
    const PDFBytes data = PDFBytes::fromBytes(std::move(bytes));
    // When the first scan returns false, the same bytes go through scanNames as well.
    if (!m_used.scan(data))
        m_used.scanNames(data);
}

void PageWriter::scanStream(
    const PDFDict& dict, std::int64_t from, std::int64_t to, std::int64_t num, std::int64_t gen)
{
    // An undecodable stream might use names the scan never sees, so the flag holds for the whole
    // copy and not just for one page: resourcesToWrite trims nothing once it is set.
    auto decoded = decodeForScan(dict, from, to, num, gen);
    if (!decoded) {
        m_unread = true;  // whole resources only from here on
        return;
    }
    scanBytes(std::move(*decoded));
}

// Must run before resourcesToWrite, which relies on the names gathered here. They go into one pool
// for all copied pages: a font name used on one page is also kept in another page's resources if
// it occurs there.
void PageWriter::collectPageUsage()
{
    const auto& pages = m_c.pages();
    for (std::size_t index = 0; index < m_wanted.size(); ++index) {
        const PDFSource::Page& page = pages.at(static_cast<std::size_t>(m_wanted[index]));
        PDFDict dict = page.own;
        for (const auto& entry : page.inherited.entries)
            dict.set(entry.key, entry.value);

        const auto contents = dict.lookup("Contents");
        for (const Part& part : contentParts(contents)) {
            // A stream shared by several pages is scanned once, which is enough because the names
            // are pooled.
            if (m_scannedStreams.insert(part.num).second)
                scanContentPart(part);
        }
        // Runs even if each part was scanned before, since another page may join the same streams
        // in a different order.
        scanJoinedContents(contents);
        queueResources(dict.lookup("Resources"));
        if (auto group = m_src.resolveDict(dict.lookup("Group")))
            useColorSpace(group->lookup("CS"), 0);

        for (const PDFObj& element : m_annotPages[index]) {
            auto annotation = follow(element);
            if (annotation && annotation->isDict())
                collectAnnotationUsage(*annotation->asDict());
        }
    }

    // The form's DA is the default for fields that have none, so no annotation scan would come
    // across it.
    if (!m_fieldRoots.empty() || !m_fieldNew.empty()) {
        if (auto catalog = m_src.resolveDict(m_src.trailer.lookup("Root"))) {
            if (auto form = m_src.resolveDict(catalog->lookup("AcroForm")))
                scanAppearanceText(form->lookup("DA"));
        }
    }
    followUsedResources();
}

void PageWriter::collectAnnotationUsage(const PDFDict& annotation)
{
    followAppearance(annotation.lookup("AP"), 0);
    if (auto mk = m_src.resolveDict(annotation.lookup("MK"))) {
        // The icons of a button are forms that no operator names, so they are followed directly
        // instead of waiting for a used name.
        for (const char* key : { "I", "RI", "IX" })
            followResource(mk->lookup(key), 0);
    }
    scanAppearanceText(annotation.lookup("DA"));
    PDFDict current = annotation;
    // DA is inherited along the field tree. Each level is scanned, not just the nearest with a DA,
    // which at most keeps more names. The bound also ends a chain of parents that loops.
    for (int i = 0; i < kMaxAnnotationParents; ++i) {
        const PDFObj* parent = current.find("Parent");
        if (!parent)
            break;
        auto next = m_src.resolveDict(*parent);
        if (!next)
            break;
        scanAppearanceText(next->lookup("DA"));
        current = std::move(*next);
    }
}

void PageWriter::followUsedResources()
{
    // Following a resource can name further resources: repeat until a pass adds nothing.
    for (bool progress = true; progress;) {
        progress = false;
        // The size is read anew each time because queueResources can append items while this loop
        // runs; they are then handled in the same pass.
        for (std::size_t item = 0; item < m_work.size(); ++item) {
            for (const char* category : kFollowed) {
                const PDFObj* entry = m_work[item].resources.find(category);
                if (!entry)
                    continue;
                auto resolved = m_src.resolve(*entry);
                if (!resolved || !resolved->isDict())
                    continue;
                // A copy: following a resource can grow m_work and move its items. For the same
                // reason entry isn't used past this point, and m_work[item] is indexed afresh.
                const PDFDict names = *resolved->asDict();
                const bool colorSpace = std::string_view(category) == "ColorSpace";
                for (const auto& named : names.entries) {
                    if (!usedName(category, named.key)
                        && !(colorSpace && defaultSpaces().contains(named.key)))
                        continue;
                    // Kept for each item, since Font/F1 in two resource dictionaries can be two
                    // different fonts. Each key counts as progress only once, which is what ends
                    // the outer loop.
                    if (!m_work[item].handled.insert(std::string(category) + "/" + named.key)
                             .second)
                        continue;
                    progress = true;
                    m_src.checkTime();
                    if (colorSpace)
                        useColorSpace(named.value, 0);
                    else
                        followResource(named.value, 0);
                }
            }
        }
    }
}

void PageWriter::scanContentPart(const Part& part)
{
    // Under a lone Flate filter the decoding is the trial inflation's own work: decoded first, the
    // stream is inflated once for both. A decoding that fails says nothing of the trial.
    if (isLoneFlate(part.dict)) {
        // Too much drawing refuses the copy, while a failed decoding only sets m_unread. The limit
        // is therefore tested on both paths, with the decoded size when there is one and by a
        // trial of its own when there isn't.
        if (auto decoded = decodeForScan(part.dict, part.from, part.to, part.num, part.gen)) {
            if (m_c.streamMayExceedInflated(part.dict, part.from, part.to, kScanCap,
                    static_cast<std::int64_t>(decoded->size())))
                throw PDFError::damaged("a page with far too much drawing");
            scanBytes(std::move(*decoded));
            return;
        }
        if (m_c.streamMayExceed(part.dict, part.from, part.to, kScanCap))
            throw PDFError::damaged("a page with far too much drawing");
        m_unread = true;  // as scanStream would find it: the same decoding fails again
        return;
    }
    // With other filters the decoded size can't stand in for the inflated one, so the trial runs
    // first and scanStream decodes separately.
    if (m_c.streamMayExceed(part.dict, part.from, part.to, kScanCap))
        throw PDFError::damaged("a page with far too much drawing");
    scanStream(part.dict, part.from, part.to, part.num, part.gen);
}

bool PageWriter::isLoneFlate(const PDFDict& dict)
{
    const PDFObj* filter = dict.find("Filter");
    // Decoding parameters can name a predictor, which changes the size after inflation; the
    // decoded size would then no longer be the inflated size that scanContentPart passes on.
    if (!filter || dict.find("DecodeParms") || dict.find("DP"))
        return false;
    return filter->isName("FlateDecode") || filter->isName("Fl");
}

std::vector<PageWriter::Part> PageWriter::contentParts(const std::optional<PDFObj>& contents)
{
    std::vector<Part> parts;
    if (!contents)
        return parts;
    std::vector<PDFObj> elements;
    auto resolved = m_src.resolve(contents);
    if (resolved && resolved->isArray())
        elements = *resolved->asArray();
    else
        elements.push_back(*contents);
    for (const PDFObj& element : elements) {
        // Direct elements and references to nothing add no part, but an object that exists and
        // isn't a stream ends the copy with an error.
        if (!element.isRef())
            continue;
        auto found = m_src.lookupObject(element.num(), element.gen());
        if (!found)
            continue;
        if (!found->stream || !found->value.isDict())
            throw PDFError::damaged("a page's contents");
        parts.push_back({ *found->value.asDict(), found->stream->from, found->stream->to,
            element.num(), element.gen() });
    }
    return parts;
}

void PageWriter::scanJoinedContents(const std::optional<PDFObj>& contents)
{
    const std::vector<Part> parts = contentParts(contents);
    // A single part has no seam, and scanContentPart has already dealt with it.
    if (parts.size() < 2)
        return;
    // A name selected at the end of one part may be used at the start of the next.
    Bytes joined;
    for (const Part& part : parts) {
        auto decoded = decodeForScan(part.dict, part.from, part.to, part.num, part.gen);
        // No flag is needed here: the scan of this part by itself has already set m_unread.
        if (!decoded)
            return;
        if (static_cast<std::int64_t>(joined.size() + decoded->size()) > kJoinedCap)
            return;
        joined.insert(joined.end(), decoded->begin(), decoded->end());
        // Keeps tokens of neighbouring parts apart: "/F1" followed by "12 Tf" would otherwise read
        // as the name F112.
        joined.push_back('\n');
    }
    scanBytes(std::move(joined));
}

void PageWriter::queueResources(const std::optional<PDFObj>& value)
{
    if (!value)
        return;
    // A shared dictionary is queued once, by object number. A direct one has no number and is
    // queued each time it turns up.
    if (value->isRef() && !m_queuedResources.insert(value->num()).second)
        return;
    auto resolved = m_src.resolve(value);
    if (resolved && resolved->isDict() && !resolved->asDict()->empty())
        m_work.push_back({ *resolved->asDict(), {} });
}

// Records the resource names a colour space refers to, going down through base, alternate and
// colorant spaces. The names land in m_used, so followUsedResources picks them up like names found
// in drawing.
void PageWriter::useColorSpace(const std::optional<PDFObj>& value, int depth)
{
    if (depth > kMaxColorSpaceDepth)
        return;
    auto resolved = m_src.resolve(value);
    if (!resolved)
        return;
    if (resolved->isRaw()) {
        auto name = resolved->name();
        if (name && !spaceFamilies().contains(*name))
            m_used.add("ColorSpace", *name);
    } else if (resolved->isDict()) {
        const PDFDict& d = *resolved->asDict();
        useColorSpace(d.lookup("Alternate"), depth + 1);
        useColorSpace(d.lookup("ColorSpace"), depth + 1);
        if (auto colorants = m_src.resolveDict(d.lookup("Colorants"))) {
            const std::size_t n = std::min(colorants->entries.size(), kMaxColorants);
            for (std::size_t i = 0; i < n; ++i)
                useColorSpace(colorants->entries[i].value, depth + 1);
        }
    } else if (resolved->isArray()) {
        const auto& elements = *resolved->asArray();
        // Five is the length of the longest family array, a DeviceN with attributes. Colorant
        // names pass through here as well and at worst keep a colour space of the same name.
        const std::size_t n = std::min<std::size_t>(elements.size(), 5);
        for (std::size_t i = 0; i < n; ++i) {
            const PDFObj& e = elements[i];
            if ((e.isRaw() && e.name()) || e.isArray() || e.isRef())
                useColorSpace(e, depth + 1);
        }
    }
}

// Sorts a resource by the entries of its dictionary and follows what it leads to: streams are
// scanned, their Resources queued and their colour spaces recorded. The order of the tests
// matters, because forms and tiling patterns are what remains at the end.
void PageWriter::followResource(const std::optional<PDFObj>& value, int depth)
{
    // Tested before the object is marked as followed, so one refused for its depth can still be
    // reached by a shorter way.
    if (!value || depth >= kMaxResourceDepth)
        return;
    PDFDict dict;
    bool isStream = false;
    std::int64_t from = 0, to = 0, num = -1, gen = 0;
    if (value->isRef()) {
        num = value->num();
        gen = value->gen();
        // Each object is followed once, which also ends cycles such as a form that leads back to
        // itself.
        if (!m_followedObjects.insert(num).second)
            return;
        auto found = m_src.lookupObject(num, gen);
        if (!found)
            return;
        // An object that is itself a reference costs one level, so a long chain of them ends at
        // the depth limit.
        if (found->value.isRef()) {
            followResource(found->value, depth + 1);
            return;
        }
        if (!found->value.isDict())
            return;
        dict = *found->value.asDict();
        if (found->stream) {
            isStream = true;
            from = found->stream->from;
            to = found->stream->to;
        }
    } else if (value->isDict()) {
        dict = *value->asDict();
    } else {
        return;
    }

    auto subtype = m_src.resolve(dict.lookup("Subtype"));
    // Has to come before the stream scan below: the data of an image is samples, not drawing.
    if (isStream && subtype && subtype->isName("Image")) {
        followImage(dict, depth);
        return;
    }
    if (dict.find("ShadingType")) {
        useColorSpace(dict.lookup("ColorSpace"), 0);
        return;
    }
    // A shading pattern has no drawing of its own. A tiling pattern, type 1, is a stream and goes
    // on to the scan at the end.
    if (auto type = m_src.resolve(dict.lookup("PatternType")); type && type->integer() == 2) {
        followResource(dict.lookup("Shading"), depth + 1);
        followResource(dict.lookup("ExtGState"), depth + 1);
        return;
    }
    // The glyphs of a Type3 font are content streams that take their names from the font's own
    // Resources.
    if (subtype && subtype->isName("Type3")) {
        scanGlyphProcedures(dict.lookup("CharProcs"));
        queueResources(dict.lookup("Resources"));
        return;
    }
    // Graphics states end here: the soft mask's group G is a form to scan, and Font is an array of
    // a font reference and a size, of which only the first matters. Other fonts normally have
    // neither entry and add nothing.
    if (!isStream) {
        if (auto mask = m_src.resolveDict(dict.lookup("SMask")))
            followResource(mask->lookup("G"), depth + 1);
        if (auto font = m_src.resolveArray(dict.lookup("Font")); font && !font->empty())
            followResource(font->front(), depth + 1);
        return;
    }
    // Only a reference can set isStream, so num is a real object number here and never the initial
    // -1.
    if (m_scannedStreams.insert(num).second)
        scanStream(dict, from, to, num, gen);
    queueResources(dict.lookup("Resources"));
    if (auto group = m_src.resolveDict(dict.lookup("Group")))
        useColorSpace(group->lookup("CS"), 0);
}

void PageWriter::followImage(const PDFDict& image, int depth)
{
    useColorSpace(image.lookup("ColorSpace"), 0);
    for (const char* key : { "SMask", "Mask" }) {
        const PDFObj* mask = image.find(key);
        // Masks that are images are streams and so always references; a Mask given as an array is
        // a range of colours and leads nowhere.
        if (mask && mask->isRef())
            followResource(*mask, depth + 1);
    }
    if (auto alternates = m_src.resolveArray(image.lookup("Alternates"))) {
        for (const PDFObj& element : *alternates) {
            auto alternate = follow(element);
            if (alternate && alternate->isDict())
                followResource(alternate->asDict()->lookup("Image"), depth + 1);
        }
    }
}

void PageWriter::scanGlyphProcedures(const std::optional<PDFObj>& charProcs)
{
    auto procs = m_src.resolveDict(charProcs);
    if (!procs)
        return;
    // Every procedure is scanned, whether or not its glyph is shown, as the scan doesn't track
    // which characters are drawn.
    for (const auto& entry : procs->entries) {
        const PDFObj& proc = entry.value;
        if (!proc.isRef())
            continue;
        if (!m_scannedStreams.insert(proc.num()).second)
            continue;
        auto found = m_src.lookupObject(proc.num(), proc.gen());
        if (found && found->stream && found->value.isDict())
            scanStream(*found->value.asDict(), found->stream->from, found->stream->to, proc.num(),
                proc.gen());
    }
}

void PageWriter::followAppearance(const std::optional<PDFObj>& value, int depth)
{
    if (!value || depth >= kMaxAppearanceDepth)
        return;
    if (value->isRef()) {
        auto found = m_src.lookupObject(value->num(), value->gen());
        // Checked before resolving, so that a stream's own dictionary isn't walked as if its
        // entries were appearance states. A check box goes from AP at depth 0 over N at 1 to the
        // stream of one state at 2.
        if (found && found->stream) {
            followResource(value, 0);
            return;
        }
    }
    auto resolved = m_src.resolve(value);
    if (!resolved || !resolved->isDict())
        return;
    for (const auto& e : resolved->asDict()->entries)
        followAppearance(e.value, depth + 1);
}

void PageWriter::scanAppearanceText(const std::optional<PDFObj>& value)
{
    auto resolved = m_src.resolve(value);
    if (!resolved || !resolved->isRaw())
        return;
    // The string holds operators, as in "/Helv 12 Tf", so its decoded bytes are scanned like page
    // content.
    if (auto bytes = resolved->stringBytes())
        scanBytes(std::move(*bytes));
}

// Returns the trimmed dictionary, or the whole one where that brings in nothing of pages left out,
// or throws. index is a position in m_wanted, not a page number, and is read only when forObject
// is false.
PDFDict PageWriter::resourcesToWrite(const PDFDict& resources, int index, bool forObject)
{
    if (!m_unread && m_trim) {
        PDFDict out;
        for (const auto& e : resources.entries) {
            if (trimmedCategories().contains(e.key)) {
                auto category = m_src.resolve(e.value);
                // A category that isn't a dictionary is left out, as is one with no used name.
                if (!category || !category->isDict())
                    continue;
                const bool colorSpace = e.key == "ColorSpace";
                PDFDict kept;
                for (const auto& entry : category->asDict()->entries) {
                    if (usedName(e.key, entry.key)
                        || (colorSpace && defaultSpaces().contains(entry.key)))
                        kept.entries.push_back(entry);
                }
                if (!kept.empty())
                    out.entries.push_back({ e.key, e.raw, PDFObj::dict(std::move(kept)) });
            } else if (e.key == "ProcSet" || !e.value.containsReference()) {
                out.entries.push_back(e);
            }
        }
        return out;
    }
    // A set, because a page may be wanted twice: {0, 0, 1} of a three-page source counts as 2, so
    // not every page is copied and the test fails.
    const std::set<int> distinct(m_wanted.begin(), m_wanted.end());
    if (static_cast<int>(distinct.size()) >= m_c.pageCount()) {
        m_log.trimmed = false;
        return resources;
    }
    if (!forObject && m_c.ownsResources(m_wanted[static_cast<std::size_t>(index)])) {
        m_log.trimmed = false;
        return resources;
    }
    // Neither trimming nor copying the whole is possible here, so the copy is refused rather than
    // made with resources of other pages.
    throw PDFError::damaged("a page whose drawing can't be followed");
}

}  // namespace qw
