/*
 * Copies chosen pages of small form PDFs and checks that the interactive form in the copy still
 * matches the widgets that came along. Sources are built in a temporary directory, copied through
 * PageCopier or PageWriter, and read back in two ways: as qpdf's JSON, where fieldsOn climbs
 * /Parent and widgetPaths descends /Kids, and as raw object text at fixed object numbers. Page
 * lists given to the copier count from 0, while fieldsOn and the renderer count from 1. The last
 * test damages a finished copy to show that PageCopyCheck notices a changed field tree.
 */
#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageCopyCheck.h"
#include "pdf/copy/PageWriter.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::formSet;
using qwtest::copy::MiniPdf;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::qpdfJson;

const PageCopier::Stop kNeverStop = [] { return false; };

// "full name|type|value|effective /DA" of every field qpdf finds on a page (1-based), sorted.
// qpdf also lists widgets that belong to no field, without a name: those are left out.
std::vector<std::string> fieldsOn(const std::filesystem::path& pdf, int pageFrom1)
{
    // The second element of qpdf's array maps keys such as "obj:12 0 R" to objects. The lambdas
    // below return references into this map, so it has to outlive them.
    const auto objects = qpdfJson(pdf, "qpdf").array.at(1);
    auto object = [&](const qwtest::Json& value) -> const qwtest::Json& {
        return value.string.ends_with(" R") ? objects["obj:" + value.string]["value"] : value;
    };
    auto entry = [&](const std::string& ref, const std::string& key) -> const qwtest::Json& {
        return object(objects["obj:" + ref]["value"][key]);
    };
    std::vector<std::string> out;
    const auto form = qpdfJson(pdf, "acroform");
    for (const auto& field : form["fields"].array) {
        if (static_cast<int>(field["pageposfrom1"].number) != pageFrom1)
            continue;
        if (field["fullname"].string.empty()) {
            // A widget without a field must not report a field type either; one that does is a
            // field that lost its name, and skipping it silently would hide that.
            EXPECT_EQ(field["fieldtype"].string, "") << field["object"].string;
            continue;
        }
        std::string da;
        // /DA is inheritable, so the nearest one on the way up wins. The climb ends at the root,
        // where a missing /Parent reads as an empty string.
        for (std::string at = field["object"].string; !at.empty() && da.empty();) {
            da = entry(at, "/DA").string;
            at = objects["obj:" + at]["value"]["/Parent"].string;
        }
        // The form's own /DA is the last resort. In formWithUnnamedNodes, widget 32 and its
        // ancestors 14 and 13 have none, so "agree" reports the form's "/Helv 0 Tf 0 g". This
        // relies on the catalog being object 1, in sources and copies alike.
        if (da.empty())
            da = object(object(objects["obj:1 0 R"]["value"]["/AcroForm"])["/DA"]).string;
        const auto& value = field["value"];
        // Strings keep qpdf's "u:" prefix and names their slash, so a text value reads "u:42" and
        // a button state "/B"; a field without a value shows "-".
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
    // Index 1 in the copier's list is page 2 for qpdf, and it becomes page 1 of the copy.
    auto sourceFields = fieldsOn(source, 2);
    std::erase_if(sourceFields, [](const std::string& f) { return f.starts_with("sig|"); });
    EXPECT_EQ(sourceFields, expected);  // the signature is the only field left behind

    // The new form keeps its appearance settings and only the default font the copy uses.
    const auto form = qpdfJson(copy, "qpdf").array.at(1)["obj:1 0 R"]["value"]["/AcroForm"];
    // The keys are read without following a reference, so this also requires the form to be
    // written directly inside the catalog.
    EXPECT_EQ(keysOf(form),
        (std::vector<std::string> { "/DA", "/DR", "/Fields", "/NeedAppearances", "/Q" }));
    EXPECT_EQ(keysOf(form["/DR"]), (std::vector<std::string> { "/Font" }));
    EXPECT_EQ(keysOf(form["/DR"]["/Font"]), (std::vector<std::string> { "/Helv" }));
    EXPECT_TRUE(qpdfJson(copy, "acroform")["needappearances"].boolean);

    EXPECT_TRUE(qwtest::copy::renderPage(copy, 1, dir) == qwtest::copy::renderPage(source, 2, dir));
    EXPECT_TRUE(qpdfChecks(copy));
}

// The whole file as bytes, plus the body of object 1 for checks that must not match text elsewhere
// in the file.
struct Written {
    std::string pdf;
    std::string catalog;
};

// Writes the given pages and reads the result into strings, so callers can inspect it after the
// temporary directory's scope has ended. Each call also has qpdf validate the file.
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
    // The group's /Kids lists just the button on the copied page; kids on pages left out must not
    // remain as references.
    EXPECT_EQ(objectBody(one.pdf, 8),
        "<</FT /Btn\n/Ff 49152\n/T (choice)\n/TU (pick one)\n/V /B\n/Kids [4 0 R]\n>>");
    EXPECT_EQ(objectBody(one.pdf, 9),  // a tooltip of a family with named kids goes
        "<</FT /Tx\n/T (addr)\n/DA (/Helv 9 Tf 0 g)\n/Kids [5 0 R]\n>>");
    EXPECT_EQ(objectBody(one.pdf, 10),
        "<</FT /Tx\n/T (total)\n/V (42)\n/DA (/Helv 12 Tf 0 g)\n/Q 2\n/Kids [7 0 R]\n>>");
    // City is field and widget in one object: it keeps its own name and value and points up to
    // addr, so it needs no separate field object.
    EXPECT_NE(objectBody(one.pdf, 5)
                  ->find("/Parent 9 0 R\n/T (city)\n/V (Springfield)\n"
                         "/TU (town)\n"),
        std::string::npos);
    const auto signature = objectBody(one.pdf, 6).value();
    // The signature's widget is still copied as an annotation, but cut off from its field and
    // value, which is why /Fields below has three entries for four widgets.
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
    EXPECT_NE(
        zero.catalog.find("\n/AcroForm <</Fields [4 0 R 5 0 R 8 0 R 9 0 R]\n"), std::string::npos)
        << zero.catalog;
    EXPECT_NE(zero.catalog.find("/ZaDb "), std::string::npos);
    EXPECT_EQ(zero.pdf.find("JavaScript"), std::string::npos);  // the field's actions stay behind

    // Both widgets of one field copied: both are its kids, in the field's order.
    const auto both = writeWith(formSet(), { 2, 1 });
    // Two pages take 3 and 4, so annotations start at 5: total's widget on source page 2 gets 5,
    // and the four of source page 1 get 6 to 9, with total's last. The field lists 9 before 5
    // although 5 was copied first.
    EXPECT_NE(
        both.pdf.find("/T (total)\n/V (42)\n/DA (/Helv 12 Tf 0 g)\n/Q 2\n/Kids [9 0 R 5 0 R]"),
        std::string::npos);

    // Only signature widgets copied: no form at all.
    auto signatureOnly = formSet();
    // Object 5 is the page at index 2; this definition leaves 36 0 R as its sole annotation.
    signatureOnly.add(5, "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [36 0 R]>>");
    EXPECT_EQ(writeWith(signatureOnly, { 2 }).catalog.find("AcroForm"), std::string::npos);
}

