// Object access, object streams, stream data and the page tree of an opened PDF.
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"

#include <algorithm>

namespace qw {

namespace {

// Doesn't return, so the checks below use a pointer or an optional right after the `if` that calls
// this, with no else branch.
[[noreturn]] void damaged(std::string phrase)
{
    throw PDFError::damaged(std::move(phrase));
}

std::string numText(std::int64_t num)
{
    return std::to_string(num);
}

// Both spellings of the one filter unpackObjectStream accepts. rawReferences goes through
// decodableFilters() instead when this set was too narrow.
const FilterSet& flateOnly()
{
    static const FilterSet names { "FlateDecode", "Fl" };
    return names;
}

// Restores a counter or a value on every exit.
template <typename T> struct Restore {
    // The caller's variable itself, so it must outlive this object.
    T& ref;
    T saved;
    explicit Restore(T& r)
        : ref(r)
        , saved(r)
    {
    }
    // Runs while an exception unwinds too, so a read that throws halfway leaves the nesting count
    // or the deadline as it was.
    ~Restore() { ref = saved; }
};

// 1 to 15 digits at the cursor, followed by a byte that is not a digit (or, with `endOk`, the end).
std::optional<std::int64_t> readNumber(PDFCursor& c, bool endOk)
{
    const std::int64_t before = c.position;
    const auto v = c.readInteger();
    if (!v)
        return std::nullopt;
    // A number that touches the end may have been cut short. With "12" as the last bytes and endOk
    // false, the cursor goes back before the 1 and the answer is none.
    if (!endOk && c.atEnd()) {
        c.position = before;
        return std::nullopt;
    }
    return v;
}

// The (object number, offset) pairs at the start of an object stream's data, offsets counted
// from the data's start; stops at the first pair that can't be read.
std::vector<std::pair<std::int64_t, std::int64_t>> packOffsets(
    const PDFBytes& data, std::int64_t objectCount, std::int64_t first)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> offsets;
    const std::int64_t length = data.count();
    PDFCursor cursor(data);
    // A pair takes at least one byte, so the data's length bounds the loop however large a count
    // the file claims.
    const std::int64_t pairs = std::min(objectCount, length);
    for (std::int64_t i = 0; i < pairs; ++i) {
        cursor.skipSpace();
        const auto objNum = readNumber(cursor, false);
        if (!objNum)
            break;
        cursor.skipSpace();
        // The last offset may be the last thing in the data, so the end is allowed here but not
        // after the object number.
        const auto offset = readNumber(cursor, true);
        // With first 20 and a length of 50, an offset of 35 would start at 55, outside the data,
        // and ends the list. The caller compares the list's size with the count and so notices.
        if (!offset || *offset + first >= length)
            break;
        offsets.emplace_back(*objNum, *offset + first);
    }
    return offsets;
}

}  // namespace

void PDFSource::checkTime()
{
    // Counts before testing, so calls 256, 512 and so on do the checks and the others cost one
    // increment.
    if (++asked % kProbeEvery != 0)
        return;
    if (cancelled && cancelled())
        throw PDFError::cancelled();
    // With no deadline set the thread's clock isn't read at all.
    if (deadline != Clock::time_point::max() && Clock::now() > deadline)
        throw PDFError::tooLarge("it takes too long to read");
}

