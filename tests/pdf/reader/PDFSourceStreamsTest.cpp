// Cross-reference streams, object streams and the whole-file checks.
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"
#include "tests/pdf/reader/ReaderTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>

using namespace qw;
using namespace qwtest;

namespace {

// The constructor reads the tables and runs the whole-file checks, so a file refused at that stage
// throws from here. Faults inside a single object may show up later, at lookupObject.
std::unique_ptr<PDFSource> openText(const std::string& text)
{
    return std::make_unique<PDFSource>(
        PDFBytes::fromData(bytesOf(text)), [] { return false; }, false);
}

std::string openPhrase(const std::string& text)
{
    return phraseOf([&] { openText(text); });
}

// Changes the first match and fails the test if there is none, so that a case can't go on with
// unedited text. A replacement of another length moves everything after it, which matters when
// recorded offsets point there.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Catalog and page list plain; the page and its content's length packed.
PackedFile packedPage()
{
    // buildPacked numbers the plain bodies from 1, then the object stream, then the
    // cross-reference stream. With three plain bodies those two become 4 and 5, so the packed
    // objects start at 6. Adding a plain body would shift the numbers the tests below rely on.
    PackedFile f;
    f.plain = { "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[6 0 R]/Count 1>>",
        streamBody("", "0 0 m 5 5 l S") };
    f.packed = { { 6, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 3 0 R>>" },
        { 7, "(packed string)" } };
    return f;
}

TEST(PDFSourceXRefStream, ReadsPackedObjects)
{
    const std::string pdf = buildPacked(packedPage());
    auto src = openText(pdf);
    EXPECT_TRUE(src->newestIsStream);
    // A packed place holds the object stream's number and the index within it: object 6 comes
    // first in stream 4, object 7 second.
    EXPECT_EQ(src->places.at(6), PDFSource::Place::packed(4, 0));
    EXPECT_EQ(src->places.at(7), PDFSource::Place::packed(4, 1));
    // A cross-reference stream's own dictionary serves as the trailer, hence its /Type here.
    EXPECT_EQ(src->trailer.lookup("Type")->name(), "XRef");
    // The cross-reference stream is an object too, and its own offset must count as listed.
    EXPECT_EQ(src->listed.at(static_cast<std::int64_t>(objectOffset(pdf, 5))), 5);
    const auto pages = src->pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].num, 6);
    EXPECT_EQ(src->resolve(PDFObj::ref(7, 0))->stringBytes(), bytesOf("packed string"));
    // A packed object has generation 0, so a request for generation 1 is refused although object 7
    // exists.
    EXPECT_EQ(phraseOf([&] { src->lookupObject(7, 1); }), "a reference to an older object 7");
    // Objects 6 and 7 share stream 4, so the cache holds one entry after both were read.
    EXPECT_EQ(src->packOrder(), std::deque<std::int64_t> { 4 });
}

