/*
 * Writes a new PDF holding the wanted pages of a source document, front to back through a buffer
 * that is hashed as it goes out. An object gets its new number from allocate before it is written,
 * so references may point forward, and beginObject notes its offset for the closing table. Page
 * and annotation numbers are fixed first. After that, a reference met inside a value goes through
 * copyNumber, which numbers and queues its target, and drainQueue writes targets until none are
 * left. Key tables decide which dictionary entries survive, so that stray references do not pull
 * in the rest of the source. The trailer comes last because it needs the offset of every object.
 */
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PDFKeyTables.h"
#include "pdf/copy/PageCopier.h"
#include "pdf/copy/WriterTokens.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "platform/files/NewFile.h"

#include <algorithm>
#include <cstdio>

namespace qw {

using writertokens::refText;

namespace {

using KeySet = pdfkeys::KeySet;

// Passed to writeEntries for streams, whose Length is dropped and written anew by writeQueued.
// Like the other sets here it is a function-local static, built on first use, so it can be
// returned by reference and does not depend on initialization order across source files.
const KeySet& lengthOnly()
{
    static const KeySet s { "Length" };
    return s;
}

const KeySet& nothingSkipped()
{
    static const KeySet s;
    return s;
}

// The resource entries whose values map freely chosen names to resources, such as /Font <</F1 7 0
// R>>. writeResources writes these in map mode, where the names are not checked against a key
// table.
const KeySet& resourceCategories()
{
    static const KeySet s
        = pdfkeys::keySet("Font XObject ExtGState ColorSpace Pattern Shading Properties");
    return s;
}

// The entries makeOutputIntents keeps; it drops other keys of an intent.
const KeySet& outputIntentKeys()
{
    static const KeySet s = pdfkeys::keySet("Type S OutputCondition OutputConditionIdentifier "
                                            "RegistryName Info DestOutputProfile");
    return s;
}

std::string_view keyToken(const PDFDict::Entry& e)
{
    return e.raw.token();
}

}  // namespace

// The set is filled from the member because the parameter has already been moved from. Members are
// initialized in declaration order, so m_wanted has to be declared before m_wantedSet in the
// class.
PageWriter::PageWriter(PageCopier& copier, std::vector<int> wanted, bool trim)
    : m_c(copier)
    , m_src(copier.source())
    , m_wanted(std::move(wanted))
    , m_wantedSet(m_wanted.begin(), m_wanted.end())
    , m_trim(trim)
{
    m_log.trimmed = trim;
}

// Defined here rather than inline because m_handle owns a NewFile through a unique_ptr, and
// destroying that needs the complete type, which is included above.
PageWriter::~PageWriter() = default;

// ---- output ----

void PageWriter::flush(bool force)
{
    // Small writes gather in the buffer until it passes the threshold; only the trailer forces out
    // the remainder.
    if (!force && m_buffer.size() <= kFlushAbove)
        return;
    m_handle->write(std::string_view(m_buffer));
    m_hash.update(crypto::bytesOf(m_buffer));
    // m_position counts bytes already handed to the file, so the true output offset at any moment
    // is m_position plus the buffer's size. Clearing the buffer without this addition would shift
    // every later offset.
    m_position += static_cast<std::int64_t>(m_buffer.size());
    m_buffer.clear();
}

// Records where the object starts, then opens it. This must run before any byte of the object is
// put, and the caller has to close the object with endobj before beginning another.
void PageWriter::beginObject(std::int64_t number)
{
    // Numbers start at 1 and the vector at 0, so object 1 lives in slot 0. With 4096 bytes written
    // and 10 buffered, the recorded offset is 4106. A number that never came from allocate makes
    // at() throw.
    m_offsets.at(static_cast<std::size_t>(number - 1))
        = m_position + static_cast<std::int64_t>(m_buffer.size());
    emitNumber(number);
    put(" 0 obj\n");
}

// Reserves the next object number by adding an offset slot; the first call returns 1. The 0 is a
// placeholder until beginObject fills it in, so whoever allocates a number must also see that its
// object gets written.
std::int64_t PageWriter::allocate()
{
    m_offsets.push_back(0);
    return static_cast<std::int64_t>(m_offsets.size());
}

// Chases a chain of references to the first value that is not one. A missing object gives nullopt,
// while a chain still unresolved after kMaxFetches lookups is treated as a loop and throws.
std::optional<PDFObj> PageWriter::follow(const PDFObj& value)
{
    PDFObj current = value;
    int fetches = 0;
    while (current.isRef()) {
        if (fetches == kMaxFetches)
            throw PDFError::damaged("references in a circle");
        auto found = m_src.lookupObject(current.num(), current.gen());
        ++fetches;
        if (!found)
            return std::nullopt;
        current = found->value;
    }
    return current;
}

// ---- the whole file ----

void PageWriter::write(const std::filesystem::path& to)
{
    m_handle = std::make_unique<files::NewFile>(files::NewFile::create(to));
    // Set only once create has returned, so a failure to create the file leaves the flag as it
    // was.
    m_created = true;
    try {
        writeHeader();
        // The catalog and the page tree node take numbers 1 and 2 although they are written later,
        // the catalog near the very end. Pages need the node's number for their Parent entry.
        const std::int64_t catalogNumber = allocate();
        const std::int64_t nodeNumber = allocate();
        // Has to come before any value is written: copyNumber recognizes annotations by their
        // presence in m_annotNew, and one missing there would be queued as an ordinary object.
        numberPagesAndAnnotations();

        collectFields();
        collectPageUsage();

        for (std::size_t i = 0; i < m_wanted.size(); ++i)
            writePage(static_cast<int>(i), nodeNumber);
        writePageTree(nodeNumber);
        writeAnnotations();

        for (const auto& [num, gen] : m_fieldOrder)
            writeField(num, gen);

        auto form = makeForm();
        // Can number and queue further objects through renumbered, a colour profile for instance,
        // so it runs before drainQueue. The result is held back until writeCatalog puts it into
        // the catalog.
        auto intents = makeOutputIntents();
        drainQueue();
        writeCatalog(catalogNumber, nodeNumber, form, intents);
        auto info = writeInfo();
        writeTrailer(catalogNumber, info);
        // writeTrailer ended with a forced flush, so by now the hash covers every byte of the
        // file.
        m_digest = m_hash.finish();
        // A late write error (network and FUSE file systems report them only here) fails the copy.
        m_handle->close();
        m_handle.reset();
    } catch (...) {
        // An empty digest goes with a failed copy, even when the failure came from close after the
        // hash was complete.
        m_digest.clear();
        m_handle.reset();  // closes without syncing; the caller removes the partial file
        throw;
    }
}

// The version is raised to at least 1.4 by comparing text: "1.3" becomes "1.4", while "1.7" and
// "2.0" stay. The second line is a comment of bytes above 127, which tells transfer tools that the
// file is binary.
void PageWriter::writeHeader()
{
    const std::string version = m_src.version();
    put("%PDF-");
    put(version > "1.4" ? version : std::string("1.4"));
    put("\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n");
}

// Gives every wanted page a number, then every annotation that is referenced from one of them and
// resolves to a dictionary. Annotation lists are kept by position in m_wanted, and that position
// and the place in the list are later used to identify an annotation.
void PageWriter::numberPagesAndAnnotations()
{
    const auto& pages = m_c.pages();
    for (int index : m_wanted) {
        const std::int64_t pageNumber = allocate();
        m_pageNew.push_back(pageNumber);
        // A page may be wanted twice and then gets two new numbers, but emplace keeps the first.
        // With wanted pages 4, 4 the new objects are 3 and 4, and m_firstNew maps the source page
        // to 3.
        m_firstNew.emplace(pages.at(static_cast<std::size_t>(index)).num, pageNumber);
    }

    for (int index : m_wanted) {
        const PDFDict& own = pages[static_cast<std::size_t>(index)].own;
        auto annots = m_src.resolve(own.lookup("Annots"));
        std::vector<PDFObj> list;
        if (annots && annots->isArray())
            list = *annots->asArray();
        for (const PDFObj& element : list) {
            // Annotations are keyed by source object number, so one listed on several pages is
            // numbered once. Direct dictionaries need no number because writePage writes them in
            // place.
            if (!element.isRef() || m_annotNew.contains(element.num()))
                continue;
            auto target = follow(element);
            if (target && target->isDict())
                m_annotNew.emplace(element.num(), allocate());
        }
        // Pushed even when the page has no annotations, since m_annotPages is indexed in step with
        // m_wanted.
        m_annotPages.push_back(std::move(list));
    }
}

// Writes one flat node with all pages as direct children, whatever the shape of the source tree.
// Kids follow the order of m_wanted, and Count equals their number because there are no nested
// nodes.
void PageWriter::writePageTree(std::int64_t nodeNumber)
{
    beginObject(nodeNumber);
    put("<</Type /Pages /Count ");
    emitNumber(static_cast<std::int64_t>(m_pageNew.size()));
    put(" /Kids [");
    for (std::size_t i = 0; i < m_pageNew.size(); ++i) {
        if (i)
            put(" ");
        put(refText(m_pageNew[i]));
    }
    put("]>>\nendobj\n");
    flush(false);
}

void PageWriter::writeAnnotations()
{
    // Holds source numbers already written. An annotation shared by two pages is written for the
    // first one only, so its P entry is compared with that page.
    std::unordered_set<std::int64_t> written;
    for (std::size_t page = 0; page < m_annotPages.size(); ++page) {
        const auto& list = m_annotPages[page];
        for (std::size_t position = 0; position < list.size(); ++position) {
            const PDFObj& element = list[position];
            if (!element.isRef())
                continue;
            auto number = m_annotNew.find(element.num());
            if (number == m_annotNew.end() || !written.insert(element.num()).second)
                continue;
            beginObject(number->second);
            auto dict = m_src.resolve(element);
            if (dict && dict->isDict())
                writeAnnotation(*dict->asDict(), static_cast<int>(page), static_cast<int>(position),
                    element.num());
            else
                put("null");  // numbered as a dictionary a moment ago; keeps the table whole
            put("\nendobj\n");
            flush(false);
        }
    }
}

// Writes the cross-reference table, the trailer and the final startxref. No number may be
// allocated after this, as the table is built from m_offsets here.
void PageWriter::writeTrailer(std::int64_t catalogNumber, std::optional<std::int64_t> info)
{
    // Taken before the table is put, so it points at the word xref itself.
    const std::int64_t startxref = m_position + static_cast<std::int64_t>(m_buffer.size());
    // The table has an extra entry for object 0, the head of the free list: 12 objects give a Size
    // of 13.
    const std::int64_t size = static_cast<std::int64_t>(m_offsets.size()) + 1;
    std::string xref;
    xref.reserve(m_offsets.size() * 20 + 64);
    xref += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    char entry[40];
    for (std::int64_t offset : m_offsets) {
        // Each entry must be exactly 20 bytes, because readers find entry n by multiplication.
        // Offset 15 becomes "0000000015 00000 n " and a newline: 10 digits, 5 digits, the letter,
        // three spaces and the line end.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        xref += entry;
    }
    put(xref);

    const std::string id = documentId(m_src.trailer, m_src.bytes.count(), m_wanted);
    put("trailer\n<</Size ");
    emitNumber(size);
    put(" /Root ");
    put(refText(catalogNumber));
    if (info) {
        put(" /Info ");
        put(refText(*info));
    }
    // Both halves of the ID are the same value, as for a newly made document.
    put(" /ID [<" + id + "> <" + id + ">]>>\nstartxref\n");
    emitNumber(startxref);
    put("\n%%EOF\n");
    flush(true);
}

// Turns UTF-8 text into UTF-16 code units, each as four hex digits in its own string. The bytes E2
// 82 AC give "20AC". Characters beyond U+FFFF produce two strings.
std::vector<std::string> PageWriter::utf16HexUnits(std::string_view text)
{
    std::vector<std::string> out;
    char unit[8];
    auto put = [&](unsigned u) {
        std::snprintf(unit, sizeof unit, "%04X", u);
        out.emplace_back(unit);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The replacement character and a length of 1 are the defaults, so a stray continuation
        // byte or a sequence cut off by the end of the text yields FFFD and decoding resumes at
        // the next byte.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 6 && i + 1 < text.size()) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((b >> 4) == 14 && i + 2 < text.size()) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6)
                | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((b >> 3) == 30 && i + 3 < text.size()) {
            cp = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12)
                | ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6)
                | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        // Splits into a surrogate pair. For U+1F600 the remainder is F600; its upper ten bits are
        // 3D and its lower ten are 200, giving "D83D" and "DE00".
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + static_cast<unsigned>(cp >> 10));
            put(0xDC00 + static_cast<unsigned>(cp & 0x3FF));
        } else {
            put(static_cast<unsigned>(cp));
        }
        i += len;
    }
    return out;
}