// An unlisted or free number is an ordinary absence and gives none; a table entry that the body
// contradicts throws. Reading can come back here, for a stream's length or for the object stream
// that holds the object.
std::optional<PDFSource::Found> PDFSource::lookupObject(std::int64_t num, std::int64_t gen)
{
    checkTime();
    const auto it = places.find(num);
    if (it == places.end())
        return std::nullopt;
    const Place place = it->second;
    switch (place.kind) {
    case Place::Kind::free:
        return std::nullopt;
    case Place::Kind::nowhere:
        damaged("object " + numText(num) + " leads nowhere");
    case Place::Kind::offset: {
        // The generation must match exactly: a reference "12 1 R" to an object listed with
        // generation 0 throws instead of counting as missing.
        if (gen != place.b)
            damaged("a reference to an older object " + numText(num));
        const auto body = bodyStart(num, gen, place.a);
        if (!body)
            damaged("object " + numText(num) + " isn't where the file says");
        PDFCursor c(bytes, *body);
        return readObject(c);
    }
    case Place::Kind::packed: {
        // Objects inside object streams have generation 0 by definition, and place.b holds their
        // index instead.
        if (gen != 0)
            damaged("a reference to an older object " + numText(num));
        const std::shared_ptr<const Pack> pack = unpackObjectStream(place.a);
        // The index must be in range and the stream's own list must give the same number there,
        // otherwise another object would be returned under this one's number.
        if (place.b < 0 || place.b >= static_cast<std::int64_t>(pack->offsets.size())
            || pack->offsets[static_cast<std::size_t>(place.b)].first != num)
            damaged("object " + numText(num) + " isn't where the file says");
        // Offsets here count in the decoded stream, not in the file. The local shared pointer
        // keeps those bytes alive even if the cache drops the stream.
        PDFCursor c(pack->bytes, pack->offsets[static_cast<std::size_t>(place.b)].second);
        return Found { c.parseObject(), std::nullopt };
    }
    }
    return std::nullopt;
}

namespace {

// Reports references without following them, so objects that refer to each other can't make it
// loop; it descends only through arrays and dictionaries nested in the one value.
void eachRef(const PDFObj& value, std::int64_t holder,
    const std::function<void(std::int64_t, std::int64_t)>& visit)
{
    if (value.isRef()) {
        visit(holder, value.num());
    } else if (const auto* a = value.asArray()) {
        for (const auto& e : *a)
            eachRef(e, holder, visit);
    } else if (const auto* d = value.asDict()) {
        for (const auto& e : d->entries)
            eachRef(e.value, holder, visit);
    }
}

}  // namespace

void PDFSource::eachReference(
    const std::function<void(std::int64_t holder, std::int64_t num)>& visit)
{
    for (const auto& e : trailer.entries)
        eachRef(e.value, 0, visit);
    for (const auto& [num, place] : places) {
        // Free entries hold nothing, and looking up a `nowhere` entry would throw.
        if (place.kind != Place::Kind::offset && place.kind != Place::Kind::packed)
            continue;
        std::optional<Found> found;
        try {
            // Asks with the listed generation, so the generation check in lookupObject can't be
            // what fails.
            found = lookupObject(num, place.kind == Place::Kind::offset ? place.b : 0);
        } catch (const PDFError& e) {
            // Falls back to the raw bytes only for errors that refusesPart() accepts. Any other
            // error, or an object whose bytes can't be had, passes the original error on.
            if (!e.refusesPart() || !rawReferences(num, place, visit))
                throw;
            continue;
        }
        if (found)
            eachRef(found->value, num, visit);
    }
}

bool PDFSource::rawReferences(std::int64_t num, const Place& place,
    const std::function<void(std::int64_t holder, std::int64_t num)>& visit)
{
    const auto named = [&](std::int64_t referred) { visit(num, referred); };
    if (place.kind == Place::Kind::offset) {
        // Whatever the object holds lies before the next object the file lists.
        const auto nextListed = listed.upper_bound(place.a);
        // Clamped so that the length below can't be negative: an object at 500 with the next at
        // 800 gives bytes 500 to 799, and a start past the end of the file gives an empty range.
        const std::int64_t from = std::clamp<std::int64_t>(place.a, 0, bytes.count());
        const std::int64_t to = nextListed == listed.end()
            ? bytes.count()
            : std::clamp<std::int64_t>(nextListed->first, from, bytes.count());
        eachReferenceShape(std::span(bytes.base() + from, std::size_t(to - from)), named);
        return true;
    }
    // Packed: its object stream decoded, whole, through any filter the reader knows.
    std::optional<Bytes> decoded;
    try {
        const std::shared_ptr<const Pack> pack = unpackObjectStream(place.a);
        // Searches the whole object stream, so references held by its other objects are reported
        // under this number too: too many rather than too few.
        eachReferenceShape(std::span(pack->bytes.base(), std::size_t(pack->bytes.count())), named);
        return true;
    } catch (const PDFError& e) {
        if (!e.refusesPart())
            throw;
    }
    // Second try: reads the object stream as an ordinary stream, which needs neither a usable
    // offset list nor Flate as its filter.
    try {
        const auto stream = lookupObject(place.a, 0);
        const PDFDict* dict = stream ? stream->value.asDict() : nullptr;
        if (dict && stream->stream)
            decoded = streamData(*dict, stream->stream->from, stream->stream->to, kPackCap,
                decodableFilters(), place.a, 0, false);
    } catch (const PDFError& e) {
        if (!e.refusesPart())
            throw;
    }
    // Nothing could be decoded, so eachReference rethrows the error it started with.
    if (!decoded)
        return false;
    eachReferenceShape(*decoded, named);
    return true;
}

