/*
 * Checks the page copy check itself: it builds pairs of a source PDF and a copy, damages the copy
 * in a known place and compares the phrase and source page the check reports with the expected
 * ones. The hand-written pairs come from two text templates that fill() completes and writePdf()
 * turns into files, and runCheck() reduces the verdict to an Outcome. Other tests use one check
 * object for several copies, stop a run, or edit copies made by PageWriter. The writer's log goes
 * with its copy into the check, because entries in it excuse differences that are refused
 * otherwise.
 */
#include "pdf/copy/PageCopyCheck.h"

#include "pdf/copy/PageCopier.h"
#include "tests/pdf/copy/CheckBothWays.h"
#include "tests/pdf/copy/CopyTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace qw {
namespace {

namespace fs = std::filesystem;
using qwtest::TempDir;
using qwtest::copy::writePdf;

// A source and a copy written as the page writer would write it. Each case replaces some of the
// {{...}} parts; the defaults make a copy that passes.
const char* const kSource = R"(%PDF-1.7
1 0 obj
<</Type /Catalog /Pages 2 0 R>>
endobj
2 0 obj
<</Type /Pages /Kids [{{KIDS}}] /Count 1 /MediaBox [0 0 200 100] /Resources <</Font <</F1 5 0 R /F2 6 0 R>> {{RES}}>>>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R /Contents 4 0 R {{PAGE}}>>
endobj
4 0 obj
<</Length {{len:4}}>>
stream
{{DRAW}}
endstream
endobj
5 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>
endobj
6 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Courier>>
endobj
{{EXTRA}}
{{xref}}trailer
<</Size 40 /Root 1 0 R>>
startxref
{{startxref}}
%%EOF
)";

// Unlike the source page, which inherits its media box and resources from the page tree node, the
// copy's page carries both itself. A case that wants the copy to inherit has to move the entry, as
// the one that sets MEDIA to null and puts /MediaBox into NODE does.
const char* const kCopy = R"(%PDF-1.7
1 0 obj
<</Type /Catalog /Pages 2 0 R>>
endobj
2 0 obj
<</Type /Pages /Kids [{{KIDS}}] /Count 1 {{NODE}}>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R /MediaBox {{MEDIA}} /Contents {{CONTENTS}} /Resources <</Font <<{{FONTS}}>> {{RES}}>> {{PAGE}}>>
endobj
4 0 obj
<</Length {{len:4}}>>
stream
{{DRAW}}
endstream
endobj
5 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>
endobj
6 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Courier>>
endobj
{{EXTRA}}
{{xref}}trailer
<</Size 40 /Root 1 0 R>>
startxref
{{startxref}}
%%EOF
)";

using Parts = std::map<std::string, std::string>;

// Overlays a case's parts on the defaults and puts each value in place of its {{key}} token.
// Tokens without a key in either map, such as {{len:4}} and {{xref}}, stay in the text that goes
// on to writePdf(). A value must not contain its own token, or the replacing below would not end.
std::string fill(std::string text, const Parts& defaults, const Parts& parts)
{
    Parts all = defaults;
    // A given part replaces the default instead of adding to it, so { "FONTS", "" } leaves the
    // copy's font dictionary empty and doesn't keep /F1.
    for (const auto& [k, v] : parts)
        all[k] = v;
    for (const auto& [k, v] : all) {
        const std::string token = "{{" + k + "}}";
        // The search starts at the beginning after each replacement, so a token that stands in
        // several places is filled in all of them.
        for (auto at = text.find(token); at != std::string::npos; at = text.find(token))
            text.replace(at, token.size(), v);
    }
    return text;
}

// The source template fixes its fonts, media box and contents, so FONTS, MEDIA, CONTENTS and NODE
// have no effect when a case gives them for the source.
const Parts kSourceDefaults = { { "KIDS", "3 0 R" }, { "RES", "" }, { "PAGE", "" },
    { "DRAW", "BT /F1 12 Tf (a) Tj ET" }, { "EXTRA", "" } };
// FONTS lists just /F1 because the default drawing uses no other font; the source also offers /F2,
// so the default pair already covers a copy that leaves out an unused font.
const Parts kCopyDefaults = { { "KIDS", "3 0 R" }, { "NODE", "" }, { "MEDIA", "[0 0 200 100]" },
    { "CONTENTS", "4 0 R" }, { "FONTS", "/F1 5 0 R" }, { "RES", "" }, { "PAGE", "" },
    { "DRAW", "BT /F1 12 Tf (a) Tj ET" }, { "EXTRA", "" } };

// Shares content stream 4 with the first page and inherits the rest from node 2. Adding it through
// EXTRA is not enough: KIDS must name 20 0 R as well for it to become a page.
const char* const kSecondSourcePage
    = "20 0 obj\n<</Type /Page /Parent 2 0 R /Contents 4 0 R>>\nendobj\n";

// What a case compares: the phrase for the mismatch and the page it was found on. A default
// Outcome stands for a pass, which is why passing rows expect {}.
struct Outcome {
    std::string what;  // empty: the copy passes
    // Counted from 0 in the source, not by position in the copy; it stays 0 on a pass.
    int page = 0;
};