std::vector<std::string> PageWriter::hexDigits(std::span<const std::uint8_t> digest)
{
    std::vector<std::string> out;
    char pair[4];
    for (std::uint8_t b : digest) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out.emplace_back(pair);
    }
    return out;
}

// Derives the ID from the source alone, with no clock or random input, so copying the same pages
// of the same source again gives the same ID. The hash takes the first string of the source's ID,
// if there is one, then text such as "5000 [0, 2]" for a count of 5000 and pages 0 and 2. Page
// order and repeats therefore change the result.
std::string PageWriter::documentId(
    const PDFDict& sourceTrailer, std::int64_t sourceCount, const std::vector<int>& wanted)
{
    crypto::Md5 md5;
    if (const PDFObj* id = sourceTrailer.find("ID");
        id && id->isArray() && !id->asArray()->empty()) {
        if (auto first = id->asArray()->front().stringBytes())
            md5.update(*first);
    }
    std::string text = std::to_string(sourceCount) + " [";
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (i)
            text += ", ";
        text += std::to_string(wanted[i]);
    }
    text += "]";
    md5.update(crypto::bytesOf(text));
    std::string out;
    for (const auto& pair : hexDigits(md5.finish()))
        out += pair;
    return out;
}

// ---- references and values ----

std::optional<std::int64_t> PageWriter::copyNumber(std::int64_t num, std::int64_t gen, bool mapMode)
{
    // Page objects, page tree nodes and the catalog are refused, since following one would lead on
    // to pages that were not asked for.
    if (m_c.firstIndex().contains(num) || m_src.pageNodes.contains(num))
        return std::nullopt;
    if (const PDFObj* root = m_src.trailer.find("Root");
        root && root->isRef() && root->num() == num)
        return std::nullopt;
    // Annotations and form fields have writers of their own, which put links to them explicitly;
    // reached by any other way they become null.
    if (m_annotNew.contains(num) || m_fieldNew.contains(num))
        return std::nullopt;
    // Must happen before the early return for known objects: a layer first met inside a membership
    // rule may be used directly later, and writeLayer has to learn of it.
    if (!m_inRule)
        m_directLayers.insert(num);
    // An object is written either as a map, with all its keys kept, or as an ordinary dictionary
    // filtered by key. While it is only queued, marking it is enough, because writeQueued looks at
    // m_maps when its turn comes. Once it has been written the other way, nothing can be changed
    // and the copy fails.
    if (mapMode && !m_maps.contains(num)) {
        if (m_writtenObjects.contains(num))
            throw PDFError::damaged("an object used two ways");
        m_maps.insert(num);
    }
    if (auto known = m_log.objects.find(num); known != m_log.objects.end())
        return known->second;

    auto place = m_src.places.find(num);
    if (place == m_src.places.end())
        return std::nullopt;
    const PDFSource::Place& p = place->second;
    switch (p.kind) {
    case PDFSource::Place::Kind::offset:
        if (p.b != gen)
            throw PDFError::damaged("a reference to an older object " + std::to_string(num));
        break;
    case PDFSource::Place::Kind::packed:
        // Objects packed in an object stream have generation 0 by definition, so any other
        // generation in the reference cannot mean this one.
        if (gen != 0)
            throw PDFError::damaged("a reference to an older object " + std::to_string(num));
        break;
    case PDFSource::Place::Kind::free:
        return std::nullopt;
    case PDFSource::Place::Kind::nowhere:
        throw PDFError::damaged("object " + std::to_string(num) + " leads nowhere");
    }
    const std::int64_t number = allocate();
    m_log.objects.emplace(num, number);
    m_queue.emplace_back(num, gen);
    return number;
}

