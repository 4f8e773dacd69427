/*
 * Builds small PDF files as text, alters them with appended updates, and examines results by
 * running qpdf, pdftoppm and mutool. The builders write marks such as {{len:6}}, {{xref}} and
 * {{startxref}} and pass the finished text through fixupPdf last, since lengths and offsets depend
 * on the final bytes. Object numbers follow fixed patterns that the tests count on when they
 * replace an object. Tool output goes to a temporary directory and is read into memory before the
 * helper returns; most helpers throw when a tool fails.
 */
#include "tests/pdf/stamp/StampTestSupport.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace qwtest::stamp {

namespace {

// Prints at most six significant digits, the stream's default. 720000 comes out whole, but 1000000
// would become "1e+06", which is no PDF number, so page sizes have to stay below that.
std::string num(double v)
{
    std::ostringstream s;
    // Keeps the global locale out: with another one, 720000 might get digit separators, or a
    // fraction a decimal comma.
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

}  // namespace

// Page k, counted from 0, is object 5 + 2k and its contents 6 + 2k; the font is object 4, and 3 is
// left out. Two pages thus use 5 to 8 and give a /Size of 9. The resources sit on the page tree's
// root, so the pages inherit them.
std::string sourcePdf(
    const std::vector<SourcePage>& pages, const std::string& treeEntries, const std::string& resources)
{
    std::string kids;
    std::string body;
    int n = 5;
    for (const auto& p : pages) {
        const int page = n++;
        const int content = n++;
        // The space after each reference ends up in the file as "/Kids [5 0 R ]", and tests search
        // for exactly that text.
        kids += std::to_string(page) + " 0 R ";
        body += std::to_string(page) + " 0 obj\n<</Type /Page /Parent 2 0 R " + p.entries;
        // A page without contents still has its stream object written below, only unreferenced, so
        // the numbers of later pages don't shift.
        if (!p.noContents)
            body += " /Contents " + std::to_string(content) + " 0 R";
        body += ">>\nendobj\n";
        body += std::to_string(content) + " 0 obj\n<</Length {{len:" + std::to_string(content)
            + "}}>>\nstream\n" + p.drawing + "\nendstream\nendobj\n";
    }
    std::string text = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
                       "1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                       "2 0 obj\n<</Type /Pages /Kids ["
        + kids + "] /Count " + std::to_string(pages.size()) + " /Resources " + resources + " "
        + treeEntries
        + ">>\nendobj\n"
          "4 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>\nendobj\n"
        + body
        + "{{xref}}trailer\n<</Size " + std::to_string(n)
        + " /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]>>\n"
          "startxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(text);
}

// Makes a one-page overlay: page 3, contents 4, font 5. The font is called /F9, unlike the /F1
// that the tests look for in the source.
std::string overlayPdf(double width, double height, const std::string& drawing)
{
    const std::string text = "%PDF-1.7\n"
                             "1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                             "2 0 obj\n<</Type /Pages /Kids [3 0 R] /Count 1>>\nendobj\n"
                             "3 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 "
        + num(width) + " " + num(height)
        + "] /Resources <</Font <</F9 5 0 R>>>> /Contents 4 0 R>>\nendobj\n"
          "4 0 obj\n<</Length {{len:4}}>>\nstream\n"
        + drawing
        + "\nendstream\nendobj\n"
          "5 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Courier>>\nendobj\n"
          "{{xref}}trailer\n<</Size 6 /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(text);
}

std::string overlayPages(int count, double width, double height)
{
    std::string kids;
    std::string body;
    for (int i = 0; i < count; ++i) {
        // Page i is object 4 + 2i with its contents right after it, and all pages share font 3.
        // Three pages are objects 4, 6 and 8, and /Size is 10.
        const int page = 4 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        body += std::to_string(page) + " 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + num(width) + " " + num(height) + "] /Resources <</Font <</F9 3 0 R>>>> /Contents "
            + std::to_string(page + 1) + " 0 R>>\nendobj\n" + std::to_string(page + 1)
            + " 0 obj\n<</Length {{len:" + std::to_string(page + 1)
            + "}}>>\nstream\n1 0 0 rg 20 20 60 60 re f\nendstream\nendobj\n";
    }
    const std::string text = "%PDF-1.7\n"
                             "1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                             "2 0 obj\n<</Type /Pages /Kids ["
        + kids + "] /Count " + std::to_string(count)
        + ">>\nendobj\n"
          "3 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Courier>>\nendobj\n"
        + body + "{{xref}}trailer\n<</Size " + std::to_string(4 + 2 * count)
        + " /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(text);
}

// Makes one page for each size given, with a red square of 100 points at its centre. On a page of
// 612 by 792 the square starts at 256, 346.
std::string overlaySized(const std::vector<std::pair<double, double>>& sizes)
{
    std::string kids;
    std::string body;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        const int page = 3 + 2 * int(i);
        kids += std::to_string(page) + " 0 R ";
        body += std::to_string(page) + " 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(w)
            + " " + num(h) + "] /Contents " + std::to_string(page + 1) + " 0 R>>\nendobj\n"
            + std::to_string(page + 1) + " 0 obj\n<</Length {{len:" + std::to_string(page + 1)
            + "}}>>\nstream\n1 0 0 rg " + num(w / 2 - 50) + " " + num(h / 2 - 50)
            + " 100 100 re f\nendstream\nendobj\n";
    }
    return fixupPdf("%PDF-1.7\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                    "2 0 obj\n<</Type /Pages /Kids ["
        + kids + "] /Count " + std::to_string(sizes.size()) + ">>\nendobj\n" + body
        + "{{xref}}trailer\n<</Size " + std::to_string(3 + 2 * sizes.size())
        + " /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n");
}

qw::Bytes bytesOf(const std::string& text)
{
    return qw::Bytes(text.begin(), text.end());
}

qw::Bytes readBytes(const std::filesystem::path& path)
{
    return bytesOf(readFile(path));
}

// Runs qpdf on the text with the given options placed before the two file names. Any exit code but
// 0 throws, and that includes qpdf's code for a file it wrote with warnings.
std::string qpdfVariant(const std::string& in, const std::vector<std::string>& args)
{
    TempDir dir;
    writeFile(dir / "in.pdf", in);
    std::vector<std::string> all = args;
    all.push_back((dir / "in.pdf").string());
    all.push_back((dir / "out.pdf").string());
    const auto r = run("qpdf", all);
    if (r.exitCode != 0)
        throw std::runtime_error("qpdf failed: " + r.err);
    return readFile(dir / "out.pdf");
}

// Turns a file that ends in a cross-reference stream into a hybrid one: a classic table is added,
// and its trailer points to the old stream through /XRefStm. The text must start at its PDF
// header, since positions in it are used as offsets.
std::string hybridOf(const std::string& text)
{
    const auto tail = text.rfind("startxref");
    // Skips the 9 letters of "startxref" and the line break to read the stream's offset.
    const long stm = std::stol(text.substr(tail + 10));
    std::smatch m;
    // The stream's dictionary doubles as the trailer, so /Root, /Size and /ID are taken from the
    // text between its start and the word "stream".
    const std::string dict = text.substr(std::size_t(stm), text.find("stream", std::size_t(stm)) - std::size_t(stm));
    std::string root, size, id;
    if (std::regex_search(dict, m, std::regex(R"(/Root (\d+ \d+ R))")))
        root = m[1].str();
    if (std::regex_search(dict, m, std::regex(R"(/Size (\d+))")))
        size = m[1].str();
    if (std::regex_search(dict, m, std::regex(R"(/ID ?(\[[^\]]*\]))")))
        id = m[1].str();
    std::string table = "xref\n0 1\n0000000000 65535 f \n";
    // Finds only objects written out in the body. Those packed into object streams get no table
    // entry and are reached through /XRefStm alone.
    static const std::regex objRe(R"((^|\n)(\d+) 0 obj\b)");
    const std::string body = text.substr(0, tail);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), objRe); it != std::sregex_iterator(); ++it) {
        char line[32];
        // Group 2 is the object's number, so the offset points at its first digit and not at the
        // line break before it. An entry has to be exactly 20 bytes long, including the space
        // before the line break.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", std::size_t((*it).position(2)));
        table += (*it)[2].str() + " 1\n" + line;
    }
    // The body was cut at the old "startxref", so the table begins at that very offset.
    return body + table + "trailer\n<</Size " + size + " /Root " + root + " /ID " + id
        + " /XRefStm " + std::to_string(stm) + ">>\nstartxref\n" + std::to_string(tail) + "\n%%EOF\n";
}