// A radio group and a checkbox whose widgets hang below unnamed nodes (no /T of their own). With
// `backLinks` false the nodes and widgets carry no /Parent: the form's /Kids tree alone joins them.
MiniPdf formWithUnnamedNodes(bool backLinks)
{
    auto parent = [&](int n) { return backLinks ? "/Parent " + std::to_string(n) + " 0 R " : ""; };
    // No widget gets a /T, so names come only from the roots 10 and 13, and a node dropped on the
    // way shows up in the path alone.
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 ";
    MiniPdf pdf;
    pdf.add(1,
           "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [10 0 R 13 0 R] "
           "/DA (/Helv 0 Tf 0 g)>>>>")
        .add(2, "<</Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200]>>")
        .add(3, "<</Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [30 0 R 31 0 R 32 0 R]>>")
        .stream(4, "", "0 0 1 RG 5 5 190 190 re S")
        .stream(21, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f")
        .stream(22, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 G 1 1 8 8 re S")
        .add(10, "<</FT /Btn /Ff 49152 /T (choice) /V /B /Kids [11 0 R]>>")
        .add(11, "<<" + parent(10) + "/Kids [30 0 R 31 0 R]>>")
        .add(30,
            "<<" + widget + parent(11)
                + "/AS /Off /Rect [10 150 20 160] /AP <</N <</A 21 0 R /Off 22 0 R>>>>>>")
        .add(31,
            "<<" + widget + parent(11)
                + "/AS /B /Rect [30 150 40 160] /AP <</N <</B 21 0 R /Off 22 0 R>>>>>>")
        .add(13, "<</FT /Btn /T (agree) /V /On /Kids [14 0 R]>>")
        .add(14, "<<" + parent(13) + "/Kids [32 0 R]>>")
        .add(32,
            "<<" + widget + parent(14)
                + "/AS /On /Rect [10 120 20 130] /AP <</N <</On 21 0 R /Off 22 0 R>>>>>>");
    return pdf;
}

// Every path from the form's /Fields down /Kids to a widget, as the names on the way ("-" for an
// unnamed node), sorted.
std::vector<std::string> widgetPaths(const std::filesystem::path& pdf)
{
    const auto objects = qpdfJson(pdf, "qpdf").array.at(1);
    auto object = [&](const qwtest::Json& value) -> const qwtest::Json& {
        return value.string.ends_with(" R") ? objects["obj:" + value.string]["value"] : value;
    };
    std::vector<std::string> out;
    // Goes downwards only, so it works without /Parent. The path is passed by value, which keeps
    // siblings from seeing each other's names.
    std::function<void(const qwtest::Json&, std::string, int)> walk
        = [&](const qwtest::Json& node, std::string path, int depth) {
              const qwtest::Json& dict = object(node);
              // Bounds the recursion, so a /Kids loop in a broken copy ends instead of overflowing
              // the stack.
              if (depth > 8)
                  return;
              if (dict["/Subtype"].string == "/Widget") {
                  out.push_back(path + "widget");
                  return;
              }
              const std::string name = dict["/T"].string;
              // substr(2) drops the "u:" prefix. Objects 13, 14 and 32 thus give "agree/", "-/"
              // and "widget", joined as "agree/-/widget".
              path += (name.empty() ? std::string("-") : name.substr(2)) + "/";
              for (const auto& kid : object(dict["/Kids"]).array)
                  walk(kid, path, depth + 1);
          };
    const auto& catalog = objects["obj:1 0 R"]["value"];
    for (const auto& field : object(object(catalog["/AcroForm"])["/Fields"]).array)
        walk(field, "", 0);
    std::sort(out.begin(), out.end());
    return out;
}

std::string renderGray(const std::filesystem::path& pdf, const std::filesystem::path& prefix)
{
    // With -singlefile, pdftoppm renders one page to exactly prefix.pgm, without a page number in
    // the name. At 36 dpi the 200 point page becomes 100 by 100 pixels. Files to be compared need
    // different prefixes.
    const auto r = qwtest::run(
        "pdftoppm", { "-r", "36", "-gray", "-singlefile", pdf.string(), prefix.string() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qwtest::readFile(prefix.string() + ".pgm");
}

TEST(PageWriterFormsTest, UnnamedIntermediateNodesStayOnTheWayToTheRoot)
{
    for (bool backLinks : { true, false }) {
        SCOPED_TRACE(backLinks ? "with /Parent" : "through /Kids only");
        TempDir dir;
        const auto source = formWithUnnamedNodes(backLinks).write(dir, "form.pdf");
        ASSERT_TRUE(qpdfChecks(source));
        const auto copy = dir / "copy.pdf";
        PageCopier(source, kNeverStop).write({ 0 }, copy, kNeverStop);

        EXPECT_TRUE(qpdfChecks(copy)) << "no widget unreachable from the form";
        // The choice path appears twice, once per radio button, so a lost or doubly listed widget
        // fails the comparison too.
        const std::vector<std::string> paths { "agree/-/widget", "choice/-/widget",
            "choice/-/widget" };
        EXPECT_EQ(widgetPaths(source), paths);
        EXPECT_EQ(widgetPaths(copy), paths);
        // fieldsOn needs /Parent to climb, so the variant without it is compared by its /Kids
        // paths and rendering.
        if (backLinks) {
            const std::vector<std::string> fields { "agree|/Btn|/On|u:/Helv 0 Tf 0 g",
                "choice|/Btn|/B|u:/Helv 0 Tf 0 g", "choice|/Btn|/B|u:/Helv 0 Tf 0 g" };
            EXPECT_EQ(fieldsOn(source, 1), fields);
            EXPECT_EQ(fieldsOn(copy, 1), fields);
        }
        EXPECT_EQ(renderGray(copy, dir / "copy"), renderGray(source, dir / "source"));
    }
}

TEST(PageWriterFormsTest, CheckComparesTheParentChain)
{
    // A copy whose radio widgets hang straight under the group, the unnamed node skipped.
    TempDir dir;
    const auto source = formWithUnnamedNodes(false).write(dir, "form.pdf");
    const auto written = dir / "copy.pdf";
    // Kept outside the block because the check needs the log after the writer is gone; it is taken
    // once write has finished.
    PageWriter::Log log;
    {
        PageCopier copier(source, kNeverStop);
        PageWriter writer(copier, { 0 }, true);
        writer.write(written);
        log = writer.log();
    }
    const auto qdf = dir / "copy.qdf";
    // QDF form puts each dictionary entry on its own line with fixed indentation, which the
    // patterns below depend on.
    auto r = qwtest::run("qpdf",
        { "--qdf", "--object-streams=disable", "--normalize-content=n", written.string(),
            qdf.string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string text = qwtest::readFile(qdf);
    std::smatch group;
    // Matches a /Kids array with a single entry right after the group's flags, which is the link
    // to the unnamed node. "agree" has no /Ff and cannot match.
    ASSERT_TRUE(std::regex_search(
        text, group, std::regex("/Ff 49152\n  /Kids \\[\n    ([0-9]+) 0 R\n  \\]")));
    const std::string node = group[1];
    std::smatch kids;
    // The leading line break keeps node 1 from matching inside "11 0 obj". The tail is a named
    // string because kids holds iterators into it.
    const std::string nodeText = text.substr(text.find("\n" + node + " 0 obj\n"));
    ASSERT_TRUE(std::regex_search(nodeText, kids, std::regex("/Kids (\\[[^\\]]*\\])")));
    // Puts the node's own kids in place of the reference to it and changes nothing else. The edit
    // invalidates group's iterators, so group must not be used afterwards.
    text.replace(static_cast<std::size_t>(group.position(0)),
        static_cast<std::size_t>(group.length(0)), "/Ff 49152\n  /Kids " + kids[1].str());
    const auto changed = dir / "changed.qdf";
    qwtest::writeFile(changed, text);
    // The edit shifted byte offsets; fix-qdf rebuilds the cross-reference data and prints the
    // repaired file to standard output.
    r = qwtest::run("fix-qdf", { changed.string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto mutated = dir / "mutated.pdf";
    qwtest::writeFile(mutated, r.out);

    for (const auto& [copy, want] :
        { std::pair { written, std::string() }, std::pair { mutated, std::string("a field") } }) {
        // Both files are checked against the same log. The untouched copy must pass, leaving the
        // text empty, which shows that the error for the other one comes from the edit.
        PageCopyCheck check(source, {});
        std::string what;
        try {
            check.run({ 0 }, copy, log);
        } catch (const ExactCopyError& e) {
            what = e.text();
        }
        EXPECT_EQ(what, want) << copy;
    }
}

}  // namespace
}  // namespace qw