TEST(PDFSourceXRefStream, RefusesMalformedStreams)
{
    const std::string good = buildPacked(packedPage());
    // The /Index array holds pairs of first number and count: here it has an odd number of
    // entries, then claims 99 entries where the data has fewer, then starts below zero.
    PackedFile oddIndex = packedPage();
    oddIndex.index = "[0 3 10]";
    PackedFile shortIndex = packedPage();
    shortIndex.index = "[0 99]";
    PackedFile negative = packedPage();
    negative.index = "[-1 2]";
    // A bad /Type, /Size or shape of /W means that no cross-reference stream is recognised at the
    // offset, so the tables aren't where the file says. Once it is recognised, a bad /Prev,
    // /XRefStm, /Index or all-zero /W is reported as a fault in the tables themselves. The unknown
    // filter has its own phrase, and its name is padded with spaces to keep the dictionary's
    // length.
    const std::pair<std::string, std::string> cases[] = {
        { replaced(good, "/W[1 4 2 ]", "/W[1 4 2 9]"), "its tables aren't where it says" },
        { replaced(good, "/W[1 4 2 ]", "/W[1 4 x ]"), "its tables aren't where it says" },
        { replaced(good, "/W[1 4 2 ]", "/W 9 0 R  "), "its tables aren't where it says" },
        { replaced(good, "/Type/XRef/Size", "/Type/XRaf/Size"), "its tables aren't where it says" },
        { replaced(good, "/Type/XRef/Size 8", "/Type/XRef/Size/A"),
            "its tables aren't where it says" },
        { replaced(good, "/Type/XRef", "/Type/XRef/Prev 0.5"), "its tables" },
        { replaced(good, "/Type/XRef", "/Type/XRef/XRefStm 9"), "its tables" },
        { replaced(good, "/W[1 4 2 ]/Root 1 0 R/Filter/FlateDecode",
              "/W[1 4 2 ]/Root 1 0 R/Filter/AHx        "),
            "object streams packed in an unknown way" },
        { replaced(good, "/W[1 4 2 ]", "/W[0 0 0 ]"), "its tables" },
        { buildPacked(oddIndex), "its tables" },
        { buildPacked(shortIndex), "its tables" },
        { buildPacked(negative), "its tables" },
    };
    for (const auto& [text, phrase] : cases) {
        SCOPED_TRACE(phrase);
        EXPECT_EQ(openPhrase(text), phrase);
    }
}

TEST(PDFSourceXRefStream, AZeroWidthTypeMeansType1)
{
    PackedFile f = packedPage();
    // Without a type field no entry can say that its object is packed, so the page becomes plain
    // object 3 and nothing is packed.
    f.plain = { "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R>>" };
    f.packed = {};
    // Entries take three bytes: no type, two for the offset and one for the generation.
    f.widths = { 0, 2, 1 };
    auto src = openText(buildPacked(f));
    // Object 0 can't be marked free either when the type is left out; it ends up with no place
    // instead of making the file unreadable.
    EXPECT_EQ(src->places.at(0), PDFSource::Place::nowhere());
    EXPECT_EQ(src->places.at(3).kind, PDFSource::Place::Kind::offset);
    EXPECT_EQ(src->pages().size(), 1u);
}

// `text` (built by buildPacked from packedPage) with a classic table over objects 0 to 5 whose
// /XRefStm is its cross-reference stream; the table lists object 7 as free when `tableSaysFree`.
std::string hybridOf(std::string text, bool tableSaysFree)
{
    // Taken before the text is cut and extended, though the stream's offset stays the same:
    // everything new goes after it.
    const std::size_t xrefStm = objectOffset(text, 5);
    const std::string tail = text.substr(text.find("startxref"));
    std::string table = "xref\n0 6\n0000000000 65535 f\r\n";
    char line[32];
    for (int n = 1; n <= 5; ++n) {
        // A classic entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter
        // and a two-byte line end.
        snprintf(line, sizeof line, "%010zu 00000 n\r\n", objectOffset(text, n));
        table += line;
    }
    // The stream says that object 7 is packed, so this entry contradicts it: a reader that uses
    // the stream finds the object and one that ignores it doesn't.
    if (tableSaysFree)
        table += "7 1\n0000000000 00001 f\r\n";
    // The old startxref part is dropped and the table begins in its place, so this length is also
    // the offset the new startxref must give.
    const std::size_t classic = text.size() - tail.size();
    return text.substr(0, classic) + table + "trailer\n<</Size 8/Root 1 0 R/XRefStm "
        + std::to_string(xrefStm) + ">>\nstartxref\n" + std::to_string(classic) + "\n%%EOF\n";
}

TEST(PDFSourceXRefStream, HybridFilesMustReadOneWay)
{
    // A classic table whose /XRefStm stream lists objects the table doesn't know.
    auto src = openText(hybridOf(buildPacked(packedPage()), false));
    // The newest section is the classic table; the stream it points to merely adds to it.
    EXPECT_FALSE(src->newestIsStream);
    EXPECT_EQ(src->places.at(6), PDFSource::Place::packed(4, 0));
    EXPECT_EQ(src->pages().size(), 1u);
    EXPECT_EQ(
        openPhrase(hybridOf(buildPacked(packedPage()), true)), "a hybrid file that reads two ways");
}

