/*
 * Builds small PDF texts in memory, spoils or extends them in chosen places, and checks what
 * PDFSource makes of them. Opening reads the header, tables, trailer and encryption, so damage
 * there surfaces from the constructor; objects, stream bounds and the page tree are read later
 * through lookupObject, resolve and pages. Tests of damage compare the error's phrase or kind,
 * while the others look straight into tables such as places and listed. Byte offsets tie a file
 * together: an edit before the tables must keep the length, while one in the trailer behind them
 * may change it.
 */
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"
#include "tests/pdf/reader/ReaderTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qw;
using namespace qwtest;

namespace {

// The bytes come from memory, so a test needs no file. The default probe never cancels, and
// readsEncrypted is off, so an encrypted file is refused unless a test asks otherwise. Errors
// found while opening leave the constructor, and no source exists then.
std::unique_ptr<PDFSource> openText(
    const std::string& text, bool readsEncrypted = false,
    std::function<bool()> cancel = [] { return false; })
{
    return std::make_unique<PDFSource>(
        PDFBytes::fromData(bytesOf(text)), std::move(cancel), readsEncrypted);
}

// Opens the text and drops the source at once, so only what the constructor itself throws can give
// the phrase; damage that is left for later reads doesn't show here.
std::string openPhrase(const std::string& text)
{
    return phraseOf([&] { openText(text); });
}

// Replaces the first occurrence of `from` (which must exist).
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // A missing `from` fails the running test without stopping it, and the text comes back
    // unchanged. The check matters because a case whose edit didn't happen would otherwise test an
    // undamaged file.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(PDFSourceOpen, OpensAPlainFile)
{
    const std::string pdf = buildPdf(onePage(), "/ID[<0102><0304>]");
    auto src = openText(pdf);
    EXPECT_EQ(src->version(), "1.7");
    EXPECT_FALSE(src->newestIsStream);
    // The first "xref" is the table's keyword, since the "startxref" line, which also contains it,
    // comes later. lastStart is where the word startxref stands, not the number below it.
    EXPECT_EQ(src->newestTable, static_cast<std::int64_t>(pdf.find("xref")));
    EXPECT_EQ(src->lastStart, static_cast<std::int64_t>(pdf.rfind("startxref")));
    EXPECT_EQ(src->security, nullptr);
    EXPECT_EQ(src->places.at(3), PDFSource::Place::offset(objectOffset(pdf, 3), 0));
    // listed is the reverse of places: it leads from a byte offset to the number of the object
    // there.
    EXPECT_EQ(src->listed.at(objectOffset(pdf, 4)), 4);
    // The largest time point stands for no deadline, as now() can't pass it.
    EXPECT_EQ(src->deadline, PDFSource::Clock::time_point::max());

    const auto pages = src->pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].num, 3);
    // After the walk pageNodes holds the inner node 2 but not the leaf 3.
    EXPECT_EQ(src->pageNodes, std::set<std::int64_t> { 2 });
    const auto content = src->lookupObject(4, 0);
    ASSERT_TRUE(content && content->stream);
    // The stream's from and to bound the raw bytes, and streamData turns those into content; 4 and
    // 0 are the number and generation of the object they belong to.
    const auto data = src->streamData(*content->value.asDict(), content->stream->from,
        content->stream->to, 1000, decodableFilters(), 4, 0, false);
    EXPECT_EQ(textOf(*data), "0 0 m 10 10 l S");
}

TEST(PDFSourceOpen, ASourceForAnotherThreadSharesTheTables)
{
    auto src = openText(buildPdf(onePage()));
    PDFSource other(*src, [] { return false; });
    // Comparing contents would let a copy pass. Equal addresses of the first elements show that
    // both sources use one and the same map.
    EXPECT_EQ(&*other.places.begin(), &*src->places.begin());
    EXPECT_EQ(&*other.listed.begin(), &*src->listed.begin());
    EXPECT_EQ(other.pages().size(), 1u);
}