// Writes a value with its references renumbered. Map mode concerns only this value itself, as a
// dictionary or as a reference to one; array elements are written as ordinary values.
void PageWriter::writeValue(const PDFObj& value, bool mapMode)
{
    switch (value.kind()) {
    case PDFObj::Kind::raw:
        put(value.token());
        break;
    case PDFObj::Kind::ref:
        if (auto n = copyNumber(value.num(), value.gen(), mapMode))
            put(refText(*n));
        else
            put("null");
        break;
    case PDFObj::Kind::array: {
        put("[");
        bool first = true;
        for (const PDFObj& element : *value.asArray()) {
            if (!first)
                put(" ");
            first = false;
            writeValue(element, false);
        }
        put("]");
        break;
    }
    case PDFObj::Kind::dict:
        // A map's keys are arbitrary names that could resemble those of a structural dictionary,
        // so the test is left out for maps. Elsewhere a structural dictionary found inside a value
        // is replaced by null.
        if (mapMode || !pdfkeys::isStructural(*value.asDict())) {
            put("<<");
            writeEntries(*value.asDict(), mapMode, false, nullptr, nothingSkipped());
            put(">>");
        } else {
            put("null");
        }
        break;
    }
}

// Writes the entries without the enclosing brackets, which lets writeQueued add Length before
// closing a stream dictionary. In map mode only the skip set applies. Otherwise a key missing from
// the table is still kept if its value holds no reference, since such a value cannot bring other
// objects along.
void PageWriter::writeEntries(const PDFDict& dict, bool mapMode, bool isStream,
    const PDFDict* resources, const std::set<std::string, std::less<>>& skip)
{
    const KeySet* table = nullptr;
    bool halftone5 = false;
    bool rule = false;
    if (!mapMode) {
        const PDFObj* halftone = dict.find("HalftoneType");
        // A type 5 halftone is keyed by colorant names, which no fixed table can list, so its
        // unlisted keys are kept even with references.
        halftone5 = halftone && halftone->isRaw() && halftone->integer() == 5;
        table = pdfkeys::knownKeys(isStream, dict);
        if (!table)
            table = &pdfkeys::anyKindKeys();
        const PDFObj* type = dict.find("Type");
        rule = type && type->isName("OCMD");
    }
    const PDFObj* subtype = dict.find("Subtype");
    const bool type3 = subtype && subtype->isName("Type3");

    for (const auto& e : dict.entries) {
        if (skip.contains(e.key))
            continue;
        if (!mapMode) {
            if (pdfkeys::neverCopiedKeys().contains(e.key))
                continue;
            // Among ordinary dictionaries, only streams such as forms and patterns, and Type3
            // fonts, keep a Resources entry.
            if (e.key == "Resources" && !isStream && !type3)
                continue;
            if (!halftone5 && !table->contains(e.key) && e.value.containsReference())
                continue;
        }
        put(keyToken(e));
        put(" ");
        if (e.key == "Resources" && resources && !mapMode) {
            writeResources(*resources);
        } else {
            // Layers named by a membership dictionary's OCGs or VE do not count as directly used.
            // The old value is restored afterwards, so a nested dictionary cannot end the state of
            // the one around it.
            const bool saved = m_inRule;
            if (rule && (e.key == "OCGs" || e.key == "VE"))
                m_inRule = true;
            writeValue(e.value, !mapMode && pdfkeys::mapKeys().contains(e.key));
            m_inRule = saved;
        }
        put("\n");
    }
}

