/*
 * Builds small PDF files as text, object by object, from Page descriptions. makePdf hands out
 * object numbers, takes each page's drawing from content() and, where needed, a Type 3 font from
 * boxFontObjects(), then adds the bookmarks and the fixed objects 1 to 3. Stream lengths, the
 * cross-reference table and its offset stay as {{...}} placeholders until qwtest::fixupPdf
 * receives the whole text. Numbers are given out before the objects are written, so the counts in
 * makePdf must match what the helpers emit.
 */
#include "PageFixtures.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace fixtures {

namespace {

// Up to ten significant digits and no padding: 10.5 stays "10.5", where std::to_string would give
// "10.500000".
std::string num(double v)
{
    std::ostringstream out;
    out.precision(10);
    out << v;
    return out.str();
}

std::string content(const Page& page, double minX, double minY, double maxX, double maxY)
{
    // Display space to user space, per rotation (display = page turned clockwise).
    std::string cm;
    // A matrix a b c d e f maps x to a*x + c*y + e and y to b*x + d*y + f. For a 792 by 612 page
    // turned by 90 without a crop, maxX is 612 and minY is 0, so display point (100, 50) lands at
    // user point (562, 100).
    switch (page.rotation) {
    case 90:
        cm = "0 1 -1 0 " + num(maxX) + " " + num(minY);
        break;
    case 180:
        cm = "-1 0 0 -1 " + num(maxX) + " " + num(maxY);
        break;
    case 270:
        cm = "0 -1 1 0 " + num(minX) + " " + num(maxY);
        break;
    default:
        cm = "1 0 0 1 " + num(minX) + " " + num(minY);
    }
    std::string s = "q " + cm + " cm\n";
    for (const Text& t : page.texts) {
        const char* m = t.run == Run::up ? "0 1 -1 0" : t.run == Run::down ? "0 -1 1 0" : "1 0 0 1";
        std::string escaped;
        for (char c : t.text) {
            // Brackets and backslashes delimit or escape PDF strings, so "A(1)" is written as
            // "A\(1\)".
            if (c == '(' || c == ')' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        s += std::string("BT /") + (t.boxGlyphs ? "F2 " : "F1 ") + num(t.size) + " Tf " + m + " "
            + num(t.x) + " " + num(t.y) + " Tm (" + escaped + ") Tj ET\n";
    }
    // Added verbatim before Q, so it is still under the display matrix; it has to end in white
    // space and close any q it opens.
    s += page.drawing;
    s += "Q\n";
    return s;
}

// The box-glyph font as object `obj`, its glyph procedures and descriptor following it.
std::string boxFontObjects(int obj, const BoxGlyphFont& font)
{
    std::string names, procs, widths;
    for (int c = 32; c < 127; ++c) {
        // Letters keep their own names: the layout finds 'm' by name to guess the font size.
        const std::string name = c == 32 ? "space"
            : std::isalpha(c)            ? std::string(1, char(c))
                                         : "g" + std::to_string(c);
        names += " /" + name;
        procs += " /" + name + " " + std::to_string(c == 32 ? obj + 2 : obj + 1) + " 0 R";
        // Glyph space is a thousandth of text space, so 600 is an advance of 0.6. Printable glyphs
        // share one procedure, so a different advance for 'm' can only be given here.
        widths += " " + num(c == 32 ? 250 : c == 'm' ? font.mAdvance * 1000 : 600);
    }
    const bool described = font.ascent != 0 && font.descent != 0;
    // d1 declares a shape without its own colour, so the box is painted in the text's current
    // colour.
    const std::string glyph = "600 0 0 0 500 700 d1 0 0 500 700 re f";
    const std::string space = "250 0 d0";
    // The other glyph names carry no meaning: a ToUnicode map gives the characters.
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                       "/CMapName /Boxes def 1 begincodespacerange <20> <7E> endcodespacerange "
                       "1 beginbfrange <20> <7E> <0020> endbfrange endcmap "
                       "CMapName currentdict /CMap defineresource pop end end";
    std::string s = std::to_string(obj)
        + " 0 obj\n<< /Type /Font /Subtype /Type3 /FontBBox [0 0 "
          "500 700] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs <<"
        + procs + " >> /Encoding << /Type /Encoding /Differences [32" + names
        + "] >> /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /ToUnicode "
        + std::to_string(obj + 3) + " 0 R"
        + (described ? " /FontDescriptor " + std::to_string(obj + 4) + " 0 R" : "")
        + " /Resources << >> >>\nendobj\n";
    const auto stream = [](int n, const std::string& data) {
        return std::to_string(n) + " 0 obj\n<< /Length {{len:" + std::to_string(n)
            + "}} >>\nstream\n" + data + "\nendstream\nendobj\n";
    };
    s += stream(obj + 1, glyph) + stream(obj + 2, space) + stream(obj + 3, cmap);
    if (described)
        s += std::to_string(obj + 4)
            + " 0 obj\n<< /Type /FontDescriptor /FontName /Boxes "
              "/Flags 32 /FontBBox [0 "
            + std::to_string(font.descent) + " 1000 " + std::to_string(font.ascent)
            + "] /ItalicAngle 0 /Ascent " + std::to_string(font.ascent) + " /Descent "
            + std::to_string(font.descent) + " /CapHeight 700 /StemV 80 >>\nendobj\n";
    return s;
}

}  // namespace

std::string makePdf(const std::vector<Page>& pages, const std::vector<Bookmark>& bookmarks)
{
    std::string kids, objects;
    // Numbers 1 to 3 are the catalog, the page tree and Helvetica, written in the template at the
    // end.
    int next = 4;
    bool extra = false;
    std::vector<int> pageObjs;
    for (const Page& page : pages) {
        // The boxes are in user space, before /Rotate is applied: a page shown as 792 by 612 at 90
        // degrees has a crop box 612 wide and 792 high.
        const bool turned = page.rotation == 90 || page.rotation == 270;
        const double cw = turned ? page.height : page.width;
        const double ch = turned ? page.width : page.height;
        const double minX = page.cropX, minY = page.cropY, maxX = minX + cw, maxY = minY + ch;
        const int pageObj = next++, contentObj = next++;
        kids += std::to_string(pageObj) + " 0 R ";
        const std::string stream = content(page, minX, minY, maxX, maxY);
        const bool boxGlyphs = std::any_of(
            page.texts.begin(), page.texts.end(), [](const Text& t) { return t.boxGlyphs; });
        const int boxFontObj = boxGlyphs ? next : 0;
        // Must agree with the number of objects boxFontObjects() writes, or later objects would
        // reuse its numbers.
        if (boxGlyphs)
            next += page.boxFont.ascent != 0 && page.boxFont.descent != 0 ? 5 : 4;
        pageObjs.push_back(pageObj);
        objects += std::to_string(pageObj) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + num(maxX + page.mediaExtra) + " " + num(maxY + page.mediaExtra) + "] /CropBox ["
            + num(minX) + " " + num(minY) + " " + num(maxX) + " " + num(maxY) + "] /Rotate "
            + std::to_string(page.rotation) + " /Resources << /Font << /F1 3 0 R"
            + (boxGlyphs ? " /F2 " + std::to_string(boxFontObj) + " 0 R" : "") + " >> >> /Contents "
            + std::to_string(contentObj) + " 0 R"
            + (page.annotations.empty() ? "" : " /Annots [" + page.annotations + "]")
            + " >>\nendobj\n";
        objects += std::to_string(contentObj) + " 0 obj\n<< /Length {{len:"
            + std::to_string(contentObj) + "}} >>\nstream\n" + stream + "\nendstream\nendobj\n";
        if (boxGlyphs)
            objects += boxFontObjects(boxFontObj, page.boxFont);
        objects += page.extra;
        extra = extra || !page.extra.empty();
    }
    std::string outlines;
    if (!bookmarks.empty()) {
        const int root = next++;
        // Entries are numbered in one run after the root, so neighbours are self - 1 and self + 1.
        // With one plain page and two bookmarks, the page takes 4 and 5, the root 6 and the
        // entries 7 and 8.
        const int first = next;
        const int last = first + int(bookmarks.size()) - 1;
        outlines = " /Outlines " + std::to_string(root) + " 0 R";
        objects += std::to_string(root) + " 0 obj\n<< /Type /Outlines /First "
            + std::to_string(first) + " 0 R /Last " + std::to_string(last) + " 0 R /Count "
            + std::to_string(bookmarks.size()) + " >>\nendobj\n";
        for (std::size_t i = 0; i < bookmarks.size(); ++i) {
            const int self = next++;
            // A bookmark's page index has to be one of `pages`; the lookup is not checked.
            const int pageObj = pageObjs[std::size_t(bookmarks[i].first)];
            objects += std::to_string(self) + " 0 obj\n<< /Title (" + bookmarks[i].second
                + ") /Parent " + std::to_string(root) + " 0 R /Dest [" + std::to_string(pageObj)
                + " 0 R /Fit]" + (self > first ? " /Prev " + std::to_string(self - 1) + " 0 R" : "")
                + (self < last ? " /Next " + std::to_string(self + 1) + " 0 R" : "")
                + " >>\nendobj\n";
        }
    }
    // /Size must exceed the highest object number, so extra objects numbered from 100 can go up to
    // 199. Generated numbers have to stay below 100 then: 48 plain pages already use 4 to 99.
    const int size = extra ? std::max(200, next) : next;
    const std::string templ = "%PDF-1.7\n"
                              "1 0 obj\n<< /Type /Catalog /Pages 2 0 R"
        + outlines
        + " >>\nendobj\n"
          "2 0 obj\n<< /Type /Pages /Kids ["
        + kids + "] /Count " + std::to_string(pages.size())
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
          ">>\n"
          "endobj\n"
        + objects + "{{xref}}trailer\n<< /Size " + std::to_string(size)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return qwtest::fixupPdf(templ);
}

QString writePdf(const std::string& dir, const std::string& name, const std::vector<Page>& pages,
    const std::vector<Bookmark>& bookmarks)
{
    const std::string path = dir + "/" + name;
    qwtest::writeFile(path, makePdf(pages, bookmarks));
    return QString::fromStdString(path);
}

}  // namespace fixtures
