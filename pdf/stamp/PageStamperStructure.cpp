// The written file re-read with the engine's own reader: the source plus exactly the update the
// writer recorded.
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampWriter.h"

#include <cmath>
#include <set>

namespace qw {

namespace {

// Largest difference allowed for each number of the stamp's matrix, since a number written as
// decimal text may come back rounded: 1/3 written as 0.33333 is off by about 0.0000033 and passes.
constexpr double kMatrixSlack = 1e-4;

bool same(const std::optional<PDFObj>& a, const std::optional<PDFObj>& b)
{
    // Two missing values match, but a missing one never matches a present one.
    if (!a || !b)
        return !a && !b;
    return a->isSame(*b);
}

// A trailer entry; a null value is the same as none.
std::optional<PDFObj> present(const PDFDict& trailer, const char* key)
{
    auto value = trailer.lookup(key);
    if (value && value->isNull())
        return std::nullopt;
    return value;
}

// A dictionary's entries other than /Contents and /Resources.
std::vector<const PDFDict::Entry*> plainEntries(const PDFDict& dict)
{
    std::vector<const PDFDict::Entry*> out;
    for (const auto& entry : dict.entries) {
        if (entry.key != "Contents" && entry.key != "Resources")
            out.push_back(&entry);
    }
    return out;
}

// The same encryption, and the same trailer entries that identify the document.
void checkTrailer(const PDFSource& source, const PDFSource& written)
{
    // Comparing the two as bools first means the keys are read only when both files have security,
    // so neither pointer is null there.
    if (bool(source.security) != bool(written.security)
        || (source.security && source.security->key != written.security->key))
        throw ExactStampError::mismatch(-1, "its encryption");

    // Only these four are compared, because an appended update has a trailer of its own in which
    // entries such as /Size and /Prev differ. /ID is among them, so the writer has to carry it
    // over rather than renew it.
    for (const char* key : { "Root", "Encrypt", "ID", "Info" }) {
        if (!same(present(source.trailer, key), present(written.trailer, key)))
            throw ExactStampError::mismatch(-1, "the trailer");
    }
}

// Every source object where it was, except the stamped pages, which moved into the update.
void checkPlaces(
    PDFSource& source, const PDFSource& written, const std::set<std::int64_t>& stampedPages)
{
    for (const auto& [num, place] : source.places) {
        source.checkTime();
        const auto it = written.places.find(num);
        // A stamped page must have an offset place that isn't inside the source's bytes. A page
        // still found at its old position fails here, since its rewritten version would not be the
        // one in use.
        if (stampedPages.count(num)) {
            if (it == written.places.end() || it->second.kind != PDFSource::Place::Kind::offset
                || it->second.a < source.bytes.count())
                throw ExactStampError::mismatch(-1, "a page's new place");
            continue;
        }
        // Only the place is compared; the object itself isn't read. Objects found in the written
        // file alone are not seen by this loop, so checkNewObjects looks for those.
        if (it == written.places.end() || !(it->second == place))
            throw ExactStampError::mismatch(-1, "object " + std::to_string(num) + " moved");
    }
}

// Exactly the objects the writer added are new, and only what the stamp rewrote names them.
void checkNewObjects(const PDFSource& source, PDFSource& written, const StampWriter& writer,
    const std::set<std::int64_t>& stampedPages)
{
    std::set<std::int64_t> fresh;
    for (const auto& [num, place] : written.places) {
        if (!source.places.count(num))
            fresh.insert(num);
    }
    // The sets must match both ways. With 120 and 121 recorded, a file that also has 122 fails,
    // and so does one that lacks 121.
    if (fresh != writer.added)
        throw ExactStampError::mismatch(-1, "the new objects");
    // Any other reference to one would be an old reference taken over, changing what the
    // document says.
    written.eachReference([&](std::int64_t holder, std::int64_t num) {
        // A source may refer to an object 120 that it doesn't have, which PDF reads as null. If
        // the writer gave that number to a new object, the old reference would suddenly mean
        // something, so only new objects and stamped pages may hold such references.
        if (writer.added.count(num) && !writer.added.count(holder) && !stampedPages.count(holder))
            throw ExactStampError::mismatch(-1, "the new objects");
    });
}

// One stamped page as the source and the written file hold it.
struct PagePair {
    // The pair holds references only, so the files, page lists and record must outlive it.
    // checkStructure builds one for each record and drops it after that record's checks.
    PDFSource& source;
    PDFSource& written;
    const PDFSource::Page& old;
    const PDFSource::Page& now;
    const PageStamper::Stamped& record;