// Writes a resource dictionary with each category in map mode. Other entries survive only if they
// hold no reference, apart from ProcSet, which is written even then.
void PageWriter::writeResources(const PDFDict& dict)
{
    put("<<");
    for (const auto& e : dict.entries) {
        if (pdfkeys::neverCopiedKeys().contains(e.key))
            continue;
        const bool category = resourceCategories().contains(e.key);
        if (!category && e.key != "ProcSet" && e.value.containsReference())
            continue;
        put(keyToken(e));
        put(" ");
        writeValue(e.value, category);
        put("\n");
    }
    put(">>");
}

// Writes a finished value exactly as built, without key tables or the structural test. References
// must already have been turned into plain tokens, by renumbered for example; one that is left
// still carries a source number and would point at the wrong object, so it throws.
void PageWriter::writeDirect(const PDFObj& value)
{
    switch (value.kind()) {
    case PDFObj::Kind::raw:
        put(value.token());
        break;
    case PDFObj::Kind::ref:
        throw PDFError::damaged("the document's settings");
    case PDFObj::Kind::array: {
        put("[");
        bool first = true;
        for (const PDFObj& element : *value.asArray()) {
            if (!first)
                put(" ");
            first = false;
            writeDirect(element);
        }
        put("]");
        break;
    }
    case PDFObj::Kind::dict:
        put("<<");
        for (const auto& e : value.asDict()->entries) {
            put(keyToken(e));
            put(" ");
            writeDirect(e.value);
            put("\n");
        }
        put(">>");
        break;
    }
}

