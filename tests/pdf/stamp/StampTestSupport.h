// Sources and overlays made by the stamping tests, qpdf variants of them, and looking into the
// written files (qpdf's view, rendered pixels).
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qwtest::stamp {

// One source page: its dictionary entries besides /Type, /Parent and /Contents, and its drawing.
struct SourcePage {
    std::string entries = "/MediaBox [0 0 612 792]";
    std::string drawing = "0 0 1 rg 100 100 200 200 re f";
    bool noContents = false;
};

// A classic-table source: catalog 1, page tree 2 (with `treeEntries`), pages from 3 on (page,
// then its content stream), a font, and an /ID in the trailer.
std::string sourcePdf(const std::vector<SourcePage>& pages, const std::string& treeEntries = "",
    const std::string& resources = "<</Font <</F1 4 0 R>>>>");
// A one-page overlay of the given size drawing `drawing` (a red square by default).
std::string overlayPdf(double width, double height,
    const std::string& drawing = "1 0 0 rg 50 50 100 100 re f");
// Several overlay pages of one size, each with the same drawing and a shared font.
std::string overlayPages(int count, double width, double height);

// One overlay page per size, each drawing a red 100-point square at its centre.
std::string overlaySized(const std::vector<std::pair<double, double>>& sizes);

qw::Bytes bytesOf(const std::string& text);
qw::Bytes readBytes(const std::filesystem::path& path);

// qpdf run over `in` with `args` before the input; the output's bytes.
std::string qpdfVariant(const std::string& in, const std::vector<std::string>& args);

// A hybrid file made from a file whose newest section is a cross-reference stream: a classic
// table of its uncompressed objects follows, with /XRefStm pointing at that stream.
std::string hybridOf(const std::string& xrefStreamFile);

// `qpdf --check` passes without warnings.
::testing::AssertionResult qpdfChecks(const std::filesystem::path& path);
// The content stream objects qpdf lists for each page ("N G R" texts).
std::vector<std::vector<std::string>> qpdfPageContents(const std::filesystem::path& path);

// A page rendered by pdftoppm at `dpi` as RGB pixels.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> at(int x, int y) const;
    // Pixels whose colour is within 60 of (r, g, b) in every channel.
    int count(int r, int g, int b) const;
};
Raster render(const std::filesystem::path& pdf, int page, int dpi);
// The same drawn by MuPDF's mutool, which drops objects numbered above 8,388,607.
bool haveMutool();
Raster renderWithMutool(const std::filesystem::path& pdf, int page, int dpi);

// Appends an incremental update that replaces objects (number -> body text, generation 0) to a
// file, chained to its last startxref and keeping its newest /Root and /ID.
std::string appendUpdate(const std::string& pdf, const std::vector<std::pair<int, std::string>>& objects,
    const std::string& trailerExtra = "");

// The file with an update giving its catalog `count` bookmarks at one level (objects 10 on), each
// pointing at the page object 5.
std::string withBookmarks(const std::string& pdf, int count);

}  // namespace qwtest::stamp
