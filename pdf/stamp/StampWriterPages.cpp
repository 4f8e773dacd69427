// The objects written for each stamped page: its form, its two content streams and its new page
// object.
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/PageRecord.h"
#include "pdf/stamp/StampWriter.h"

namespace qw {

namespace {

// The page's content calls the form by this resource name; chooseName adds a number when the page
// already uses it.
const std::string kFormName = "Vellumtag";

std::string decimal(std::int64_t n)
{
    return std::to_string(n);
}

// Picks a name the page's /XObject dictionary doesn't hold yet, because a repeated key would leave
// one of the two objects out of reach. With Vellumtag and Vellumtag1 taken, k = 1 fails and k = 2
// returns Vellumtag2.
std::string chooseName(const std::optional<PDFDict>& xobjects)
{
    const auto taken = [&](const std::string& name) {
        return xobjects && xobjects->find(name) != nullptr;
    };
    if (!taken(kFormName))
        return kFormName;
    for (std::int64_t k = 1;; ++k) {
        const std::string name = kFormName + decimal(k);
        if (!taken(name))
            return name;
    }
}

// The overlay page's drawing: exactly one stream, reached through a reference.
PDFSource::Found overlayDrawing(PDFSource& overlay, const PDFSource::Page& overlayPage)
{
    // Resolving serves only to spot an array. For a single stream `contents` must stay the
    // reference, since the stream is looked up by object number below. An array of one is
    // unwrapped to its element; an empty or longer one becomes nullopt and is refused.
    std::optional<PDFObj> contents = overlayPage.own.lookup("Contents");
    if (const auto value = overlay.resolve(contents); value && value->isArray()) {
        contents = value->asArray()->size() == 1
            ? std::optional<PDFObj>(value->asArray()->front())
            : std::nullopt;
    }
    if (!contents || !contents->isRef())
        throw PDFError::damaged("the stamp's drawing");
    auto drawing = overlay.lookupObject(contents->num(), 0);
    if (!drawing || !drawing->value.isDict() || !drawing->stream)
        throw PDFError::damaged("the stamp's drawing");
    return std::move(*drawing);
}

}  // namespace

// Finds whose number and generation a value's strings belong to. The source's own table wins over
// the caller's `gen`: a packed object gets generation 0 and `plain`, one at an offset gets the
// generation recorded there. Other objects keep the numbers passed in.
StampWriter::Home StampWriter::objectHome(std::int64_t num, std::int64_t gen) const
{
    const auto it = src.places.find(num);
    if (it != src.places.end()) {
        if (it->second.kind == PDFSource::Place::Kind::packed)
            return { num, 0, true };
        if (it->second.kind == PDFSource::Place::Kind::offset)
            return { num, it->second.b, false };
    }
    return { num, gen, false };
}

// Uses the page's own /Resources or else the nearest ancestor's, and reports the object that holds
// the strings. If page 12 has none and its parent 3 says /Resources 7 0 R, the home is object 7;
// were the dictionary written directly in 3, it would be 3.
StampWriter::Resources StampWriter::inheritedResources(
    std::int64_t num, std::int64_t gen, const PDFDict& own)
{
    std::optional<PDFObj> used;
    Home holder { num, gen, false };
    const PDFObj* r = own.find("Resources");
    // A null entry counts as absent in PDF, so the search goes on to the parents.
    if (r && !(r->isRaw() && r->isNull())) {
        used = *r;
    } else {
        std::optional<PDFObj> parent = own.lookup("Parent");
        // The limit also ends the climb when /Parent references form a loop.
        for (int k = 0; k < kMaxAncestors && parent && parent->isRef(); ++k) {
            const PDFObj ref = *parent;
            const auto node = src.resolve(ref);
            if (!node || !node->isDict())
                break;
            const PDFObj* nr = node->asDict()->find("Resources");
            if (nr && !(nr->isRaw() && nr->isNull())) {
                used = *nr;
                holder = { ref.num(), ref.gen(), false };
                break;
            }
            parent = node->asDict()->lookup("Parent");
        }
        // With no entries, writePageResources still writes a dictionary, holding just the form.
        if (!used)
            return { std::nullopt, objectHome(num, gen) };
    }
    if (const auto* d = used->asDict())
        return { *d, objectHome(holder.num, holder.gen) };
    if (used->isRef()) {
        const auto v = src.resolve(*used);
        if (v && v->isDict())
            return { *v->asDict(), objectHome(used->num(), used->gen()) };
        return { std::nullopt, objectHome(used->num(), used->gen()) };
    }
    return { std::nullopt, objectHome(holder.num, holder.gen) };
}

// Copies the existing entries into the page object and adds the form last. `name` must come from
// chooseName on the same dictionary, or the added key could repeat one. `home` says where the
// strings come from, `num` and `gen` where they go.
void StampWriter::writeXObjects(const std::optional<PDFDict>& existing, const Home& home,
    const std::string& name, std::int64_t form, std::int64_t num, std::int64_t gen)
{
    append("/XObject <<");
    if (existing) {
        bool skip = faultIs(StampFault::Kind::dropXObject);
        for (const auto& e : existing->entries) {
            if (skip) {
                skip = false;
                continue;
            }
            writeSourceValue(e.raw, home, num, gen);
            append(" ");
            writeSourceValue(e.value, home, num, gen);
            append("\n");
        }
    }
    append("/" + name + " " + decimal(form) + " 0 R>>\n");
}

// A direct /XObject dictionary shares the holder of the resources around it, while a referenced
// one is its own holder. A value that isn't a dictionary leaves `entries` empty, so the form
// becomes the only entry.
StampWriter::XObjects StampWriter::pageXObjects(const Resources& resources)
{
    XObjects xobjects { std::nullopt, resources.home };
    if (!resources.entries)
        return xobjects;
    if (const PDFObj* entry = resources.entries->find("XObject")) {
        if (const auto value = src.resolve(*entry); value && value->isDict())
            xobjects.entries = *value->asDict();
        if (entry->isRef())
            xobjects.home = objectHome(entry->num(), entry->gen());
    }
    return xobjects;
}

void StampWriter::writeForm(const PageStamper::Stamped& record, const parchway::PageRecord& page)
{
    const PDFSource::Page& overlayPage = overlayPages[std::size_t(record.overlayPage)];
    const PDFSource::Found drawing = overlayDrawing(*overlay, overlayPage);

    parchway::Affine matrix = page.toPage;
    // Changes the written matrix only; the record keeps the page's toPage from stampPage, so the
    // two differ.
    if (faultIs(StampFault::Kind::wrongMatrix))
        matrix = matrix.translated(5, 0);

    beginObject(record.form, 0);
    append("<</Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 "
        + formatReal(page.visibleSize.width) + " " + formatReal(page.visibleSize.height)
        + "] /Matrix [");
    for (int k = 0; k < 6; ++k) {
        if (k > 0)
            append(" ");
        append(formatReal(matrix[k]));
    }
    append("]\n");
    // The form carries the overlay's resources itself, so names used in the drawing are looked up
    // here and can't clash with the page's.
    if (const auto resources = overlay->resolve(overlayPage.inherited.lookup("Resources"));
        resources && resources->isDict()) {
        append("/Resources ");
        writeImportedValue(*resources, record.form, 0);
        append("\n");
    }
    // The data is copied still filtered, so a reader needs these two entries to decode it. The
    // overlay's /Length is left behind, as the value is counted afresh below.
    for (const auto& entry : drawing.value.asDict()->entries) {
        if (entry.key == "Filter" || entry.key == "DecodeParms") {
            append("/" + entry.key + " ");
            writeImportedValue(entry.value, record.form, 0);
            append("\n");
        }
    }
    const auto raw = overlay->bytes.view(drawing.stream->from, drawing.stream->to);
    Bytes bytes(raw.begin(), raw.end());
    // Encryption uses the form's own number and can change the size, so it must come before
    // /Length is written.
    if (security)
        bytes = security->encrypt(bytes, record.form, 0, true);
    append("/Length " + decimal(std::int64_t(bytes.size())) + ">>\nstream\n");
    append(bytes);
    append("\nendstream\nendobj\n");
    flush(false);
}

void StampWriter::writeAroundStreams(PageStamper::Stamped& record, const ContentNesting& nesting)
{
    const bool unbalanced = faultIs(StampFault::Kind::unbalanced);
    const int underflow = unbalanced ? 0 : nesting.underflow;
    std::string before;
    // Writes one q more than the underflow: 0 gives one, 2 gives three. Each unmatched Q in the
    // page's content then pops a state saved here.
    for (int k = 0; k <= underflow; ++k)
        before += "q\n";
    record.beforeData = Bytes(before.begin(), before.end());
    writeStream(record.before, "", record.beforeData);

    // The leading newline keeps the page's last token apart from what follows. The closing text
    // comes first, so the stamp is drawn after what the page left open is closed; the q and Q
    // around it keep its state changes to itself.
    const std::string after = "\n" + (unbalanced ? ContentNesting {} : nesting).closingText()
        + "q\n/Artifact BMC\n/" + record.name + " Do\nEMC\nQ\n";
    record.afterData = Bytes(after.begin(), after.end());
    writeStream(record.after, "", record.afterData);
}

// Order matters, as the streams run as one program. With before 40, after 41 and the page's own
// stream 8, the result is [40 0 R 8 0 R 41 0 R].
void StampWriter::writePageContents(const PDFSource::Page& page,
    const std::vector<PDFObj>& contents, const PageStamper::Stamped& record)
{
    const Home pageHome = objectHome(page.num, page.generation);
    append("/Contents [" + decimal(record.before) + " 0 R");
    for (const auto& entry : contents) {
        append(" ");
        writeSourceValue(entry, pageHome, page.num, page.generation);
    }
    append(" " + decimal(record.after) + " 0 R]\n");
}

// Writes the merged dictionary directly into the page, even when it was inherited or shared, so
// other pages using the original are unaffected.
void StampWriter::writePageResources(const PDFSource::Page& page, const Resources& resources,
    const XObjects& xobjects, const PageStamper::Stamped& record)
{
    append("/Resources <<");
    bool skip = faultIs(StampFault::Kind::dropResource);
    bool wroteXObjects = false;
    if (resources.entries) {
        for (const auto& entry : resources.entries->entries) {
            if (skip && entry.key != "XObject") {
                skip = false;
                continue;
            }
            // A repeated /XObject key is written once, in the first one's place.
            if (entry.key == "XObject") {
                if (!wroteXObjects) {
                    writeXObjects(xobjects.entries, xobjects.home, record.name, record.form,
                        page.num, page.generation);
                }
                wroteXObjects = true;
                continue;
            }
            writeSourceValue(entry.raw, resources.home, page.num, page.generation);
            append(" ");
            writeSourceValue(entry.value, resources.home, page.num, page.generation);
            append("\n");
        }
    }
    if (!wroteXObjects) {
        writeXObjects(xobjects.entries, xobjects.home, record.name, record.form, page.num,
            page.generation);
    }
    append(">>\n");
}

// Reuses the page's number and generation, so existing references to the page lead to the new
// object.
void StampWriter::writePageObject(const PDFSource::Page& page, const Resources& resources,
    const XObjects& xobjects, const PageStamper::Stamped& record)
{
    const Home pageHome = objectHome(page.num, page.generation);
    std::vector<PDFObj> contents = parchway::pageContents(page.own, src);
    if (faultIs(StampFault::Kind::extraContent) && !contents.empty())
        contents.push_back(contents.front());
    if (faultIs(StampFault::Kind::dropContent) && !contents.empty())
        contents.pop_back();

    beginObject(page.num, page.generation);
    append("<<");
    bool wroteContents = false;
    bool wroteResources = false;
    for (const auto& entry : page.own.entries) {
        if (faultIs(StampFault::Kind::dropPageKey) && entry.key == fault->key)
            continue;
        if (entry.key == "Contents") {
            if (!wroteContents)
                writePageContents(page, contents, record);
            wroteContents = true;
        } else if (entry.key == "Resources") {
            if (!wroteResources)
                writePageResources(page, resources, xobjects, record);
            wroteResources = true;
        } else {
            writeSourceValue(entry.raw, pageHome, page.num, page.generation);
            append(" ");
            writeSourceValue(entry.value, pageHome, page.num, page.generation);
            append("\n");
        }
    }
    // Covers a page without its own key, such as one that inherits its /Resources.
    if (!wroteContents)
        writePageContents(page, contents, record);
    if (!wroteResources)
        writePageResources(page, resources, xobjects, record);
    append(">>\nendobj\n");
    flush(false);
}

void StampWriter::stampPage(int overlayIndex, int pageIndex)
{
    const PDFSource::Page& page = s.pages[std::size_t(pageIndex)];
    const parchway::PageRecord& pageRecord = *s.pageRecords[std::size_t(pageIndex)];
    const ContentNesting& nesting = s.nestings[std::size_t(pageIndex)];

    PageStamper::Stamped record;
    record.page = pageIndex;
    record.overlayPage = overlayIndex;
    record.matrix = pageRecord.toPage;
    // Numbers are taken before anything is written, because the page object refers to all three.
    // The page's own number isn't put in `added`, as it already exists.
    record.before = numbers.take();
    record.after = numbers.take();
    record.form = numbers.take();
    added.insert({ record.before, record.after, record.form });

    const Resources resources = inheritedResources(page.num, page.generation, page.own);
    const XObjects xobjects = pageXObjects(resources);
    // The name must be settled before writeAroundStreams, which puts it in the drawing command,
    // and writePageObject, which defines it.
    record.name = chooseName(xobjects.entries);

    writeForm(record, pageRecord);
    writeAroundStreams(record, nesting);
    writePageObject(page, resources, xobjects, record);
    stamped.push_back(std::move(record));
}

}  // namespace qw