// Rebuilds a value with each reference replaced by raw text that already carries the new number,
// or null. That is the form writeDirect accepts. The targets are queued by copyNumber, so a later
// drainQueue has to write them.
PDFObj PageWriter::renumbered(const PDFObj& value)
{
    switch (value.kind()) {
    case PDFObj::Kind::raw:
        return value;
    case PDFObj::Kind::ref: {
        auto n = copyNumber(value.num(), value.gen(), false);
        return PDFObj::rawText(n ? refText(*n) : std::string("null"));
    }
    case PDFObj::Kind::array: {
        std::vector<PDFObj> out;
        for (const PDFObj& element : *value.asArray())
            out.push_back(renumbered(element));
        return PDFObj::array(std::move(out));
    }
    case PDFObj::Kind::dict: {
        PDFDict out;
        for (const auto& e : value.asDict()->entries)
            out.entries.push_back({ e.key, e.raw, renumbered(e.value) });
        return PDFObj::dict(std::move(out));
    }
    }
    return value;
}

// ---- pages and annotations ----

void PageWriter::writePage(int index, std::int64_t nodeNumber)
{
    const PDFSource::Page& page = m_c.pages().at(static_cast<std::size_t>(m_wanted[index]));
    PDFDict dict = page.own;
    // Inherited attributes are put on the page itself, because the new tree node carries only
    // Type, Count and Kids and has nothing to hand down.
    for (const auto& entry : page.inherited.entries)
        dict.set(entry.key, entry.value);

    beginObject(m_pageNew[index]);
    put("<</Parent ");
    put(refText(nodeNumber));
    put("\n");
    for (const auto& entry : dict.entries) {
        if (!pdfkeys::pageKeys().contains(entry.key))
            continue;
        if (entry.key == "Annots") {
            const auto& list = m_annotPages[index];
            if (list.empty())
                continue;
            put("/Annots [");
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i)
                    put(" ");
                const PDFObj& element = list[i];
                if (element.isDict()) {
                    writeAnnotation(*element.asDict(), index, static_cast<int>(i));
                } else if (element.isRef() && m_annotNew.contains(element.num())) {
                    put(refText(m_annotNew.at(element.num())));
                } else {
                    // Keeps the place of an element that is neither a dictionary nor a numbered
                    // annotation, so that later elements do not move up.
                    put("null");
                }
            }
            put("]\n");
        } else if (entry.key == "Resources") {
            auto resources = m_src.resolve(entry.value);
            if (!resources || !resources->isDict())
                continue;
            put("/Resources ");
            writeResources(resourcesToWrite(*resources->asDict(), index, false));
            put("\n");
        } else if (entry.key == "Contents") {
            put(keyToken(entry));
            put(" ");
            auto contents = m_src.resolve(entry.value);
            // An array of content streams is written in place even when the source keeps it in a
            // separate object; only its elements are queued. A single stream remains a reference.
            if (contents && contents->isArray()) {
                put("[");
                bool first = true;
                for (const PDFObj& element : *contents->asArray()) {
                    if (!first)
                        put(" ");
                    first = false;
                    writeValue(element, false);
                }
                put("]");
            } else {
                writeValue(entry.value, false);
            }
            put("\n");
        } else {
            put(keyToken(entry));
            put(" ");
            writeValue(entry.value, false);
            put("\n");
        }
    }
    put(">>\nendobj\n");
    flush(false);
}

// Finds the field type, which a widget may inherit, by climbing the parents until one has a name
// under FT. The climb stops after kMaxFieldDepth dictionaries, so parents linked in a circle end
// with no type instead of looping.
std::optional<std::string> PageWriter::fieldType(
    const PDFDict& dict, std::optional<std::int64_t> num)
{
    PDFDict current = dict;
    for (int looked = 0; looked < kMaxFieldDepth; ++looked) {
        auto type = m_src.resolve(current.lookup("FT"));
        if (type) {
            if (auto name = type->name())
                return name;
        }
        const auto parent = fieldParent(current, num);
        if (!parent)
            return std::nullopt;
        auto next = m_src.resolveDict(*parent);
        if (!next)
            return std::nullopt;
        current = *next;
        // fieldParent is given the object number of the dictionary in hand; a parent stored
        // directly has none.
        num = parent->isRef() ? std::optional<std::int64_t>(parent->num()) : std::nullopt;
    }
    return std::nullopt;
}