// Run both ways: every hand-written copy is also a case for the stream comparison's shortcut.
Outcome runCheck(const fs::path& source, const fs::path& copy, const std::vector<int>& pages,
    const PageWriter::Log& log)
{
    // The empty second argument is where the real set test hands over the marks read from the
    // source's outline; the sources used with this function have no outline.
    const qwtest::copy::Verdict v = qwtest::copy::checkBothWays(source, {}, pages, copy, log);
    if (v.kind == qwtest::copy::Verdict::Kind::passed)
        return {};
    // A verdict that is neither a pass nor a mismatch fails the test here, but the function still
    // returns its text and page, so the caller's message names the case as well.
    EXPECT_EQ(v.kind, qwtest::copy::Verdict::Kind::mismatch) << v.what;
    return { v.what, v.page };
}

// A row changes a few parts of the source and the copy and gives the phrase the check must answer
// with. The phrase also shows how far the check got: a media box width of 200.00005 against 200
// clears the box check and ends as "a value", while 200.0002 is stopped earlier as "page boxes".
TEST(PageCopyCheckTest, HandWrittenCopies)
{
    // {{A}} is not a part that fill() knows, so withAnnotation() has to replace it before the text
    // is used as EXTRA. /P leads to object 3, the page in both templates, so the back reference is
    // right on both sides unless a case writes its own annotation.
    const std::string annotation
        = "10 0 obj\n<</Type /Annot /Rect [0 0 1 1] /P 3 0 R {{A}}>>\nendobj\n";
    // Works on a copy of the text, so each call starts from the untouched placeholder; the 5 is
    // the length of {{A}}.
    auto withAnnotation = [&](const std::string& extra) {
        std::string text = annotation;
        text.replace(text.find("{{A}}"), 5, extra);
        return text;
    };
    // The form's content selects /F2, which the page's own drawing doesn't mention. A form without
    // /Resources looks the name up in the page's resources, so a copy whose FONTS is empty must be
    // refused with "a resource", although the page itself draws nothing but /Fm.
    const std::string form = "10 0 obj\n<</Type /XObject /Subtype /Form /BBox [0 0 1 1] {{F}} "
                             "/Length {{len:10}}>>\nstream\n/F2 1 Tf\nendstream\nendobj\n";
    auto withForm = [&](const std::string& extra) {
        std::string text = form;
        text.replace(text.find("{{F}}"), 5, extra);
        return text;
    };
    // The data is three bytes whatever the dimensions say, so the declared size alone decides
    // between the rows: at 4000 by 3000, 12 million pixels, "abc" against "abd" passes because the
    // data isn't decoded, while at 2000 by 1000, 2 million pixels, the same difference is "a
    // stream".
    auto image = [](int w, int h, const char* data) {
        return "10 0 obj\n<</Type /XObject /Subtype /Image /Width " + std::to_string(w)
            + " /Height " + std::to_string(h)
            + " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Length {{len:10}}>>\nstream\n" + data
            + "\nendstream\nendobj\n";
    };
    // An image stream with the given decoding entries and stored bytes, for the stream
    // comparison's shortcut: only stored bytes and decoding entries alike may skip the decoding.
    auto stored = [](const std::string& entries, const std::string& data) {
        return "10 0 obj\n<</Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
               "/ColorSpace /DeviceRGB "
            + entries + " /Length {{len:10}}>>\nstream\n" + data + "\nendstream\nendobj\n";
    };
    // Both sides get the same resource name and drawing, so a differing verdict can come just from
    // the two image objects passed in. The copy's FONTS is empty because "/Im Do" uses no font.
    auto storedPair = [](const std::string& source, const std::string& copy) {
        return std::make_pair(Parts { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", source },
                                  { "DRAW", "/Im Do" } },
            Parts { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", copy }, { "DRAW", "/Im Do" },
                { "FONTS", "" } });
    };
    // "\0abc\0def" deflated: two rows of three bytes behind PNG predictor tags.
    const std::string rows = "789c63484c4a6648494d030009460256>";
    // The hex layer keeps the deflated bytes printable inside the text template. Filters apply in
    // the order listed, hex first and then inflating, and /DecodeParms has one entry for each
    // filter, hence the null before the predictor's dictionary in the cases below.
    const std::string hexFlate = "/Filter [/ASCIIHexDecode /FlateDecode] ";
    // Both sides hold the hex form of "abc" under the same filter, the plain case in which the
    // shortcut may skip decoding and decoding gives the same answer.
    const auto alike = storedPair(
        stored("/Filter /ASCIIHexDecode", "616263>"), stored("/Filter /ASCIIHexDecode", "616263>"));
    // The data is no deflate stream on either side. Two streams that fail alike count as equal, so
    // this must pass with the shortcut and also when both sides are decoded.
    const auto undecodableAlike = storedPair(
        stored("/Filter /FlateDecode", "not flate"), stored("/Filter /FlateDecode", "not flate"));
    // The z is no hex digit, so the source decodes to "abc" while the copy's data is broken. A
    // failure on one side alone has to be a mismatch.
    const auto undecodableCopy = storedPair(stored("/Filter /ASCIIHexDecode", "616263>"),
        stored("/Filter /ASCIIHexDecode", "61626z>"));
    // The stored bytes are equal but mean different things: with the filter they are the three
    // bytes "abc", without it the seven characters themselves. Comparing stored bytes alone would
    // let this copy pass.
    const auto otherFilter
        = storedPair(stored("/Filter /ASCIIHexDecode", "616263>"), stored("", "616263>"));
    // With three columns the eight inflated bytes split into a zero tag and "abc", then a zero tag
    // and "def". With two columns a row is three bytes long, so the second row would begin with
    // the "c" as its tag. Same bytes, same filters, other content.
    const auto otherParameters = storedPair(
        stored(hexFlate + "/DecodeParms [null <</Predictor 12 /Columns 3>>]", rows),
        stored(hexFlate + "/DecodeParms [null <</Predictor 12 /Columns 2>>]", rows));
    // Both dictionaries read "11 0 R", and the difference of three columns against two sits in
    // object 11. The shortcut has to compare what the references lead to; comparing the entries as
    // written would take the streams for alike.
    const auto parametersByReference
        = storedPair(stored(hexFlate + "/DecodeParms [null 11 0 R]", rows)
                + "11 0 obj\n<</Predictor 12 /Columns 3>>\nendobj\n",
            stored(hexFlate + "/DecodeParms [null 11 0 R]", rows)
                + "11 0 obj\n<</Predictor 12 /Columns 2>>\nendobj\n");
    // Hex data may contain white space, so both sides decode to "abc" though the stored bytes
    // differ. Unequal stored bytes are therefore no mismatch yet; they just mean that the streams
    // must be decoded.
    const auto storedOtherwise = storedPair(stored("/Filter /ASCIIHexDecode", "616263>"),
        stored("/Filter /ASCIIHexDecode", "61 62 63>"));
    // /CS1 is an indexed space with two entries of three bytes, and it names its base /CS0 instead
    // of holding it. The drawing mentions just /CS1, so the check has to follow that name to see
    // that /CS0 is needed too; a copy without it gets "a resource".
    const std::string indexed = "/ColorSpace <</CS0 /DeviceRGB /CS1 [/Indexed /CS0 1 (abcdef)]>>";
    // The note, object 10, points to its pop-up, object 11, and {{PARENT}} decides whether the
    // pop-up points back. Both objects have to be listed in /Annots by the case.
    const std::string popup
        = "10 0 obj\n<</Type /Annot /Subtype /Text /Rect [0 0 1 1] /Popup 11 0 R>>\nendobj\n"
          "11 0 obj\n<</Type /Annot /Subtype /Popup /Rect [0 0 1 1] {{PARENT}}>>\nendobj\n";
    // An empty argument gives a pop-up without /Parent, which the check reports as "an
    // annotation's note" when the source's pop-up has one. The 10 is the length of {{PARENT}}.
    auto withParent = [&](const std::string& parent) {
        std::string text = popup;
        text.replace(text.find("{{PARENT}}"), 10, parent);
        return text;
    };
    // Used when source page 0 is copied twice: it draws the same content stream 4 as the first
    // copy page but has its own resources, so a case can choose the font object it refers to. KIDS
    // must name 21 0 R.
    const std::string secondCopyPage
        = "21 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 "
          "100] /Contents 4 0 R /Resources <</Font <</F1 {{F}} 0 R>>>>>>\nendobj\n";
    // Takes the object number as text. "5" shares the first page's font and passes; "7" leads to a
    // second object and is refused with "a reference".
    auto withFont = [&](const std::string& font) {
        std::string text = secondCopyPage;
        text.replace(text.find("{{F}}"), 5, font);
        return text;
    };
    // Equal to object 5 in every entry, so just the identity of the object differs. One source
    // object must have one counterpart throughout the copy, and equal values don't make up for a
    // second one.
    const std::string otherHelvetica
        = "7 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>\nendobj\n";

    const struct {
        const char* name;
        // Parts laid over kSourceDefaults; {} leaves the source as the defaults make it. The
        // copy's parts work the same way on kCopyDefaults.
        Parts source;
        Parts copy;
        // Source pages in the order the copy should hold them, so { 1, 0 } asks for the second
        // source page first and { 0, 0 } for the first one twice.
        std::vector<int> pages;
        // Puts into the log what a writer would have noted; {} leaves the log empty. The position
        // counts: "Foo" under unknown[0][0] excuses the entry missing from the only annotation,
        // while the same name under unknown[0][1] doesn't.
        std::function<void(PageWriter::Log&)> log;
        Outcome expected;
    } cases[] = {
        { "the copy as written passes", {}, {}, { 0 }, {}, {} },
        // Pages.
        { "a copy with a page fewer",
            { { "KIDS", "3 0 R 20 0 R" }, { "EXTRA", kSecondSourcePage } }, {}, { 1, 0 }, {},
            { "page count", 1 } },
        { "the same page twice", {}, { { "KIDS", "3 0 R 21 0 R" }, { "EXTRA", withFont("5") } },
            { 0, 0 }, {}, {} },
        { "one shared font met as two copy objects", {},
            { { "KIDS", "3 0 R 21 0 R" }, { "EXTRA", withFont("7") + otherHelvetica } }, { 0, 0 },
            {}, { "a reference", 0 } },
        { "a page entry the copy may not hold", {}, { { "PAGE", "/PieceInfo <<>>" } }, { 0 }, {},
            { "a page entry", 0 } },
        { "boxes within the tolerance reach the value comparison", {},
            { { "MEDIA", "[0 0 200.00005 100]" } }, { 0 }, {}, { "a value", 0 } },
        { "boxes beyond the tolerance", {}, { { "MEDIA", "[0 0 200.0002 100]" } }, { 0 }, {},
            { "page boxes", 0 } },
        { "a media box the copy inherits", {},
            { { "MEDIA", "null" }, { "NODE", "/MediaBox [0 0 200 100]" } }, { 0 }, {},
            { "a different kind of value", 0 } },
        { "rotation", {}, { { "PAGE", "/Rotate 90" } }, { 0 }, {}, { "rotation", 0 } },
        { "one stream against an array of it", {}, { { "CONTENTS", "[4 0 R]" } }, { 0 }, {}, {} },
        { "content bytes", {}, { { "DRAW", "BT /F1 12 Tf (b) Tj ET" } }, { 0 }, {},
            { "contents", 0 } },
        // Values.
        { "integer against real", { { "PAGE", "/UserUnit 1" } }, { { "PAGE", "/UserUnit 1.0" } },
            { 0 }, {}, {} },
        { "large numbers within the tolerance", { { "PAGE", "/UserUnit 1000000000000000" } },
            { { "PAGE", "/UserUnit 1000000000000000.05" } }, { 0 }, {}, {} },
        { "numbers beyond the tolerance", { { "PAGE", "/UserUnit 1.0" } },
            { { "PAGE", "/UserUnit 1.001" } }, { 0 }, {}, { "a value", 0 } },
        { "a name for a number", { { "PAGE", "/UserUnit 1" } }, { { "PAGE", "/UserUnit /One" } },
            { 0 }, {}, { "a different kind of value", 0 } },
        { "a list of another length", { { "PAGE", "/VP [1 2]" } }, { { "PAGE", "/VP [1]" } }, { 0 },
            {}, { "a list", 0 } },
        { "a page left out as null", { { "PAGE", "/VP [3 0 R]" } }, { { "PAGE", "/VP [null]" } },
            { 0 }, {}, {} },
        { "a font left out as null", { { "PAGE", "/VP [5 0 R]" } }, { { "PAGE", "/VP [null]" } },
            { 0 }, {}, { "a left-out object", 0 } },
        { "an array that holds itself",
            { { "PAGE", "/VP 10 0 R" }, { "EXTRA", "10 0 obj\n[10 0 R 10 0 R]\nendobj\n" } },
            { { "PAGE", "/VP 10 0 R" }, { "EXTRA", "10 0 obj\n[10 0 R 10 0 R]\nendobj\n" } }, { 0 },
            {}, {} },
        // Streams and forms.
        { "a large image is not decoded",
            { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", image(4000, 3000, "abc") },
                { "DRAW", "/Im Do" } },
            { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", image(4000, 3000, "abd") },
                { "DRAW", "/Im Do" }, { "FONTS", "" } },
            { 0 }, {}, {} },
        { "a smaller image is",
            { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", image(2000, 1000, "abc") },
                { "DRAW", "/Im Do" } },
            { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", image(2000, 1000, "abd") },
                { "DRAW", "/Im Do" }, { "FONTS", "" } },
            { 0 }, {}, { "a stream", 0 } },
        { "a stream the writer found heavy is not decoded",
            { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", image(20, 10, "abc") },
                { "DRAW", "/Im Do" } },
            { { "RES", "/XObject <</Im 10 0 R>>" }, { "EXTRA", image(20, 10, "abd") },
                { "DRAW", "/Im Do" }, { "FONTS", "" } },
            { 0 }, [](PageWriter::Log& log) { log.heavy.insert(3); }, {} },
        // Stream data stored alike or not: each case also runs decoding both sides.
        { "stored alike", alike.first, alike.second, { 0 }, {}, {} },
        { "undecodable alike", undecodableAlike.first, undecodableAlike.second, { 0 }, {}, {} },
        { "undecodable in the copy only", undecodableCopy.first, undecodableCopy.second, { 0 }, {},
            { "a stream", 0 } },
        { "the same bytes under another filter", otherFilter.first, otherFilter.second, { 0 }, {},
            { "a stream", 0 } },
        { "the same bytes under other decode parameters", otherParameters.first,
            otherParameters.second, { 0 }, {}, { "a stream", 0 } },
        { "decode parameters alike in text but reached through references",
            parametersByReference.first, parametersByReference.second, { 0 }, {},
            { "a stream", 0 } },
        { "stored otherwise, decoded alike", storedOtherwise.first, storedOtherwise.second, { 0 },
            {}, {} },
        { "a form without resources uses the page's",
            { { "RES", "/XObject <</Fm 10 0 R>>" }, { "EXTRA", withForm("") },
                { "DRAW", "/Fm Do" } },
            { { "RES", "/XObject <</Fm 10 0 R>>" }, { "EXTRA", withForm("") }, { "DRAW", "/Fm Do" },
                { "FONTS", "" } },
            { 0 }, {}, { "a resource", 0 } },
        { "a form with resources of its own",
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/Resources <</Font <</F2 6 0 R>>>>") }, { "DRAW", "/Fm Do" } },
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/Resources <</Font <</F2 6 0 R>>>>") }, { "DRAW", "/Fm Do" },
                { "FONTS", "/F2 6 0 R" } },
            { 0 }, {}, {} },
        { "a form whose copy lost a font it uses",
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/Resources <</Font <</F2 6 0 R /F3 5 0 R>>>>") },
                { "DRAW", "/Fm Do" } },
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/Resources <</Font <</F3 5 0 R>>>>") }, { "DRAW", "/Fm Do" },
                { "FONTS", "/F2 6 0 R" } },
            { 0 }, {}, { "a resource", 0 } },
        { "a form that keeps StructParent",
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/StructParent 4 /Resources <</Font <</F2 6 0 R>>>>") },
                { "DRAW", "/Fm Do" } },
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/StructParent 4 /Resources <</Font <</F2 6 0 R>>>>") },
                { "DRAW", "/Fm Do" }, { "FONTS", "/F2 6 0 R" } },
            { 0 }, {}, { "an entry that doesn't belong", 0 } },
        { "a form that drops StructParent",
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/StructParent 4 /Resources <</Font <</F2 6 0 R>>>>") },
                { "DRAW", "/Fm Do" } },
            { { "RES", "/XObject <</Fm 10 0 R>>" },
                { "EXTRA", withForm("/Resources <</Font <</F2 6 0 R>>>>") }, { "DRAW", "/Fm Do" },
                { "FONTS", "/F2 6 0 R" } },
            { 0 }, {}, {} },
        // Resources.
        { "a used font left out", {}, { { "FONTS", "" } }, { 0 }, {}, { "a resource", 0 } },
        { "a category the source lacks", {}, { { "RES", "/ExtGState <<>>" } }, { 0 }, {},
            { "resources", 0 } },
        { "a name the source lacks", {}, { { "FONTS", "/F1 5 0 R /F9 5 0 R" } }, { 0 }, {},
            { "resources", 0 } },
        { "an indexed space keeps its base", { { "RES", indexed }, { "DRAW", "/CS1 cs 0 sc" } },
            { { "RES", indexed }, { "DRAW", "/CS1 cs 0 sc" }, { "FONTS", "" } }, { 0 }, {}, {} },
        { "an indexed space without its base", { { "RES", indexed }, { "DRAW", "/CS1 cs 0 sc" } },
            { { "RES", "/ColorSpace <</CS1 [/Indexed /CS0 1 (abcdef)]>>" },
                { "DRAW", "/CS1 cs 0 sc" }, { "FONTS", "" } },
            { 0 }, {}, { "a resource", 0 } },
        { "a default colour space stays", { { "RES", "/ColorSpace <</DefaultRGB /DeviceRGB>>" } },
            {}, { 0 }, {}, { "a resource", 0 } },
        // Annotations.
        { "annotation lists with nulls",
            { { "PAGE", "/Annots [10 0 R null]" },
                { "EXTRA", withAnnotation("/Subtype /Square") } },
            { { "PAGE", "/Annots [10 0 R null]" },
                { "EXTRA", withAnnotation("/Subtype /Square") } },
            { 0 }, {}, {} },
        { "an annotation where the copy has none",
            { { "PAGE", "/Annots [10 0 R]" }, { "EXTRA", withAnnotation("/Subtype /Square") } },
            { { "PAGE", "/Annots [null]" } }, { 0 }, {}, { "annotations", 0 } },
        { "an annotation's page elsewhere",
            { { "PAGE", "/Annots [10 0 R]" }, { "EXTRA", withAnnotation("/Subtype /Square") } },
            { { "PAGE", "/Annots [11 0 R]" },
                { "EXTRA",
                    "11 0 obj\n<</Type /Annot /Subtype /Square /Rect [0 0 1 1] /P 2 0 "
                    "R>>\nendobj\n" } },
            { 0 }, {}, { "an annotation's page", 0 } },
        { "a pop-up that points to its note's copy",
            { { "PAGE", "/Annots [10 0 R 11 0 R]" }, { "EXTRA", withParent("/Parent 10 0 R") } },
            { { "PAGE", "/Annots [10 0 R 11 0 R]" }, { "EXTRA", withParent("/Parent 10 0 R") } },
            { 0 }, {}, {} },
        { "a pop-up that lost its note",
            { { "PAGE", "/Annots [10 0 R 11 0 R]" }, { "EXTRA", withParent("/Parent 10 0 R") } },
            { { "PAGE", "/Annots [10 0 R 11 0 R]" }, { "EXTRA", withParent("") } }, { 0 }, {},
            { "an annotation's note", 0 } },
        { "a signature that keeps its value",
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Widget /FT /Sig /V (x)") } },
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Widget /FT /Sig /V (x)") } },
            { 0 }, {}, { "a signature", 0 } },
        { "a text field that lost its value",
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Widget /FT /Tx /V (x)") } },
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Widget /FT /Tx") } },
            { 0 }, {}, { "a different kind of value", 0 } },
        { "an appearance with a state of its own",
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Square /AP <</N 5 0 R>>") } },
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Square /AP <</N 5 0 R /X 5 0 R>>") } },
            { 0 }, {}, { "an appearance", 0 } },
        { "an unknown entry the writer logged",
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Square /Foo 6 0 R") } },
            { { "PAGE", "/Annots [10 0 R]" }, { "EXTRA", withAnnotation("/Subtype /Square") } },
            { 0 }, [](PageWriter::Log& log) { log.unknown[0][0].insert("Foo"); }, {} },
        { "an unknown entry the writer didn't log",
            { { "PAGE", "/Annots [10 0 R]" },
                { "EXTRA", withAnnotation("/Subtype /Square /Foo 6 0 R") } },
            { { "PAGE", "/Annots [10 0 R]" }, { "EXTRA", withAnnotation("/Subtype /Square") } },
            { 0 }, [](PageWriter::Log& log) { log.unknown[0][1].insert("Foo"); },
            { "an annotation's entry", 0 } },
    };
    TempDir dir;
    // Gives each case files of its own, so no case reads what another one wrote.
    int n = 0;
    for (const auto& c : cases) {
        const auto source = writePdf(
            dir, "source" + std::to_string(n) + ".pdf", fill(kSource, kSourceDefaults, c.source));
        const auto copy = writePdf(
            dir, "copy" + std::to_string(n) + ".pdf", fill(kCopy, kCopyDefaults, c.copy));
        ++n;
        // Made anew for each case, or an entry logged for one row could excuse a difference in the
        // next.
        PageWriter::Log log;
        // Rows with {} hold an empty std::function, and calling that would throw.
        if (c.log)
            c.log(log);
        const Outcome got = runCheck(source, copy, c.pages, log);
        EXPECT_EQ(got.what, c.expected.what) << c.name;
        EXPECT_EQ(got.page, c.expected.page) << c.name;
    }
}