TEST(PDFSourceOpen, ReadsTheHeaderVersion)
{
    // The version is read as one digit, a dot and one digit, so "1.10" gives "1.1". A header
    // without a minor part, "%PDF-1", still opens and counts as 1.7.
    const std::pair<std::string, std::string> cases[] = { { "%PDF-1.4\n", "1.4" },
        { "%PDF-2.0\n", "2.0" }, { "%PDF-1\n", "1.7" }, { "%PDF-1.10\n", "1.1" } };
    for (const auto& [header, version] : cases) {
        SCOPED_TRACE(header);
        EXPECT_EQ(openText(buildPdf(onePage(), "", header))->version(), version);
    }
}

TEST(PDFSourceOpen, FindsTheLastStartxrefNearTheEnd)
{
    const std::string pdf = buildPdf(onePage());
    // Counts the bytes from the last startxref to the end of the file. It must not exceed 4,096,
    // or the unsigned subtraction below would wrap.
    const std::size_t tail = pdf.size() - pdf.rfind("startxref");
    // Pad after %%EOF so that the keyword starts exactly 4,096 or 4,097 bytes before the end.
    EXPECT_NO_THROW(openText(pdf + std::string(4096 - tail, ' ')));
    // One byte further out the keyword is no longer found, so the limit is measured from its first
    // letter.
    EXPECT_EQ(openPhrase(pdf + std::string(4097 - tail, ' ')), "its end is missing");
}

TEST(PDFSourceOpen, RefusesDamagedTables)
{
    const std::string pdf = buildPdf(onePage());
    const std::string xrefAt = std::to_string(pdf.find("xref\n"));
    // Keyword and number together make a piece that is found at the tail, even where the same
    // digits occur earlier in the file.
    const std::string tailStart = "startxref\n" + xrefAt;
    auto pointedAt = [&](const std::string& offset) {
        return replaced(pdf, tailStart, "startxref\n" + offset);
    };
    // The misspelt header keeps its nine bytes and "/Pages<<>>  " the twelve of "/Pages 2 0 R", so
    // the offsets behind them stay right and the intended error is the one reached. Edits in the
    // trailer may change lengths, because objects and table lie before it. A /Prev naming the
    // table it stands under is the smallest circle. The last two cases have good tables but no
    // /Pages reference: object 2 as the root has none, and a direct dictionary doesn't count.
    const std::pair<std::string, std::string> cases[] = {
        { "%PDF-1.7\n%%EOF\n", "too short" },
        { "%PFD-1.7\n" + pdf.substr(9), "it doesn't start as a PDF" },
        { replaced(pdf, "startxref", "startxrex"), "its end is missing" },
        { replaced(pdf, tailStart, "startxref\n%c"), "its end is missing" },
        { pointedAt(std::to_string(std::stoll(xrefAt) + 1)), "its tables aren't where it says" },
        { pointedAt("0"), "its tables aren't where it says" },
        { pointedAt("999999"), "its tables aren't where it says" },
        { replaced(pdf, "/Root 1 0 R", "/Root 1 0 R/Prev " + xrefAt),
            "its tables run in a circle" },
        { replaced(pdf, "/Root 1 0 R", "/Root 1 0 R/Prev 0"), "its tables" },
        { replaced(pdf, "/Root 1 0 R", "/Root 1 0 R/Prev 5 0 R"), "its tables" },
        { replaced(pdf, "/Root 1 0 R", "/Root 1 0 R/XRefStm 5 0 R"), "its tables" },
        { replaced(pdf, "\ntrailer\n<<", "\ntrailer\n[<<") + "]", "its tables" },
        { replaced(pdf, "0000000000 65535 f", "0000000000 65535 x"), "its tables" },
        { replaced(pdf, "xref\n0 5", "xref\n0 999999"), "its tables" },
        { replaced(pdf, "trailer", "1 1\n0000000009 00000 n\r\ntrailer"),
            "a table lists object 1 twice" },
        { replaced(pdf, "/Root 1 0 R", "/Root 2 0 R"), "no page list" },
        { replaced(pdf, "/Pages 2 0 R", "/Pages<<>>  "), "no page list" },
    };
    for (const auto& [text, phrase] : cases) {
        SCOPED_TRACE(phrase);
        EXPECT_EQ(openPhrase(text), phrase);
    }
}

