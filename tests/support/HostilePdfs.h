// Small hostile PDFs of our own, made on demand: each shows one way a real-world file has held
// up a reader. Plain C++ over zlib.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qwtest::hostile {

// zlib data that ends in a sync flush (00 00 FF FF) with no final block.
std::string syncFlushed(std::string_view data);

// One page with the page text "A-101" and one text-field widget, whose field tree lists the same
// child twice under /Kids at each of `levels` levels: 2^levels paths from /Fields to the widget.
std::string fieldTreePdf(int levels);

// A form whose fields share unnamed kids: each of `levels` fields lists the same kid twice under
// /Kids, 2^levels paths in all. With `inWidget` the page's widget annotation heads the tree and
// the catalog has no form; otherwise /AcroForm lists the top field and the widget is the leaf.
// The cross-reference offset points past its table: our reader refuses the file, others repair
// it.
std::string sharedKidsPdf(int levels = 30, bool inWidget = false);

// One 600 x 600 page with the page text "A-101 FLOOR PLAN" over one `side` x `side` unfiltered
// 8-bit gray image (side² bytes of it), in a file whose /AcroForm has no fields: the copy
// without the form is about as large as the file.
std::string largeImageFormPdf(int side);

// One 200 x 200 page whose Flate content unpacks to about `megabytes` MB of tiny filled squares.
// With `annotated`, the page also has a filled text field (in a small form) and a comment, both
// with appearance streams.
std::string pathBombPdf(int megabytes, bool annotated = false);

// `pages` pages of 792 x 612, each with its sheet number ("A-101", "A-102" and so on) and a title
// low on the right; from page `firstSlow` on, drawn over about 100 MB of tiny filled squares
// `repeats` times (one stream, listed that often in each such page's /Contents): pages that take
// far too long to lay out or draw.
std::string pathBombSetPdf(int pages, int firstSlow = 0, int repeats = 1);

// `pages` pages as pathBombSetPdf's, quick to read; from page `firstShared` on, each lists one
// shared /Annots array of `annotations` annotations of `subtype` (Link: no text of their own;
// Text: comments, each an area of annotation text).
std::string sharedAnnotationsSetPdf(
    int pages, int firstShared, int annotations, const std::string& subtype = "Link");

// One page whose Flate content unpacks to about `megabytes` MB of text-showing operators, listed
// `repeats` times in /Contents (a short file that takes far too long to lay out or draw).
std::string contentBombPdf(int megabytes, int repeats = 1);

// One page with a filled text field whose appearance stream is Flate data ending in a sync flush;
// the page's own resources draw the same stream (as /Fm0).
std::string syncFlushedFormPdf();

// JBIG2 data (embedded form) of one page of `width` x `height` pixels and nothing on it: a few
// dozen bytes that a decoder turns into one bitmap of that size.
std::string jbig2Page(std::uint32_t width, std::uint32_t height);

// Where jbig2BombPdf puts its JBIG2 data: as content streams in the page's /Contents (twice),
// as the content of a form the page draws, or as an image the page draws, declared 100 x 100.
enum class Jbig2Place { contents, form, image };

