/*
 * Checks a written PDF copy against its source, one page pair at a time, and throws at the first
 * difference. Both run overloads lead to runOn, which tests the page count, maps the copy's pages
 * to their places, sends each pair through comparePage and then makes the checks of the whole
 * file. Nested values are handed to push and compared when drainWork is called, so each stage of a
 * page drains before the next relies on it. Source-side results stay for later runs, while
 * everything tied to the copy is dropped by reset. mismatch reports m_page, which therefore has to
 * be set before anything that can fail.
 */
#include "pdf/copy/PageCopyCheck.h"

#include <cmath>
#include <memory>
#include <span>

namespace qw {

namespace {

// The tolerance is strict and applies to corner and size separately: with 0.0001, widths 612 and
// 612.00005 match, while 612 and 612.0002 do not.
bool sameBox(const SecondPage::Rect& a, const SecondPage::Rect& b)
{
    // A NaN fails every comparison, so a page without a usable media box never matches.
    auto close = [](double x, double y) { return std::fabs(x - y) < PageCopyCheck::kBoxTolerance; };
    return close(a.x, b.x) && close(a.y, b.y) && close(a.width, b.width)
        && close(a.height, b.height);
}

}  // namespace

PageCopyCheck::PageCopyCheck(const std::filesystem::path& source,
    std::vector<OutlineReader::Mark> marks, StreamComparison streams, NameScan scans)
    : PageCopyCheck(SecondDocument::open(source), std::move(marks), streams, scans)
{
}

std::unique_ptr<SecondDocument> PageCopyCheck::openSource(const PDFBytes& bytes)
{
    // The whole file, including whatever comes before the header.
    const std::uint8_t* first = bytes.base() - bytes.headerOffset();
    // With 10 bytes before the header and a count of 1000, the span starts 10 bytes ahead of
    // base() and covers 1010 bytes.
    const auto size = static_cast<std::size_t>(bytes.count() + bytes.headerOffset());
    // The span was taken from the caller's object, while the shared pointer owns a copy of it.
    // This works only as long as copying a PDFBytes shares the memory instead of duplicating it.
    return SecondDocument::openShared(
        std::make_shared<const PDFBytes>(bytes), std::span<const std::uint8_t>(first, size));
}

PageCopyCheck::PageCopyCheck(const PDFBytes& source, std::vector<OutlineReader::Mark> marks,
    StreamComparison streams, NameScan scans)
    : PageCopyCheck(openSource(source), std::move(marks), streams, scans)
{
}

// The other two constructors delegate here, so the null test in the body covers every way of
// opening the source. The default stop probe answers false, so a check without setStop runs to its
// end.
PageCopyCheck::PageCopyCheck(std::unique_ptr<SecondDocument> source,
    std::vector<OutlineReader::Mark> marks, StreamComparison streams, NameScan scans)
    : m_source(std::move(source))
    , m_marks(std::move(marks))
    , m_streams(streams)
    , m_scans(scans)
    , m_stop([] { return false; })
{
    if (!m_source)
        throw ExactCopyError::damaged("the second PDF parser can't open it");
    // Only a starting value: runOn replaces the whole log before it compares a page.
    m_log.trimmed = true;
}

PageCopyCheck::~PageCopyCheck()
{
    // Identities point into the documents: forget them before the documents go.
    reset();
    // reset leaves these alone because they describe the source and serve every run. m_source is
    // declared before them and so is destroyed after them.
    m_sourcePages.reset();
    m_sourceNames.reset();
    m_scanned.clear();
}

void PageCopyCheck::mismatch(const char* what) const
{
    throw ExactCopyError::mismatch(m_page, what);
}

void PageCopyCheck::askStop() const
{
    // An empty probe can be set through setStop, so it is tested before it is called. The
    // exception unwinds through runOn, which clears the run's state.
    if (m_stop && m_stop())
        throw CopyCancelled();
}

void PageCopyCheck::reset()
{
    m_layers.clear();
    m_work.clear();
    m_seen.clear();
    m_seenArrays.clear();
    m_roots.clear();
    m_rootSeen.clear();
    m_copyTree.reset();
    m_copyPages.clear();
    m_members.clear();
    m_copyNames.reset();
    m_allUsed.clear();
    m_pendingScans.clear();
    m_lists.clear();
    m_pageLists = {};
    // Released last, because the containers above hold identities and handles of objects that live
    // in this document.
    m_copy.reset();
}

void PageCopyCheck::run(
    const std::vector<int>& pages, const std::filesystem::path& copy, const PageWriter::Log& log)
{
    // runOn calls pages.front(), which is undefined for an empty vector. With no wanted page to
    // name, the error reports page 0.
    if (pages.empty())
        throw ExactCopyError::mismatch(0, "page count");
    runOn(pages, SecondDocument::open(copy), log);
}

void PageCopyCheck::run(
    const std::vector<int>& pages, const PDFBytes& copy, const PageWriter::Log& log)
{
    if (pages.empty())
        throw ExactCopyError::mismatch(0, "page count");
    runOn(pages, openSource(copy), log);
}

void PageCopyCheck::runOn(const std::vector<int>& pages, std::unique_ptr<SecondDocument> opened,
    const PageWriter::Log& log)
{
    // Set before the first test, since mismatch reads m_page and would otherwise name a page of an
    // earlier run.
    m_page = pages.front();
    m_place = 0;
    {
        // The null test has to come first because the others dereference the pointer. A copy that
        // can't be opened or is encrypted is reported as a page count difference too.
        if (!opened || opened->isEncrypted() || opened->pageCount() != pages.size())
            mismatch("page count");
        // Has to come before the assignment, since reset also releases m_copy.
        reset();
        m_copy = std::move(opened);
    }

    // The destructor runs on a normal return and while an exception unwinds, so no exit below
    // needs its own cleanup. It is declared only after m_copy is set, as the earlier failure
    // leaves nothing new to clear.
    struct TearDown {
        PageCopyCheck& check;
        ~TearDown() { check.reset(); }
    } tearDown { *this };

    m_wanted = pages;
    m_log = log;
    m_steps = 0;

    // The parser counts pages from 1 and the map from 0, so page 3 is stored as 2. If two pages
    // share one dictionary, emplace keeps the first place.
    for (std::size_t i = 0; i < m_copy->pageCount(); ++i) {
        const SecondObject page = m_copy->page(i + 1);
        if (page.isDictionary())
            m_copyPages.emplace(page.identity(), static_cast<int>(i));
    }
    // reset does not clear this map, so it is emptied here. A page wanted twice keeps its first
    // place: pages 4, 7, 4 give 4 at 0 and 7 at 1.
    m_firstPlace.clear();
    for (std::size_t i = 0; i < m_wanted.size(); ++i)
        m_firstPlace.emplace(m_wanted[i], static_cast<int>(i));

    for (std::size_t i = 0; i < m_wanted.size(); ++i) {
        m_page = m_wanted[i];
        m_place = static_cast<int>(i);
        // A negative number is never cast to an unsigned index, where -2 would wrap to a huge one.
        // An empty object goes to the dictionary test instead.
        const SecondObject sourcePage
            = m_page >= 0 ? m_source->page(static_cast<std::size_t>(m_page) + 1) : SecondObject();
        const SecondObject copyPage = m_copy->page(i + 1);
        if (!sourcePage.isDictionary() || !copyPage.isDictionary())
            mismatch("page");
        comparePage(sourcePage, copyPage);
    }

    // Differences of the whole file are reported on the first wanted page.
    m_page = m_wanted.front();
    // These come after the loop because the layers and form fields are gathered while the pages
    // are compared.
    checkLayers();
    checkForm();
    checkBookmarks();
    checkSettings();
}

namespace {

// The entry under key, or a null value when there is none.
PageCopyCheck::Value entryOf(const PageCopyCheck::Entries& entries, const std::string& key)
{
    auto it = entries.find(key);
    return it == entries.end() ? PageCopyCheck::Value() : it->second;
}

// A missing Annots, an empty array and a value of another kind all give an empty list, so they
// count as equal when the sizes are compared.
std::vector<PageCopyCheck::Value> annotationList(const PageCopyCheck::Entries& pageEntries)
{
    const PageCopyCheck::Value annots = entryOf(pageEntries, "Annots");
    return annots.isArray() ? PageCopyCheck::arrayValues(annots.object)
                            : std::vector<PageCopyCheck::Value>();
}

}  // namespace

void PageCopyCheck::comparePage(const SecondObject& sourcePage, const SecondObject& copyPage)
{
    using SecondPage::Box;
    for (Box kind : { Box::media, Box::crop, Box::bleed, Box::trim, Box::art }) {
        if (!sameBox(SecondPage::box(sourcePage, kind), SecondPage::box(copyPage, kind)))
            mismatch("page boxes");
    }
    if (SecondPage::rotation(sourcePage) != SecondPage::rotation(copyPage))
        mismatch("rotation");
    // The only check of Type: comparePageEntries skips that key, and the source's own value is not
    // looked at.
    if (!readValue(copyPage.get("Type")).isName("Page"))
        mismatch("page");

    const Entries sourceEntries = entries(sourcePage);
    const Entries copyEntries = entries(copyPage);
    comparePageEntries(sourcePage, sourceEntries, copyEntries);

    const auto sourceStreams = contentStreams(entryOf(sourceEntries, "Contents"));
    const auto copyStreams = contentStreams(entryOf(copyEntries, "Contents"));
    if (sourceStreams.size() != copyStreams.size())
        mismatch("contents");
    // Streams are paired by position, so the same drawing split into a different number of streams
    // has already failed the size test.
    for (std::size_t i = 0; i < sourceStreams.size(); ++i)
        compareStreamData(sourceStreams[i], copyStreams[i], "contents");

    comparePageResources(sourcePage, copyEntries);
    // Finishes the values pushed by the page entries and resources before the annotations add
    // their own.
    drainWork();
    comparePageAnnotations(sourceEntries, copyEntries);
    // Comes last because content noted at any point of the page's comparison can add used names.
    checkPageNames();
}

void PageCopyCheck::comparePageEntries(
    const SecondObject& sourcePage, const Entries& sourceEntries, const Entries& copyEntries)
{
    // A key outside the table fails even if the source has it too. A source key outside the table
    // goes unnoticed here, as the next loop walks only the table.
    for (const auto& [key, value] : copyEntries) {
        if (key != "Parent" && !pdfkeys::pageKeys().contains(key))
            mismatch("a page entry");
    }
    for (const std::string& key : pdfkeys::pageKeys()) {
        if (key == "Resources" || key == "Contents" || key == "Annots" || key == "Type")
            continue;
        // The source may take these three from a node above the page, but the copy is read from
        // the page itself. A Rotate of 90 on the source's parent node is thus compared with the
        // copy page's own Rotate.
        Value source = key == "MediaBox" || key == "CropBox" || key == "Rotate"
            ? inherited(key, sourcePage)
            : entryOf(sourceEntries, key);
        push(std::move(source), entryOf(copyEntries, key), Context::plain);
    }
}

void PageCopyCheck::comparePageResources(const SecondObject& sourcePage, const Entries& copyEntries)
{
    std::optional<Value> sourceResources;
    if (Value resources = inherited("Resources", sourcePage); resources.isDict())
        sourceResources = std::move(resources);
    std::optional<Value> copyResources;
    if (Value resources = entryOf(copyEntries, "Resources"); resources.isDict())
        copyResources = std::move(resources);
    // This state belongs to one page. It is cleared before noteContent, which would otherwise lose
    // what it has just recorded.
    m_allUsed.clear();
    m_pendingScans.clear();
    m_lists.clear();
    m_pageLists = { sourceResources, copyResources };
    askStop();
    noteContent(sourcePage.get("Contents"));
    compareResources(sourceResources, copyResources);
}

void PageCopyCheck::comparePageAnnotations(const Entries& sourceEntries, const Entries& copyEntries)
{
    const std::vector<Value> sourceAnnots = annotationList(sourceEntries);
    const std::vector<Value> copyAnnots = annotationList(copyEntries);
    if (sourceAnnots.size() != copyAnnots.size())
        mismatch("annotations");
    // Filled completely before the first comparison, so that an annotation can be matched with one
    // later in the list. If the source lists a dictionary twice, the later copy wins.
    std::unordered_map<Id, SecondObject> annotationMap;
    for (std::size_t i = 0; i < sourceAnnots.size(); ++i) {
        if (sourceAnnots[i].isDict() && copyAnnots[i].isDict())
            annotationMap.insert_or_assign(sourceAnnots[i].id(), copyAnnots[i].object);
    }
    for (std::size_t i = 0; i < sourceAnnots.size(); ++i) {
        const bool sourceDict = sourceAnnots[i].isDict();
        const bool copyDict = copyAnnots[i].isDict();
        // Two items that are both no dictionaries pass without comparison, while a dictionary
        // against anything else is a mismatch.
        if (sourceDict && copyDict)
            compareAnnotation(
                sourceAnnots[i].object, copyAnnots[i].object, static_cast<int>(i), annotationMap);
        else if (sourceDict != copyDict)
            mismatch("annotations");
        drainWork();
    }
}

std::vector<SecondObject> PageCopyCheck::contentStreams(const Value& contents)
{
    std::vector<SecondObject> out;
    if (contents.isStream()) {
        out.push_back(contents.object);
    } else if (contents.isArray()) {
        // Items that are not streams are dropped, so an array of stream, null, stream gives two
        // streams. Nested arrays are not looked into.
        for (const Value& v : arrayValues(contents.object)) {
            if (v.isStream())
                out.push_back(v.object);
        }
    }
    return out;
}

const std::unordered_map<PageCopyCheck::Id, int>& PageCopyCheck::sourcePages()
{
    if (!m_sourcePages) {
        std::unordered_map<Id, int> pages;
        for (std::size_t i = 0; i < m_source->pageCount(); ++i) {
            const SecondObject page = m_source->page(i + 1);
            if (page.isDictionary())
                pages.emplace(page.identity(), static_cast<int>(i));
        }
        // Stored only once complete: if the parser throws in the loop, the next call starts over
        // instead of using half a map.
        m_sourcePages = std::move(pages);
    }
    return *m_sourcePages;
}

// Shared operations.

PageCopyCheck::Value PageCopyCheck::readValue(const SecondObject& object)
{
    // Starts as null and changes kind only when the accessor delivers a value, so an unreadable
    // number, name or string reads as null. Integers and reals both become a double, which makes 1
    // and 1.0 the same value.
    Value v;
    switch (object.kind()) {
    case SecondObject::Kind::boolean:
        v.kind = Value::Kind::boolean;
        v.flag = object.boolean().value_or(false);
        break;
    case SecondObject::Kind::integer:
    case SecondObject::Kind::real:
        if (auto n = object.number()) {
            v.kind = Value::Kind::number;
            v.number = *n;
        }
        break;
    case SecondObject::Kind::name:
        if (auto n = object.name()) {
            v.kind = Value::Kind::name;
            v.bytes = std::move(*n);
        }
        break;
    case SecondObject::Kind::string:
        if (auto s = object.stringBytes()) {
            v.kind = Value::Kind::string;
            v.bytes.assign(s->begin(), s->end());
        }
        break;
    case SecondObject::Kind::array:
        v.kind = Value::Kind::array;
        v.object = object;
        break;
    case SecondObject::Kind::dictionary:
        v.kind = Value::Kind::dict;
        v.object = object;
        break;
    case SecondObject::Kind::stream:
        v.kind = Value::Kind::stream;
        v.object = object;
        break;
    default:
        break;
    }
    return v;
}

PageCopyCheck::Entries PageCopyCheck::entries(const SecondObject& dict)
{
    Entries out;
    for (auto& [key, object] : dict.entries()) {
        Value v = readValue(object);
        // A key whose value is null is left out, so it can't be told from a missing key.
        if (!v.isNull())
            out.insert_or_assign(key, std::move(v));
    }
    return out;
}

std::vector<PageCopyCheck::Value> PageCopyCheck::arrayValues(const SecondObject& array)
{
    std::vector<Value> out;
    // Unlike entries, nulls are kept here, because dropping one would shift the positions of the
    // items after it.
    for (const SecondObject& item : array.items())
        out.push_back(readValue(item));
    return out;
}

PageCopyCheck::Value PageCopyCheck::inherited(std::string_view key, const SecondObject& dict)
{
    SecondObject current = dict;
    // The nearest non-null value wins. The limit also ends the climb when Parent links form a
    // loop.
    for (int looked = 0; looked < kMaxInheritance && current.isDictionary(); ++looked) {
        Value v = readValue(current.get(key));
        if (!v.isNull())
            return v;
        current = current.get("Parent");
    }
    return {};
}

std::optional<PageCopyCheck::Value> PageCopyCheck::dictionaryEntry(
    const SecondObject& dict, std::string_view key)
{
    Value v = readValue(dict.get(key));
    if (!v.isDict())
        return std::nullopt;
    return v;
}

std::optional<std::vector<PageCopyCheck::Value>> PageCopyCheck::arrayEntry(
    const SecondObject& dict, std::string_view key)
{
    const SecondObject v = dict.get(key);
    // An entry that is no array gives no result, which callers can tell from an empty array's
    // empty vector.
    if (!v.isArray())
        return std::nullopt;
    return arrayValues(v);
}

std::vector<PageCopyCheck::Value> PageCopyCheck::dictionaries(const std::vector<Value>& values)
{
    std::vector<Value> out;
    for (const Value& v : values) {
        if (v.isDict())
            out.push_back(v);
    }
    return out;
}

std::optional<std::string> PageCopyCheck::fieldType(const SecondObject& dict)
{
    SecondObject current = dict;
    for (int looked = 0; looked < kMaxFieldDepth && current.isDictionary(); ++looked) {
        // An FT that is not a name is passed over and the climb goes on to the parent.
        if (auto type = current.get("FT").name())
            return type;
        current = current.get("Parent");
    }
    return std::nullopt;
}

bool PageCopyCheck::hasKidFields(const SecondObject& dict)
{
    const SecondObject kids = dict.get("Kids");
    for (const SecondObject& kid : kids.items()) {
        // A kid with a T entry is a field of its own; kids without one are only the widgets of
        // this field.
        if (kid.isDictionary() && !readValue(kid.get("T")).isNull())
            return true;
    }
    return false;
}

std::vector<int> PageCopyCheck::flattenLists(const std::vector<Value>& values,
    const std::function<std::optional<int>(const Value&)>& transform, int depth)
{
    std::vector<int> out;
    std::size_t budget = kMaxListItems;
    // Lists are walked with an explicit stack; `budget` bounds lists that hold one another many
    // times over, which would otherwise take exponential time within the depth limit.
    struct Level {
        std::vector<Value> items;
        std::size_t next;
        int depth;
    };
    std::vector<Level> stack;
    // A start depth of 32 or more gives an empty result. From depth 0, lists are opened down to
    // depth 31 and deeper ones are skipped.
    if (depth < kMaxListDepth)
        stack.push_back({ values, 0, depth });
    // When the budget runs out, the walk ends quietly with what it has found so far.
    while (!stack.empty() && budget > 0) {
        Level& top = stack.back();
        if (top.next >= top.items.size()) {
            stack.pop_back();
            continue;
        }
        // Taken by value, with the position advanced first: the push below can reallocate the
        // stack and leave top dangling. When the inner list ends, the walk resumes behind it, so
        // A, [B, C], D comes out as A, B, C, D.
        const Value v = top.items[top.next++];
        --budget;
        if (v.isArray()) {
            const int inner = top.depth + 1;
            if (inner < kMaxListDepth)
                stack.push_back({ arrayValues(v.object), 0, inner });
        } else if (v.isDict()) {
            // Items the transform declines are left out, but they have used up budget like any
            // other.
            if (auto r = transform(v))
                out.push_back(*r);
        }
    }
    return out;
}

}  // namespace qw
