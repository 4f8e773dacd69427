#include "PageFixtures.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <sstream>

namespace fixtures {

namespace {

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
            if (c == '(' || c == ')' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        s += "BT /F1 " + num(t.size) + " Tf " + m + " " + num(t.x) + " " + num(t.y) + " Tm ("
            + escaped + ") Tj ET\n";
    }
    s += "Q\n";
    return s;
}

}  // namespace

std::string makePdf(const std::vector<Page>& pages, const std::vector<Bookmark>& bookmarks)
{
    std::string kids, objects;
    int next = 4;
    bool extra = false;
    for (const Page& page : pages) {
        const bool turned = page.rotation == 90 || page.rotation == 270;
        const double cw = turned ? page.height : page.width;
        const double ch = turned ? page.width : page.height;
        const double minX = page.cropX, minY = page.cropY, maxX = minX + cw, maxY = minY + ch;
        const int pageObj = next++, contentObj = next++;
        kids += std::to_string(pageObj) + " 0 R ";
        const std::string stream = content(page, minX, minY, maxX, maxY);
        objects += std::to_string(pageObj) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + num(maxX + page.mediaExtra) + " " + num(maxY + page.mediaExtra) + "] /CropBox ["
            + num(minX) + " " + num(minY) + " " + num(maxX) + " " + num(maxY) + "] /Rotate "
            + std::to_string(page.rotation) + " /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + std::to_string(contentObj) + " 0 R"
            + (page.annotations.empty() ? "" : " /Annots [" + page.annotations + "]")
            + " >>\nendobj\n";
        objects += std::to_string(contentObj) + " 0 obj\n<< /Length {{len:"
            + std::to_string(contentObj) + "}} >>\nstream\n" + stream + "\nendstream\nendobj\n";
        objects += page.extra;
        extra = extra || !page.extra.empty();
    }
    std::string outlines;
    if (!bookmarks.empty()) {
        const int root = next++;
        const int first = next;
        const int last = first + int(bookmarks.size()) - 1;
        outlines = " /Outlines " + std::to_string(root) + " 0 R";
        objects += std::to_string(root) + " 0 obj\n<< /Type /Outlines /First "
            + std::to_string(first) + " 0 R /Last " + std::to_string(last) + " 0 R /Count "
            + std::to_string(bookmarks.size()) + " >>\nendobj\n";
        for (std::size_t i = 0; i < bookmarks.size(); ++i) {
            const int self = next++;
            const int pageObj = 4 + 2 * bookmarks[i].first;
            objects += std::to_string(self) + " 0 obj\n<< /Title (" + bookmarks[i].second
                + ") /Parent " + std::to_string(root) + " 0 R /Dest [" + std::to_string(pageObj)
                + " 0 R /Fit]" + (self > first ? " /Prev " + std::to_string(self - 1) + " 0 R" : "")
                + (self < last ? " /Next " + std::to_string(self + 1) + " 0 R" : "")
                + " >>\nendobj\n";
        }
    }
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
