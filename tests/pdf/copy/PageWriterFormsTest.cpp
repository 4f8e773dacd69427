#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageWriter.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::MiniPdf;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::qpdfJson;

const PageCopier::Stop kNeverStop = [] { return false; };

// Three pages (objects 3 to 5) of form fields: a text field and a check box on page 0; a radio
// group with a button on pages 0 and 1; a parent field whose two named kids sit on pages 0 and 1;
// a signature on page 1; a text field with one widget on page 1 and one on page 2.
MiniPdf formSet()
{
    MiniPdf pdf;
    pdf.add(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 6 0 R>>")
        .add(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200]>>")
        .add(3, "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [10 0 R 11 0 R 30 0 R 32 0 R]>>")
        .add(4, "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [31 0 R 33 0 R 36 0 R 34 0 R]>>")
        .add(5, "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [35 0 R]>>")
        .add(6, "<</Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] /DA 16 0 R /Q 1 "
                "/NeedAppearances true /SigFlags 3 "
                "/DR <</Font <</Helv 7 0 R /ZaDb 8 0 R>> /Encoding <</PDFDocEncoding 9 0 R>>>>>>")
        .add(7, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>")
        .add(8, "<</Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats>>")
        .add(9, "<</Type /Encoding /Differences [24 /breve]>>")
        .add(16, "(/Helv 0 Tf 0 g)")
        .stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 100 20] "
                    "/Resources <</Font <</Helv 7 0 R>>>>",
            "0.8 g 0 0 100 20 re f 0 g BT /Helv 10 Tf 2 5 Td (text) Tj ET")
        .stream(21, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f")
        .stream(22, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 G 1 1 8 8 re S")
        .stream(25, "", "0 0 1 RG 5 5 190 190 re S");

    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 ";
    const std::string box = "/AP <</N 20 0 R>> ";
    pdf.add(10, "<<" + widget + "/FT /Tx /T (name) /V (Ann Lee) /DA (/Helv 10 Tf 0 g) "
                               "/Rect [10 170 110 190] /P 3 0 R " + box + "/AA <</K 17 0 R>>>>")
        .add(17, "<</S /JavaScript /JS (1)>>")
        .add(11, "<<" + widget + "/FT /Btn /T (agree) /V /On /AS /On /DA (/ZaDb 0 Tf 0 g) "
                               "/Rect [10 140 20 150] /AP <</N <</On 21 0 R /Off 22 0 R>>>>>>")
        .add(12, "<</FT /Btn /Ff 49152 /T (choice) /TU (pick one) /V /B /Kids [30 0 R 31 0 R]>>")
        .add(30, "<<" + widget + "/Parent 12 0 R /AS /Off /Rect [10 110 20 120] "
                               "/AP <</N <</A 21 0 R /Off 22 0 R>>>>>>")
        .add(31, "<<" + widget + "/Parent 12 0 R /AS /B /Rect [10 110 20 120] "
                               "/AP <</N <</B 21 0 R /Off 22 0 R>>>>>>")
        .add(13, "<</FT /Tx /T (addr) /TU (address) /DA (/Helv 9 Tf 0 g) /Kids [32 0 R 33 0 R]>>")
        .add(32, "<<" + widget + "/Parent 13 0 R /T (street) /V (1 Main St) /Rect [10 80 110 100] "
                + box + ">>")
        .add(33, "<<" + widget + "/Parent 13 0 R /T (city) /V (Springfield) /TU (town) "
                               "/Rect [10 80 110 100] " + box + ">>")
        .add(14, "<</FT /Sig /T (sig) /V 40 0 R /Kids [36 0 R]>>")
        // Unsigned, so without an appearance: viewers that build appearances hide a signature
        // field's own, which the copy's bare widget would still show.
        .add(36, "<<" + widget + "/Parent 14 0 R /Rect [10 40 110 60]>>")
        .add(40, "<</Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 0 0 0] /Contents <00>>>")
        .add(15, "<</FT /Tx /T (total) /V (42) /DA (/Helv 12 Tf 0 g) /Q 2 /Kids [34 0 R 35 0 R]>>")
        .add(34, "<<" + widget + "/Parent 15 0 R /Rect [10 10 110 30] " + box + ">>")
        .add(35, "<<" + widget + "/Parent 15 0 R /Rect [10 10 110 30] " + box + ">>");
    return pdf;
}

// "full name|type|value|effective /DA" of every field qpdf finds on a page (1-based), sorted.
// qpdf also lists widgets that belong to no field, without a name: those are left out.
std::vector<std::string> fieldsOn(const std::filesystem::path& pdf, int pageFrom1)
{
    const auto objects = qpdfJson(pdf, "qpdf").array.at(1);
    auto object = [&](const qwtest::Json& value) -> const qwtest::Json& {
        return value.string.ends_with(" R") ? objects["obj:" + value.string]["value"] : value;
    };
    auto entry = [&](const std::string& ref, const std::string& key) -> const qwtest::Json& {
        return object(objects["obj:" + ref]["value"][key]);
    };
    std::vector<std::string> out;
    for (const auto& field : qpdfJson(pdf, "acroform")["fields"].array) {
        if (static_cast<int>(field["pageposfrom1"].number) != pageFrom1)
            continue;
        if (field["fullname"].string.empty()) {
            EXPECT_EQ(field["fieldtype"].string, "") << field["object"].string;
            continue;
        }
        std::string da;
        for (std::string at = field["object"].string; !at.empty() && da.empty();) {
            da = entry(at, "/DA").string;
            at = objects["obj:" + at]["value"]["/Parent"].string;
        }
        if (da.empty())
            da = object(object(objects["obj:1 0 R"]["value"]["/AcroForm"])["/DA"]).string;
        const auto& value = field["value"];
        out.push_back(field["fullname"].string + "|" + field["fieldtype"].string + "|"
            + (value.isNull() ? std::string("-") : value.string) + "|" + da);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> keysOf(const qwtest::Json& object)
{
    std::vector<std::string> out;
    for (const auto& [key, value] : object.object)
        out.push_back(key);
    return out;
}

TEST(PageWriterFormsTest, ACopyListsTheFieldsOfItsWidgets)
{
    TempDir dir;
    const auto source = formSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    copier.write({ 1 }, dir / "copy.pdf", kNeverStop);
    const auto copy = dir / "copy.pdf";

    const std::vector<std::string> expected { "addr.city|/Tx|u:Springfield|u:/Helv 9 Tf 0 g",
        "choice|/Btn|/B|u:/Helv 0 Tf 0 g", "total|/Tx|u:42|u:/Helv 12 Tf 0 g" };
    EXPECT_EQ(fieldsOn(copy, 1), expected);
    auto sourceFields = fieldsOn(source, 2);
    std::erase_if(sourceFields, [](const std::string& f) { return f.starts_with("sig|"); });
    EXPECT_EQ(sourceFields, expected);  // the signature is the only field left behind

    // The new form keeps its appearance settings and only the default font the copy uses.
    const auto form = qpdfJson(copy, "qpdf").array.at(1)["obj:1 0 R"]["value"]["/AcroForm"];
    EXPECT_EQ(keysOf(form),
        (std::vector<std::string> { "/DA", "/DR", "/Fields", "/NeedAppearances", "/Q" }));
    EXPECT_EQ(keysOf(form["/DR"]), (std::vector<std::string> { "/Font" }));
    EXPECT_EQ(keysOf(form["/DR"]["/Font"]), (std::vector<std::string> { "/Helv" }));
    EXPECT_TRUE(qpdfJson(copy, "acroform")["needappearances"].boolean);

    EXPECT_TRUE(
        qwtest::copy::renderPage(copy, 1, dir) == qwtest::copy::renderPage(source, 2, dir));
    EXPECT_TRUE(qpdfChecks(copy));
}

struct Written {
    std::string pdf;
    std::string catalog;
};

Written writeWith(const MiniPdf& set, const std::vector<int>& pages)
{
    TempDir dir;
    const auto source = set.write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    PageWriter writer(copier, pages, true);
    writer.write(dir / "copy.pdf");
    Written out { qwtest::readFile(dir / "copy.pdf"), {} };
    out.catalog = objectBody(out.pdf, 1).value_or("");
    EXPECT_TRUE(qpdfChecks(dir / "copy.pdf"));
    return out;
}

TEST(PageWriterFormsTest, FieldObjects)
{
    // Page 1: annotations 4 to 7 (choice's button, city, the signature's widget, total's first
    // widget), then the fields in the order their widgets reach them.
    const auto one = writeWith(formSet(), { 1 });
    EXPECT_EQ(objectBody(one.pdf, 8),
        "<</FT /Btn\n/Ff 49152\n/T (choice)\n/TU (pick one)\n/V /B\n/Kids [4 0 R]\n>>");
    EXPECT_EQ(objectBody(one.pdf, 9),  // a tooltip of a family with named kids goes
        "<</FT /Tx\n/T (addr)\n/DA (/Helv 9 Tf 0 g)\n/Kids [5 0 R]\n>>");
    EXPECT_EQ(objectBody(one.pdf, 10),
        "<</FT /Tx\n/T (total)\n/V (42)\n/DA (/Helv 12 Tf 0 g)\n/Q 2\n/Kids [7 0 R]\n>>");
    EXPECT_NE(objectBody(one.pdf, 5)->find("/Parent 9 0 R\n/T (city)\n/V (Springfield)\n"
                                           "/TU (town)\n"),
        std::string::npos);
    const auto signature = objectBody(one.pdf, 6).value();
    EXPECT_EQ(signature.find("/Parent"), std::string::npos);
    EXPECT_EQ(signature.find("/V"), std::string::npos);
    EXPECT_EQ(one.pdf.find("/Sig"), std::string::npos);
    EXPECT_NE(one.catalog.find("\n/AcroForm <</Fields [8 0 R 9 0 R 10 0 R]\n"
                               "/DA (/Helv 0 Tf 0 g)\n/Q 1\n/NeedAppearances true\n"
                               "/DR <</Font <</Helv "),
        std::string::npos)
        << one.catalog;

    // Page 0: widgets that are their own fields are listed by their annotation numbers; the
    // check box's /DA keeps its font in the form's resources.
    const auto zero = writeWith(formSet(), { 0 });
    EXPECT_NE(zero.catalog.find("\n/AcroForm <</Fields [4 0 R 5 0 R 8 0 R 9 0 R]\n"),
        std::string::npos)
        << zero.catalog;
    EXPECT_NE(zero.catalog.find("/ZaDb "), std::string::npos);
    EXPECT_EQ(zero.pdf.find("JavaScript"), std::string::npos);  // the field's actions stay behind

    // Both widgets of one field copied: both are its kids, in the field's order.
    const auto both = writeWith(formSet(), { 2, 1 });
    EXPECT_NE(both.pdf.find("/T (total)\n/V (42)\n/DA (/Helv 12 Tf 0 g)\n/Q 2\n/Kids [9 0 R 5 0 R]"),
        std::string::npos);

    // Only signature widgets copied: no form at all.
    auto signatureOnly = formSet();
    signatureOnly.add(5, "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [36 0 R]>>");
    EXPECT_EQ(writeWith(signatureOnly, { 2 }).catalog.find("AcroForm"), std::string::npos);
}

}  // namespace
}  // namespace qw