// `updates` empty updates after a one-page file, each naming the one before it.
std::string updatedFile(int updates)
{
    std::string pdf = buildPdf(onePage());
    std::size_t previous = pdf.find("xref\n");
    for (int i = 0; i < updates; ++i) {
        // Taken before anything is appended, so it is the offset of this update's own xref
        // keyword. The update lists just the free object 0, so the page's objects still come from
        // the first table.
        const std::size_t at = pdf.size();
        pdf += "xref\n0 1\n0000000000 65535 f\r\ntrailer\n<</Size 5/Root 1 0 R/Prev "
            + std::to_string(previous) + ">>\n";
        previous = at;
    }
    // The last startxref names the newest table, or the first one when `updates` is 0; the
    // startxref that buildPdf wrote stays further up and is passed over.
    return pdf + "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
}

// A valid file may have more updates than we follow: that is our limit, not damage; a chain
// that comes back to itself is damage.
TEST(PDFSourceOpen, MoreUpdatesThanWeFollowAreTooLargeNotDamaged)
{
    // The first table counts as well: most - 1 updates make exactly `most` tables, and one update
    // more exceeds the limit.
    const int most = int(PDFSource::kMaxSections);
    EXPECT_EQ(openText(updatedFile(most - 1))->pages().size(), 1u);
    EXPECT_EQ(errorOf([&] { openText(updatedFile(most)); }),
        PDFError::tooLarge("it has too many updates"));
}

TEST(PDFSourceOpen, ClassicEntriesAreTokens)
{
    // Entries need not be 20 bytes each, comments may stand between fields, an equal repeat is
    // accepted, and "n" at offset 0 leads nowhere, which matters only when the object is read.
    const std::string pdf = buildPdf(onePage());
    // The new table starts where the old one did and the objects lie before it, so startxref and
    // the object offsets stay right although the table's length changes.
    const std::size_t xref = pdf.find("xref\n");
    std::string table = "xref\n0 6\n0 65535 f %free list head\n";
    // A comment runs to the line break, so "0%c\n n" reads as generation 0 followed by the letter
    // n.
    for (int n = 1; n <= 4; ++n)
        table += std::to_string(objectOffset(pdf, n)) + " 0%c\n n ";
    // Entry 5 gets offset 0; the second subsection then repeats object 3 with the same place.
    table += "0 0 n\n3 1\n" + std::to_string(objectOffset(pdf, 3)) + " 0 n\n";
    std::string text = pdf.substr(0, xref) + table + pdf.substr(pdf.find("trailer"));
    auto src = openText(text);
    EXPECT_EQ(src->places.at(2), PDFSource::Place::offset(objectOffset(pdf, 2), 0));
    // nowhere and freed are told apart: reading object 5 throws, while reading the free object 0
    // gives no value.
    EXPECT_EQ(src->places.at(5), PDFSource::Place::nowhere());
    EXPECT_EQ(src->places.at(0), PDFSource::Place::freed());
    EXPECT_EQ(phraseOf([&] { src->lookupObject(5, 0); }), "object 5 leads nowhere");
    EXPECT_EQ(src->lookupObject(0, 0), std::nullopt);
    EXPECT_EQ(src->pages().size(), 1u);
}

