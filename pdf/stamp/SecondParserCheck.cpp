/*
 * Reads the written PDF with a second parser and compares it with the source object by object,
 * throwing at the first difference. run() first maps the pages of both documents, then compares
 * each page and last the catalog; stamped pages get separate checks for contents, resources and
 * form. Values are followed recursively through compareObjects, while `done` remembers the pairs
 * already visited, so shared objects are compared once and cycles end. `budget` bounds the work,
 * `page` tells fail() where it is, and `trail` gathers the path to a difference as the recursion
 * returns.
 */
#include "pdf/stamp/SecondParserCheck.h"

#include "platform/base/Cancelled.h"
#include "platform/qpdf/SecondPage.h"

#include <algorithm>
#include <cmath>

namespace qw {

namespace {

using Kind = SecondObject::Kind;

// As a set, the keys compare equal whatever order the two files store them in.
std::set<std::string> keysOf(const SecondObject& d)
{
    std::set<std::string> out;
    for (const auto& [k, v] : d.entries())
        out.insert(k);
    return out;
}

// A page's content streams: /Contents as a stream, or the streams of its array.
std::vector<SecondObject> contentStreams(const SecondObject& page)
{
    const SecondObject c = page.get("Contents");
    if (c.isStream())
        return { c };
    std::vector<SecondObject> out;
    if (c.isArray()) {
        for (const auto& e : c.items()) {
            if (e.isStream())
                out.push_back(e);
        }
    }
    return out;
}

// Gives nothing unless the whole stream came through, so a partial result is not compared as if it
// were complete.
std::optional<std::vector<std::uint8_t>> decoded(const SecondObject& stream)
{
    std::vector<std::uint8_t> out;
    const auto r = stream.pipeData(SecondParserCheck::kDataCap,
        [&out](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    if (r.outcome != SecondObject::StreamData::Outcome::whole)
        return std::nullopt;
    return out;
}

// For images and for streams whose /Length is over the limit, only the dictionary is compared.
// /Length is the stored size, before decoding. A /Length that isn't an integer doesn't exempt the
// stream.
bool skipsData(const SecondObject& stream)
{
    const auto subtype = stream.get("Subtype").name();
    if (subtype && *subtype == "Image")
        return true;
    const auto length = stream.get("Length");
    return length.kind() == Kind::integer && *length.integer() > SecondParserCheck::kLargeStream;
}

}  // namespace

SecondParserCheck::SecondParserCheck(const SecondDocument& source,
    const std::filesystem::path& written, const std::vector<PageStamper::Stamped>& records,
    std::function<bool()> probe)
    : a(source)
    , stop(std::move(probe))
{
    // With recovery off, the file has to open as it was written, without repair.
    b = SecondDocument::open(written, SecondDocument::Recovery::off);
    if (!b)
        throw ExactStampError::mismatch(-1, "the second PDF parser can't open it");
    if (b->isEncrypted() && !b->isUnlocked())
        throw ExactStampError::mismatch(-1, "the copy's password");
    // Keyed by page index, so a second record for one page would replace the first.
    for (const auto& r : records)
        stamped[r.page] = r;
}

SecondParserCheck::~SecondParserCheck()
{
    // Identities point into the documents: forget them before the written one goes.
    pagesA.clear();
    pagesB.clear();
    done.clear();
}

// Always throws. The steps in `trail` were added from the inside out, so they are printed
// backwards: "/AP", "[2]" under "the page's /Annots" gives "the page's /Annots [2]/AP". Beyond
// kMaxTrail steps, the innermost are left out.
void SecondParserCheck::fail(const std::string& phrase)
{
    std::string what = phrase;
    if (!trail.empty()) {
        what += ' ';
        const std::size_t n = std::min(trail.size(), kMaxTrail);
        for (std::size_t k = 0; k < n; ++k)
            what += trail[trail.size() - 1 - k];
    }
    trail.clear();
    throw ExactStampError::mismatch(page, what);
}

void SecondParserCheck::run()
{
    page = -1;
    if (a.pageCount() != b->pageCount() || a.isEncrypted() != b->isEncrypted())
        fail("page count");
    const std::size_t n = a.pageCount();
    // All pages are mapped before any is compared, because an object on one page may link to any
    // other. The parser counts pages from 1, the maps from 0.
    for (std::size_t k = 1; k <= n; ++k) {
        if (const SecondObject p = a.page(k); p.isDictionary())
            pagesA.emplace(p.identity(), int(k - 1));
        if (const SecondObject p = b->page(k); p.isDictionary())
            pagesB.emplace(p.identity(), int(k - 1));
    }
    // Holds only if every page is a dictionary with an identity of its own. In a list of 3 pages
    // where two share an identity, the second emplace adds nothing and the map ends with 2.
    if (pagesA.size() != n || pagesB.size() != n)
        fail("the page list");
    for (std::size_t i = 0; i < n; ++i) {
        if (stop && stop())
            throw Cancelled();
        page = int(i);
        // Each page gets a full budget, so a long document doesn't run out. `done` is kept, so a
        // font shared by many pages costs its comparison once.
        budget = kBudget;
        comparePage(int(i));
    }
    page = -1;
    budget = kBudget;
    compareCatalog();
}

bool SecondParserCheck::compareEntry(const SecondObject& x, const SecondObject& y, int depth)
{
    // An entry missing on both sides is no difference; one missing on a single side is.
    if (!x.exists() || !y.exists())
        return !x.exists() && !y.exists();
    return compareObjects(x, y, depth);
}

void SecondParserCheck::comparePage(int i)
{
    const SecondObject pa = a.page(std::size_t(i) + 1);
    const SecondObject pb = b->page(std::size_t(i) + 1);
    if (!pa.isDictionary() || !pb.isDictionary())
        fail("a page");
    if (SecondPage::rotation(pa) != SecondPage::rotation(pb))
        fail("rotation");
    for (const auto kind : { SecondPage::Box::media, SecondPage::Box::crop, SecondPage::Box::bleed,
             SecondPage::Box::trim, SecondPage::Box::art }) {
        const auto ra = SecondPage::box(pa, kind);
        const auto rb = SecondPage::box(pb, kind);
        if (!(ra.x == rb.x && ra.y == rb.y && ra.width == rb.width && ra.height == rb.height))
            fail("page boxes");
    }
    const auto record = stamped.find(i);
    // Leaving out /Parent keeps the comparison from climbing into the page tree. On a stamped page
    // the other two differ on purpose, and compareStamped checks them instead.
    std::set<std::string> ignored { "Parent" };
    if (record != stamped.end())
        ignored.insert({ "Contents", "Resources" });
    auto ka = keysOf(pa);
    auto kb = keysOf(pb);
    for (const auto& k : ignored) {
        ka.erase(k);
        kb.erase(k);
    }
    // With the key sets equal, going through the source's keys below covers the written page's as
    // well.
    if (ka != kb)
        fail("the page's entries");
    for (const auto& key : ka) {
        if (!compareEntry(pa.get(key), pb.get(key), 0))
            fail("the page's /" + key);
    }
    if (record != stamped.end())
        compareStamped(pa, pb, record->second);
}

void SecondParserCheck::compareStamped(const SecondObject& sourcePage,
    const SecondObject& writtenPage, const PageStamper::Stamped& record)
{
    compareStampedContents(sourcePage, writtenPage, record);
    // The resources are checked before the form because they supply the dictionary in which the
    // form is looked up.
    const SecondObject writtenXObjects = compareStampedResources(sourcePage, writtenPage, record);
    compareStampForm(writtenXObjects, record);
}

void SecondParserCheck::compareStampedContents(const SecondObject& sourcePage,
    const SecondObject& writtenPage, const PageStamper::Stamped& record)
{
    const auto sourceStreams = contentStreams(sourcePage);
    const auto writtenStreams = contentStreams(writtenPage);
    if (writtenStreams.size() != sourceStreams.size() + 2)
        fail("contents");
    // The written list has one new stream at each end, so source stream k is compared with written
    // stream k + 1: 3 source streams need 5 written ones, matched at 1 to 3.
    for (std::size_t k = 0; k < sourceStreams.size(); ++k) {
        const SecondObject& x = sourceStreams[k];
        const SecondObject& y = writtenStreams[k + 1];
        // Pages may share a content stream, and a pair seen before is skipped. As this adds the
        // pair to `done`, the dictionary and data are compared directly below; compareStreams
        // would find the pair there and report a match at once.
        if (!done.insert({ x.identity(), y.identity() }).second)
            continue;
        if (!compareStreamDicts(x, y, 1))
            fail("contents");
        if (!skipsData(x) && !sameStreamData(x, y))
            fail("contents");
    }
    const auto first = decoded(writtenStreams.front());
    const auto last = decoded(writtenStreams.back());
    if (!first || *first != record.beforeData || !last || *last != record.afterData)
        fail("the stamp's streams");
}

SecondObject SecondParserCheck::compareStampedResources(const SecondObject& sourcePage,
    const SecondObject& writtenPage, const PageStamper::Stamped& record)
{
    const SecondObject writtenResources = writtenPage.get("Resources");
    if (!writtenResources.isDictionary())
        fail("resources");
    // The source page may inherit its resources, while the written one must have its own. Anything
    // but a dictionary counts as none.
    SecondObject sourceResources = SecondPage::inherited(sourcePage, "Resources");
    if (!sourceResources.isDictionary())
        sourceResources = SecondObject();
    std::set<std::string> sourceKeys =
        sourceResources.exists() ? keysOf(sourceResources) : std::set<std::string> {};
    std::set<std::string> expected = sourceKeys;
    expected.insert("XObject");
    if (keysOf(writtenResources) != expected)
        fail("resources");
    for (const auto& key : sourceKeys) {
        if (key == "XObject")
            continue;
        const SecondObject x = sourceResources.get(key);
        const SecondObject y = writtenResources.get(key);
        if (!x.exists() || !y.exists() || !compareObjects(x, y, 0))
            fail("resources /" + key);
    }
    const SecondObject writtenXObjects = writtenResources.get("XObject");
    if (!writtenXObjects.isDictionary())
        fail("resources");
    const SecondObject sourceXObjects =
        sourceResources.exists() ? sourceResources.get("XObject") : SecondObject();
    std::set<std::string> names =
        sourceXObjects.isDictionary() ? keysOf(sourceXObjects) : std::set<std::string> {};
    // This has to come before the key comparison: adding a name that is already in the set changes
    // nothing, so a stamp that took over an old name would still give equal sets.
    if (names.count(record.name))
        fail("resources /XObject");
    std::set<std::string> withStamp = names;
    withStamp.insert(record.name);
    if (keysOf(writtenXObjects) != withStamp)
        fail("resources /XObject");
    for (const auto& name : names) {
        const SecondObject x = sourceXObjects.get(name);
        const SecondObject y = writtenXObjects.get(name);
        if (!x.exists() || !y.exists() || !compareObjects(x, y, 0))
            fail("resources /XObject /" + name);
    }
    return writtenXObjects;
}

void SecondParserCheck::compareStampForm(
    const SecondObject& writtenXObjects, const PageStamper::Stamped& record)
{
    const SecondObject form = writtenXObjects.get(record.name);
    const auto subtype = form.get("Subtype").name();
    const SecondObject matrix = form.get("Matrix");
    if (!form.isStream() || !subtype || *subtype != "Form" || !matrix.isArray()
        || matrix.size() != 6)
        fail("the stamp's form");
    for (int k = 0; k < 6; ++k) {
        const auto value = matrix.at(std::size_t(k)).number();
        // The slack covers rounding in the written decimals. A missing number or NaN fails.
        if (!value || !(std::abs(*value - record.matrix[k]) < 1e-4))
            fail("the stamp's place");
    }
}

void SecondParserCheck::compareCatalog()
{
    const SecondObject ca = a.catalog();
    const SecondObject cb = b->catalog();
    if (!ca.isDictionary() || !cb.isDictionary() || keysOf(ca) != keysOf(cb))
        fail("the catalog");
    // The catalog's keys must all match, but only the values of these five are followed. One that
    // neither file has passes.
    for (const char* key : { "AcroForm", "OCProperties", "Names", "Outlines", "PageLabels" }) {
        if (!compareEntry(ca.get(key), cb.get(key), 0))
            fail(std::string("the catalog's /") + key);
    }
}

bool SecondParserCheck::compareObjects(const SecondObject& x, const SecondObject& y, int d)
{
    // The kinds must match exactly, so an integer 1 and a real 1.0 are different.
    if (x.kind() != y.kind())
        return false;
    // Running out throws instead of returning false, so it is reported as too much work and not as
    // a difference.
    if (--budget < 0)
        fail("too much to compare");
    switch (x.kind()) {
    case Kind::null:
        return true;
    case Kind::boolean: {
        const auto bx = x.boolean();
        const auto by = y.boolean();
        return bx && by && *bx == *by;
    }
    case Kind::integer: {
        const auto ix = x.integer();
        const auto iy = y.integer();
        return ix && iy && *ix == *iy;
    }
    case Kind::real: {
        const auto rx = x.number();
        const auto ry = y.number();
        if (!rx || !ry)
            return false;
        if (std::isnan(*rx) && std::isnan(*ry))
            return true;
        // The slack grows with the value but doesn't shrink below 1e-9: 612.5 may be off by about
        // 6e-7, 0.01 by 1e-9.
        return std::abs(*rx - *ry) <= std::max(std::abs(*rx), 1.0) * 1e-9;
    }
    case Kind::name:
        return x.name() == y.name();
    case Kind::string:
        return x.stringBytes().value_or(std::vector<std::uint8_t> {})
            == y.stringBytes().value_or(std::vector<std::uint8_t> {});
    case Kind::array: {
        const std::size_t n = x.size();
        if (n != y.size())
            return false;
        if (d > kMaxDepth)
            fail("too deep to compare");
        for (std::size_t k = 0; k < n; ++k) {
            const SecondObject ex = x.at(k);
            const SecondObject ey = y.at(k);
            if (!ex.exists() || !ey.exists() || !compareObjects(ex, ey, d + 1)) {
                // Only the failing element is noted, and each level above adds its own step on the
                // way back to fail().
                trail.push_back("[" + std::to_string(k) + "]");
                return false;
            }
        }
        return true;
    }
    case Kind::dictionary:
        return compareDicts(x, y, d);
    case Kind::stream:
        return compareStreams(x, y, d);
    case Kind::absent:
    case Kind::other:
        return false;
    }
    return false;
}

// Siblings linked by /Next and /Prev (bookmarks, one per sheet in a plan set) are walked in a
// loop here rather than by recursion, so a long list costs no depth; only nesting does.
bool SecondParserCheck::compareDicts(const SecondObject& x0, const SecondObject& y0, int d)
{
    // `from` is an index and not a pointer because the vector may move its items as it grows.
    struct Item {
        SecondObject x;
        SecondObject y;
        std::size_t from;  // the item whose link led here
        std::string key;  // that link
    };
    constexpr std::size_t kNone = std::size_t(-1);
    std::vector<Item> items;
    items.push_back({ x0, y0, kNone, {} });
    // Adds the links back to the first dictionary. If /Title differs in the third bookmark,
    // `trail` becomes /Title, /Next, /Next, which fail() prints as /Next/Next/Title.
    const auto unwind = [&](std::size_t i) {
        for (std::size_t j = i; items[j].from != kNone; j = items[j].from)
            trail.push_back("/" + items[j].key);
        return false;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i >= kMaxSiblings)
            fail("too much to compare");
        // Copied, because the push_back below may move the items and leave references dangling.
        const SecondObject x = items[i].x;
        const SecondObject y = items[i].y;
        // A link to a page matches if it leads to the same page number, and the walk stops there.
        // Going on would compare a stamped page without its exceptions and report the stamp as a
        // difference; comparePage handles the pages themselves.
        if (const auto it = pagesA.find(x.identity()); it != pagesA.end()) {
            const auto jt = pagesB.find(y.identity());
            if (jt == pagesB.end() || jt->second != it->second)
                return unwind(i);
            continue;
        }
        // The source object is no page here, so the written one must not be one either.
        if (pagesB.count(y.identity()))
            return unwind(i);
        // The pair is entered before its entries are compared, so a cycle that returns to it ends.
        // Treating it as equal hides nothing, since a difference found on the first visit ends the
        // whole check.
        if (!done.insert({ x.identity(), y.identity() }).second)
            continue;
        if (d > kMaxDepth)
            fail("too deep to compare");
        const auto ex = x.entries();
        if (keysOf(x) != keysOf(y))
            return unwind(i);
        for (const auto& [key, vx] : ex) {
            const SecondObject vy = y.get(key);
            if ((key == "Next" || key == "Prev") && vx.isDictionary() && vy.isDictionary()) {
                // Linked siblings don't pass through compareObjects, so they are charged to the
                // budget here.
                if (--budget < 0)
                    fail("too much to compare");
                items.push_back({ vx, vy, i, key });
                continue;
            }
            if (!compareEntry(vx, vy, d + 1)) {
                trail.push_back("/" + key);
                return unwind(i);
            }
        }
    }
    return true;
}

bool SecondParserCheck::compareStreams(const SecondObject& x, const SecondObject& y, int d)
{
    if (!done.insert({ x.identity(), y.identity() }).second)
        return true;
    if (!compareStreamDicts(x, y, d + 1))
        return false;
    // Asking about one side is enough: the dictionaries have just matched, so /Subtype and /Length
    // agree.
    if (skipsData(x))
        return true;
    return sameStreamData(x, y);
}

// A stream and its dictionary share one identity here, so the dictionary is compared without
// consulting `done`, which already holds the stream's pair.
bool SecondParserCheck::compareStreamDicts(const SecondObject& x, const SecondObject& y, int d)
{
    if (d > kMaxDepth)
        fail("too deep to compare");
    if (keysOf(x) != keysOf(y))
        return false;
    for (const auto& [key, vx] : x.entries()) {
        if (!compareEntry(vx, y.get(key), d + 1)) {
            trail.push_back("/" + key);
            return false;
        }
    }
    return true;
}

// Keeps the first stream's data in memory and checks the second against it piece by piece, so only
// one copy is held.
bool SecondParserCheck::sameStreamData(const SecondObject& x, const SecondObject& y)
{
    std::vector<std::uint8_t> dx;
    const auto rx = x.pipeData(kDataCap,
        [&dx](std::span<const std::uint8_t> piece) { dx.insert(dx.end(), piece.begin(), piece.end()); });
    std::size_t at = 0;
    bool same = true;
    const auto ry = y.pipeData(kDataCap, [&](std::span<const std::uint8_t> piece) {
        if (!same)
            return;
        // The length test comes first so that std::equal doesn't read past the end of dx when the
        // second stream is longer.
        if (at + piece.size() > dx.size()
            || !std::equal(piece.begin(), piece.end(), dx.begin() + std::ptrdiff_t(at)))
            same = false;
        at += piece.size();
    });
    const bool unreadX = rx.outcome == SecondObject::StreamData::Outcome::unreadable;
    const bool unreadY = ry.outcome == SecondObject::StreamData::Outcome::unreadable;
    // A stream that neither file can yield counts as the same, so damage already in the source
    // doesn't fail the copy.
    if (unreadX || unreadY)
        return unreadX && unreadY;
    // The final position catches a second stream that is too short: with 10 bytes in dx and pieces
    // of 4 and 4, `same` is still true but `at` is 8.
    return rx.format == ry.format && rx.outcome == ry.outcome && same && at == dx.size();
}

}  // namespace qw