// One check object compares copies one after another, as the copier uses it, and keeps the names
// its scans found: a later copy that lacks a font only the form uses must still be refused, and
// every verdict must be the one a fresh check without shortcuts reaches.
TEST(PageCopyCheckTest, AReusedCheckReachesTheVerdictsOfFreshOnes)
{
    // Has no /Resources, so its /F2 comes from the page. The page's drawing is just "/Fm Do",
    // which leaves /F1 unused by both.
    const std::string form = "10 0 obj\n<</Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length "
                             "{{len:10}}>>\nstream\n/F2 1 Tf\nendstream\nendobj\n";
    const Parts source = { { "RES", "/XObject <</Fm 10 0 R>>" }, { "EXTRA", form },
        { "DRAW", "/Fm Do" } };
    // The runs differ in the copy's font dictionary alone; source, form and drawing stay the same,
    // so names found in an earlier scan hold for the later runs too.
    auto copyWith = [&](const std::string& fonts) {
        return Parts { { "RES", "/XObject <</Fm 10 0 R>>" }, { "EXTRA", form },
            { "DRAW", "/Fm Do" }, { "FONTS", fonts } };
    };
    // The order matters: passes and refusals alternate, so a verdict carried over from the run
    // before would show. The first copy lacks /F1 and passes because a scan finds just /F2 in use;
    // the second lacks /F2 and must fail on the same names. The last two repeat this after a run
    // with nothing left out.
    const struct {
        const char* name;
        Parts copy;
        std::string what;
    } runs[] = {
        { "an unused font left out: the contents are scanned", copyWith("/F2 6 0 R"), "" },
        { "the form's font left out", copyWith(""), "a resource" },
        { "nothing left out", copyWith("/F1 5 0 R /F2 6 0 R"), "" },
        { "the unused font left out again", copyWith("/F2 6 0 R"), "" },
        { "the form's font left out again", copyWith("/F1 5 0 R"), "a resource" },
    };
    TempDir dir;
    const auto sourcePath = writePdf(dir, "source.pdf", fill(kSource, kSourceDefaults, source));
    // Built once outside the loop; a new object for each run would have no kept names to test.
    PageCopyCheck reused(sourcePath, {});
    int n = 0;
    for (const auto& r : runs) {
        const auto copy = writePdf(
            dir, "copy" + std::to_string(n++) + ".pdf", fill(kCopy, kCopyDefaults, r.copy));
        // Stays empty when run() returns normally, which is how a pass looks; a mismatch arrives
        // as an ExactCopyError that carries the phrase.
        std::string what;
        try {
            reused.run({ 0 }, copy, {});
        } catch (const ExactCopyError& e) {
            what = e.text();
        }
        EXPECT_EQ(what, r.what) << r.name;
        // A new check each time, told to decode both sides and to scan for names in every run. If
        // just the comparison above fails, the cause lies in the kept state or a shortcut; if this
        // one fails as well, it lies in the comparison itself or in the expected text.
        const qwtest::copy::Verdict fresh = qwtest::copy::checkOnce(sourcePath, {}, { 0 }, copy,
            {}, PageCopyCheck::StreamComparison::decodeBoth, PageCopyCheck::NameScan::always,
            nullptr);
        EXPECT_EQ(fresh.what, r.what) << r.name;
    }
}