void PDFSource::eachReferenceShape(
    std::span<const std::uint8_t> text, const std::function<void(std::int64_t num)>& visit)
{
    // 15 digits fit a 64-bit integer with room to spare.
    constexpr int kLongest = 15;  // digits of a number worth counting, leading zeros aside
    const std::size_t n = text.size();
    // The digits at i: their value (none when too long) and where they end.
    const auto digits = [&](std::size_t i, std::optional<std::int64_t>& value) {
        std::int64_t v = 0;
        int significant = 0;
        for (; i < n && pdfchar::isDigit(text[i]); ++i) {
            if (v != 0 || text[i] != '0')
                ++significant;
            // Past 15 significant digits the value is held at 0, so a run of any length can't
            // overflow; the count stays above the limit and the result is none.
            v = significant > kLongest ? 0 : v * 10 + (text[i] - '0');
        }
        value = significant > kLongest ? std::nullopt : std::optional(v);
        return i;
    };
    const auto spaces = [&](std::size_t i) {
        while (i < n && pdfchar::isSpace(text[i]))
            ++i;
        return i;
    };
    std::size_t i = 0;
    // Takes a number, then tries the next one as its generation. In "5 12 0 R" the 5 with 12 is
    // followed by 0, not R, so the scan restarts at 12 and reports 12. Each round moves forward,
    // so it ends.
    while (i < n) {
        if (!pdfchar::isDigit(text[i]) || (i > 0 && pdfchar::isDigit(text[i - 1]))) {
            ++i;
            continue;
        }
        std::optional<std::int64_t> num;
        const std::size_t numEnd = digits(i, num);
        const std::size_t genStart = spaces(numEnd);
        i = numEnd;
        // At least one white-space byte must part the two numbers.
        if (genStart == numEnd || genStart >= n || !pdfchar::isDigit(text[genStart]))
            continue;
        std::optional<std::int64_t> gen;
        const std::size_t genEnd = digits(genStart, gen);
        const std::size_t r = spaces(genEnd);
        // The generation's value isn't looked at, nor is what follows the R, so "1 0 RG" counts as
        // naming 1. White space before the R is required: "1 0R" doesn't count.
        if (num && r > genEnd && r < n && text[r] == 'R')
            visit(*num);
        // The generation's digits may begin the next reference.
        i = genStart;
    }
}

std::optional<PDFObj> PDFSource::resolve(const std::optional<PDFObj>& value)
{
    if (!value)
        return std::nullopt;
    std::optional<PDFObj> v = value;
    // Lookups 1 to 31 may each give another reference; if the 31st still does, the chain is
    // refused as a circle.
    for (int lookups = 1; v->isRef(); ++lookups) {
        auto found = lookupObject(v->num(), v->gen());
        if (!found)
            return std::nullopt;
        v = std::move(found->value);
        if (v->isRef() && lookups == kMaxLookups)
            damaged("references in a circle");
    }
    // An object that holds null counts as absent, just like one that isn't listed.
    if (v->isNull())
        return std::nullopt;
    return v;
}

std::optional<PDFDict> PDFSource::resolveDict(const std::optional<PDFObj>& value)
{
    if (value && value->isRef()) {
        // Entries are stored only after the dictionary check below, so asDict() can't be null
        // here.
        if (auto it = m_settings.find(value->num()); it != m_settings.end())
            return *it->second.asDict();
    }
    auto v = resolve(value);
    if (!v || !v->asDict())
        return std::nullopt;
    // Stored under the number the caller referred to, even when more references lay between.
    // Failures aren't stored and are looked up again next time.
    if (value->isRef())
        m_settings.insert_or_assign(value->num(), *v);
    return *v->asDict();
}

