/*
 * Checks which resource names PDFUsage collects from page content, first on short made-up streams
 * and then on real pages, with qpdf as the second opinion. scan follows the operators and files a
 * name under the category its operator implies, and names before an unknown operator go to any;
 * its return value tells whether the content was read without doubt. scanNames is the coarse way
 * and takes names into any wherever they stand. uses answers from both, so a name in any also
 * counts for a category it wasn't seen in.
 */
#include "pdf/reader/PDFUsage.h"

#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qw {
namespace {

using namespace std::string_literals;
using Names = std::map<std::string, std::set<std::string>>;

TEST(PDFUsageTest, ScanRecordsNamesByCategory)
{
    // Makes 257 operands, one more than the scan accepts before an operator. The case with 256
    // cuts the text before "/N256", so N255 is the last name and Do takes it.
    std::string manyNames;
    for (int i = 0; i < 257; ++i)
        manyNames += "/N" + std::to_string(i) + " ";
    // Names already recorded stay even when the scan returns false. For scn a name counts as the
    // last operand only, so "/P0 0.5 scn" records nothing. An unfiltered image's data length
    // follows from its entries: width 2 at 8 bits gives the two bytes "xy". Under /DCT it doesn't,
    // so the end is searched for, and the EI before \x80 is passed over.
    const struct {
        const char* name;
        std::string content;
        bool complete;
        Names names;
        std::set<std::string> any;
    } cases[] = {
        { "font and xobject", "/F1 12 Tf /Im0 Do", true,
            { { "Font", { "F1" } }, { "XObject", { "Im0" } } }, {} },
        { "last name wins", "/A /B Do", true, { { "XObject", { "B" } } }, {} },
        { "unknown operator", "/X /Y zz /Z gs", true, { { "ExtGState", { "Z" } } }, { "X", "Y" } },
        { "pattern after a number", "/P0 0.5 scn", true, {}, {} },
        { "pattern last", "0.5 /P0 scn /P1 SCN", true, { { "Pattern", { "P0", "P1" } } }, {} },
        { "colour spaces", "/Pattern cs /DeviceRGB cs /CS0 CS", true,
            { { "ColorSpace", { "Pattern", "CS0" } } }, {} },
        { "shading, properties", "/Sh0 sh /OC /MC0 BDC EMC /Tag << >> BDC /T /P1 DP", true,
            { { "Shading", { "Sh0" } }, { "Properties", { "MC0", "P1" } } }, {} },
        { "graphics state, strings and arrays", "[1 2] 0 d (x) Tj <41> Tj /G1 gs", true,
            { { "ExtGState", { "G1" } } }, {} },
        { "stray delimiter goes on", "/A Do ) /F1 1 Tf", false,
            { { "XObject", { "A" } }, { "Font", { "F1" } } }, {} },
        { "operator glued to a number", "/F1 Tf12 /G gs", false,
            { { "Font", { "F1" } }, { "ExtGState", { "G" } } }, {} },
        { "number glued to an operator", "/X 12Do", false, { { "XObject", { "X" } } }, {} },
        { "known operators with digits", "0 0 d0 1 0 0 1 0 0 d1 /I Do", true,
            { { "XObject", { "I" } } }, {} },
        { "keywords are operands", "/A true /B null Do", true, { { "XObject", { "B" } } }, {} },
        { "257 names", manyNames + "Do", false, {}, {} },
        { "256 names", manyNames.substr(0, manyNames.find("/N256")) + "Do", true,
            { { "XObject", { "N255" } } }, {} },
        { "unfinished string", "/A Do (abc", false, { { "XObject", { "A" } } }, {} },
        { "inline image colour space", "BI /W 1 /H 1 /CS /CS0 /BPC 8 ID x EI /I Do", true,
            { { "ColorSpace", { "CS0" } }, { "XObject", { "I" } } }, {} },
        { "indexed inline image",
            "BI /W 2 /H 1 /CS [/Indexed /CS1 3 <000000FFFFFF>] /BPC 8 ID xy EI", true,
            { { "ColorSpace", { "CS1" } } }, {} },
        { "filtered inline image", "BI /W 2 /H 2 /F /DCT ID \x01\x02EI\x80 EI /I Do"s, true,
            { { "XObject", { "I" } } }, {} },
        { "inline image end not text-like", "BI /W 1 /H 1 /CS /G ID x EI \x01\x02"s, false, {},
            {} },
        { "inline image without end", "BI /W 4 /H 4 ID abc", false, {}, {} },
        { "inline image too wide", "BI /W 1048576 /H 1 /CS /G ID x EI", false, {}, {} },
        { "inline image bit depth not an integer", "BI /W 1 /H 1 /CS /G /BPC /X ID x EI", false, {},
            {} },
    };
    for (const auto& c : cases) {
        PDFUsage usage;
        EXPECT_EQ(usage.scan(PDFBytes::fromBytes(c.content)), c.complete) << c.name;
        EXPECT_EQ(usage.names, c.names) << c.name;
        EXPECT_EQ(usage.any, c.any) << c.name;
    }
}

TEST(PDFUsageTest, ScanNamesTakesEveryNameToken)
{
    // Strings and comments aren't skipped, so names in them count. "#20" decodes to a space, a
    // lone slash gives no name, and a name of 127 bytes stays while one of 128 is dropped.
    PDFUsage usage;
    usage.scanNames(PDFBytes::fromBytes("(/NotAName) /A#20B/C% /InComment\n/ /"
        + std::string(128, 'x') + " /" + std::string(127, 'y') + " /"));
    EXPECT_EQ(usage.any,
        (std::set<std::string> { "NotAName", "A B", "C", "InComment", std::string(127, 'y') }));
    // C was never tied to a category, so it counts as a possible font; Im0 is added under XObject
    // below and therefore doesn't.
    EXPECT_TRUE(usage.uses("Font", "C"));
    usage.add("XObject", "Im0");
    EXPECT_TRUE(usage.uses("XObject", "Im0"));
    EXPECT_FALSE(usage.uses("Font", "Im0"));
}

// One object's value as qpdf reports it, references followed.
qwtest::Json qpdfValue(const std::filesystem::path& pdf, qwtest::Json value)
{
    // The hop limit ends a circle of references.
    for (int hops = 0; value.kind == qwtest::Json::Kind::string && hops < 8; ++hops) {
        static const std::regex ref(R"((\d+) (\d+) R)");
        std::smatch m;
        // qpdf writes names as strings too, so a string that isn't of the form "12 0 R" is the
        // value itself.
        if (!std::regex_match(value.string, m, ref))
            break;
        const auto r = qwtest::run(
            "qpdf", { "--json", "--json-key=qpdf", "--json-object=" + m[1].str(), pdf.string() });
        const auto json = qwtest::parseJson(r.out);
        // The objects stand in the second element of "qpdf", under keys such as "obj:12 0 R".
        value = json["qpdf"].array.at(1)["obj:" + value.string]["value"];
    }
    return value;
}

// The first page of each real plan set: the scan reads its content without doubt, and every
// font, image and graphics state it finds is one the page's resources define.
TEST(PDFUsageTest, RealPageContentUsesItsResources)
{
    for (const char* name : { "qed-6.pdf", "kegonsa-15-rot.pdf" }) {
        const auto pdf = qwtest::planset(name);
        const auto pages = qwtest::run("qpdf", { "--show-pages", pdf.string() });
        // Captures the first page's reference and its block of content references, each on a line
        // with four leading spaces.
        static const std::regex first(R"(page 1: (\d+ \d+ R)\n  content:\n((?:    \d+ \d+ R\n)+))");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(pages.out, m, first)) << name;
        // Wrapping the reference in a JSON string lets qpdfValue follow it like one met inside the
        // file.
        qwtest::Json pageRef;
        pageRef.kind = qwtest::Json::Kind::string;
        pageRef.string = m[1].str();
        const auto resources = qpdfValue(pdf, qpdfValue(pdf, pageRef)["/Resources"]);

        PDFUsage usage;
        const std::string contents = m[2].str();
        static const std::regex num(R"((\d+) \d+ R)");
        for (auto it = std::sregex_iterator(contents.begin(), contents.end(), num);
             it != std::sregex_iterator(); ++it) {
            // The content streams are scanned one by one into the same usage, so their names add
            // up.
            const auto data = qwtest::run("qpdf",
                { "--show-object=" + (*it)[1].str(), "--filtered-stream-data", pdf.string() });
            ASSERT_EQ(data.exitCode, 0) << data.err;
            EXPECT_TRUE(usage.scan(PDFBytes::fromBytes(data.out))) << name;
        }
        // A name in any has no category, so the comparison with the resources below would pass it
        // by.
        EXPECT_TRUE(usage.any.empty()) << name;
        int found = 0;
        for (const char* category : { "Font", "XObject", "ExtGState" }) {
            const auto dict = qpdfValue(pdf, resources["/" + std::string(category)]);
            for (const auto& used : usage.names[category]) {
                EXPECT_FALSE(dict["/" + used].isNull()) << name << " " << category << " " << used;
                ++found;
            }
        }
        // Without this, a scan that found no names would pass, as the loop above would have
        // nothing to compare.
        EXPECT_GT(found, 3) << name;
    }
}

}  // namespace
}  // namespace qw