// Covers the ways a check ends without comparing pages to the end: a stop request, a source that
// can't be opened and a copy that can't be opened, each with an answer of its own.
TEST(PageCopyCheckTest, StopsWhenAskedAndRefusesWhatItCantOpen)
{
    TempDir dir;
    const auto source = writePdf(dir, "source.pdf", fill(kSource, kSourceDefaults, {}));
    const auto copy = writePdf(dir, "copy.pdf", fill(kCopy, kCopyDefaults, {}));
    PageCopyCheck check(source, {});
    // Set after the constructor, so the source is already open and the stop hits run(). It comes
    // out as CopyCancelled and not as ExactCopyError, which lets a caller tell a cancelled check
    // from a refused copy.
    check.setStop([] { return true; });
    EXPECT_THROW(check.run({ 0 }, copy, {}), CopyCancelled);
    // The object is usable again once the probe lets it run.
    check.setStop([] { return false; });
    EXPECT_NO_THROW(check.run({ 0 }, copy, {}));

    qwtest::writeFile(dir / "junk.pdf", "not a PDF");
    // Caught by hand instead of with EXPECT_THROW because the error's value is compared too, not
    // just its type.
    try {
        // The source is opened in the constructor, so the error comes from here and no run() is
        // needed.
        PageCopyCheck broken(dir / "junk.pdf", {});
        ADD_FAILURE() << "opened junk";
    } catch (const ExactCopyError& e) {
        EXPECT_EQ(e, ExactCopyError::damaged("the second PDF parser can't open it"));
    }
    // The same junk as the copy is no damaged source but a mismatch: the check reports it as "page
    // count", and runCheck() also expects the mismatch kind.
    EXPECT_EQ(runCheck(source, dir / "junk.pdf", { 0 }, {}).what, "page count");
}