::testing::AssertionResult qpdfChecks(const std::filesystem::path& path)
{
    auto r = run("qpdf", { "--check", path.string() });
    // Exit code 0 isn't enough: anything on the error stream or a warning in the normal output
    // also fails, and the full output goes into the test's message.
    if (r.exitCode != 0 || !r.err.empty() || r.out.find("WARNING") != std::string::npos)
        return ::testing::AssertionFailure()
            << "qpdf --check " << path << " exit " << r.exitCode << "\n" << r.out << r.err;
    return ::testing::AssertionSuccess();
}

// Returns one list per page with the references of its content streams, in the order qpdf prints
// them.
std::vector<std::vector<std::string>> qpdfPageContents(const std::filesystem::path& path)
{
    const auto r = run("qpdf", { "--show-pages", path.string() });
    if (r.exitCode != 0)
        throw std::runtime_error("qpdf --show-pages failed: " + r.err);
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(r.out);
    std::string line;
    bool inContent = false;
    while (std::getline(lines, line)) {
        // Each "page " line opens a new list, and lines before the next "content:" are ignored, so
        // other details of the page don't get into it.
        if (line.rfind("page ", 0) == 0) {
            out.emplace_back();
            inContent = false;
        } else if (line.find("content:") != std::string::npos) {
            inContent = true;
        } else if (inContent && !out.empty()) {
            // Strips the indentation, so an entry reads "6 0 R".
            const auto at = line.find_first_not_of(' ');
            if (at != std::string::npos)
                out.back().push_back(line.substr(at));
        }
    }
    return out;
}

