// Hand-written sources for the tests of links, forms, layers, labels and bookmarks in copies: a
// PDF assembled from numbered object bodies, and what the referee tools say about a copy.
#pragma once

#include "tests/pdf/copy/CopyTestSupport.h"
#include "tests/support/MiniJson.h"

#include <map>
#include <string>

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
        { "-r", "24", "-gray", "-f", page, "-l", page, "-singlefile", pdf.string(), stem.string() });
    if (r.exitCode != 0)
        throw std::runtime_error("pdftoppm failed: " + r.err);
    return readFile(stem.string() + ".pgm");
}

}  // namespace qwtest::copy