// Gives what resolveDict would read, but neither uses nor fills m_settings, so a reference is read
// again on every call.
std::optional<PDFDict> PDFSource::resolveDictUncached(const std::optional<PDFObj>& value)
{
    auto v = resolve(value);
    if (!v || !v->asDict())
        return std::nullopt;
    return *v->asDict();
}

// Returns a copy whose elements are as written: they may still be references that the caller has
// to resolve.
std::optional<std::vector<PDFObj>> PDFSource::resolveArray(const std::optional<PDFObj>& value)
{
    auto v = resolve(value);
    if (!v || !v->asArray())
        return std::nullopt;
    return *v->asArray();
}

std::optional<std::int64_t> PDFSource::bodyStart(
    std::int64_t num, std::int64_t gen, std::int64_t at) const
{
    // Offset 0 is where the file's header stands, so no object can start there.
    if (at <= 0 || at >= bytes.count())
        return std::nullopt;
    PDFCursor c(bytes, at);
    c.skipWhiteOnly();
    if (c.atEnd())
        return std::nullopt;
    // Comparing both numbers with the wanted ones catches a table entry that points at a different
    // object. For "12 0 obj" at 500 the result is 508.
    const auto n = readNumber(c, false);
    if (!n || *n != num)
        return std::nullopt;
    c.skipSpace();
    const auto g = readNumber(c, true);
    if (!g || *g != gen)
        return std::nullopt;
    if (!c.expect("obj"))
        return std::nullopt;
    return c.position;
}

PDFSource::Found PDFSource::readObject(PDFCursor& c)
{
    // Must come before the increment, so that the value saved is the one from before this call.
    Restore<int> keep(m_nesting);
    // Calls nest when a stream's length is itself an object to be read; the 20th in progress is
    // refused before it can exhaust the stack.
    if (++m_nesting > kMaxNesting)
        damaged("objects that need each other to be read");
    PDFObj value = c.parseObject();
    // Points into `value`, which therefore may be moved only after the last use of `dict`.
    const PDFDict* dict = value.asDict();
    if (!dict || !c.expect("stream"))
        return Found { std::move(value), std::nullopt };

    // The data starts after the keyword's end of line: LF, CR LF, a lone CR, or nothing.
    std::int64_t start = c.position;
    if (start < bytes.count() && bytes[start] == '\n') {
        ++start;
    } else if (start < bytes.count() && bytes[start] == '\r') {
        ++start;
        if (start < bytes.count() && bytes[start] == '\n')
            ++start;
    }

    const PDFObj* lengthObj = dict->find("Length");
    if (!lengthObj)
        damaged("a stream's length is wrong");
    std::optional<std::int64_t> length;
    if (lengthObj->isRef()) {
        // One level only: the length object must hold a number itself.
        const auto found = lookupObject(lengthObj->num(), lengthObj->gen());
        if (found)
            length = found->value.integer();
    } else {
        length = lengthObj->integer();
    }
    // Compares with the room left instead of adding, so a huge length can't overflow. With data at
    // 600 in a file of 1,000 bytes, 400 is the largest length accepted.
    if (!length || *length < 0 || *length > bytes.count() - start)
        damaged("a stream's length is wrong");

    const std::int64_t end = start + *length;
    std::int64_t at = end;
    // Steps over at most 8 bytes of white space: with the data ending at 700 and a CR LF after it,
    // the keyword is looked for at 702.
    while (at < bytes.count() && at - end < kEndstreamSlack && pdfchar::isSpace(bytes[at]))
        ++at;
    // The keyword proves the length. One that stops short inside the data or runs past it is
    // refused, not corrected.
    if (!bytes.matches("endstream", at))
        damaged("a stream's length is wrong");
    if (dict->find("F"))
        damaged("a stream kept in another file");
    return Found { std::move(value), StreamRange { start, end } };
}