// Handles entries that link to a page, field or other annotation. True means the entry is dealt
// with, which includes leaving it out because its target is not in the copy; false leaves it to
// writeAnnotation.
bool PageWriter::writeAnnotationLink(const PDFDict::Entry& entry, int page, bool widget)
{
    const PDFObj& value = entry.value;
    if (entry.key == "P") {
        const std::int64_t pageObject
            = m_c.pages().at(static_cast<std::size_t>(m_wanted[page])).num;
        // Kept only if it names the page being written, and then pointed at this position's new
        // number, so two copies of a page each refer to themselves.
        if (value.isRef() && value.num() == pageObject) {
            put("/P ");
            put(refText(m_pageNew[page]));
            put("\n");
        }
        return true;
    }
    if (entry.key == "Parent") {
        // A widget's parent is a form field, while for other annotations, such as a popup, it is
        // another annotation.
        const auto& owners = widget ? m_fieldNew : m_annotNew;
        if (value.isRef() && owners.contains(value.num())) {
            put("/Parent ");
            put(refText(owners.at(value.num())));
            put("\n");
        }
        return true;
    }
    if (entry.key == "Popup" || entry.key == "IRT") {
        if (value.isRef() && m_annotNew.contains(value.num())) {
            put(keyToken(entry));
            put(" ");
            put(refText(m_annotNew.at(value.num())));
            put("\n");
        }
        return true;
    }
    return false;
}

// Writes one annotation dictionary, choosing a rule by key. The order of the branches matters:
// links and actions are rewritten before the general tables are consulted, and the drop list is
// tested before unknown keys are logged.
void PageWriter::writeAnnotation(
    const PDFDict& dict, int page, int position, std::optional<std::int64_t> num)
{
    auto subtype = m_src.resolve(dict.lookup("Subtype"));
    const bool widget = subtype && subtype->isName("Widget");
    std::optional<std::string> type;
    if (widget)
        type = fieldType(dict, num);
    const PDFObj* irt = dict.find("IRT");
    // The reply type describes the IRT link, so it is kept only when the annotation replied to is
    // copied too.
    const bool repliesToCopied = irt && irt->isRef() && m_annotNew.contains(irt->num());

    auto line = [&](const PDFDict::Entry& entry, auto&& writeIt) {
        put(keyToken(entry));
        put(" ");
        writeIt();
        put("\n");
    };

    put("<<");
    for (const auto& entry : dict.entries) {
        const PDFObj& value = entry.value;
        if (writeAnnotationLink(entry, page, widget)) {
            // written, or left out when it points outside the copy
        } else if (entry.key == "RT") {
            if (repliesToCopied)
                line(entry, [&] { writeValue(value, false); });
        } else if (entry.key == "Dest") {
            // Built values hold bare tokens only; written as built, so that a remote file's
            // specification dictionary is not taken for a structural object and nulled.
            if (auto dest = rewriteDest(value))
                line(entry, [&] { writeDirect(*dest); });
        } else if (entry.key == "A") {
            if (auto action = rewriteAction(value))
                line(entry, [&] { writeDirect(*action); });
        } else if (entry.key == "FS") {
            if (auto file = fileSpecString(value)) {
                put("/FS ");
                put(file->token());
                put("\n");
            }
        } else if (entry.key == "V" || entry.key == "DV") {
            // A value is written only for a widget whose field type is known and is not a
            // signature.
            if (widget && type && *type != "Sig")
                line(entry, [&] { writeValue(value, false); });
        } else if (pdfkeys::annotationDropKeys().contains(entry.key)) {
            // never copied
        } else if (!pdfkeys::annotationKeys().contains(entry.key)) {
            // An unknown key is harmless to copy when its value stands alone. With a reference
            // inside it is left out and logged under the page position and the annotation's place
            // in the list.
            if (!value.containsReference())
                line(entry, [&] { writeValue(value, false); });
            else
                m_log.unknown[page][position].insert(entry.key);
        } else if (entry.key == "AP") {
            line(entry, [&] { writeAppearance(value); });
        } else {
            line(entry, [&] { writeValue(value, false); });
        }
    }
    put(">>");
}

// Writes the normal, rollover and down appearances. Each is either a stream, kept as a reference,
// or a dictionary of states, which is written in place even if the source stores it separately.
void PageWriter::writeAppearance(const PDFObj& value)
{
    auto resolved = m_src.resolve(value);
    if (!resolved || !resolved->isDict()) {
        put("null");
        return;
    }
    put("<<");
    for (const auto& e : resolved->asDict()->entries) {
        if (e.key != "N" && e.key != "R" && e.key != "D")
            continue;
        put(keyToken(e));
        put(" ");
        PDFObj state = e.value;
        bool done = false;
        if (state.isRef()) {
            auto found = m_src.lookupObject(state.num(), state.gen());
            // A missing object goes the same way as a stream, leaving copyNumber to decide between
            // a reference and null.
            if (!found || found->stream) {
                writeValue(state, false);
                done = true;
            } else {
                state = found->value;
            }
        }
        if (!done) {
            if (!state.isDict())
                writeValue(state, false);
            else if (pdfkeys::isStructural(*state.asDict()))
                put("null");
            else {
                put("<<");
                // State names are chosen by the document, as in /N <</Yes 5 0 R /Off 6 0 R>>, so
                // map mode is needed to keep both entries.
                writeEntries(*state.asDict(), true, false, nullptr, nothingSkipped());
                put(">>");
            }
        }
        put("\n");
    }
    put(">>");
}