TEST(PDFSourceOpen, GatesEncryption)
{
    const std::string plain = buildPdf(onePage());
    // An /Encrypt whose value is null counts as no entry, so the file opens as a plain one.
    EXPECT_EQ(
        openText(replaced(plain, "/Root 1 0 R", "/Root 1 0 R/Encrypt null"))->security, nullptr);
    // Without readsEncrypted the entry alone is enough for the refusal. With it the value is
    // looked at, and an array in its place gives the phrase for bad encryption data.
    const std::string notDict = replaced(plain, "/Root 1 0 R", "/Root 1 0 R/Encrypt 2 0 R");
    EXPECT_EQ(errorOf([&] { openText(notDict); }).kind(), PDFError::Kind::protected_);
    EXPECT_EQ(
        phraseOf([&] { openText(replaced(notDict, "/Encrypt 2 0 R", "/Encrypt[1 2]  "), true); }),
        "its encryption");

    // An older update that was encrypted, under a newest trailer that isn't: refused as protected
    // even for an opener that reads encrypted files.
    const std::size_t firstXref = plain.find("xref\n");
    // The insertion lies behind the first table, so firstXref, taken from the plain text, still
    // holds.
    std::string older = replaced(plain, "/Root 1 0 R", "/Root 1 0 R/Encrypt<</Filter/Standard>>");
    const std::size_t xref = older.size();
    older += "xref\n0 1\n0000000000 65535 f\r\ntrailer\n<</Size 5/Root 1 0 R/Prev "
        + std::to_string(firstXref) + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    EXPECT_EQ(errorOf([&] { openText(older, true); }).kind(), PDFError::Kind::protected_);
}

TEST(PDFSourceObjects, ResolvesReferenceChains)
{
    // Object 5 starts a chain of references; objects 5 to 34 refer on, 35 holds a number.
    std::vector<std::string> bodies = onePage();
    // onePage gives objects 1 to 4, so the first body pushed here becomes object 5.
    for (int n = 5; n <= 34; ++n)
        bodies.push_back(std::to_string(n + 1) + " 0 R");
    bodies.push_back("42");
    bodies.push_back("36 0 R");  // 36 refers to itself
    auto src = openText(buildPdf(bodies));
    // Objects 5 to 34 take 30 lookups and object 35 is the 31st, so a chain of this length is
    // still followed to its end.
    EXPECT_EQ(src->resolve(PDFObj::ref(5, 0))->integer(), 42);  // 31 lookups
    EXPECT_EQ(phraseOf([&] { src->resolve(PDFObj::ref(36, 0)); }), "references in a circle");
    // A missing object, a null and no value at all end alike in nullopt, so callers have one case
    // to handle.
    EXPECT_EQ(src->resolve(PDFObj::ref(99, 0)), std::nullopt);
    EXPECT_EQ(src->resolve(PDFObj::rawText("null")), std::nullopt);
    EXPECT_EQ(src->resolve(std::nullopt), std::nullopt);
    // The table gives object 4 generation 0; asking for generation 1 throws instead of counting as
    // a missing object.
    EXPECT_EQ(phraseOf([&] { src->lookupObject(4, 1); }), "a reference to an older object 4");
}

TEST(PDFSourceObjects, AGenerationMustMatch)
{
    // The generation stands both in the object's header and in its table entry, so both have to be
    // raised to 1 for the file to agree with itself.
    std::string pdf = buildPdf(onePage());
    // Taken before the header changes and still right afterwards, since "4 1 obj" is as long as "4
    // 0 obj".
    const std::string at = std::to_string(objectOffset(pdf, 4));
    pdf = replaced(pdf, "\n4 0 obj", "\n4 1 obj");
    char entry[32];
    // Table offsets have ten digits with leading zeros: offset 254 gives "0000000254 00000 n".
    // Searching for the whole entry makes the replacement hit this object's line.
    snprintf(entry, sizeof entry, "%010lld 00000 n", std::stoll(at));
    char entry1[32];
    snprintf(entry1, sizeof entry1, "%010lld 00001 n", std::stoll(at));
    pdf = replaced(pdf, entry, entry1);
    pdf = replaced(pdf, "/Contents 4 0 R", "/Contents 4 1 R");
    auto src = openText(pdf);
    EXPECT_EQ(phraseOf([&] { src->lookupObject(4, 0); }), "a reference to an older object 4");
    EXPECT_TRUE(src->lookupObject(4, 1));
}