std::array<int, 3> Raster::at(int x, int y) const
{
    // Rows lie one after another with three bytes to a pixel: in an image 10 wide, x = 2, y = 1
    // starts at byte 36. The caller must stay within the image.
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return { rgb[i], rgb[i + 1], rgb[i + 2] };
}

// Counts the pixels where each channel is within 60 of the colour asked for. For 255, 0, 0 a pixel
// of 200, 50, 50 counts, while 190, 0, 0 is 65 off and doesn't.
int Raster::count(int r, int g, int b) const
{
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (std::abs(rgb[i] - r) <= 60 && std::abs(rgb[i + 1] - g) <= 60
            && std::abs(rgb[i + 2] - b) <= 60)
            ++n;
    }
    return n;
}

namespace {

// A binary PPM (P6, 8 bits) as written by pdftoppm and mutool.
Raster readP6(const std::filesystem::path& file, const std::string& tool)
{
    const std::string ppm = readFile(file);
    std::istringstream in(ppm);
    std::string magic;
    Raster out;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    // Exactly one whitespace byte parts the header from the pixels. Reading on with >> would also
    // swallow pixel bytes that happen to look like whitespace.
    in.get();
    if (magic != "P6" || maxval != 255)
        throw std::runtime_error(tool + " wrote no P6 image");
    const auto at = std::size_t(in.tellg());
    out.rgb.assign(ppm.begin() + std::ptrdiff_t(at), ppm.end());
    // The size must match exactly, so that at() and count() can rely on three bytes for each
    // pixel.
    if (out.rgb.size() != std::size_t(out.width) * std::size_t(out.height) * 3)
        throw std::runtime_error("short image");
    return out;
}

}  // namespace

// Pages count from 1 here, as pdftoppm does, while the stamper counts from 0. With -singlefile the
// output is named out.ppm, with no page number added.
Raster render(const std::filesystem::path& pdf, int page, int dpi)
{
    TempDir dir;
    const auto r = run("pdftoppm", { "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                       std::to_string(page), "-singlefile", pdf.string(),
                                       (dir / "out").string() });
    if (r.exitCode != 0)
        throw std::runtime_error("pdftoppm failed: " + r.err);
    return readP6(dir / "out.ppm", "pdftoppm");
}

bool haveMutool()
{
    return run("mutool", { "-v" }).exitCode == 0;
}