// ---- queued objects and layers ----

void PageWriter::drainQueue()
{
    std::size_t walked = 0;
    for (;;) {
        while (walked < m_queue.size()) {
            // Walks by index and copies the entry, since writeQueued can append to m_queue and
            // move its storage.
            const Ref next = m_queue[walked++];
            writeQueued(next.first, next.second);
        }
        std::vector<Ref> layers = std::move(m_laterLayers);
        m_laterLayers.clear();
        for (const Ref& layer : layers)
            writeLayer(layer.first, layer.second);
        // Writing a layer can queue new objects, for instance a name stored separately, so the
        // walk goes round again.
        if (walked < m_queue.size())
            continue;
        if (m_laterLayers.empty())
            break;
    }
    m_queue.clear();
}

void PageWriter::writeQueued(std::int64_t num, std::int64_t gen)
{
    const std::int64_t number = m_log.objects.at(num);
    auto found = m_src.lookupObject(num, gen);
    const bool isStream = found && found->stream.has_value();
    if (found && !isStream && found->value.isDict()) {
        const PDFObj* type = found->value.asDict()->find("Type");
        if (type && type->isName("OCG")) {
            // Put off before it is marked as written or begun; it keeps the number it already has,
            // and writeLayer writes it later.
            m_laterLayers.emplace_back(num, gen);
            return;
        }
    }
    m_writtenObjects.insert(num);
    beginObject(number);
    if (!found) {
        // The number has already been given out in references, so the object is written as null
        // rather than skipped, which would leave its offset at 0.
        put("null");
    } else if (!found->value.isDict()) {
        writeValue(found->value, false);
    } else if (!isStream && m_maps.contains(num)) {
        put("<<");
        writeEntries(*found->value.asDict(), true, false, nullptr, nothingSkipped());
        put(">>");
    } else if (pdfkeys::isStructural(*found->value.asDict())) {
        m_log.nulled.insert(num);
        put("null");
    } else {
        const PDFDict& dict = *found->value.asDict();
        std::optional<PDFDict> resources;
        // Resources are resolved and reduced here, then written in place by writeEntries instead
        // of being copied as a separate object.
        if (auto r = m_src.resolve(dict.lookup("Resources")); r && r->isDict())
            resources = resourcesToWrite(*r->asDict(), 0, true);
        put("<<");
        writeEntries(dict, false, isStream, resources ? &*resources : nullptr,
            isStream ? lengthOnly() : nothingSkipped());
        if (!isStream) {
            put(">>");
        } else {
            const auto [from, to] = *found->stream;
            // Length comes from the byte range actually copied and is written as a plain number,
            // so a source Length that is a reference needs no object of its own. The data is
            // copied as stored, without decoding.
            const std::int64_t length = to - from;
            const std::uint8_t* data = m_src.bytes.base() + from;
            if (m_c.streamMayExceed(dict, from, to, kHeavy))
                m_log.heavy.insert(length);
            put("/Length ");
            emitNumber(length);
            put(">>\nstream\n");
            flush(false);
            // Copying in chunks, each followed by a flush, keeps a large stream from piling up in
            // memory and lets a stop request take effect partway. The exception then reaches the
            // handler in write.
            for (std::int64_t at = 0; at < length; at += kStreamChunk) {
                const std::int64_t n = std::min(kStreamChunk, length - at);
                m_buffer.append(
                    reinterpret_cast<const char*>(data + at), static_cast<std::size_t>(n));
                flush(false);
                if (m_c.stopRequested())
                    throw PDFError::cancelled();
            }
            put("\nendstream");
        }
    }
    put("\nendobj\n");
    flush(false);
}

// Writes an optional content group with only its Name, Intent and Usage. Called from drainQueue
// once the queue is empty, so that m_directLayers is as full as it can be.
void PageWriter::writeLayer(std::int64_t num, std::int64_t gen)
{
    m_writtenObjects.insert(num);
    beginObject(m_log.objects.at(num));
    auto found = m_src.lookupObject(num, gen);
    if (!found || !found->value.isDict()) {
        put("null\nendobj\n");
        flush(false);
        return;
    }
    put("<</Type /OCG\n");
    for (const auto& e : found->value.asDict()->entries) {
        if (e.key == "Name") {
            // A layer known only through membership rules gets a numbered name in place of its
            // own: the first is "Layer 1", the next "Layer 2". The counter moves only when such a
            // name is written.
            if (m_directLayers.contains(num)) {
                put(keyToken(e));
                put(" ");
                writeValue(e.value, false);
                put("\n");
            } else {
                put("/Name (Layer " + std::to_string(++m_layerCount) + ")\n");
            }
        } else if (e.key == "Intent") {
            put(keyToken(e));
            put(" ");
            writeValue(e.value, false);
            put("\n");
        } else if (e.key == "Usage") {
            auto usage = follow(e.value);
            if (!usage || !usage->isDict())
                continue;
            put("/Usage <<");
            for (const auto& u : usage->asDict()->entries) {
                if (!pdfkeys::usageKeys().contains(u.key))
                    continue;
                auto v = follow(u.value);
                // Usage values are written in place; those that are null or contain references are
                // left out.
                if (!v || v->isNull() || v->containsReference())
                    continue;
                put(keyToken(u));
                put(" ");
                writeValue(*v, false);
                put("\n");
            }
            put(">>\n");
        }
    }
    put(">>\nendobj\n");
    flush(false);
}