TEST(PDFSourceXRefStream, ListsNoMoreObjectsThanTheCap)
{
    // A stream listing `count` entries, the page's and then free ones, all zeros: it deflates to
    // a small file.
    auto listing = [](std::int64_t count) {
        PackedFile f = packedPage();
        // One entry with the highest number, count - 1, stretches the listing over 0 to count - 1.
        // Type 0 means free, so the filler needs no objects behind it.
        f.entries = { { int(count - 1), { 0, 0, 0 } } };
        return buildPacked(f);
    };
    const std::int64_t cap = PDFSource::kMaxListed;
    {
        // Exactly the cap is accepted, so the limit is inclusive; one entry more is refused below.
        auto src = openText(listing(cap));
        EXPECT_EQ(src->places.size(), std::size_t(cap));
        EXPECT_EQ(src->places.rbegin()->first, cap - 1);
        EXPECT_EQ(src->places.rbegin()->second, PDFSource::Place::freed());
        EXPECT_EQ(src->pages().size(), 1u);
    }
    EXPECT_EQ(errorOf([&] { openText(listing(cap + 1)); }),
        PDFError::tooLarge("its tables list too many objects"));
    // Sections count together: the classic table's 6 entries and its stream's cap - 5.
    EXPECT_EQ(openPhrase(hybridOf(listing(cap - 5), false)), "its tables list too many objects");
}