TEST(PDFSourceObjects, FindsStreamData)
{
    struct Case {
        const char* name;
        std::string body;  // object 5
        std::string phrase;
        std::string data;
    };
    // An empty phrase means that the stream is found. Eight blanks may lie between the data and
    // endstream, but not nine. With length 1 the data is followed by "b" and not by endstream, so
    // a length that is too short is noticed too. The length may come through one reference, and a
    // real such as 5.0 will do, but a length object that holds another reference is refused.
    const Case cases[] = {
        { "length through a reference", "<</Length 6 0 R>>stream\nabcde\nendstream", "", "abcde" },
        { "length through a reference to a real", "<</Length 7 0 R>>stream\nabcde\nendstream", "",
            "abcde" },
        { "eight spaces before endstream", "<</Length 2>>stream\nab        endstream", "", "ab" },
        { "nine spaces before endstream", "<</Length 2>>stream\nab         endstream",
            "a stream's length is wrong", "" },
        { "CR LF after the keyword", "<</Length 2>>stream\r\nab\nendstream", "", "ab" },
        { "lone CR after the keyword", "<</Length 2>>stream\rab\nendstream", "", "ab" },
        { "data right after the keyword", "<</Length 2>>streamab\nendstream", "", "ab" },
        { "no length", "<<>>stream\nab\nendstream", "a stream's length is wrong", "" },
        { "negative length", "<</Length -1>>stream\nab\nendstream", "a stream's length is wrong",
            "" },
        { "length too short", "<</Length 1>>stream\nab\nendstream", "a stream's length is wrong",
            "" },
        { "length past the end", "<</Length 99999>>stream\nab\nendstream",
            "a stream's length is wrong", "" },
        { "length as a name", "<</Length/Two>>stream\nab\nendstream", "a stream's length is wrong",
            "" },
        { "length in a missing object", "<</Length 99 0 R>>stream\nab\nendstream",
            "a stream's length is wrong", "" },
        { "length object holding a reference", "<</Length 8 0 R>>stream\nabcde\nendstream",
            "a stream's length is wrong", "" },
        { "data in another file", "<</Length 2/F(x.bin)>>stream\nab\nendstream",
            "a stream kept in another file", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> bodies = onePage();
        bodies.push_back(c.body);
        // Objects 6, 7 and 8 serve as lengths: an integer, a real and a reference to object 6.
        bodies.push_back("5");
        bodies.push_back("5.0");
        bodies.push_back("6 0 R");
        auto src = openText(buildPdf(bodies));
        if (!c.phrase.empty()) {
            // lookupObject itself settles the stream's bounds, so a wrong length is thrown here
            // and not first when the data is decoded.
            EXPECT_EQ(phraseOf([&] { src->lookupObject(5, 0); }), c.phrase);
            continue;
        }
        const auto found = src->lookupObject(5, 0);
        ASSERT_TRUE(found && found->stream);
        // The bounds leave out the line break after the keyword and the blanks before endstream.
        EXPECT_EQ(src->bytes.view(found->stream->from, found->stream->to), c.data);
    }
}

TEST(PDFSourceObjects, ReadsObjectsThatNeedEachOtherOnlySoDeep)
{
    // Each stream's /Length is itself a stream whose length... : 20 nested reads fail.
    std::vector<std::string> bodies = onePage();
    // Objects 5 to 29 are streams, each needing the next object for its length, and object 30 is
    // the number 1. Reading object 5 to the end would nest 26 reads.
    for (int n = 5; n < 30; ++n)
        bodies.push_back("<</Length " + std::to_string(n + 1) + " 0 R>>stream\nx\nendstream");
    bodies.push_back("1");
    auto src = openText(buildPdf(bodies));
    EXPECT_EQ(
        phraseOf([&] { src->lookupObject(5, 0); }), "objects that need each other to be read");
    // A shallower chain reads (its innermost length object holds a number).
    EXPECT_EQ(phraseOf([&] { src->lookupObject(25, 0); }), "a stream's length is wrong");
}

// asked counts the accesses, and the cancel probe and the deadline are looked at when it reaches a
// multiple of 256. Setting the counter by hand puts the test right before such a multiple.
TEST(PDFSourceObjects, CancelsAtEvery256thAccess)
{
    std::vector<std::string> bodies = onePage();
    // The probe holds this by reference, so it can be switched on after the file has opened.
    bool cancel = false;
    auto src = openText(buildPdf(bodies), false, [&] { return cancel; });
    cancel = true;
    src->asked = 254;
    EXPECT_TRUE(src->lookupObject(1, 0));  // 255th access: no probe
    EXPECT_EQ(errorOf([&] { src->lookupObject(1, 0); }).kind(), PDFError::Kind::cancelled);
    // With the probe quiet again, the past deadline alone can stop the 512th access.
    cancel = false;
    src->deadline = PDFSource::Clock::now() - std::chrono::seconds(1);
    src->asked = 511;
    EXPECT_EQ(
        errorOf([&] { src->lookupObject(1, 0); }), PDFError::tooLarge("it takes too long to read"));
}

// Work on the calling thread until it has spent `spent` of its processor time.
void workFor(PDFSource::Clock::duration spent)
{
    // The clock must be read on the thread that works, and the loop has to spin: a sleeping thread
    // uses no processor time and would not get there.
    const auto until = PDFSource::Clock::now() + spent;
    while (PDFSource::Clock::now() < until) {
    }
}

// The deadline counts the reading thread's processor time, not the clock: a reader held up while
// another thread works keeps its room; its own work uses it up.
TEST(PDFSourceObjects, TheDeadlineCountsTheReadingThreadsWork)
{
    using namespace std::chrono_literals;
    auto src = openText(buildPdf(onePage()));
    // kProbeEvery accesses in a row contain one at which the deadline is looked at, wherever the
    // counter stood before.
    const auto readMany = [&] {
        for (int i = 0; i < PDFSource::kProbeEvery; ++i)
            src->lookupObject(1, 0);
    };
    src->deadline = PDFSource::Clock::now() + 50ms;
    // The reader waits while another thread of the process spends twice its room.
    std::thread beside([] { workFor(100ms); });
    // join blocks without computing, so this thread's clock hardly moves while the other thread
    // spends its 100 ms.
    beside.join();
    EXPECT_NO_THROW(readMany());

    // Together with what was spent since the deadline was set, 50 ms of its own work carry this
    // thread past it.
    workFor(50ms);
    EXPECT_EQ(errorOf(readMany), PDFError::tooLarge("it takes too long to read"));
}

// A page tree of `inner` nested inner nodes above one leaf.
std::string deepTree(int inner)
{
    // Node i is object i + 2 and names object i + 3: with inner = 2, object 2 leads to 3, 3 leads
    // to 4, and 4 is the leaf. The inner nodes carry no /Type, so the walk has to know them by
    // /Kids.
    std::vector<std::string> bodies = { "<</Type/Catalog/Pages 2 0 R>>" };
    for (int i = 0; i < inner; ++i)
        bodies.push_back("<</Kids[" + std::to_string(i + 3) + " 0 R]>>");
    bodies.push_back("<</MediaBox[0 0 1 1]>>");
    return buildPdf(bodies);
}

TEST(PDFSourcePages, WalksTheTree)
{
    // Object 2 sets values that are passed down; node 4 and leaf 5 put null or a new value against
    // them. A null sets nothing, so page 5 keeps the root's 180, while its own MediaBox replaces
    // the inherited one.
    auto src = openText(buildPdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R 4 0 R 3 0 R]/Rotate 180/Resources<</R 1>>/MediaBox[0 0 9 9]>>",
        "<</Type/Page/Rotate 90>>",
        "<</Kids[5 0 R]/Rotate null/CropBox[1 1 2 2]>>",
        "<</Rotate null/MediaBox[0 0 5 5]>>",
    }));
    const auto pages = src->pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].num, 3);
    EXPECT_EQ(pages[1].num, 5);
    EXPECT_EQ(pages[2].num, 3);  // a leaf listed twice is two pages
    EXPECT_EQ(pages[0].inherited.lookup("Rotate")->token(), "90");
    EXPECT_EQ(pages[1].inherited.lookup("Rotate")->token(), "180");
    EXPECT_EQ(pages[1].inherited.lookup("MediaBox")->asArray()->at(2).token(), "5");
    // Entries keep the order in which they were first set from the root down.
    std::vector<std::string> keys;
    for (const auto& e : pages[1].inherited.entries)
        keys.push_back(e.key);
    // Object 2 writes /Rotate first, yet Resources and MediaBox come before it: within one node
    // the order isn't that of the file. CropBox is first set at node 4, and the leaf's MediaBox
    // changes the value without moving the key.
    EXPECT_EQ(keys, (std::vector<std::string> { "Resources", "MediaBox", "Rotate", "CropBox" }));
    // own is the leaf's dictionary as written, including the null that inherited passes over.
    EXPECT_EQ(pages[1].own.lookup("Rotate")->token(), "null");
    EXPECT_EQ(src->pageNodes, (std::set<std::int64_t> { 2, 4 }));
}

