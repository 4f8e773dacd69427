/*
 * Writes a PDF straight to disk, counting bytes as it goes, so that the cross-reference table at
 * the end can name where the objects start. Objects take their numbers from the order in which
 * they are written, and the references between them are worked out beforehand from that order.
 * Moving or adding an object therefore means changing those numbers too.
 */
#include "tests/support/HeavySheets.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qwtest {

namespace {

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void writeHeavySheets(const std::filesystem::path& path, int sheets, std::size_t padding)
{
    // The "x" makes fopen fail when the file exists, so nothing is overwritten. A later throw
    // closes the file but leaves what was written so far in place.
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wbx"));
    if (!file)
        throw std::runtime_error("writeHeavySheets: can't create " + path.string());
    std::vector<long> offsets;  // of objects 1, 2, …
    long at = 0;
    const auto put = [&](const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
            throw std::runtime_error("writeHeavySheets: can't write " + path.string());
        at += long(text.size());
    };
    // The offset is stored before the header is written, and the list's new length is the object's
    // number: the first call writes object 1.
    const auto object = [&](const std::string& body) {
        offsets.push_back(at);
        put(std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    // 1: catalog, 2: pages, 3: font; then per sheet: page, title stream, padding stream.
    const int first = 4;
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 0; k < sheets; ++k)
        kids += std::to_string(first + 3 * k) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(sheets) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string blanks(1 << 20, ' ');
    for (int k = 0; k < sheets; ++k) {
        // Sheet k = 1 has its page in object 7, its title in 8 and its padding in 9.
        const int page = first + 3 * k;
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1224 792] /Resources << /Font << /F1 "
               "3 0 R >> >> /Contents ["
            + std::to_string(page + 1) + " 0 R " + std::to_string(page + 2) + " 0 R] >>");
        char number[32];
        std::snprintf(number, sizeof number, "A-1%02d", k + 1);
        const std::string text = "q 0 G 2 w 1060 20 154 180 re S Q\nBT /F1 10 Tf 1070 170 Td "
                                 "(SHEET TITLE) Tj ET\nBT /F1 16 Tf 1070 140 Td (FLOOR PLAN "
            + std::to_string(k + 1) + ") Tj ET\nBT /F1 10 Tf 1070 90 Td (SHEET NUMBER) Tj ET\n"
                                      "BT /F1 28 Tf 1070 50 Td ("
            + number + ") Tj ET\n";
        object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text
            + "\nendstream");
        // Written without `object`, so that the padding goes out in pieces of at most 1 MB instead
        // of as one string.
        offsets.push_back(at);
        put(std::to_string(offsets.size()) + " 0 obj\n<< /Length " + std::to_string(padding)
            + " >>\nstream\n");
        for (std::size_t left = padding; left > 0;) {
            const std::size_t piece = std::min(left, blanks.size());
            put(blanks.substr(0, piece));
            left -= piece;
        }
        put("\nendstream\nendobj\n");
    }
    const long xref = at;
    std::string table = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f\r\n";
    // A table entry has to be exactly 20 bytes, line end included: 10 digits, a space, 5 digits, a
    // space, the letter and two bytes of line end.
    for (const long offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010ld 00000 n\r\n", offset);
        table += line;
    }
    put(table + "trailer\n<< /Size " + std::to_string(offsets.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    // Buffered bytes may reach the disk only now, and the closer can't report an error, so the
    // last writes are checked here.
    if (std::fflush(file.get()) != 0)
        throw std::runtime_error("writeHeavySheets: can't write " + path.string());
}

}  // namespace qwtest
