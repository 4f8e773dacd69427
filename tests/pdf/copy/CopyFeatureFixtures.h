// Hand-written sources for the tests of links, forms, layers, labels and bookmarks in copies: a
// PDF assembled from numbered object bodies, and what the referee tools say about a copy.
#pragma once

#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageCopyCheck.h"
#include "pdf/copy/PageWriter.h"
#include "pdf/copy/OutlineReader.h"
#include "tests/pdf/copy/CheckBothWays.h"
#include "tests/pdf/copy/CopyTestSupport.h"
#include "tests/support/MiniJson.h"

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace qwtest::copy {

// Objects by number; text() gives the finished file (cross-reference table and stream lengths
// filled in). The catalog is object 1.
struct MiniPdf {
    std::map<int, std::string> objects;

    MiniPdf& add(int number, std::string body)
    {
        objects[number] = std::move(body);
        return *this;
    }
    // A stream whose dictionary holds `entries` and a /Length filled in.
    MiniPdf& stream(int number, const std::string& entries, const std::string& data)
    {
        return add(number,
            "<<" + entries + " /Length {{len:" + std::to_string(number) + "}}>>\nstream\n" + data
                + "\nendstream");
    }
    std::string text() const
    {
        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        int size = 0;
        for (const auto& [number, body] : objects) {
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
            size = number + 1;
        }
        out += "{{xref}}trailer\n<</Size " + std::to_string(size)
            + " /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
        return fixupPdf(out);
    }
    std::filesystem::path write(const TempDir& dir, const std::string& name) const
    {
        const auto path = dir / name;
        writeFile(path, text());
        return path;
    }
};

// qpdf's JSON view of a file, narrowed to one key (acroform, outlines, pagelabels, pages, ...).
// Warnings (exit code 3) are allowed: qpdf warns about a widget that belongs to no field, which
// a copy's signature widget does once its field stays behind.
inline Json qpdfJson(const std::filesystem::path& pdf, const std::string& key)
{
    auto r = run("qpdf", { "--json=2", "--json-key=" + key, pdf.string() });
    if (r.exitCode != 0 && r.exitCode != 3)
        throw std::runtime_error("qpdf --json failed: " + r.err);
    return parseJson(r.out)[key];
}

// One page rendered in grey at a low resolution, as the bytes of a PGM image.
inline std::string renderPage(const std::filesystem::path& pdf, int pageFrom1, const TempDir& dir)
{
    const auto stem = dir / ("render-" + pdf.stem().string() + "-" + std::to_string(pageFrom1));
    const std::string page = std::to_string(pageFrom1);
    auto r = run("pdftoppm",
        { "-r", "24", "-gray", "-f", page, "-l", page, "-singlefile", pdf.string(),
            stem.string() });
    if (r.exitCode != 0)
        throw std::runtime_error("pdftoppm failed: " + r.err);
    return readFile(stem.string() + ".pgm");
}

// Four pages (objects 3 to 6). The last page carries links of every kind; names live in the
// catalog's /Dests and in a name tree; three levels of bookmarks lead to all four pages.
inline MiniPdf linkSet()
{
    MiniPdf pdf;
    pdf.add(1,
           "<</Type /Catalog /Pages 2 0 R /Dests 7 0 R /Names <</Dests 8 0 R>> /Outlines 70 0 R>>")
        .add(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 200 200]>>")
        .add(3, "<</Type /Page /Parent 2 0 R>>")
        .add(4, "<</Type /Page /Parent 2 0 R /Annots [30 0 R]>>")
        .add(5, "<</Type /Page /Parent 2 0 R>>")
        .add(6,
            "<</Type /Page /Parent 2 0 R /Annots [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R "
            "26 0 R 27 0 R 28 0 R 29 0 R 31 0 R 32 0 R 33 0 R 34 0 R 35 0 R 36 0 R]>>")
        // Old-style names; Both is defined by the tree too, which wins.
        .add(7,
            "<</OldName [4 0 R /XYZ 0 200 0] /Both [3 0 R /Fit] /Unused [4 0 R /Fit] "
            "/A#20B [6 0 R /Fit] /Ex#21 [6 0 R /Fit] /NullName null>>")
        .add(8, "<</Kids [9 0 R]>>")
        .add(9,
            "<</Names [(Both) [4 0 R /FitH 150] (TreeGone) [5 0 R /Fit] (TreePage3) 10 0 R "
            "(\\351t\\351) [6 0 R /XYZ 10 20 0]]>>")
        // A destination dictionary whose last coordinate is a missing object.
        .add(10, "<</D [6 0 R /XYZ null null 11 0 R]>>");

    const std::string link = "/Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0] ";
    pdf.add(20, "<<" + link + "/Dest [4 0 R /XYZ 0 200 0]>>")
        .add(21, "<<" + link + "/Dest [3 0 R /Fit]>>")
        .add(22, "<<" + link + "/Dest /OldName>>")
        .add(23, "<<" + link + "/Dest (TreePage3)>>")
        .add(24, "<<" + link + "/A <</S /GoTo /D (TreeGone)>>>>")
        .add(25, "<<" + link + "/A <</S /URI /URI 40 0 R>>>>")
        .add(26, "<<" + link + "/A <</S /JavaScript /JS (app.alert\\(1\\))>>>>")
        .add(27, "<<" + link + "/A <</S /Launch /F (calc.exe)>>>>")
        .add(28,
            "<<" + link
                + "/A <</S /GoToR /F (other.pdf) /D [0 /Fit] /NewWindow true "
                  "/Next 26 0 R>>>>")
        .add(29,
            "<<" + link
                + "/A <</S /GoToR /F <</Type /Filespec /F (other.pdf) "
                  "/EF <</F 41 0 R>>>> /D [0 /Fit]>>>>")
        .add(30, "<<" + link + "/Dest /OldName>>")
        .add(31, "<<" + link + "/A <</S /GoTo /D [6 0 R /FitH 500]>>>>")
        .add(32, "<<" + link + "/Dest /Both>>")
        .add(33,
            "<</Type /Annot /Subtype /FileAttachment /Rect [20 0 30 10] "
            "/FS <</Type /Filespec /F (plan.dwg) /UF 42 0 R /EF <</F 41 0 R>>>>>>")
        .add(34, "<<" + link + "/Dest /A#20B>>")
        .add(35, "<<" + link + "/Dest <E974E9>>>")
        .add(36, "<<" + link + "/Dest /Ex!>>")
        .add(40, "(http://example.com/a\\(b\\)?q=1%20x)")
        .stream(41, "/Type /EmbeddedFile", "drawing")
        .add(42, "(plan-\\351.dwg)");

    // Bookmarks: Part A (page 0, open) > A1 (page 1, closed, red) > A1a (page 3 through a name,
    // bold); Part A > A2 (page 0); Part B (page 1 through a name) > B1 (page 2); Part C (no
    // destination, closed) > C1 (page 3).
    pdf.add(70, "<</Type /Outlines /First 71 0 R /Last 77 0 R /Count 6>>")
        .add(71,
            "<</Title (Part A) /Parent 70 0 R /Next 75 0 R /First 72 0 R /Last 74 0 R "
            "/Count 2 /Dest [3 0 R /Fit]>>")
        .add(72,
            "<</Title (A1) /Parent 71 0 R /Next 74 0 R /First 73 0 R /Last 73 0 R "
            "/Count -1 /C [1 0 0] /Dest [4 0 R /Fit]>>")
        .add(73, "<</Title (A1a) /Parent 72 0 R /F 2 /A <</S /GoTo /D (TreePage3)>>>>")
        .add(74, "<</Title (A2) /Parent 71 0 R /Prev 72 0 R /Dest [3 0 R /Fit]>>")
        .add(75,
            "<</Title (Part B) /Parent 70 0 R /Prev 71 0 R /Next 77 0 R /First 76 0 R "
            "/Last 76 0 R /Count 1 /Dest /OldName>>")
        .add(76, "<</Title (B1) /Parent 75 0 R /Dest [5 0 R /Fit]>>")
        .add(77,
            "<</Title (Part C) /Parent 70 0 R /Prev 75 0 R /First 78 0 R /Last 78 0 R "
            "/Count -1>>")
        .add(78, "<</Title (C1) /Parent 77 0 R /Dest [6 0 R /Fit]>>");
    return pdf;
}

// Three pages (objects 3 to 5) of form fields: a text field and a check box on page 0; a radio
// group with a button on pages 0 and 1; a parent field whose two named kids sit on pages 0 and 1;
// a signature on page 1; a text field with one widget on page 1 and one on page 2.
inline MiniPdf formSet()
{
    MiniPdf pdf;
    pdf.add(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 6 0 R>>")
        .add(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200]>>")
        .add(3,
            "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [10 0 R 11 0 R 30 0 R 32 0 R]>>")
        .add(4,
            "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [31 0 R 33 0 R 36 0 R 34 0 R]>>")
        .add(5, "<</Type /Page /Parent 2 0 R /Contents 25 0 R /Annots [35 0 R]>>")
        .add(6,
            "<</Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] /DA 16 0 R /Q 1 "
            "/NeedAppearances true /SigFlags 3 "
            "/DR <</Font <</Helv 7 0 R /ZaDb 8 0 R>> /Encoding <</PDFDocEncoding 9 0 R>>>>>>")
        .add(7, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>")
        .add(8, "<</Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats>>")
        .add(9, "<</Type /Encoding /Differences [24 /breve]>>")
        .add(16, "(/Helv 0 Tf 0 g)")
        .stream(20,
            "/Type /XObject /Subtype /Form /BBox [0 0 100 20] "
            "/Resources <</Font <</Helv 7 0 R>>>>",
            "0.8 g 0 0 100 20 re f 0 g BT /Helv 10 Tf 2 5 Td (text) Tj ET")
        .stream(21, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f")
        .stream(22, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 G 1 1 8 8 re S")
        .stream(25, "", "0 0 1 RG 5 5 190 190 re S");

    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 ";
    const std::string box = "/AP <</N 20 0 R>> ";
    pdf.add(10,
           "<<" + widget
               + "/FT /Tx /T (name) /V (Ann Lee) /DA (/Helv 10 Tf 0 g) "
                 "/Rect [10 170 110 190] /P 3 0 R "
               + box + "/AA <</K 17 0 R>>>>")
        .add(17, "<</S /JavaScript /JS (1)>>")
        .add(11,
            "<<" + widget
                + "/FT /Btn /T (agree) /V /On /AS /On /DA (/ZaDb 0 Tf 0 g) "
                  "/Rect [10 140 20 150] /AP <</N <</On 21 0 R /Off 22 0 R>>>>>>")
        .add(12, "<</FT /Btn /Ff 49152 /T (choice) /TU (pick one) /V /B /Kids [30 0 R 31 0 R]>>")
        .add(30,
            "<<" + widget
                + "/Parent 12 0 R /AS /Off /Rect [10 110 20 120] "
                  "/AP <</N <</A 21 0 R /Off 22 0 R>>>>>>")
        .add(31,
            "<<" + widget
                + "/Parent 12 0 R /AS /B /Rect [10 110 20 120] "
                  "/AP <</N <</B 21 0 R /Off 22 0 R>>>>>>")
        .add(13, "<</FT /Tx /T (addr) /TU (address) /DA (/Helv 9 Tf 0 g) /Kids [32 0 R 33 0 R]>>")
        .add(32,
            "<<" + widget + "/Parent 13 0 R /T (street) /V (1 Main St) /Rect [10 80 110 100] " + box
                + ">>")
        .add(33,
            "<<" + widget
                + "/Parent 13 0 R /T (city) /V (Springfield) /TU (town) "
                  "/Rect [10 80 110 100] "
                + box + ">>")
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

// Thirty layers (objects 100 to 129, named L0 to L29) over three pages: page 0 draws in L0 to L9
// and, through a membership dictionary only, in L20 and L21; page 1 draws in L10 to L19; page 2
// draws nothing. L1, L3 and L20 are off, so their drawing is hidden.
inline MiniPdf layerSet()
{
    MiniPdf pdf;
    pdf.add(1,
           "<</Type /Catalog /Pages 2 0 R /OCProperties <</OCGs 99 0 R /D 98 0 R "
           "/Configs [<</Name (Other) /OFF [100 0 R]>>]>>>>")
        .add(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200]>>")
        .add(3, "<</Type /Page /Parent 2 0 R /Contents 10 0 R /Resources 12 0 R>>")
        .add(4, "<</Type /Page /Parent 2 0 R /Contents 11 0 R /Resources 13 0 R>>")
        .add(5, "<</Type /Page /Parent 2 0 R>>")
        .add(98,
            "<</Name (Default) /BaseState /ON /ListMode /VisiblePages "
            "/ON [100 0 R 102 0 R] /OFF [101 0 R 103 0 R 110 0 R 120 0 R] "
            "/Locked [104 0 R 115 0 R] "
            "/RBGroups [[100 0 R 101 0 R 110 0 R] [102 0 R 111 0 R] 97 0 R] "
            "/AS [<</Event /View /Category [/Zoom] /OCGs [100 0 R 110 0 R]>> "
            "<</Event /Print /Category [/Print] /OCGs [111 0 R]>>] "
            "/Order [(Drawing) 100 0 R 101 0 R [(Group A) 102 0 R [(Nested) 103 0 R 110 0 R]] "
            "[(Only page 1) 111 0 R 112 0 R] (stray label) 120 0 R 121 0 R 96 0 R]>>")
        .add(97, "[104 0 R 105 0 R]")
        .add(96, "[113 0 R 114 0 R 122 0 R]")
        .add(130, "<</Type /OCMD /OCGs [120 0 R 121 0 R] /P /AllOn>>");
    std::string ocgs = "[";
    for (int i = 0; i < 30; ++i) {
        std::string extra;
        if (i == 0)
            extra = " /Usage <</Print <</PrintState /ON>> /CreatorInfo <</Creator (cad) "
                    "/Subtype /Artwork>>>>";
        if (i == 1)
            extra = " /Intent /View";
        pdf.add(100 + i, "<</Type /OCG /Name (L" + std::to_string(i) + ")" + extra + ">>");
        ocgs += (i ? " " : "") + std::to_string(100 + i) + " 0 R";
    }
    pdf.add(99, ocgs + "]");
    std::string page0;
    std::string page1;
    std::string properties0 = "<</Properties <<";
    std::string properties1 = "<</Properties <<";
    for (int i = 0; i < 10; ++i) {
        const std::string x = std::to_string(10 + 18 * i);
        page0 += "/OC /P" + std::to_string(i) + " BDC 0 0 1 rg " + x + " 10 15 150 re f EMC\n";
        page1 += "/OC /P" + std::to_string(i) + " BDC 0 1 0 rg " + x + " 10 15 150 re f EMC\n";
        properties0 += " /P" + std::to_string(i) + " " + std::to_string(100 + i) + " 0 R";
        properties1 += " /P" + std::to_string(i) + " " + std::to_string(110 + i) + " 0 R";
    }
    page0 += "/OC /MD1 BDC 1 0 0 rg 10 170 180 20 re f EMC";
    pdf.stream(10, "", page0)
        .stream(11, "", page1)
        .add(12, properties0 + " /MD1 130 0 R>>>>")
        .add(13, properties1 + ">>>>");
    return pdf;
}

// Eight empty pages labelled i, ii, then A-3 to A-6, then one page whose prefix holds a character
// outside the basic plane (UTF-16), then one whose prefix is B and an en dash in PDFDocEncoding
// (byte 0x85). `labels` replaces the number tree's /Nums.
inline MiniPdf labelSet(const std::string& labels
    = "[0 <</S /r>> 2 <</S /D /P (A-) /St 3>> "
      "6 <</P <FEFF0041D83DDE00>>> 7 <</P (B\\205)>>]")
{
    MiniPdf pdf;
    pdf.add(1, "<</Type /Catalog /Pages 2 0 R /PageLabels <</Nums " + labels + ">>>>");
    std::string kids;
    for (int i = 0; i < 8; ++i) {
        pdf.add(3 + i, "<</Type /Page /Parent 2 0 R>>");
        kids += " " + std::to_string(3 + i) + " 0 R";
    }
    pdf.add(2, "<</Type /Pages /Kids [" + kids + "] /Count 8 /MediaBox [0 0 100 100]>>");
    return pdf;
}

// A copy written by the page writer, taken apart into its objects so that a test can change one
// and put the file together again (cross-reference table made afresh; streams keep their data).
inline MiniPdf objectsOf(const std::string& pdf)
{
    MiniPdf out;
    static const std::regex head(R"(\n(\d+) 0 obj\n)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), head); it != std::sregex_iterator();
         ++it) {
        const auto from = static_cast<std::size_t>(it->position(0) + it->length(0));
        const auto to = pdf.find("\nendobj\n", from);
        out.add(std::stoi((*it)[1].str()), pdf.substr(from, to - from));
    }
    return out;
}

// Replaces `from` by `to` in one object's body; fails the test when `from` isn't there.
inline void edit(MiniPdf& pdf, int object, const std::string& from, const std::string& to)
{
    std::string& body = pdf.objects[object];
    const auto at = body.find(from);
    ASSERT_NE(at, std::string::npos) << "object " << object << " lacks " << from << ":\n" << body;
    body.replace(at, from.size(), to);
}

// What the copy check says about a copy of `pages` that the writer made and `change` then edited:
// the mismatch's text and page, or an empty text when the copy passes.
struct CheckOutcome {
    std::string what;
    int page = -1;
};
inline CheckOutcome checkEditedCopy(
    const MiniPdf& set, const std::vector<int>& pages, const std::function<void(MiniPdf&)>& change)
{
    TempDir dir;
    const auto source = set.write(dir, "set.pdf");
    qw::PageCopier copier(source, [] { return false; });
    qw::PageWriter writer(copier, pages, true);
    writer.write(dir / "written.pdf");
    MiniPdf copy = objectsOf(readFile(dir / "written.pdf"));
    change(copy);
    const auto edited = copy.write(dir, "copy.pdf");
    const Verdict v
        = checkBothWays(source, qw::OutlineReader::read(source), pages, edited, writer.log());
    if (v.kind == Verdict::Kind::passed)
        return {};
    return { v.what, v.page };
}

}  // namespace qwtest::copy