// Returns a cached stream or reads, decodes and indexes it. Callers share ownership, so a stream
// dropped from the cache stays valid for whoever still holds it.
std::shared_ptr<const PDFSource::Pack> PDFSource::unpackObjectStream(std::int64_t num)
{
    if (auto it = m_packs.find(num); it != m_packs.end())
        return it->second;
    // Reading stream 7 can need an object packed in stream 7, such as its own length. That inner
    // call finds 7 already marked and throws instead of recursing without end.
    if (!m_packing.insert(num).second)
        damaged("object streams that need each other to be read");
    // Declared after the insertion succeeded, so the inner call that is refused doesn't remove the
    // outer call's mark.
    struct Unmark {
        std::set<std::int64_t>& set;
        std::int64_t num;
        ~Unmark() { set.erase(num); }
    } unmark { m_packing, num };

    const auto it = places.find(num);
    // An object stream must stand in the file itself with generation 0; one packed in another is
    // refused.
    if (it == places.end() || it->second.kind != Place::Kind::offset || it->second.b != 0)
        damaged("an object stream can't be read");
    const auto found = lookupObject(num, 0);
    const PDFDict* dict = found ? found->value.asDict() : nullptr;
    const PDFObj* type = dict ? dict->find("Type") : nullptr;
    if (!found || !found->stream || !type || !type->isName("ObjStm"))
        damaged("an object stream can't be read");
    const auto countObj = resolve(dict->lookup("N"));
    const auto firstObj = resolve(dict->lookup("First"));
    // -1 stands for missing or not a number, so the one test below refuses these along with
    // negative values.
    const std::int64_t objectCount = countObj ? countObj->integer().value_or(-1) : -1;
    const std::int64_t first = firstObj ? firstObj->integer().value_or(-1) : -1;
    if (objectCount < 0 || first < 0)
        damaged("an object stream can't be read");

    auto data = streamData(
        *dict, found->stream->from, found->stream->to, kPackCap, flateOnly(), num, 0, false);
    if (!data)
        damaged("object streams packed in an unknown way");
    auto pack = std::make_shared<Pack>(Pack { PDFBytes::fromBytes(std::move(*data)), {} });
    pack->offsets = packOffsets(pack->bytes, objectCount, first);
    // One unreadable pair refuses the whole stream, since later indexes couldn't be relied on.
    // Caching comes after this, so cached streams have a full list.
    if (static_cast<std::int64_t>(pack->offsets.size()) != objectCount)
        damaged("an object stream can't be read");
    keepPack(num, pack);
    return pack;
}

void PDFSource::keepPack(std::int64_t num, const std::shared_ptr<const Pack>& pack)
{
    // The number must not be cached yet: emplace would keep the old entry while the order and the
    // size counted a second one. unpackObjectStream ensures this by its cache check and its mark.
    m_packs.emplace(num, pack);
    m_packOrder.push_back(num);
    m_packSize += pack->bytes.count();
    // With streams of 30, 20 and 25 million bytes the sum of 75 million exceeds 64, so the first
    // goes and 45 remain. The newest is kept even if it is over the budget alone.
    while (m_packSize > kPackCacheBudget && m_packOrder.size() >= 2) {
        const std::int64_t oldest = m_packOrder.front();
        m_packOrder.pop_front();
        if (auto old = m_packs.find(oldest); old != m_packs.end()) {
            m_packSize -= old->second->bytes.count();
            m_packs.erase(old);
        }
    }
}

std::optional<Bytes> PDFSource::streamData(const PDFDict& dict, std::int64_t from, std::int64_t to,
    std::int64_t cap, const FilterSet& allowed, std::int64_t num, std::int64_t gen, bool raw)
{
    if (from < 0 || to < from || to > bytes.count())
        damaged("a stream's length is wrong");
    StreamAccess access;
    // Lets the decoder follow references in the stream's dictionary; such lookups count against
    // the deadline like any other.
    access.resolve = [this](const std::optional<PDFObj>& v) { return resolve(v); };
    access.lookup = [this](std::int64_t n, std::int64_t g) -> std::optional<PDFObj> {
        auto found = lookupObject(n, g);
        if (!found)
            return std::nullopt;
        return std::move(found->value);
    };
    const PDFObj* type = dict.find("Type");
    // Cross-reference streams aren't encrypted even in an encrypted file, because they are read
    // before the key is known.
    const bool isXRef = type && type->isName("XRef");
    // With /EncryptMetadata false the metadata stream stays readable without the key.
    const bool clearMetadata
        = security && !security->encryptMetadata && type && type->isName("Metadata");
    if (security && !raw && !isXRef && !clearMetadata) {
        const PDFSecurity* sec = security.get();
        access.decrypt = [sec, num, gen](std::span<const std::uint8_t> data) {
            return sec->decrypt(data, num, gen, true);
        };
    }
    // A view into the file's bytes, not a copy; the range check at the top is what keeps it inside
    // them.
    const std::span<const std::uint8_t> rawData(
        bytes.base() + from, static_cast<std::size_t>(to - from));
    return decodeStream(dict, rawData, cap, allowed, access);
}

