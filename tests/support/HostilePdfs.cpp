/*
 * Builds PDF files in memory that ask far more work or memory of a reader than their size
 * suggests, along with a few that are cut short, overcounted or refused by a strict parser. Some
 * builders write a template with marks for lengths, table and table offset and pass it to
 * fixupPdf; others count the offsets themselves, because their objects are very large or lie
 * packed in object streams. Object numbers are written by hand or computed from the order of the
 * objects, so a new object shifts the references, the /Size and the table together. Repeated
 * content goes through the compressor in pieces, which keeps the unpacked form out of memory.
 */
#include "tests/support/HostilePdfs.h"

#include "tests/support/TestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>

namespace qwtest::hostile {

namespace {

// Objects 1 to 5 of a one-page file with the page text "A-101": the catalog (with a form whose
// top field is object 10, or none) and a page whose one annotation is object `annot`.
std::string formPagePrelude(bool withForm, int annot)
{
    // The result is still a template: the caller appends its own objects from 10 on and the table,
    // then runs fixupPdf. Numbers 6 to 9 stay unused.
    return std::string("%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R")
        + (withForm ? " /AcroForm << /Fields [10 0 R] >>" : "")
        + " >>\nendobj\n"
          "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> /Annots ["
        + std::to_string(annot)
        + " 0 R] >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} >>\nstream\nBT /F1 12 Tf 20 100 Td (A-101) Tj ET\n"
          "endstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";
}

}  // namespace

// Flushes the data but never finishes the stream: all the bytes can be unpacked, yet there is no
// final block and no checksum after them. A decoder that waits for the end of the stream runs out
// of input instead.
std::string syncFlushed(std::string_view data)
{
    // Zeroed, so that zlib uses its own allocation functions.
    z_stream z {};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    // compressBound covers a finished stream; the extra 64 bytes leave room for the flush marker,
    // so one call to deflate is enough.
    std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int ret = deflate(&z, Z_SYNC_FLUSH);
    // The size is read and the stream freed before the check below, so a failure leaks nothing.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (ret != Z_OK || z.avail_in != 0)
        throw std::runtime_error("deflate failed");
    return out;
}

// Builds a chain of fields in which each one lists the next twice as its kid. A reader that walks
// the kids without remembering where it has been meets the leaf 2^levels times: with levels = 3,
// fields 10, 11 and 12 lead to widget 13 in 8 ways. The fields have names of their own, f0, f1 and
// so on. At least one level is needed, since the leaf names object 9 + levels as its parent.
std::string fieldTreePdf(int levels)
{
    std::string pdf = formPagePrelude(true, 10 + levels);
    for (int i = 0; i < levels; ++i) {
        // Field i is object 10 + i, its kid 11 + i and its parent 9 + i; the top field has no
        // parent.
        const std::string kid = std::to_string(11 + i) + " 0 R";
        pdf += std::to_string(10 + i) + " 0 obj\n<< /T (f" + std::to_string(i) + ") /Kids [" + kid
            + " " + kid + "]"
            + (i == 0 ? std::string() : " /Parent " + std::to_string(9 + i) + " 0 R")
            + " >>\nendobj\n";
    }
    pdf += std::to_string(10 + levels)
        + " 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Tx /T (leaf) /Parent "
        + std::to_string(9 + levels)
        + " 0 R /Rect [10 10 90 30] /P 3 0 R >>\nendobj\n"
          "{{xref}}trailer\n<< /Size "
        + std::to_string(11 + levels) + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

// The same doubling as in fieldTreePdf, but the nodes have no /T names. With inWidget the chain
// starts at the page's own annotation, object 10, and the catalog has no form; without it the
// chain hangs from the form and the page's annotation is the leaf at its end.
std::string sharedKidsPdf(int levels, bool inWidget)
{
    const std::string widget = "/Type /Annot /Subtype /Widget /FT /Tx /Rect [10 10 90 30] /P 3 0 R";
    const int annot = inWidget ? 10 : 10 + levels;
    std::string pdf = formPagePrelude(!inWidget, annot);
    for (int i = 0; i < levels; ++i) {
        const std::string kid = std::to_string(11 + i) + " 0 R";
        // In the inWidget case the top node carries the widget's entries itself, so that it is an
        // annotation and a parent of kids at once.
        pdf += std::to_string(10 + i) + " 0 obj\n<< /Kids [" + kid + " " + kid + "]"
            + (i == 0 ? (inWidget ? " " + widget : std::string())
                      : " /Parent " + std::to_string(9 + i) + " 0 R")
            + " >>\nendobj\n";
    }
    pdf += std::to_string(10 + levels) + " 0 obj\n<< " + widget + " /Parent "
        + std::to_string(9 + levels)
        + " 0 R >>\nendobj\n"
          "{{xref}}trailer\n<< /Size "
        + std::to_string(11 + levels) + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    std::string fixed = fixupPdf(pdf);
    // Point the offset a little past the table's start.
    const std::size_t at = fixed.rfind("startxref\n") + 10;
    // `at` is just past "startxref\n", 10 characters. The number may grow by a digit when 7 is
    // added, which moves nothing that an offset points to. A reader that looks at the new place
    // doesn't find the word xref there and has to find the objects another way.
    const std::size_t end = fixed.find('\n', at);
    fixed.replace(at, end - at, std::to_string(std::stoll(fixed.substr(at, end - at)) + 7));
    return fixed;
}

// Packs about `megabytes` of drawing operators into one small content stream. One step is 35
// bytes: it moves the origin 0.01 to the right and fills a tiny square. For 100 MB that is 2995
// copies of a 35,000-byte body, nearly three million fills.
std::string pathBombPdf(int megabytes, bool annotated)
{
    const std::string body = [] {
        std::string ops;
        for (int i = 0; i < 1000; ++i)
            ops += "1 0 0 1 0.01 0 cm 0 0 0.2 0.2 re f ";
        return ops;
    }();
    // Computed in 64 bits, because the shift would overflow an int from 2048 MB on. The division
    // rounds down, so the stream stays a little under the size asked for.
    const int repeat = int((std::int64_t(megabytes) << 20) / std::int64_t(body.size()));
    const std::string data = deflateRepeated("q 0.5 g 10 10 m ", body, repeat, "Q\n");
    const std::string form = annotated ? " /AcroForm << /Fields [6 0 R] >>" : "";
    const std::string annots = annotated ? " /Annots [6 0 R 8 0 R]" : "";
    std::string pdf = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R" + form
        + " >>\nendobj\n"
          "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        + annots
        + " >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} /Filter /FlateDecode >>\nstream\n"
        + data
        + "\nendstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";
    // Widget 6 and note 8 share the appearance in object 7, which shows the text A-101. With these
    // three objects the highest number is 8, hence the /Size of 9 instead of 6 below.
    if (annotated)
        pdf += "6 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Tx /T (title) /V (A-101) "
               "/Rect [20 150 120 170] /P 3 0 R /AP << /N 7 0 R >> >>\nendobj\n"
               "7 0 obj\n<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << "
               "/Font << /F1 5 0 R >> >> /Length {{len:7}} >>\nstream\n"
               "BT /F1 10 Tf 2 5 Td (A-101) Tj ET\nendstream\nendobj\n"
               "8 0 obj\n<< /Type /Annot /Subtype /FreeText /Rect [20 120 120 140] "
               "/Contents (NOTE) /DA (/F1 10 Tf 0 g) /AP << /N 7 0 R >> >>\nendobj\n";
    pdf += "{{xref}}trailer\n<< /Size " + std::string(annotated ? "9" : "6")
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

// A plan set in which the pages from index firstSlow on draw the same 100 MB of squares `repeats`
// times over. The squares are stored once, in object 4, and a repeat costs the file six more bytes
// per slow page. The pages before firstSlow hold just their title and number; a firstSlow of
// `pages` or more gives an ordinary set.
std::string pathBombSetPdf(int pages, int firstSlow, int repeats)
{
    const std::string body = [] {
        std::string ops;
        for (int i = 0; i < 1000; ++i)
            ops += "1 0 0 1 0.01 0 cm 0 0 0.2 0.2 re f ";
        return ops;
    }();
    const int repeat = int((std::int64_t(100) << 20) / std::int64_t(body.size()));
    std::string squares;
    // A page may list one stream several times in /Contents, and the parts are then read one after
    // another as a single stream.
    for (int i = 0; i < repeats; ++i)
        squares += " 4 0 R";
    // Objects: 1 catalog, 2 pages, 3 font, 4 the squares, then each page and its text.
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    std::string pdf = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                      "2 0 obj\n<< /Type /Pages /Kids ["
        + kids + "] /Count " + std::to_string(pages)
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} /Filter /FlateDecode >>\nstream\n"
        + deflateRepeated("q 0.5 g 10 10 m ", body, repeat, "Q\n") + "\nendstream\nendobj\n";
    for (int i = 0; i < pages; ++i) {
        // Page i = 2 is object 9 and its text object 10. The text comes first in /Contents, so the
        // sheet's title and number are met before the squares.
        const std::string page = std::to_string(5 + 2 * i), text = std::to_string(6 + 2 * i);
        pdf += page + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 792 612] /Contents ["
            + text + " 0 R" + (i >= firstSlow ? squares : std::string())
            + "] /Resources << /Font << /F1 3 0 R >> >> >>\nendobj\n" + text
            + " 0 obj\n<< /Length {{len:" + text
            + "}} >>\nstream\nBT /F1 10 Tf 640 50 Td (FLOOR PLAN " + std::to_string(i + 1)
            + ") Tj ET BT /F1 16 Tf 700 24 Td (A-" + std::to_string(101 + i)
            + ") Tj ET\nendstream\nendobj\n";
    }
    pdf += "{{xref}}trailer\n<< /Size " + std::to_string(5 + 2 * pages)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

// Pages from index firstShared on point to one /Annots array, so the file grows with pages plus
// annotations while a reader that goes through them page by page does pages times annotations.
// With 1000 sharing pages and 1000 annotations that is a million visits. `subtype` is written
// after a slash, so it is passed without one.
std::string sharedAnnotationsSetPdf(int pages, int firstShared, int annotations,
    const std::string& subtype)
{
    // Objects: 1 catalog, 2 pages, 3 font, 4 the shared /Annots array, then each page and its
    // text, then the annotations.
    const int firstAnnot = 5 + 2 * pages;
    std::string kids, annots, objects;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    for (int a = 0; a < annotations; ++a) {
        const std::string n = std::to_string(firstAnnot + a);
        annots += n + " 0 R ";
        objects += n + " 0 obj\n<< /Type /Annot /Subtype /" + subtype
            + " /Rect [10 10 20 20] >>\nendobj\n";
    }
    std::string pdf = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                      "2 0 obj\n<< /Type /Pages /Kids ["
        + kids + "] /Count " + std::to_string(pages)
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "4 0 obj\n["
        + annots + "]\nendobj\n";
    for (int i = 0; i < pages; ++i) {
        const std::string page = std::to_string(5 + 2 * i), text = std::to_string(6 + 2 * i);
        pdf += page + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 792 612] /Contents "
            + text + " 0 R /Resources << /Font << /F1 3 0 R >> >>"
            + (i >= firstShared ? " /Annots 4 0 R" : "") + " >>\nendobj\n" + text
            + " 0 obj\n<< /Length {{len:" + text
            + "}} >>\nstream\nBT /F1 10 Tf 640 50 Td (FLOOR PLAN " + std::to_string(i + 1)
            + ") Tj ET BT /F1 16 Tf 700 24 Td (A-" + std::to_string(101 + i)
            + ") Tj ET\nendstream\nendobj\n";
    }
    pdf += objects + "{{xref}}trailer\n<< /Size " + std::to_string(firstAnnot + annotations)
        + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

// Packs about `megabytes` of text operators into one content stream, each step showing a single
// letter and moving 0.001 on. For 1 MB that is 58 copies of the body, or 58,000 letters shown one
// by one, nearly on top of each other.
std::string contentBombPdf(int megabytes, int repeats)
{
    const std::string body = [] {
        std::string ops;
        for (int i = 0; i < 1000; ++i)
            ops += "(a) Tj 0.001 0 Td ";
        return ops;  // 18,000 bytes
    }();
    const int repeat = int((std::int64_t(megabytes) << 20) / std::int64_t(body.size()));
    const std::string data = deflateRepeated("BT /F1 1 Tf 10 10 Td ", body, repeat, "ET\n");
    std::string contents;
    for (int i = 0; i < repeats; ++i)
        contents += " 4 0 R";
    std::string pdf
        = "%PDF-1.7\n"
          "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
          "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} /Filter /FlateDecode >>\nstream\n"
        + data
        + "\nendstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

// The unfinished stream from syncFlushed is object 7, used twice: the page draws it as a form, and
// the title field has it as its appearance. A reader that drops streams without a proper end loses
// the text in both places, while the field's /V still holds it in plain form.
std::string syncFlushedFormPdf()
{
    const std::string appearance
        = syncFlushed("/Tx BMC q BT /Helv 10 Tf 0 g 2 5 Td (A-101 FLOOR PLAN) Tj ET Q EMC");
    return fixupPdf(
        "%PDF-1.7\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /DA (/Helv 0 Tf 0 g) "
        ">> >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /XObject << /Fm0 7 0 R >> >> /Annots [6 0 R] >>\nendobj\n"
        "4 0 obj\n<< /Length {{len:4}} >>\nstream\nq 1 0 0 1 20 20 cm /Fm0 Do Q\nendstream\n"
        "endobj\n"
        "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
        "6 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Tx /T (title) /V (A-101 FLOOR PLAN) "
        "/F 4 /Rect [20 150 220 170] /P 3 0 R /AP << /N 7 0 R >> >>\nendobj\n"
        "7 0 obj\n<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << "
        "/Helv 5 0 R >> >> /Filter /FlateDecode /Length {{len:7}} >>\nstream\n"
        + appearance
        + "\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

// The first two files hold 2^30 and 2^32 ways through their shared kids, about one and four
// billion; the others hold 100 MB of tiny squares. Each call builds the four files anew.
std::vector<NeverFinishing> neverFinishingFiles()
{
    return {
        { "form of shared unnamed kids", sharedKidsPdf(30), true },
        { "kids under the widget", sharedKidsPdf(32, true), true },
        { "tiny paths", pathBombPdf(100), false },
        { "tiny paths with annotations", pathBombPdf(100, true), false },
    };
}

// A JBIG2 page in 41 bytes: two segment headers of 11 bytes and 19 bytes of page information, with
// no picture data. The size it declares is all a decoder needs to set aside the bitmap: 80,000 by
// 80,000 at one bit per dot is 800 MB. There is no file header, as PDF wants for embedded data.
std::string jbig2Page(std::uint32_t width, std::uint32_t height)
{
    // Most significant byte first, the byte order of JBIG2 fields.
    auto be32 = [](std::uint32_t v) {
        return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    };
    // Segment 0: page information (type 48), 19 bytes; segment 1: end of page (type 49).
    return be32(0) + std::string("\x30\x00\x01", 3) + be32(19) + be32(width) + be32(height) + be32(0) + be32(0)
        + std::string(3, '\0') + be32(1) + std::string("\x31\x00\x01", 3) + be32(0);
}

// Puts a JBIG2 stream that declares a page of side by side dots where `place` says, always as
// object 6. The page's text stays in object 4, unpacked. The /Fx resource is written for the three
// places, though nothing draws it when the stream is page content.
std::string jbig2BombPdf(Jbig2Place place, std::uint32_t side)
{
    const std::string text = "BT /F1 12 Tf 20 100 Td (A-101 FLOOR PLAN) Tj ET";
    std::string contents = "4 0 R";
    std::string draw;
    std::string stream6 = "<< /Length {{len:6}} /Filter /JBIG2Decode >>";
    switch (place) {
    case Jbig2Place::contents:
        // The text stands between two uses of the stream, so a reader has to get past the first
        // one to reach it.
        contents = "6 0 R 4 0 R 6 0 R";
        break;
    case Jbig2Place::form:
        draw = " q /Fx Do Q";
        stream6 = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length {{len:6}} "
                  "/Filter /JBIG2Decode >>";
        break;
    case Jbig2Place::image:
        // The image dictionary says 100 by 100, whatever size the data declares, so a limit
        // checked against the dictionary alone doesn't see `side`.
        draw = " q 100 0 0 100 50 20 cm /Fx Do Q";
        stream6 = "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 "
                  "/BitsPerComponent 1 /ColorSpace /DeviceGray /Length {{len:6}} "
                  "/Filter /JBIG2Decode >>";
        break;
    }
    const std::string pdf = "%PDF-1.7\n"
                            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                            "/Contents ["
        + contents
        + "] /Resources << /Font << /F1 5 0 R >> /XObject << /Fx 6 0 R >> >> >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} >>\nstream\n"
        + text + draw
        + "\nendstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "6 0 obj\n"
        + stream6 + "\nstream\n" + jbig2Page(side, side)
        + "\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

// The size in the image dictionary and the size inside the JBIG2 data are given apart, so the two
// can agree or differ: a dictionary of 100 by 100 may sit over data that declares 50,000 by
// 50,000. The image fills the page.
std::string jbig2ImagePdf(std::uint32_t width, std::uint32_t height, std::uint32_t dataWidth,
    std::uint32_t dataHeight)
{
    const std::string pdf = "%PDF-1.7\n"
                            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                            "/Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>\n"
                            "endobj\n"
                            "4 0 obj\n<< /Length {{len:4}} >>\nstream\n"
                            "q 200 0 0 200 0 0 cm /Im Do Q\nendstream\nendobj\n"
                            "5 0 obj\n<< /Type /XObject /Subtype /Image /Width "
        + std::to_string(width) + " /Height " + std::to_string(height)
        + " /BitsPerComponent 1 /ColorSpace /DeviceGray /Length {{len:5}} /Filter /JBIG2Decode "
          ">>\nstream\n"
        + jbig2Page(dataWidth, dataHeight)
        + "\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n";
    return fixupPdf(pdf);
}

namespace {

// A file whose first page draws `draw` after the text "A-101 FLOOR PLAN", with `resources`
// beside its font, and whose object 6 is `object6`; with `secondPage`, an ordinary page with the
// text "A-102 SITE PLAN" follows.
std::string textPageWith(const std::string& draw, const std::string& resources,
    const std::string& object6, bool secondPage)
{
    // Objects 7 and 8 are written in both cases; secondPage changes only the page tree's /Kids and
    // /Count. The numbers and the /Size of 9 thus stay the same, and without the second page
    // nothing refers to those two. `object6` may hold a length mark of its own, since the whole
    // text goes through fixupPdf.
    return fixupPdf("%PDF-1.7\n"
                    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                    "2 0 obj\n<< /Type /Pages /Kids [3 0 R"
        + std::string(secondPage ? " 7 0 R] /Count 2" : "] /Count 1")
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
          "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        + resources
        + " >> >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} >>\nstream\n"
          "BT /F1 12 Tf 20 100 Td (A-101 FLOOR PLAN) Tj ET\n"
        + draw
        + "\nendstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "6 0 obj\n"
        + object6
        + "\nendobj\n"
          "7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
          "8 0 obj\n<< /Length {{len:8}} >>\nstream\n"
          "BT /F1 12 Tf 20 100 Td (A-102 SITE PLAN) Tj ET\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

}  // namespace

// Fills the 200 by 200 page with a pattern whose tile is `cell` points wide and high. The number
// of tiles grows with the inverse square of the cell: a cell of 0.01 gives 20,000 by 20,000, or
// 400 million.
std::string tilingBombPdf(double cell, bool secondPage)
{
    // Written with six decimals, so a cell below 0.0000005 would come out as zero.
    const std::string step = std::to_string(cell);
    const std::string cellContent = "0 0 " + step + " " + step + " re f";
    return textPageWith("/Pattern cs /P0 scn 0 0 200 200 re f", "/Pattern << /P0 6 0 R >>",
        "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + step + " "
            + step + "] /XStep " + step + " /YStep " + step
            + " /Resources << >> /Length {{len:6}} >>\nstream\n" + cellContent
            + "\nendstream",
        secondPage);
}

// The image is 100 by 100, but its decode parameters claim `columns` dots in a row, and a fax
// decoder sizes its row buffers by that: 800 million columns need 100 MB for one row at a bit per
// dot.
std::string ccittColumnsPdf(std::uint32_t columns, bool secondPage)
{
    return textPageWith("q 100 0 0 100 50 20 cm /Im Do Q", "/XObject << /Im 6 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 /BitsPerComponent 1 "
        "/ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns "
            + std::to_string(columns)
            + " /Rows 100 >> /Length {{len:6}} >>\nstream\n" + std::string(64, '\0')
            + "\nendstream",
        secondPage);
}

// A page covered by one image of random black and white dots, which neither packs well nor holds
// lines or text. A reader that looks for shapes finds them everywhere.
std::string noisePagePdf(bool secondPage)
{
    // On a page of 2592 by 1728 points this is 100 dots per inch. The width divides by 8, so rows
    // need no padding and the data is 450 * 2400 = 1,080,000 bytes.
    constexpr int width = 3600, height = 2400;
    // A fixed seed, and the generator's raw output rather than a distribution, give the same
    // picture on every run and with every standard library.
    std::mt19937 random(63);
    std::string dots(std::size_t(width / 8 * height), '\0');
    for (char& byte : dots)
        byte = char(random() & 0xff);
    // The image's length is given: fixupPdf looks for object headers, not inside binary data.
    return fixupPdf("%PDF-1.7\n"
                    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                    "2 0 obj\n<< /Type /Pages /Kids [3 0 R"
        + std::string(secondPage ? " 7 0 R] /Count 2" : "] /Count 1")
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2592 1728] /Contents 4 0 R "
          "/Resources << /XObject << /Im 6 0 R >> >> >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} >>\nstream\nq 2592 0 0 1728 0 0 cm /Im Do Q\n"
          "endstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
          "8 0 obj\n<< /Length {{len:8}} >>\nstream\n"
          "BT /F1 12 Tf 20 100 Td (A-102 SITE PLAN) Tj ET\nendstream\nendobj\n"
          "6 0 obj\n<< /Type /XObject /Subtype /Image /Width "
        + std::to_string(width) + " /Height " + std::to_string(height)
        + " /BitsPerComponent 1 /ColorSpace /DeviceGray /Length "
        + std::to_string(dots.size()) + " >>\nstream\n" + dots
        + "\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

// An unpacked gray image of side * side bytes under a line of text, in a file whose form has no
// fields. The text is drawn after the image and so lies on top of it. A side of 4000 makes a file
// of about 16 MB.
std::string largeImageFormPdf(int side)
{
    // Multiplied as size_t, since the product of two ints would overflow from a side of 46,341 on.
    const std::string gray(std::size_t(side) * std::size_t(side), '\xc0');
    // The image's length is given: fixupPdf looks for object headers, not inside binary data.
    return fixupPdf("%PDF-1.7\n"
                    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>\n"
                    "endobj\n"
                    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                    "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R "
                    "/Resources << /Font << /F1 5 0 R >> /XObject << /Im 6 0 R >> >> >>\nendobj\n"
                    "4 0 obj\n<< /Length {{len:4}} >>\nstream\nq 600 0 0 600 0 0 cm /Im Do Q\n"
                    "BT /F1 24 Tf 50 50 Td (A-101 FLOOR PLAN) Tj ET\nendstream\nendobj\n"
                    "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
                    "6 0 obj\n<< /Type /XObject /Subtype /Image /Width "
        + std::to_string(side) + " /Height " + std::to_string(side)
        + " /BitsPerComponent 8 /ColorSpace /DeviceGray /Length " + std::to_string(gray.size())
        + " >>\nstream\n" + gray
        + "\nendstream\nendobj\n"
          "{{xref}}trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

// Adds an /Encrypt entry that is a string, where PDF wants a dictionary, so a parser that insists
// on a proper one gives the file up. The trailer lies behind the objects and the table, so the
// offsets and the startxref number stay right. A file whose table is a cross-reference stream has
// no trailer, and the call throws for it.
std::string secondParserRefuses(std::string pdf)
{
    const std::size_t at = pdf.rfind("trailer\n<<");
    if (at == std::string::npos)
        throw std::runtime_error("secondParserRefuses: no trailer");
    // Skips "trailer\n<<" and the space after it, 11 characters, and so lands in front of the
    // first key.
    pdf.insert(at + 11, " /Encrypt (x)");
    return pdf;
}

// Shows the same text as largeRefusedTextPdf, in a file of ordinary size.
std::string secondParserRefusesTextPdf()
{
    return secondParserRefuses(fixupPdf(
        "%PDF-1.7\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
        "4 0 obj\n<< /Length {{len:4}} >>\nstream\nBT /F1 12 Tf 20 100 Td (Hello PDF-world!) Tj "
        "ET\nendstream\nendobj\n"
        "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n"));
}

namespace {

// The objects, numbered from 1, of a file of one 200 x 200 page showing `text`.
std::vector<std::string> onePageObjects(const std::string& text)
{
    // The text goes between parentheses as it is, so parentheses that don't pair up, or a
    // backslash, would have to be escaped by the caller.
    const std::string content = "BT /F1 12 Tf 20 100 Td (" + text + ") Tj ET";
    return {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
}

// Appends `objects`, numbered from 1, to `pdf`, offsets counted here (a large object is past
// fixupPdf's patterns); gives their cross-reference table.
std::string appendObjects(std::string& pdf, const std::vector<std::string>& objects)
{
    // The count includes the free object 0 that heads the table, so it is one more than the number
    // of objects.
    std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        char entry[32];
        // Taken before the object is appended, so `pdf` must already hold the file's header. The
        // entry comes to the 20 bytes that the format demands.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
        xref += entry;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    return xref;
}

}  // namespace

// Object 6 holds `padding` bytes that nothing in the file refers to; it makes the file large
// without changing what the page shows.
std::string largeRefusedTextPdf(std::size_t padding)
{
    std::vector<std::string> objects = onePageObjects("Hello PDF-world!");
    objects.push_back("<< /Length " + std::to_string(padding) + " >>\nstream\n"
        + std::string(padding, 'x') + "\nendstream");
    std::string pdf = "%PDF-1.7\n";
    const std::string xref = appendObjects(pdf, objects);
    // The table isn't in `pdf` yet, so the size here is the place where the table will start.
    const std::size_t startxref = pdf.size();
    return secondParserRefuses(pdf + xref + "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n"
        + std::to_string(startxref) + "\n%%EOF\n");
}

namespace {

// Flate data made a piece at a time, so a fixture whose stream unpacks to hundreds of MB never
// holds them.
class Deflater {
public:
    // A lower level trades size for speed. If this throws the destructor doesn't run, and zlib has
    // nothing to free.
    explicit Deflater(int level = 9)
    {
        if (deflateInit(&m_z, level) != Z_OK)
            throw std::runtime_error("deflateInit failed");
    }
    ~Deflater() { deflateEnd(&m_z); }
    // Not copied, because zlib's internal state points back to its z_stream and is freed once.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(std::string_view data) { run(data, Z_NO_FLUSH); }
    // To be called once, after the last add: it ends the stream and moves the collected output
    // out.
    std::string finish()
    {
        run({}, Z_FINISH);
        return std::move(m_out);
    }

private:
    // Feeds one piece and takes whatever output is ready. The input count is 32 bits wide, so a
    // piece has to stay under 4 GB.
    void run(std::string_view data, int flush)
    {
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        m_z.avail_in = static_cast<uInt>(data.size());
        char buffer[1 << 16];
        int ret = Z_OK;
        // A full buffer means more output may be waiting, so deflate is called again. When the
        // output happened to fit exactly, that extra call produces nothing and ends the loop. A
        // finish goes on until zlib reports the end of the stream.
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(buffer);
            m_z.avail_out = sizeof buffer;
            ret = deflate(&m_z, flush);
            if (ret == Z_STREAM_ERROR)
                throw std::runtime_error("deflate failed");
            m_out.append(buffer, sizeof buffer - m_z.avail_out);
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
    }

    z_stream m_z {};
    std::string m_out;
};

// Hands out the same text `count` times in pieces of about a megabyte.
void repeated(std::string_view text, std::uint64_t count,
    const std::function<void(std::string_view)>& put)
{
    // `text` must not be empty. For "0 " a piece holds 524,288 copies, so a count of 1,000,000
    // gives one whole piece and then 951,424 bytes for the other 475,712. A text longer than a
    // megabyte is handed out one copy at a time.
    const std::uint64_t perPiece = std::max<std::uint64_t>(1, (1 << 20) / text.size());
    std::string piece;
    for (std::uint64_t i = 0; i < perPiece; ++i)
        piece += text;
    while (count >= perPiece) {
        put(piece);
        count -= perPiece;
    }
    // Empty when the count comes out even or was zero, so `put` has to accept an empty piece.
    put(std::string_view(piece).substr(0, count * text.size()));
}

using Put = std::function<void(std::string_view)>;
// Appends the body of packed object `index` (from 0) through `put`.
using PackedBody = std::function<void(std::uint32_t index, const Put& put)>;

// A file with the text page as objects 1 to 5 (the page's dictionary takes `pageExtra`, its
// resources `resourcesExtra`), `count` objects from 6 on packed in object streams of `perStream`
// each, and `freeCount` free objects after the file's own; its table is a cross-reference stream.
// Its streams are packed at `level` (zlib's); its page tree's /Count claims `claimed` pages.
std::string packedPdf(const std::string& pageExtra, const std::string& resourcesExtra,
    std::uint32_t count, std::uint32_t perStream, const PackedBody& body,
    std::uint32_t freeCount = 0, int level = 9, std::uint32_t claimed = 1)
{
    std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    // Filled in the order of the calls to `object`, and the table below reads it by position, so
    // the plain objects come first and in order of number.
    std::vector<std::uint64_t> offsets;  // of objects 1 to 5, then of the object streams
    auto object = [&](std::uint32_t number, const std::string& text) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
    };
    const std::string content = "BT /F1 12 Tf 20 100 Td (A-101 FLOOR PLAN) Tj ET";
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count " + std::to_string(claimed) + " >>");
    object(3,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
        "/Font << /F1 5 0 R >> "
            + resourcesExtra + " >> " + pageExtra + " >>");
    object(4,
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content
            + "\nendstream");
    object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

    // Rounded up. With 25,000 objects at 10,000 a stream there are three streams, the last half
    // full; they are objects 25,006 to 25,008, and the table is 25,009. With a count of 0 there
    // are no streams and the table is object 6.
    const std::uint32_t streams = (count + perStream - 1) / perStream;
    const std::uint32_t firstStream = 6 + count;
    for (std::uint32_t s = 0; s < streams; ++s) {
        const std::uint32_t from = s * perStream;
        const std::uint32_t n = std::min(perStream, count - from);
        Deflater packed(level);
        std::string header;
        // A single object starts at offset 0, known before its body is made, so the body can go
        // straight into the compressor. This is what keeps a huge object out of memory.
        if (n == 1) {
            header = std::to_string(6 + from) + " 0 ";
            packed.add(header);
            body(from, [&](std::string_view piece) { packed.add(piece); });
        } else {
            // The header of number and offset pairs stands in front of the bodies but depends on
            // their sizes, so the bodies are gathered first. The offsets count from the first
            // body, which /First places right after the header.
            std::string bodies;
            for (std::uint32_t i = 0; i < n; ++i) {
                header += std::to_string(6 + from + i) + " " + std::to_string(bodies.size()) + " ";
                body(from + i, [&](std::string_view piece) { bodies += piece; });
                // Keeps neighbours apart; without it the integers 1 and 2 would read as 12.
                bodies += ' ';
            }
            packed.add(header);
            packed.add(bodies);
        }
        const std::string data = packed.finish();
        object(firstStream + s,
            "<< /Type /ObjStm /N " + std::to_string(n) + " /First " + std::to_string(header.size())
                + " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n"
                + data + "\nendstream");
    }

    // Entries of 7 bytes: type, a 4-byte offset or object stream, a 2-byte generation or index.
    const std::uint32_t xref = firstStream + streams;
    // 64 bits wide, since freeCount may come close to the 32-bit limit by itself.
    const std::uint64_t size = std::uint64_t(xref) + 1 + freeCount;
    Deflater table(level);
    // The first field is 1 for an object at an offset, 2 for one in an object stream and 0 for a
    // free one. Offsets have 4 bytes, so the file must stay under 4 GB, and the index has 2, so
    // perStream may not pass 65,536. Entries carry no numbers of their own: the calls below have
    // to follow the object numbers without a gap.
    auto entry = [&](int type, std::uint32_t a, std::uint32_t b) {
        const char bytes[7] = { char(type), char(a >> 24), char(a >> 16), char(a >> 8), char(a),
            char(b >> 8), char(b) };
        table.add(std::string_view(bytes, 7));
    };
    entry(0, 0, 0xffff);
    for (std::uint32_t i = 0; i < 5; ++i)
        entry(1, std::uint32_t(offsets[i]), 0);
    for (std::uint32_t i = 0; i < count; ++i)
        entry(2, firstStream + i / perStream, i % perStream);
    for (std::uint32_t s = 0; s < streams; ++s)
        entry(1, std::uint32_t(offsets[5 + s]), 0);
    // The table is an object too and lists itself, so its place is taken before its entry is added
    // and before it is written.
    const std::uint64_t xrefOffset = pdf.size();
    entry(1, std::uint32_t(xrefOffset), 0);
    // Seven zero bytes are one free entry. They are added by the megabyte and pack to almost
    // nothing.
    repeated(std::string(7, '\0'), freeCount, [&](std::string_view piece) { table.add(piece); });
    const std::string data = table.finish();
    pdf += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size)
        + " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(data.size())
        + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset)
        + "\n%%EOF\n";
    return pdf;
}

// A plain file of a catalog (object 1) and `count` objects from 2 on, packed in object streams
// of `perStream` each; its table is a cross-reference stream.
std::string packedObjectsPdf(std::uint32_t count, const PackedBody& body)
{
    // Below the 65,536 that the table's 2-byte index can tell apart.
    constexpr std::uint32_t perStream = 10'000;
    std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::uint64_t> offsets;  // of object 1, then of the object streams
    auto object = [&](std::uint32_t number, const std::string& text) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
    };
    // The catalog points to object 2, so `body` has to write the root of the page tree for index
    // 0.
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const std::uint32_t streams = (count + perStream - 1) / perStream;
    // The object streams follow the packed objects and the table follows them: a count of 25,001
    // puts the streams at 25,003 to 25,005 and the table at 25,006.
    const std::uint32_t firstStream = 2 + count;
    for (std::uint32_t s = 0; s < streams; ++s) {
        const std::uint32_t from = s * perStream;
        const std::uint32_t n = std::min(perStream, count - from);
        std::string header, bodies;
        for (std::uint32_t i = 0; i < n; ++i) {
            header += std::to_string(2 + from + i) + " " + std::to_string(bodies.size()) + " ";
            body(from + i, [&](std::string_view piece) { bodies += piece; });
            bodies += ' ';
        }
        Deflater packed;
        packed.add(header);
        packed.add(bodies);
        const std::string data = packed.finish();
        object(firstStream + s,
            "<< /Type /ObjStm /N " + std::to_string(n) + " /First " + std::to_string(header.size())
                + " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n"
                + data + "\nendstream");
    }
    const std::uint32_t xref = firstStream + streams;
    Deflater table;
    auto entry = [&](int type, std::uint32_t a, std::uint32_t b) {
        const char bytes[7] = { char(type), char(a >> 24), char(a >> 16), char(a >> 8), char(a),
            char(b >> 8), char(b) };
        table.add(std::string_view(bytes, 7));
    };
    entry(0, 0, 0xffff);
    entry(1, std::uint32_t(offsets[0]), 0);
    for (std::uint32_t i = 0; i < count; ++i)
        entry(2, firstStream + i / perStream, i % perStream);
    for (std::uint32_t s = 0; s < streams; ++s)
        entry(1, std::uint32_t(offsets[1 + s]), 0);
    const std::uint64_t xrefOffset = pdf.size();
    entry(1, std::uint32_t(xrefOffset), 0);
    const std::string data = table.finish();
    pdf += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1)
        + " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(data.size())
        + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset)
        + "\n%%EOF\n";
    return pdf;
}

}  // namespace

// Object 6 is an array of `count` zeros that nothing refers to: a reader pays for it only if it
// loads objects no page needs. It unpacks to about two bytes per number.
std::string unusedArrayPdf(std::uint32_t count)
{
    return packedPdf("", "", 1, 1, [&](std::uint32_t, const Put& put) {
        put("[");
        repeated("0 ", count, put);
        put("]");
    });
}

// The links stand in the array itself and not as objects of their own, so reading the page's one
// /Annots entry brings in all `count` dictionaries at once.
std::string manyLinksPdf(std::uint32_t count)
{
    return packedPdf("/Annots 6 0 R", "", 1, 1, [&](std::uint32_t, const Put& put) {
        put("[");
        repeated("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Border[0 0 0]>>", count, put);
        put("]");
    });
}

// `count` links packed as packedLinksPdf has them, in a file whose table names `freeCount` free
// objects after its own and whose tree claims `claimed` pages.
static std::string packedLinksPdf(
    std::uint32_t count, std::uint32_t freeCount, std::uint32_t claimed)
{
    // Object 6 is the array, 7 on the links.
    return packedPdf(
        "/Annots 6 0 R", "", count + 1, 10'000,
        [&](std::uint32_t index, const Put& put) {
            // Index 0 is the array and the others are links with the same text: index 1 becomes
            // object 7, the first that the array names.
            if (index > 0) {
                put("<< /Subtype /Link /Rect [0 0 1 1] /Border [0 0 0] >>");
                return;
            }
            put("[");
            std::string piece;
            for (std::uint32_t i = 0; i < count; ++i) {
                piece += std::to_string(7 + i) + " 0 R ";
                // References are handed over by the megabyte; what is left after the loop goes out
                // below.
                if (piece.size() > (1 << 20)) {
                    put(piece);
                    piece.clear();
                }
            }
            put(piece);
            put("]");
        },
        freeCount, 9, claimed);
}

// The plain case: no free objects, and a page count that is true.
std::string packedLinksPdf(std::uint32_t count)
{
    return packedLinksPdf(count, 0, 1);
}

// Object 6 is the page's table of graphics states, with `count` entries G0, G1 and so on. The
// page's text uses none of them, but a reader that loads the page's resources in full reads them
// all.
std::string manyGraphicsStatesPdf(std::uint32_t count)
{
    return packedPdf("", "/ExtGState 6 0 R", 1, 1, [&](std::uint32_t, const Put& put) {
        put("<<");
        std::string piece;
        for (std::uint32_t i = 0; i < count; ++i) {
            piece += "/G" + std::to_string(i) + "<</LW 1>>";
            if (piece.size() > (1 << 20)) {
                put(piece);
                piece.clear();
            }
        }
        put(piece);
        put(">>");
    });
}

// Each packed object is a bare integer, its own index, and the page refers to none of them. The
// cost lies in the number of objects, not in their size.
std::string packedIntegersPdf(std::uint32_t count)
{
    // Numbers that count up pack poorly: packed fast, not small.
    return packedPdf(
        "", "", count, 10'000,
        [](std::uint32_t index, const Put& put) { put(std::to_string(index)); }, 0, 1);
}

// Nothing is packed, so the body is not called; perStream is 1 because it is divided by. The table
// takes 7 bytes per free object once unpacked: 100 million of them make 700 MB out of a small
// file.
std::string freeObjectsPdf(std::uint32_t count)
{
    return packedPdf("", "", 0, 1, [](std::uint32_t, const Put&) { }, count);
}

// Three bookmarks lead to the same page. The first title is a plain string of 7 + titleBytes
// characters; the other two are short and start with the byte marks of UTF-16 and UTF-8, so the
// three encodings a title can have are read side by side.
std::string longBookmarkTitlePdf(std::size_t titleBytes)
{
    const std::string content = "BT /F1 12 Tf 20 100 Td (A-101 FLOOR PLAN) Tj ET";
    std::string title = "(A101 - ";
    title.append(titleBytes, 'X');
    title += ")";
    // Position i is object i + 1. The bookmarks 7, 8 and 9 are chained both ways by /Next and
    // /Prev, and the outline names the first and the last.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content
            + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
        "<< /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /Fit] /Title " + title + " >>",
        "<< /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /Dest [3 0 R /Fit] "
        "/Title <FEFF0041002D003100300032002000DC> >>",
        "<< /Parent 6 0 R /Prev 8 0 R /Dest [3 0 R /Fit] /Title <EFBBBF412D31303320C3A9> >>",
    };
    // Offsets by hand: the template fixer's expressions would crawl over the long title.
    std::string pdf = "%PDF-1.7\n";
    // The 10 stands for these nine objects and the free object 0, and so does the /Size below;
    // both change with the array.
    std::string xref = "xref\n0 10\n0000000000 65535 f\r\n";
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", pdf.size());
        xref += line;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t startxref = pdf.size();
    return pdf + xref + "trailer\n<< /Size 10 /Root 1 0 R >>\nstartxref\n"
        + std::to_string(startxref) + "\n%%EOF\n";
}

// The tree's root, object 2, lists `pages` pages directly, with no nodes between. The pages are
// bare and take their size from the root. A reader that searches the kids from the start for each
// page does work that grows with the square of the count.
std::string flatPageTreePdf(std::uint32_t pages)
{
    return packedObjectsPdf(1 + pages, [&](std::uint32_t index, const Put& put) {
        if (index > 0) {
            put("<</Type/Page/Parent 2 0 R>>");
            return;
        }
        put("<</Type/Pages/MediaBox[0 0 200 200]/Count " + std::to_string(pages) + "/Kids[");
        std::string piece;
        for (std::uint32_t i = 0; i < pages; ++i) {
            // The root has index 0 and object number 2, so the first page is object 3.
            piece += std::to_string(3 + i) + " 0 R ";
            if (piece.size() > (1 << 20)) {
                put(piece);
                piece.clear();
            }
        }
        put(piece);
        put("]>>");
    });
}

// One page under a chain of `levels` nodes with one kid each. The page size stands only at the
// root, so finding it means climbing the whole chain; a reader that recurses goes `levels` deep.
std::string deepPageTreePdf(std::uint32_t levels)
{
    // Objects 2 to levels + 1 are the tree's nodes, each the parent of the next; the last is the
    // page.
    return packedObjectsPdf(levels + 1, [&](std::uint32_t index, const Put& put) {
        // Index i is object 2 + i, so its parent is 1 + i and its kid 3 + i. With levels = 3,
        // objects 2, 3 and 4 are nodes and 5 is the page.
        const std::string parent = index > 0 ? "/Parent " + std::to_string(1 + index) + " 0 R"
                                             : "/MediaBox[0 0 200 200]";
        if (index == levels)
            put("<</Type/Page" + parent + ">>");
        else
            put("<</Type/Pages/Count 1/Kids[" + std::to_string(3 + index) + " 0 R]" + parent
                + ">>");
    });
}

// A depth of 3 gives [[[1]]]. The array stands directly in the page's dictionary, so a parser
// can't read the page without going through it, and one that recurses uses stack for each bracket.
// The depth must not be negative.
std::string nestedArrayPdf(int depth)
{
    const std::string nested = std::string(std::size_t(depth), '[') + "1" + std::string(std::size_t(depth), ']');
    return packedPdf("/PieceInfo << /Q << /Private " + nested + " >> >>", "", 0, 1,
        [](std::uint32_t, const Put&) { });
}

// The one packed object goes through the compressor in pieces, so `bytes` can be far larger than
// the memory used here. A reader that unpacks the object stream whole gets all those spaces for
// the sake of an empty dictionary.
std::string largeObjectStreamPdf(std::uint64_t bytes)
{
    // Object 6, in the page's resources, is an empty dictionary padded with spaces.
    return packedPdf("", "/Properties 6 0 R", 1, 1, [&](std::uint32_t, const Put& put) {
        put("<< >>");
        repeated(" ", bytes, put);
    });
}

// A file with `updates` further tables appended, each pointing back to the one before it. The five
// objects are listed in the oldest table alone, so a reader that starts at the newest has to
// follow the whole chain to find the catalog. With no updates it is a plain file.
std::string manyUpdatesPdf(std::uint32_t updates)
{
    std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    const std::string xref = appendObjects(pdf, onePageObjects("A-101 FLOOR PLAN"));
    std::size_t previous = pdf.size();
    pdf += xref + "trailer\n<< /Size 6 /Root 1 0 R >>\n";
    // Each update lists only the free head again.
    for (std::uint32_t i = 0; i < updates; ++i) {
        // Where this table starts: the next one names it in /Prev, and the last one is named by
        // startxref.
        const std::size_t at = pdf.size();
        pdf += "xref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 6 /Root 1 0 R /Prev "
            + std::to_string(previous) + " >>\n";
        previous = at;
    }
    return pdf + "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
}

// The page tree claims `claimed` pages but lists one, which carries 10,001 links. The same number
// of free entries in the table raises /Size along with it, so comparing the page count with the
// number of objects doesn't give the claim away.
std::string overcountedRefusedPagePdf(std::uint32_t claimed)
{
    // The table's size claims as many objects, as for overcountedPagesPdf.
    return packedLinksPdf(10'001, claimed, claimed);
}

// The smaller form of the same claim: five objects and one listed page, with both /Count and /Size
// set from `claimed`. It must be below the largest 32-bit number, or the sum for /Size wraps round
// to 0.
std::string overcountedPagesPdf(std::uint32_t claimed)
{
    // The trailer's /Size claims as many objects too, as a file would that means its count to
    // pass for one.
    return fixupPdf("%PDF-1.7\n"
                    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count "
        + std::to_string(claimed)
        + " >>\nendobj\n"
          "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
          "4 0 obj\n<< /Length {{len:4}} >>\nstream\nBT /F1 12 Tf 20 100 Td (A-101 FLOOR PLAN) Tj "
          "ET\nendstream\nendobj\n"
          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
          "{{xref}}trailer\n<< /Size "
        + std::to_string(claimed + 1) + " /Root 1 0 R >>\nstartxref\n{{startxref}}\n%%EOF\n");
}

}  // namespace qwtest::hostile