// ---- catalog, output intents, document information ----

std::optional<PDFObj> PageWriter::makeOutputIntents()
{
    auto catalog = m_src.resolveDict(m_src.trailer.lookup("Root"));
    if (!catalog)
        return std::nullopt;
    auto list = m_src.resolveArray(catalog->lookup("OutputIntents"));
    if (!list)
        return std::nullopt;
    std::vector<PDFObj> out;
    for (const PDFObj& element : *list) {
        auto intent = follow(element);
        if (!intent || !intent->isDict())
            continue;
        PDFDict kept;
        for (const auto& e : intent->asDict()->entries) {
            if (outputIntentKeys().contains(e.key))
                kept.entries.push_back({ e.key, e.raw, renumbered(e.value) });
        }
        out.push_back(PDFObj::dict(std::move(kept)));
    }
    if (out.empty())
        return std::nullopt;
    return PDFObj::array(std::move(out));
}

// Builds the catalog in memory first and writes it in one go. The helpers called on the way may
// write objects of their own, and one object cannot be begun inside another, so beginObject waits
// until they have returned.
void PageWriter::writeCatalog(std::int64_t catalogNumber, std::int64_t nodeNumber,
    const std::optional<PDFDict>& form, const std::optional<PDFObj>& intents)
{
    auto source = m_src.resolveDict(m_src.trailer.lookup("Root"));
    PDFDict catalog;
    catalog.append("Type", PDFObj::rawText("/Catalog"));
    if (source) {
        for (const char* key : { "Version", "Extensions", "Lang" }) {
            auto v = m_src.resolve(source->lookup(key));
            // Resolving turns a value stored separately into a direct one; if references remain
            // inside it is dropped, as writeDirect would throw on them.
            if (v && !v->containsReference())
                catalog.append(key, *v);
        }
    }
    if (intents)
        catalog.append("OutputIntents", *intents);
    if (source) {
        if (auto viewer = m_src.resolveDict(source->lookup("ViewerPreferences"))) {
            PDFDict kept;
            for (const auto& e : viewer->entries) {
                if (pdfkeys::viewerKeys().contains(e.key) && !e.value.containsReference())
                    kept.entries.push_back(e);
            }
            if (!kept.empty())
                catalog.append("ViewerPreferences", PDFObj::dict(std::move(kept)));
        }
        if (auto labels = writePageLabels(*source))
            catalog.append("PageLabels", *labels);
        if (auto layers = writeOCProperties(*source))
            catalog.append("OCProperties", PDFObj::dict(std::move(*layers)));
    }
    if (form)
        catalog.append("AcroForm", PDFObj::dict(*form));

    OutlinePlan outline = prepareOutlines();
    Names names = writeNames();
    if (names.tree) {
        PDFDict dests;
        dests.append("Dests", PDFObj::dict(std::move(*names.tree)));
        catalog.append("Names", PDFObj::dict(std::move(dests)));
    }
    if (names.old)
        catalog.append("Dests", PDFObj::dict(std::move(*names.old)));

    beginObject(catalogNumber);
    put("<</Pages ");
    put(refText(nodeNumber));
    put("\n");
    for (const auto& e : catalog.entries) {
        put(keyToken(e));
        put(" ");
        writeDirect(e.value);
        put("\n");
    }
    if (!outline.none) {
        put("/Outlines ");
        put(refText(outline.root));
    }
    put(">>\nendobj\n");
    flush(false);
    // The outline objects follow the catalog, which needs only the number of their root.
    if (outline.write)
        outline.write();
}

// Carries over four entries of the document information, and only where they resolve to strings.
// It must run before writeTrailer, which refers to the result and counts its number.
std::optional<std::int64_t> PageWriter::writeInfo()
{
    auto info = m_src.resolveDict(m_src.trailer.lookup("Info"));
    if (!info)
        return std::nullopt;
    PDFDict taken;
    for (const char* key : { "Creator", "Producer", "CreationDate", "ModDate" }) {
        auto it = std::find_if(info->entries.begin(), info->entries.end(),
            [&](const PDFDict::Entry& e) { return e.key == key; });
        if (it == info->entries.end())
            continue;
        auto v = m_src.resolve(it->value);
        if (v && v->stringBytes())
            taken.entries.push_back({ it->key, it->raw, *v });
    }
    if (taken.empty())
        return std::nullopt;
    // Allocated only after it is certain that there is something to write, so an empty result
    // leaves no unused number in the table.
    const std::int64_t number = allocate();
    beginObject(number);
    writeDirect(PDFObj::dict(std::move(taken)));
    put("\nendobj\n");
    flush(false);
    return number;
}

}  // namespace qw
