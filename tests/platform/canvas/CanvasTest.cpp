/*
 * Draws small documents and bitmaps and checks them with independent tools rather than with the
 * canvas's own code. A PdfCanvas hands out a Canvas for each page begun, takes a rotation for the
 * current page, and gives up the whole file as bytes from finish(); the tests save these and
 * question qpdf and the pdf command-line tools about them. Order matters: a rotation needs a page,
 * and no page can be begun after finish(). The last two tests need no document, as they measure
 * text and paint straight into a QImage.
 */
#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfPostPass.h"

#include "tests/support/RefereeTools.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qw::canvas {
namespace {

// The file name is fixed, so a test directory holds one document at a time. The directory must
// outlive the use of the returned path.
std::filesystem::path save(const qwtest::TempDir& dir, const QByteArray& bytes)
{
    const auto path = dir / "out.pdf";
    qwtest::writeFile(path, bytes.toStdString());
    return path;
}

// qpdf exits with 3 for mere warnings, so asking for 0 turns those away too. Its output is
// attached to the failure message.
void expectQpdfCheckPasses(const std::filesystem::path& path)
{
    const auto check = qwtest::run("qpdf", {"--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// Returns the first word with exactly this text, or null. The pointer leads into `words`, so it is
// valid only as long as that vector is left alone.
const qwtest::RefereeWord* findWord(const std::vector<qwtest::RefereeWord>& words,
                                    const std::string& text)
{
    for (const auto& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

TEST(PdfCanvasTest, WritesExactPagesRotationsAndOnlyTheGivenInfo)
{
    PdfCanvas pdf({{"Creator", QStringLiteral("Quirewell tests")}});
    // A fractional size, so that rounding to whole points anywhere on the way would show in the
    // comparison below.
    pdf.beginPage(QSizeF(612.37, 791.71)).strokeRect(QRectF(36, 36, 100, 100));
    pdf.beginPage(QSizeF(1728, 2592));
    pdf.setPageRotation(90);
    pdf.beginPage(QSizeF(3024, 2160));
    // A negative quarter turn is accepted and must be stored as its positive equal, 270.
    pdf.setPageRotation(-90);
    EXPECT_EQ(pdf.pageCount(), 3);
    qwtest::TempDir dir;
    const auto path = save(dir, pdf.finish());

    expectQpdfCheckPasses(path);
    const auto info = qwtest::pdfInfoFields(path);
    EXPECT_EQ(info.at("Creator"), "Quirewell tests");
    // Producer and creation date are entries that PDF libraries commonly fill in unasked; none may
    // appear unless it was given to the constructor.
    for (const char* absent :
         {"Title", "Author", "Subject", "Keywords", "Producer", "CreationDate"})
        EXPECT_EQ(info.count(absent), 0u) << absent;

    const auto pages = qwtest::pdfPages(path);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_DOUBLE_EQ(pages[0].width, 612.37);
    EXPECT_DOUBLE_EQ(pages[0].height, 791.71);
    EXPECT_EQ(pages[0].rotation, 0);
    EXPECT_EQ(pages[1].width, 1728);
    EXPECT_EQ(pages[1].height, 2592);
    EXPECT_EQ(pages[1].rotation, 90);
    EXPECT_EQ(pages[2].rotation, 270);
}

TEST(PdfCanvasTest, WithoutPagesWritesAnEmptyValidDocument)
{
    // The accented capital is outside ASCII, so the title also tests how Info strings are encoded.
    // In qpdf's JSON the prefix "u:" marks a Unicode string.
    PdfCanvas pdf({{"Title", QStringLiteral("Índice")}});
    qwtest::TempDir dir;
    const auto path = save(dir, pdf.finish());
    expectQpdfCheckPasses(path);
    EXPECT_EQ(qwtest::run("qpdf", {"--show-npages", path.string()}).out, "0\n");
    const auto json = qwtest::run("qpdf", {"--json", "--json-key=qpdf", path.string()}).out;
    EXPECT_NE(json.find("\"/Title\": \"u:Índice\""), std::string::npos) << json;
    EXPECT_EQ(json.find("/Producer"), std::string::npos) << json;
}

TEST(PdfCanvasTest, TextIsExtractableAtItsBaselineInHelveticaFaces)
{
    PdfCanvas pdf({});
    Canvas& c = pdf.beginPage(QSizeF(2592, 1728));
    c.drawText(QStringLiteral("A-101"), CanvasFont::helveticaBold, 36, QPointF(2397, 78));
    // Read upward: baseline runs from (2400, 500) towards the top of the page.
    c.drawText(QStringLiteral("UPWARD"), CanvasFont::helvetica, 14, QPointF(2400, 500), M_PI / 2);
    // Empty text must leave no trace: the page is expected to hold exactly two words.
    c.drawText(QString(), CanvasFont::helvetica, 14, QPointF(10, 10));
    qwtest::TempDir dir;
    const auto path = save(dir, pdf.finish());

    const auto words = qwtest::pdfWords(path);
    ASSERT_EQ(words.size(), 1u);
    ASSERT_EQ(words[0].size(), 2u);
    const auto* number = findWord(words[0], "A-101");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->xMin, 2397, 1.0);
    // The canvas measures from the bottom edge and the word boxes from the top, so a baseline at
    // 78 lies at 1728 - 78 = 1650.
    const double baselineFromTop = 1728 - 78;
    EXPECT_LT(number->yMin, baselineFromTop);
    EXPECT_GT(number->yMax, baselineFromTop - 2);  // the box reaches down to the baseline
    // Ties the measuring function to the drawn result: layout that relies on textWidth is right
    // only if the text in the file is as wide.
    EXPECT_NEAR(number->xMax - number->xMin,
                Canvas::textWidth("A-101", CanvasFont::helveticaBold, 36), 1.0);

    const auto* upward = findWord(words[0], "UPWARD");
    ASSERT_NE(upward, nullptr);
    EXPECT_GT(upward->yMax - upward->yMin, upward->xMax - upward->xMin);  // runs vertically
    // The text rises from its origin, so the origin is the lower end of the box and, measured from
    // the top, its largest y: 1728 - 500 = 1228.
    EXPECT_NEAR(upward->yMax, 1728 - 500, 1.0);  // starts at the origin and rises from it
    // Glyphs stand left of the baseline; only descenders reach right of it.
    EXPECT_LT(upward->xMin, 2400 - 8);
    EXPECT_GT(upward->xMin, 2400 - 20);
    EXPECT_LT(upward->xMax, 2400 + 6);

    const auto fonts = qwtest::run("pdffonts", {path.string()});
    // Nimbus Sans has the same metrics as Helvetica, so widths reckoned for one hold for the
    // other.
    EXPECT_NE(fonts.out.find("NimbusSans-Bold"), std::string::npos) << fonts.out;
    EXPECT_NE(fonts.out.find("NimbusSans-Regular"), std::string::npos) << fonts.out;
}

TEST(PdfCanvasTest, GrayImageStaysEightBitGrayAndUpright)
{
    // Top half black, bottom half white.
    QImage image(40, 20, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    PdfCanvas pdf({});
    // Page and image are both twice as wide as high, so the picture fills the page undistorted.
    pdf.beginPage(QSizeF(144, 72)).drawImage(image, QRectF(0, 0, 144, 72));
    qwtest::TempDir dir;
    const auto path = save(dir, pdf.finish());

    // The listed row must show one component of 8 bits and the original 40 by 20 samples; a
    // conversion to RGB or a resampling would change it.
    const auto list = qwtest::run("pdfimages", {"-list", path.string()});
    ASSERT_EQ(list.exitCode, 0);
    // page num type width height color comp bpc
    EXPECT_NE(list.out.find("image      40    20  gray    1   8"), std::string::npos) << list.out;

    // At 18 dpi the page becomes 36 by 18 pixels. Without an output name pdftoppm writes the
    // picture to standard output.
    const auto ppm = qwtest::run("pdftoppm", {"-gray", "-r", "18", path.string()});
    ASSERT_EQ(ppm.exitCode, 0);
    QImage rendered;
    ASSERT_TRUE(rendered.loadFromData(QByteArray::fromStdString(ppm.out)));
    // Row 1 lies in the black half and the second row from the bottom in the white half, so an
    // upside-down image fails both checks. The limits of 64 and 192 allow for blending.
    EXPECT_LT(qGray(rendered.pixel(rendered.width() / 2, 1)), 64);
    EXPECT_GT(qGray(rendered.pixel(rendered.width() / 2, rendered.height() - 2)), 192);
}

TEST(PdfCanvasTest, RefusesBadPageSizesAndRotations)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a plain test for "not above zero" would let it through;
    // it needs its own case. Each size gets a fresh canvas, so no refusal can influence the next.
    for (QSizeF size : {QSizeF(0, 100), QSizeF(100, -1), QSizeF(nan, 100), QSizeF(100, 1e9)}) {
        PdfCanvas pdf({});
        EXPECT_THROW(pdf.beginPage(size), CanvasError) << size.width() << "x" << size.height();
    }
    PdfCanvas pdf({});
    EXPECT_THROW(pdf.setPageRotation(90), CanvasError);  // no page yet
    pdf.beginPage(QSizeF(100, 100));
    EXPECT_THROW(pdf.setPageRotation(45), CanvasError);
    // finish() closes the document for good, even though the size asked for next is valid.
    pdf.finish();
    EXPECT_THROW(pdf.beginPage(QSizeF(100, 100)), CanvasError);
}

TEST(PdfPostPassTest, AFileItCannotReadOrMatchFails)
{
    const std::vector<PostPassPage> onePage = {{QSizeF(100, 100), 90, false}};
    EXPECT_THROW(runPostPass("not a PDF at all", onePage, {}), CanvasError);

    PdfCanvas pdf({});
    pdf.beginPage(QSizeF(100, 100));
    const QByteArray onePageFile = pdf.finish();
    // The page list must match the file one to one: here it describes two pages and the file has
    // one.
    const std::vector<PostPassPage> twoPages(2, onePage[0]);
    EXPECT_THROW(runPostPass(onePageFile, twoPages, {}), CanvasError);
    // A page said to hold a gray image that holds none is not silently left as it is.
    EXPECT_THROW(runPostPass(onePageFile, {{QSizeF(100, 100), 0, true}}, {}), CanvasError);
}

TEST(CanvasTest, MeasuresWithHelveticaMetricsAndElidesAtTheEnd)
{
    // Helvetica-Bold advances: A 722, - 333, 1 556, 0 556 per 1000 units.
    EXPECT_NEAR(Canvas::textWidth("A-101", CanvasFont::helveticaBold, 36), 2723 * 0.036, 0.05);
    // Helvetica: H 722, i 222.
    EXPECT_NEAR(Canvas::textWidth("Hi", CanvasFont::helvetica, 10), 9.44, 0.01);
    // Exactly zero, with no tolerance, as there are no advances to add up.
    EXPECT_EQ(Canvas::textWidth("", CanvasFont::helvetica, 10), 0.0);

    const QString longTitle =
        QStringLiteral("FIRST FLOOR MECHANICAL AND PLUMBING COORDINATION PLAN");
    struct Case {
        const char* name;
        double maxWidth;
        bool cut;
    } cases[] = {{"fits", 1000, false}, {"cut", 120, true}, {"nothing fits", 1, true}};
    // Three outcomes are covered: the text comes back unchanged, a shortened start with an
    // ellipsis, or the ellipsis alone when not even one letter fits.
    for (const auto& c : cases) {
        const QString out = Canvas::elided(longTitle, CanvasFont::helvetica, 10, c.maxWidth);
        if (!c.cut) {
            EXPECT_EQ(out, longTitle) << c.name;
            continue;
        }
        // U+2026 is a single character, so the cut text ends in one code unit and not in three
        // dots.
        EXPECT_TRUE(out.endsWith(QChar(0x2026))) << c.name;
        EXPECT_LT(out.size(), longTitle.size()) << c.name;
        // A lone ellipsis is exempt from the width check, because at size 10 it is wider than the
        // limit of 1. Otherwise the result must fit, and what stands before the ellipsis must be
        // an unchanged start of the title.
        if (out.size() > 1) {
            EXPECT_LE(Canvas::textWidth(out, CanvasFont::helvetica, 10), c.maxWidth) << c.name;
            EXPECT_TRUE(longTitle.startsWith(out.chopped(1))) << c.name;
        }
    }
}

TEST(CanvasTest, BitmapCoordinatesRunUpFromTheLowerLeftCorner)
{
    QImage image(20, 20, QImage::Format_Grayscale8);
    image.fill(255);
    {
        // The inner block ends the canvas's life before the pixels are read.
        Canvas c(image);
        // Without smoothing each pixel is either filled or not, so the checks can name exact
        // edges.
        c.setAntialiasing(false);
        c.setFillGray(0);
        // Ten wide and five high from the lower left corner, which in the image's top-down rows is
        // columns 0 to 9 and rows 15 to 19.
        c.fillRect(QRectF(0, 0, 10, 5));
        c.save();
        // The origin moves to the upper right corner and the half turn reverses both axes, so the
        // 3 by 3 square covers columns 17 to 19 and rows 0 to 2.
        c.translate(20, 20);
        c.rotate(M_PI);  // half a turn: the next square lands left of and below (20, 20)
        c.fillRect(QRectF(0, 0, 3, 3));
        // Back to the untransformed axes, so that the last rectangle covers the whole bitmap; had
        // it painted anything dark, the checks for light pixels would fail.
        c.restore();
        c.setFillGray(0, 0);  // transparent: leaves the bitmap alone
        c.fillRect(QRectF(0, 0, 20, 20));
    }
    // Takes image coordinates, with y counted from the top. The checks come in pairs on either
    // side of an edge, such as columns 9 and 10 of row 15, so a shift by one pixel is noticed.
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(0, 19));
    EXPECT_TRUE(dark(9, 15));
    EXPECT_FALSE(dark(10, 15));
    EXPECT_FALSE(dark(0, 14));
    EXPECT_TRUE(dark(17, 0));
    EXPECT_TRUE(dark(19, 2));
    EXPECT_FALSE(dark(16, 0));
    EXPECT_FALSE(dark(19, 3));
    EXPECT_FALSE(dark(10, 10));
}

}  // namespace
}  // namespace qw::canvas