TEST(PDFSourceObjectStream, RefusesBrokenObjectStreams)
{
    PackedFile nTooBig = packedPage();
    // The header "6 0 7 4 " is 8 bytes, which gives /First 8: object 6 starts at 8 + 0 and object
    // 7 at 8 + 4. With /N 3 a third pair of numbers would have to come from "<<>>", which holds
    // none.
    nTooBig.objStmDict = "/Type/ObjStm/N 3/First 8";
    nTooBig.objStmData = "6 0 7 4 <<>> (s)";
    PackedFile notObjStm = packedPage();
    notObjStm.objStmDict = "/Type/XObject/N 2/First 8";
    notObjStm.objStmData = "6 0 7 4 <<>> (s)";
    PackedFile wrongNumber = packedPage();
    // The tables put object 6 at index 0, but the stream's header names object 8 there.
    wrongNumber.objStmDict = "/Type/ObjStm/N 2/First 8";
    wrongNumber.objStmData = "8 0 7 4 <<>> (s)";
    PackedFile selfLength = packedPage();
    // Unpacking the stream needs its length, object 8, and reading object 8 needs the stream
    // unpacked. The reader must notice the circle instead of recursing without end.
    selfLength.packed.push_back({ 8, "99" });
    selfLength.objStmLength = "8 0 R";
    struct Case {
        const char* name;
        PackedFile file;
        std::string phrase;
    };
    const Case cases[] = {
        { "more objects said than held", nTooBig, "an object stream can't be read" },
        { "not an object stream", notObjStm, "an object stream can't be read" },
        { "another object at the index", wrongNumber, "object 6 isn't where the file says" },
        { "its length inside itself", selfLength,
            "object streams that need each other to be read" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These files open: the broken stream comes to light when an object inside it is asked
        // for.
        auto src = openText(buildPacked(c.file));
        EXPECT_EQ(phraseOf([&] { src->lookupObject(6, 0); }), c.phrase);
        // The failure leaves the source usable.
        EXPECT_TRUE(src->lookupObject(1, 0));
    }
}

TEST(PDFSourceObjectStream, AFlateBombIsRefusedAtTheCap)
{
    PackedFile f = packedPage();
    // 100 MB of spaces after the objects: the stream unpacks past the 64,000,000-byte cap.
    std::string data = "6 0 7 4 <<>> (s)";
    // Pads to 100,000,000 bytes in total, objects included; spaces after the last object are
    // legal, so size is the sole reason to refuse.
    data.resize(100'000'000, ' ');
    f.objStmDict = "/Type/ObjStm/N 2/First 8";
    f.objStmData = data;
    auto src = openText(buildPacked(f));
    // Past our cap a valid object stream is too large for us, not damaged.
    const PDFError error = errorOf([&] { src->lookupObject(6, 0); });
    EXPECT_EQ(error, PDFError::tooLarge("a stream that unpacks to far too much"));
    EXPECT_TRUE(error.refusesPart());
    // Nothing of the refused stream may stay in the cache or count against its budget.
    EXPECT_EQ(src->packSize(), 0);
}

TEST(PDFSourceObjectStream, CacheKeepsTheNewestWithinItsBudget)
{
    // Two object streams of 33,000,000 decoded bytes each: together they pass the cache's
    // budget, so the older one is dropped.
    auto bigStream = [](int num) {
        // The header, such as "10 0 ", is 5 bytes, which is why both dictionaries say /First 5.
        std::string data = std::to_string(num) + " 0 (s)";
        data.resize(33'000'000, ' ');
        return data;
    };
    PackedFile f;
    // The fourth plain body is itself an object stream, written by hand, so the one buildPacked
    // makes becomes object 5.
    f.plain = { "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R>>",
        streamBody("/Type/ObjStm/N 1/First 5/Filter/FlateDecode", deflateText(bigStream(10))) };
    f.packed = { { 11, "(s)" } };
    f.objStmDict = "/Type/ObjStm/N 1/First 5";
    f.objStmData = bigStream(11);
    // buildPacked knows nothing of what the handmade stream holds, so object 10 gets its entry
    // here: type 2, stream 4, index 0.
    f.entries = { { 10, { 2, 4, 0 } } };
    auto src = openText(buildPacked(f));
    EXPECT_TRUE(src->lookupObject(10, 0));
    EXPECT_EQ(src->packOrder(), std::deque<std::int64_t> { 4 });
    EXPECT_TRUE(src->lookupObject(11, 0));
    EXPECT_EQ(src->packOrder(), std::deque<std::int64_t> { 5 });
    EXPECT_EQ(src->packSize(), 33'000'000);
    // Object 10 is still readable after stream 4 was dropped: it is unpacked again, and stream 5
    // leaves the cache in turn.
    EXPECT_TRUE(src->lookupObject(10, 0));
    EXPECT_EQ(src->packOrder(), std::deque<std::int64_t> { 4 });
}

TEST(PDFSourceChecks, PlacesMustLeadToTheirHeaders)
{
    PackedFile freeStream = packedPage();
    // Lists the object stream as free while objects 6 and 7 are still said to be packed in it, so
    // object 6 leads nowhere.
    freeStream.entries = { { 4, { 0, 0, 0 } } };
    EXPECT_EQ(openPhrase(buildPacked(freeStream)), "object 6 isn't where the file says");

    // The table says generation 0 and the header says 1. The edit keeps the length, so the offset
    // is right and the mismatch of generations alone is tested.
    std::string pdf = buildPdf(onePage());
    EXPECT_EQ(
        openPhrase(replaced(pdf, "\n3 0 obj", "\n3 1 obj")), "object 3 isn't where the file says");
}

TEST(PDFSourceChecks, ScansForUnlistedHeaders)
{
    std::vector<std::string> withString = onePage();
    withString.push_back("(a copy of 1 0 obj inside a string)");
    std::vector<std::string> withStream = onePage();
    withStream.push_back(streamBody("", "1 0 obj\n2 0 obj\n3 0 obj<</Type/Catalog>>"));
    // Text shaped like a header inside a string or stream data is content, not an object, even
    // where it repeats a listed number.
    EXPECT_NO_THROW(openText(buildPdf(withString)));
    // Many such texts in one big object are judged from one parse of it.
    std::string many = "[";
    // About 180,000 bytes with 20,000 matches: parsing the object again for each match would make
    // the time grow with the square of its size.
    for (int i = 0; i < 20000; ++i)
        many += "(1 0 obj)";
    std::vector<std::string> withMany = onePage();
    withMany.push_back(many + "]");
    EXPECT_NO_THROW(openText(buildPdf(withMany)));
    EXPECT_NO_THROW(openText(buildPdf(withStream)));

    const std::string base = buildPdf(onePage());
    // An unlisted header: insert a stray object before the table, keeping offsets by shortening
    // the table's position accordingly.
    auto withStray = [&](const std::string& stray) {
        // The first "xref" followed by a line end is the table's own, since startxref comes after
        // it. Putting the stray just before the table leaves the objects' offsets as they were.
        const std::size_t xref = base.find("xref\n");
        std::string text = base.substr(0, xref) + stray + base.substr(xref);
        return replaced(text, "startxref\n" + std::to_string(xref),
            "startxref\n" + std::to_string(xref + stray.size()));
    };
    // An unlisted font is tolerated, but an unlisted catalog or object stream is refused, since
    // another reader could build a different document from it.
    EXPECT_NO_THROW(openText(withStray("9 0 obj\n<</Type/Font/Subtype/Type1>>\nendobj\n")));
    EXPECT_EQ(openPhrase(withStray("9 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n")),
        "it holds a part no table lists");
    EXPECT_EQ(openPhrase(withStray("9 0 obj\n<</Type/ObjStm>>\nendobj\n")),
        "it holds a part no table lists");
    // A listed number is judged more strictly: a second header for it is refused even inside a
    // comment.
    EXPECT_EQ(openPhrase(withStray("% 3 0 obj\n")), "it holds object 3 twice");
    EXPECT_EQ(openPhrase(withStray("2 0 obj\n<</Type/Pages/Kids[]>>\nendobj\n")),
        "it holds object 2 twice");
    EXPECT_EQ(openPhrase(base + "9 0 obj\n<<>>\nendobj\n"), "it goes on after its end");
    // Words ending in obj are no headers.
    EXPECT_NO_THROW(openText(withStray("% 3 0 endobj 3 0xobj 3 0obj\n")));
}

TEST(PDFSourceChecks, OlderCopiesOfUpdatedObjectsCountAsListed)
{
    const std::string base = buildPdf(onePage());
    const std::size_t firstXref = base.find("xref\n");
    std::string text = base + "4 0 obj\n" + streamBody("", "1 1 m S") + "\nendobj\n";
    // Two copies of object 4 now exist and objectOffset may find either. If it finds the old one,
    // the last match in the text is the new one.
    const std::size_t newFour = objectOffset(text, 4) == objectOffset(base, 4)
        ? text.rfind("4 0 obj")
        : objectOffset(text, 4);
    const std::size_t xref = text.size();
    char line[32];
    snprintf(line, sizeof line, "%010zu 00000 n\r\n", newFour);
    // The update's table has one entry and /Prev leads to the first table, which still supplies
    // objects 0 to 3.
    text += std::string("xref\n4 1\n") + line + "trailer\n<</Size 5/Root 1 0 R/Prev "
        + std::to_string(firstXref) + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    auto src = openText(text);
    EXPECT_EQ(src->places.at(4), PDFSource::Place::offset(newFour, 0));
    // The replaced copy keeps its place among the listed offsets; otherwise the scan for headers
    // would report object 4 as held twice.
    EXPECT_EQ(src->listed.at(objectOffset(base, 4)), 4);
    const auto found = src->lookupObject(4, 0);
    EXPECT_EQ(src->bytes.view(found->stream->from, found->stream->to), "1 1 m S");
}

}  // namespace