Raster renderWithMutool(const std::filesystem::path& pdf, int page, int dpi)
{
    TempDir dir;
    // Asking for rgb gives three channels even on a grey page; readP6 refuses a one-channel image.
    const auto r = run("mutool", { "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o",
                                     (dir / "out.pnm").string(), pdf.string(), std::to_string(page) });
    if (r.exitCode != 0)
        throw std::runtime_error("mutool draw failed: " + r.err);
    return readP6(dir / "out.pnm", "mutool");
}

// Adds the given objects to the end of a PDF as an incremental update. The old bytes stay as they
// are, and a newer copy of an object number takes the place of the earlier one.
std::string appendUpdate(const std::string& pdf,
    const std::vector<std::pair<int, std::string>>& objects, const std::string& trailerExtra)
{
    // Offsets count from the header, so any bytes in front of it are left out here and subtracted
    // again through base. With 10 such bytes, an object at position 510 is listed at 500.
    const std::string head = pdf.substr(pdf.find("%PDF-"));
    const auto lastStart = head.rfind("startxref");
    const long prev = std::stol(head.substr(lastStart + 10));
    std::smatch m;
    static const std::regex rootRe(R"(/Root (\d+ \d+ R))");
    static const std::regex sizeRe(R"(/Size (\d+))");
    std::string root;
    std::string id;
    long size = 0;
    static const std::regex idRe(R"(/ID ?(\[[^\]]*\]))");
    // The last match wins for /ID and /Root, as the newest trailer comes last. For /Size the
    // largest value is kept.
    for (auto it = std::sregex_iterator(head.begin(), head.end(), idRe); it != std::sregex_iterator(); ++it)
        id = " /ID " + (*it)[1].str();
    for (auto it = std::sregex_iterator(head.begin(), head.end(), rootRe); it != std::sregex_iterator(); ++it)
        root = (*it)[1].str();
    for (auto it = std::sregex_iterator(head.begin(), head.end(), sizeRe); it != std::sregex_iterator(); ++it)
        size = std::max(size, std::stol((*it)[1].str()));
    std::string out = pdf;
    const std::size_t base = pdf.size() - head.size();
    std::string xref = "xref\n";
    std::vector<std::pair<int, std::size_t>> at;
    for (const auto& [n, body] : objects) {
        at.emplace_back(n, out.size() - base);
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
        // /Size has to be above every object number: adding object 40 makes it at least 41.
        size = std::max<long>(size, n + 1);
    }
    const std::size_t here = out.size() - base;
    for (const auto& [n, offset] : at) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        // Each object gets a subsection of its own, so the numbers may have gaps and come in any
        // order.
        xref += std::to_string(n) + " 1\n" + line;
    }
    // /Prev leads to the table that was the newest so far, through which objects not replaced here
    // are still found.
    out += xref + "trailer\n<</Size " + std::to_string(size) + " /Root " + root + " /Prev "
        + std::to_string(prev) + id + trailerExtra + ">>\nstartxref\n" + std::to_string(here)
        + "\n%%EOF\n";
    return out;
}

// Adds a flat list of bookmarks, with the outline as object 10 and bookmark k as 10 + k. It
// expects the numbering of sourcePdf and at most two pages, since a third would itself take
// objects 9 and 10. The catalog is replaced whole, so other entries it had are dropped.
std::string withBookmarks(const std::string& pdf, int count)
{
    std::vector<std::pair<int, std::string>> objects {
        { 1, "<</Type /Catalog /Pages 2 0 R /Outlines 10 0 R>>" },
        { 10, "<</Type /Outlines /First 11 0 R /Last " + std::to_string(10 + count) + " 0 R /Count "
                + std::to_string(count) + ">>" },
    };
    for (int k = 1; k <= count; ++k) {
        std::string item = "<</Title (Sheet " + std::to_string(k) + ") /Parent 10 0 R /Dest [5 0 R /Fit]";
        // The first bookmark has no /Prev and the last no /Next, which is how the chain ends.
        if (k > 1)
            item += " /Prev " + std::to_string(10 + k - 1) + " 0 R";
        if (k < count)
            item += " /Next " + std::to_string(10 + k + 1) + " 0 R";
        objects.emplace_back(10 + k, item + ">>");
    }
    return appendUpdate(pdf, objects);
}

}  // namespace qwtest::stamp