// A plan with two pages, a used and an unused font, a rotation and an annotation.
const char* const kPlan = R"(%PDF-1.7
1 0 obj
<</Type /Catalog /Pages 2 0 R>>
endobj
2 0 obj
<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] /Resources <</Font <</F1 5 0 R /F2 6 0 R>>>>>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R /Rotate 90 /Contents 7 0 R /Annots [8 0 R]>>
endobj
4 0 obj
<</Type /Page /Parent 2 0 R /Contents 7 0 R>>
endobj
5 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>
endobj
6 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Courier>>
endobj
7 0 obj
<</Length {{len:7}}>>
stream
BT /F1 12 Tf 10 10 Td (a) Tj ET
endstream
endobj
8 0 obj
<</Type /Annot /Subtype /Square /Rect [11 12 53 54] /P 3 0 R /C [1 0 0]>>
endobj
{{xref}}trailer
<</Size 9 /Root 1 0 R>>
startxref
{{startxref}}
%%EOF
)";

// Reads in binary mode so that line ends arrive unchanged; the patterns searched in the text below
// contain "\n". A file that can't be opened gives an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The writer's copy, reopened by qpdf in its editable form, changed, and made whole again.
TEST(PageCopyCheckTest, MutationsOfAWrittenCopy)
{
    TempDir dir;
    // The plan has no parts for fill(), just the tokens that writePdf() gets from the other
    // templates too.
    const auto source = writePdf(dir, "plan.pdf", kPlan);
    const auto written = dir / "copy.pdf";
    PageWriter::Log log;
    {
        // The copier and writer live in this block alone, so the log is assigned to a variable
        // outside it: the check needs it for each changed copy later on.
        PageCopier copier(source, [] { return false; });
        // Takes just the first page, the one with the rotation and the annotation that the cases
        // change.
        PageWriter writer(copier, { 0 }, true);
        writer.write(written);
        log = writer.log();
    }
    const auto qdf = dir / "copy.qdf";
    // The editable form spreads dictionaries and arrays over lines, which the search patterns rely
    // on. Without object streams every object stands in the text, and with content normalizing off
    // the content bytes stay as written; rewritten ones could make even the untouched case fail.
    auto r = qwtest::run("qpdf",
        { "--qdf", "--object-streams=disable", "--normalize-content=n", written.string(),
            qdf.string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string editable = readText(qdf);

    const struct {
        const char* name;
        // Takes the text by value, so each case starts from the unchanged editable copy. The
        // numbers in the replace() calls are the pattern lengths, such as 10 for "/Rotate 90". The
        // rectangle case finds its 53 because that number stands alone on a line, indented by four
        // spaces.
        std::function<std::string(std::string)> change;
        std::string what;
    } cases[] = {
        { "untouched", [](std::string t) { return t; }, "" },
        { "a content byte", [](std::string t) { return t.replace(t.find("(a) Tj"), 6, "(b) Tj"); },
            "contents" },
        { "a used font removed",
            [](std::string t) { return std::regex_replace(t, std::regex("/F1 [0-9]+ 0 R"), ""); },
            "a resource" },
        { "rotation changed",
            [](std::string t) { return t.replace(t.find("/Rotate 90"), 10, "/Rotate 180"); },
            "rotation" },
        { "an annotation's rectangle",
            [](std::string t) { return t.replace(t.find("\n    53\n"), 8, "\n    55\n"); },
            "a value" },
        { "a page entry added",
            [](std::string t) {
                // The line end belongs to the pattern: without it, "/Type /Page" would also match
                // the start of "/Type /Pages" and the entry could land in the page tree node.
                return t.replace(t.find("/Type /Page\n"), 12, "/Type /Page\n  /PieceInfo << >>\n");
            },
            "a page entry" },
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto changed = dir / ("changed" + std::to_string(n) + ".qdf");
        const auto fixed = dir / ("fixed" + std::to_string(n) + ".pdf");
        ++n;
        const std::string text = c.change(editable);
        // std::regex_replace() returns the text unchanged when nothing matches, and the case would
        // then test an undamaged copy. replace() with a position that find() didn't find throws
        // instead.
        ASSERT_TRUE(c.what.empty() || text != editable) << c.name;
        qwtest::writeFile(changed, text);
        // Edits change lengths, for example "/Rotate 180" is one character longer than "/Rotate
        // 90", which shifts everything after it. fix-qdf works out the offsets and stream lengths
        // again and prints the result, so the repaired file is taken from r.out.
        r = qwtest::run("fix-qdf", { changed.string() });
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err;
        qwtest::writeFile(fixed, r.out);
        // The log is the one from writing the untouched copy, since the edits stand for faults the
        // writer knew nothing about.
        const Outcome got = runCheck(source, fixed, { 0 }, log);
        EXPECT_EQ(got.what, c.what) << c.name;
        EXPECT_EQ(got.page, 0) << c.name;
    }
}

// Copies of a real set, as written and with their stored stream data damaged in place (a byte
// turned over, a filter renamed; lengths kept so the file still parses), reach the same verdict
// whether alike-stored streams are decoded or not.
TEST(PageCopyCheckTest, RealSetCopiesReachTheSameVerdictBothWays)
{
    using qwtest::copy::Verdict;
    // The lists below go up to page 5, so the set needs at least six pages.
    const fs::path source = qwtest::planset("qed-6.pdf");
    const auto marks = OutlineReader::read(source);
    TempDir dir;
    PageCopier copier(source, [] { return false; });
    // A first page, a page from further back, and a list that is out of order and holds page 2
    // twice. One copier serves all three writers.
    const std::vector<std::vector<int>> copies = { { 0 }, { 5 }, { 2, 0, 2 } };
    std::string firstCopy;
    PageWriter::Log firstLog;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        PageWriter writer(copier, copies[i], true);
        const auto path = dir / ("copy" + std::to_string(i) + ".pdf");
        writer.write(path);
        EXPECT_EQ(qwtest::copy::checkBothWays(source, marks, copies[i], path, writer.log()),
            Verdict {})
            << path;
        // The single-page copy is the base for the damaged ones, and its log is kept with it
        // because they are checked for the same page list { 0 }.
        if (i == 0) {
            firstCopy = qwtest::readFile(path);
            firstLog = writer.log();
        }
    }

    std::vector<std::pair<std::string, std::string>> damaged;
    std::size_t at = 0;
    // Takes at most the first four streams. The pattern is the end of a stream's dictionary and
    // the keyword line, ten characters in all.
    for (int n = 0; n < 4 && (at = firstCopy.find(">>\nstream\n", at)) != std::string::npos;
         ++n) {
        // Moves to the first byte of the stream's data, which also lets the next search go on
        // behind this match.
        at += 10;
        std::string copy = firstCopy;
        // Flipping bits with a value other than zero is certain to change the byte, and the length
        // stays the same, so the file's offsets still hold.
        copy[at + 8] = static_cast<char>(copy[at + 8] ^ 0x5a);
        damaged.emplace_back("stream " + std::to_string(n) + " turned", copy);
    }
    if (const auto f = firstCopy.find("/FlateDecode"); f != std::string::npos) {
        std::string copy = firstCopy;
        // Two spaces pad the shorter name to the twelve characters of "/FlateDecode", which keeps
        // every later object at its offset. The data stays deflated, so the stored bytes are alike
        // and just the filter differs.
        copy.replace(f, 12, "/LZWDecode  ");
        damaged.emplace_back("a filter renamed", copy);
    }
    // Makes sure the loop below has something to work on; a copy in which the patterns weren't
    // found would otherwise go through with few or no damaged files.
    ASSERT_GE(damaged.size(), 3u);
    int refused = 0;
    for (const auto& [name, bytes] : damaged) {
        const auto path = dir / (name + ".pdf");
        qwtest::writeFile(path, bytes);
        const Verdict v = qwtest::copy::checkBothWays(source, marks, { 0 }, path, firstLog);
        // Adds 1 for a mismatch and 0 otherwise. No verdict is fixed for a single damaged file,
        // since what is tested there is that both ways agree.
        refused += v.kind == Verdict::Kind::mismatch;
    }
    // At least one damaged copy must be refused; two ways that both pass everything would agree as
    // well.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qw