TEST(PDFSourceReferences, ShapesALenientReaderMightTakeForAReference)
{
    struct Case {
        const char* text;
        std::vector<std::int64_t> named;
    };
    // The shape is two runs of digits and an R, with white space between them. In "[1 2 3 R]" the
    // 1 fails because 3 follows its 2, and the search resumes at the 2. A sign or decimal point
    // merely ends what came before, so 1.5 gives 5. Leading zeros don't count towards the length
    // limit, so the long 42 passes where 16 significant digits don't.
    const Case cases[] = {
        { "<</A 1 0 R /B [12 3 R 4 0 R]>>", { 1, 12, 4 } },
        { "[1 2 3 R]", { 2 } },  // the generation may begin the reference
        { "007\n0\r\nR", { 7 } },
        { "1 0 RG 2 0 R", { 1, 2 } },  // whatever follows the R
        { "1.5 0 R -8 0 R", { 5, 8 } },
        { "000000000000000000000042 0 R", { 42 } },
        { "1234567890123456 0 R 9 0 R", { 9 } },  // too long to count
        { "1 0R 1 0 obj 1R 1 0 ", {} },
        { "3 0 R", { 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        std::vector<std::int64_t> named;
        // The span leaves out the terminating zero, so an R that is the very last byte must match
        // without anything after it.
        PDFSource::eachReferenceShape(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            [&](std::int64_t num) { named.push_back(num); });
        EXPECT_EQ(named, c.named);
    }
}

namespace {

// What eachReference visits: each holder with the numbers it names.
std::map<std::int64_t, std::set<std::int64_t>> references(PDFSource& source)
{
    std::map<std::int64_t, std::set<std::int64_t>> out;
    // Repeated names merge in the set. A holder that names nothing gets no entry, so at() in the
    // tests throws if an expected holder was never visited.
    source.eachReference([&](std::int64_t holder, std::int64_t num) { out[holder].insert(num); });
    return out;
}

// An array nested deeper than the reader follows, around `inner`.
std::string tooDeep(const std::string& inner)
{
    return std::string(120, '[') + inner + std::string(120, ']');
}

}  // namespace

TEST(PDFSourceReferences, AnUnreadableObjectNamesWhatItsBytesShow)
{
    // Object 5 can't be read; what it names is read from its bytes up to object 6.
    std::vector<std::string> bodies = onePage();
    bodies.push_back(tooDeep("9 0 R"));
    bodies.push_back("<</X 7 0 R>>");
    auto plain = openText(buildPdf(bodies));
    EXPECT_EQ(phraseOf([&] { plain->lookupObject(5, 0); }), "objects nested too deep");
    const auto named = references(*plain);
    // 7 is absent: the bytes searched for object 5 end before object 6 begins.
    EXPECT_EQ(named.at(5), std::set<std::int64_t> { 9 });
    EXPECT_EQ(named.at(6), std::set<std::int64_t> { 7 });

    // A packed object that can't be read: everything its object stream holds counts.
    PackedFile packed = packedPage();
    packed.packed.push_back({ 8, tooDeep("12 0 R") });
    auto unpacked = openText(buildPacked(packed));
    EXPECT_EQ(phraseOf([&] { unpacked->lookupObject(8, 0); }), "objects nested too deep");
    // 2 and 3 are named by the page, object 6, in the same stream. They are charged to object 8 as
    // well because its own part can't be told apart, so the result may be too large but misses
    // nothing.
    EXPECT_EQ(references(*unpacked).at(8), (std::set<std::int64_t> { 2, 3, 12 }));

    // Packed in a way the reader refuses for object streams, but can decode: bounded.
    PackedFile lzw = packedPage();
    lzw.packed = { lzw.packed.front() };
    // One object is left, so the header "6 0 " is 4 bytes and /First is 4.
    lzw.objStmDict = "/Type/ObjStm/N 1/First 4";
    lzw.objStmFilter = "/LZWDecode";
    lzw.objStmData = lzwEncode("6 0 " + lzw.packed.front().second);
    auto unknown = openText(buildPacked(lzw));
    EXPECT_EQ(phraseOf([&] { unknown->lookupObject(6, 0); }),
        "object streams packed in an unknown way");
    EXPECT_EQ(references(*unknown).at(6), (std::set<std::int64_t> { 2, 3 }));

    // An object stream that can't be decoded at all bounds nothing: reading fails as before.
    PackedFile undecodable = lzw;
    undecodable.objStmFilter = "/NoSuchFilter";
    auto broken = openText(buildPacked(undecodable));
    // Here the visit itself throws. Leaving the holder out would suggest that it names nothing,
    // which can't be known.
    EXPECT_EQ(phraseOf([&] { references(*broken); }), "object streams packed in an unknown way");
}