TEST(PDFSourcePages, RefusesBrokenTrees)
{
    // 99 inner nodes and the leaf make 100 levels, the most that is walked; deepTree(100) has 101.
    EXPECT_EQ(openText(deepTree(99))->pages().size(), 1u);
    // Past our depth a valid tree is too large for us, not damaged.
    auto deep = openText(deepTree(100));
    EXPECT_EQ(errorOf([&] { deep->pages(); }), PDFError::tooLarge("its page list is too deep"));

    // A child must be a reference, because a page is known by its object number. A node may not be
    // its own descendant, and one with /Kids may neither call itself /Page nor have /Contents. A
    // missing child, one with a foreign /Type, and a node or /Kids of the wrong kind are refused
    // rather than skipped, so no page is lost unnoticed.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        { { "<</Type/Catalog/Pages<</Kids[]>>>>" }, "no page list" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Kids[<</Type/Page>>]>>" },
            "a page that isn't an object of its own" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Kids[3 0 R]>>", "<</Kids[2 0 R]>>" },
            "its page list runs in a circle" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Kids[3 0 R]>>", "<</Type/Font>>" },
            "its page list" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Page/Kids[]>>" }, "its page list" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Contents 3 0 R/Kids[]>>", "1" }, "its page list" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Kids 3>>" }, "its page list" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "<</Kids[9 0 R]>>" }, "its page list" },
        { { "<</Type/Catalog/Pages 2 0 R>>", "[1]" }, "its page list" },
    };
    for (const auto& [bodies, phrase] : cases) {
        SCOPED_TRACE(phrase);
        // The opener only checks that /Pages is a reference; the walk checks the rest.
        const std::string pdf = buildPdf(bodies);
        // Opening and walking share one lambda, so the phrase is caught from whichever of them
        // throws: the first case fails in the constructor, the others in pages().
        std::string p = phraseOf([&] { openText(pdf)->pages(); });
        EXPECT_EQ(p, phrase);
    }
}

TEST(PDFSourcePages, KeepsTheCallersDeadline)
{
    auto src = openText(buildPdf(onePage()));
    // Checked with a deadline set and with none: a walk that left another value behind would stop
    // the caller's later reads too early or too late.
    const auto mine = PDFSource::Clock::now() + std::chrono::hours(1);
    src->deadline = mine;
    src->pages();
    EXPECT_EQ(src->deadline, mine);
    src->deadline = PDFSource::Clock::time_point::max();
    src->pages();
    EXPECT_EQ(src->deadline, PDFSource::Clock::time_point::max());
}

}  // namespace