std::vector<PDFSource::Page> PDFSource::pages()
{
    // The walk runs under its own deadline and gives back the one in force before it.
    Restore<Clock::time_point> keep(deadline);
    // Set before the catalog is resolved, so that time counts as well.
    deadline = Clock::now() + kTimeLimit;
    const auto root = resolve(trailer.lookup("Root"));
    const PDFDict* rootDict = root ? root->asDict() : nullptr;
    // Takes the entry unresolved, because walkPageTree needs the reference itself for the node's
    // number.
    const PDFObj* top = rootDict ? rootDict->find("Pages") : nullptr;
    if (!top)
        damaged("no page list");
    std::vector<Page> result;
    std::set<std::int64_t> seen;
    walkPageTree(*top, PDFDict {}, 0, result, seen);
    // Replaced only once the walk has succeeded; a walk that throws leaves the earlier set in
    // place.
    pageNodes = std::move(seen);
    return result;
}

// Goes depth first, kids in order, which gives document order. Adds leaves to `pages` and the
// numbers of inner nodes to `seen`.
void PDFSource::walkPageTree(const PDFObj& node, const PDFDict& inherited, int depth,
    std::vector<Page>& pages, std::set<std::int64_t>& seen)
{
    checkTime();
    // Past these a valid file is only too large for us, not damaged.
    if (depth >= kMaxTreeDepth)
        throw PDFError::tooLarge("its page list is too deep");
    // Tested before this node adds its page, so 200,000 pages can be collected and any further
    // node, inner or leaf, is refused.
    if (pages.size() > kMaxPages)
        throw PDFError::tooLarge("it has too many pages");
    if (!node.isRef())
        damaged("a page that isn't an object of its own");
    const auto value = resolve(node);
    const PDFDict* dict = value ? value->asDict() : nullptr;
    if (!dict)
        damaged("its page list");

    // A copy per node, so what one kid sets doesn't reach its siblings.
    PDFDict inherit = inherited;
    for (const char* key : { "Resources", "MediaBox", "CropBox", "Rotate" }) {
        const PDFObj* v = dict->find(key);
        // A null doesn't hide an ancestor's value: with Rotate 90 above and null here, 90 stays.
        if (v && !v->isNull())
            inherit.set(key, *v);
    }
    const PDFObj* typeEntry = dict->find("Type");
    const auto type = typeEntry ? resolve(*typeEntry) : std::nullopt;
    const auto typeName = type ? type->name() : std::nullopt;
    const PDFObj* kids = dict->find("Kids");

    // Without Kids the node is a leaf, and a missing Type is accepted. Leaves don't go into
    // `seen`, so a page listed twice gives two entries.
    if (!kids) {
        if (typeName && *typeName != "Page")
            damaged("its page list");
        pages.push_back(Page { node.num(), node.gen(), *dict, std::move(inherit) });
        return;
    }
    // A node with Kids that also claims to be a page or has Contents is ambiguous and is refused.
    if ((typeName && *typeName == "Page") || dict->find("Contents"))
        damaged("its page list");
    const auto kidList = resolve(*kids);
    if (!kidList || !kidList->asArray())
        damaged("its page list");
    // Numbers stay in the set after their branch is done, so an inner node under two parents is
    // refused too, not just a true circle. This also keeps shared branches from multiplying the
    // walk.
    if (!seen.insert(node.num()).second)
        damaged("its page list runs in a circle");
    for (const PDFObj& kid : *kidList->asArray())
        walkPageTree(kid, inherit, depth + 1, pages, seen);
}

}  // namespace qw