// One 200 x 200 page with the text "A-101 FLOOR PLAN" in a plain content stream and a JBIG2
// stream declaring a `side` x `side` page in `place`.
std::string jbig2BombPdf(Jbig2Place place, std::uint32_t side = 100'000);

// One 200 x 200 page that draws a `width` x `height` 1-bit JBIG2 image whose data declares a
// `dataWidth` x `dataHeight` page (the image is never decoded by these tests' screening).
std::string jbig2ImagePdf(std::uint32_t width, std::uint32_t height, std::uint32_t dataWidth,
    std::uint32_t dataHeight);

// One 200 x 200 page with the text "A-101 FLOOR PLAN" over a fill with a tiling pattern whose
// cells are `cell` points wide, far smaller than a pixel: drawing it goes on inside one
// operation, never asking whether to stop.
// With `secondPage`, an ordinary page with the text "A-102 SITE PLAN" follows.
std::string tilingBombPdf(double cell = 0.01, bool secondPage = false);

// One 200 x 200 page with the text "A-101 FLOOR PLAN" that draws a 100 x 100 CCITT image whose
// decode parameters declare `columns` columns: a decoder sizes its line buffers from that number.
// With `secondPage`, an ordinary page with the text "A-102 SITE PLAN" follows.
std::string ccittColumnsPdf(std::uint32_t columns = 500'000'000, bool secondPage = false);

// One 36 x 24 in page without text, covered by one 1-bit image of random dots (3600 x 2400, about
// a megabyte): text recognition's layout analysis works on it for minutes without asking whether
// to stop. With `secondPage`, an ordinary 200 x 200 page with the text "A-102 SITE PLAN" follows.
std::string noisePagePdf(bool secondPage = false);

// `pdf` with an /Encrypt entry in its trailer that is not a dictionary: the second parser refuses
// the file, Poppler reads it as not encrypted.
std::string secondParserRefuses(std::string pdf);

// One 200 x 200 page with the text "Hello PDF-world!", damaged as secondParserRefuses does.
std::string secondParserRefusesTextPdf();
// The same with an unreferenced stream of `padding` bytes of "x": nothing in it to refuse.
std::string largeRefusedTextPdf(std::size_t padding);

// Files with a page Poppler would never finish on its own: two form trees that fan out (the only
// trouble is the form: kept away from Poppler, the page reads and draws as an ordinary one) and
// two pages of endless tiny paths, one of them with annotations.
struct NeverFinishing {
    const char* name;
    std::string pdf;
    bool formOnly;
};
std::vector<NeverFinishing> neverFinishingFiles();

// Files small on disk whose trouble is in how much the second parser builds from them, each with
// one 200 x 200 page with the text "A-101 FLOOR PLAN" (objects packed in object streams, tables
// as cross-reference streams):
// an array of `count` integers in an object stream that nothing refers to;
std::string unusedArrayPdf(std::uint32_t count = 30'000'000);
// `count` link annotations on the page;
std::string manyLinksPdf(std::uint32_t count = 2'000'000);
// `count` link annotations on the page, each an object of its own packed in object streams, listed
// in an /Annots array that is packed too;
std::string packedLinksPdf(std::uint32_t count = 2'000'000);
// `count` graphics states in the page's resources;
std::string manyGraphicsStatesPdf(std::uint32_t count = 2'000'000);
// `count` integer objects that nothing refers to, packed in object streams;
std::string packedIntegersPdf(std::uint32_t count = 4'000'000);
// a cross-reference table naming `count` free objects after the file's own.
std::string freeObjectsPdf(std::uint32_t count = 32'000'000);

// One 200 x 200 page with the text "A-101 FLOOR PLAN" and three bookmarks that open it: the first
// titled "A101 - " and then `titleBytes` letters X (PDFDocEncoding), then "A-102 Ü" in UTF-16BE
// and "A-103 é" in UTF-8, each after its byte-order mark.
std::string longBookmarkTitlePdf(std::size_t titleBytes = 16'000'000);

// Plain valid files, objects packed, whose page tree is larger than our reader takes:
// a flat tree of `pages` blank pages;
std::string flatPageTreePdf(std::uint32_t pages = 1'000'000);
// a tree `levels` nodes deep above one blank page.
std::string deepPageTreePdf(std::uint32_t levels = 200'000);

// Plain valid files past other limits of our reader, each with one 200 x 200 page with the text
// "A-101 FLOOR PLAN": an array nested `depth` deep in the page's dictionary;
std::string nestedArrayPdf(int depth = 130);
// an object stream (holding a dictionary the page's resources name) that unpacks to `bytes`;
std::string largeObjectStreamPdf(std::uint64_t bytes = 70'000'000);
// `updates` updates after the file's own table, each listing nothing new.
std::string manyUpdatesPdf(std::uint32_t updates = 100'000);
// One 200 x 200 page with the text "A-101 FLOOR PLAN" in a page tree whose /Count claims
// `claimed` pages.
std::string overcountedPagesPdf(std::uint32_t claimed = 2'000'000);
// The same claim over one 200 x 200 page that Poppler refuses to make: it has 10,001 link
// annotations (packed, as packedLinksPdf).
std::string overcountedRefusedPagePdf(std::uint32_t claimed = 2'000'000);

}  // namespace qwtest::hostile