    // Returns the error for the caller to throw, with the page's index; the checks of the whole
    // file pass -1 instead.
    ExactStampError fail(const char* what) const
    {
        return ExactStampError::mismatch(record.page, what);
    }
    // A source value and a written one, compared with their strings decrypted.
    bool sameValue(const PDFObj& oldValue, const StampWriter::Home& oldHome,
        const PDFObj& newValue) const
    {
        // PDF encryption can mix the object's number and generation into the key for its strings,
        // so equal text may be stored as different bytes in different objects. Each side is
        // therefore decrypted with the numbers of the object that holds it.
        return PageStamper::plainValue(oldValue, oldHome.num, oldHome.gen, oldHome.plain, source)
            .isSame(PageStamper::plainValue(newValue, now.num, now.generation, false, written));
    }
};

// Entries other than the two the stamp changes.
void checkPageEntries(const PagePair& pair, const StampWriter& writer)
{
    const auto home = writer.objectHome(pair.old.num, pair.old.generation);
    const auto oldEntries = plainEntries(pair.old.own);
    const auto newEntries = plainEntries(pair.now.own);
    // The extra 2 are /Contents and /Resources, which a stamped page must have itself. A source
    // page with /Type, /Parent, /MediaBox and /Contents has 3 plain entries, so the written one
    // needs 5 even if its resources were inherited before.
    if (oldEntries.size() != newEntries.size() || pair.now.own.size() != newEntries.size() + 2)
        throw pair.fail("the page's entries");
    // Entries are paired by position, so the writer must also keep their order.
    for (std::size_t k = 0; k < oldEntries.size(); ++k) {
        if (oldEntries[k]->key != newEntries[k]->key
            || !pair.sameValue(oldEntries[k]->value, home, newEntries[k]->value))
            throw pair.fail("a page entry");
    }
}

// The old drawing between the two new streams, which hold what the writer wrote.
void checkContents(const PagePair& pair)
{
    const PDFObj* contents = pair.now.own.find("Contents");
    const auto* list = contents ? contents->asArray() : nullptr;
    const auto oldList = parchway::pageContents(pair.old.own, pair.source);
    // The array must stand directly in the page, not behind a reference. Old streams 5 and 6 must
    // become before, 5, 6, after; a page without contents gets just the two new streams. The size
    // test comes before the loop below, which reads up to index oldList.size().
    if (!list || list->size() < 2 || !list->front().isRef()
        || list->front().num() != pair.record.before || !list->back().isRef()
        || list->back().num() != pair.record.after || list->size() != oldList.size() + 2)
        throw pair.fail("contents");
    for (std::size_t k = 0; k < oldList.size(); ++k) {
        if (!(*list)[k + 1].isSame(oldList[k]))
            throw pair.fail("contents");
    }

    // The right object numbers don't show that the right data was written, so both streams are
    // read back. One that can't be read fails like one that differs.
    const auto beforeBytes = streamBytes(pair.written, pair.record.before);
    const auto afterBytes = streamBytes(pair.written, pair.record.after);
    if (!beforeBytes || *beforeBytes != pair.record.beforeData || !afterBytes
        || *afterBytes != pair.record.afterData)
        throw pair.fail("the stamp's streams");
}

// The old resources plus the stamp's form; returns the written /XObject dictionary.
PDFDict checkResources(const PagePair& pair, StampWriter& writer)
{
    const auto resolvedNew = pair.written.resolve(pair.now.own.lookup("Resources"));
    if (!resolvedNew || !resolvedNew->isDict())
        throw pair.fail("resource");
    const PDFDict& newResources = *resolvedNew->asDict();
    // A page may take its resources from a parent node, so the old side comes from the writer's
    // lookup. A page with none counts as having an empty dictionary.
    const auto inherited
        = writer.inheritedResources(pair.old.num, pair.old.generation, pair.old.own);
    const PDFDict oldResources = inherited.entries.value_or(PDFDict {});
    PDFDict oldXObjects;
    StampWriter::Home xobjectsHome = inherited.home;
    std::size_t others = 0;
    for (const auto& entry : oldResources.entries) {
        if (entry.key == "XObject") {
            if (const auto value = pair.source.resolve(entry.value); value && value->isDict())
                oldXObjects = *value->asDict();
            // When /XObject is a reference, its strings belong to that object and not to the one
            // holding the resources, so later comparisons need this home.
            if (entry.value.isRef())
                xobjectsHome = writer.objectHome(entry.value.num(), entry.value.gen());
            continue;
        }
        ++others;
        const auto got = newResources.lookup(entry.key);
        if (!got || !pair.sameValue(entry.value, inherited.home, *got))
            throw pair.fail("resource");
    }
    // The one extra is /XObject, whether or not the source had it: /Font alone and /Font with
    // /XObject both require a size of 2.
    if (newResources.size() != others + 1)
        throw pair.fail("resource");
    // The count alone could miss a foreign entry if the source repeated a key, so the written keys
    // are also looked up in the source.
    for (const auto& entry : newResources.entries) {
        if (entry.key != "XObject" && !oldResources.find(entry.key))
            throw pair.fail("resource");
    }
    const auto resolvedXObjects = pair.written.resolve(newResources.lookup("XObject"));
    // One more than before, for the form. Had the stamp reused an old name, the count would stay
    // the same and fail here.
    if (!resolvedXObjects || !resolvedXObjects->isDict()
        || resolvedXObjects->asDict()->size() != oldXObjects.size() + 1)
        throw pair.fail("resource");
    const PDFDict& newXObjects = *resolvedXObjects->asDict();
    for (const auto& entry : oldXObjects.entries) {
        const auto got = newXObjects.lookup(entry.key);
        if (!got || !pair.sameValue(entry.value, xobjectsHome, *got))
            throw pair.fail("resource");
    }
    return newXObjects;
}

// The stamp in its place: the form under its name, drawn through the recorded matrix.
void checkFormPlace(const PagePair& pair, const PDFDict& newXObjects)
{
    const PDFObj* formRef = newXObjects.find(pair.record.name);
    if (!formRef || !formRef->isRef() || formRef->num() != pair.record.form)
        throw pair.fail("the stamp's place");
    const auto form = pair.written.lookupObject(pair.record.form, 0);
    const PDFDict* formDict = form ? form->value.asDict() : nullptr;
    if (!formDict || !formDict->find("Subtype") || !formDict->find("Subtype")->isName("Form"))
        throw pair.fail("the stamp's place");
    const auto matrix = pair.written.resolveArray(formDict->lookup("Matrix"));
    // A form without a usable /Matrix gives no numbers and fails the size test, although PDF would
    // read a missing one as the identity.
    const auto numbers =
        matrix ? parchway::readNumbers(*matrix, pair.written) : std::vector<double> {};
    if (numbers.size() != 6)
        throw pair.fail("the stamp's place");
    for (int k = 0; k < 6; ++k) {
        // Written as a negated less-than so that NaN fails too.
        if (!(std::abs(numbers[std::size_t(k)] - pair.record.matrix[k]) < kMatrixSlack))
            throw pair.fail("the stamp's place");
    }
}

}  // namespace

// Throws at the first difference and returns normally if there is none. The source must be loaded
// and `pages` filled, and each record's page must be an index into `pages`.
void PageStamper::checkStructure(const std::filesystem::path& path, StampWriter& writer)
{
    PDFSource& sourceFile = *source;
    PDFSource writtenFile(PDFBytes::fromFile(path), stop, true);

    checkTrailer(sourceFile, writtenFile);

    std::set<std::int64_t> stampedPages;
    for (const auto& record : writer.stamped)
        stampedPages.insert(pages[std::size_t(record.page)].num);
    checkPlaces(sourceFile, writtenFile, stampedPages);
    checkNewObjects(sourceFile, writtenFile, writer, stampedPages);

    const auto writtenPages = writtenFile.pages();
    // Equal counts keep the indexing of writtenPages in range, both in this loop and for the
    // records below.
    if (writtenPages.size() != pages.size())
        throw ExactStampError::mismatch(-1, "page count");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Stamping rewrites a page under its old number and generation, so the list must name the
        // same objects in the same order.
        if (writtenPages[i].num != pages[i].num
            || writtenPages[i].generation != pages[i].generation)
            throw ExactStampError::mismatch(int(i), "the page list");
    }

    for (const auto& record : writer.stamped) {
        const PagePair pair { sourceFile, writtenFile, pages[std::size_t(record.page)],
            writtenPages[std::size_t(record.page)], record };
        checkPageEntries(pair, writer);
        checkContents(pair);
        const PDFDict newXObjects = checkResources(pair, writer);
        checkFormPlace(pair, newXObjects);
    }
}

}  // namespace qw
