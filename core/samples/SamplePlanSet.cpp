/*
 * Builds a sample set of construction drawings as one PDF and puts it at the target path in a
 * single step. write() takes the caller's list, or the one sheets() gives for the layout, draws
 * each sheet on its own page and gathers the finished PDF in memory. Only then does replaceFile()
 * touch the disk, so a drawing failure leaves the target as it was. Pages are drawn by
 * drawSheet(), or placed as a picture from scannedImage() for the scanned layout. titleBlockRect()
 * gives the box that drawSheet() later turns back into page coordinates.
 */
#include "core/samples/SamplePlanSet.h"

#include "platform/canvas/PdfCanvas.h"
#include "platform/files/NewFile.h"

#include <QRandomGenerator>

#include <string>
#include <system_error>

namespace qw {

namespace SamplePlanSet {

namespace {

// Sizes are in points, 72 to the inch, so 36 in is 36 * 72 = 2592. The long side comes first even
// for turned sheets, because write() swaps the sides itself.
constexpr QSizeF kSize36x24(2592, 1728);  // 36 x 24 in
constexpr QSizeF kSize42x30(3024, 2160);  // 42 x 30 in
constexpr QSizeF kSize17x11(1224, 792);   // 17 x 11 in

// Each box sits this far above the page's bottom edge and inside its side edges.
constexpr double kEdge = 36.0;

// Attempts at a free temporary name beside the target before giving up.
constexpr int kTempNameAttempts = 16;

SampleSheet sheet(const char* number, QStringList titleLines, QSizeF size, bool turned = false,
                  bool blank = false)
{
    return SampleSheet{QString::fromLatin1(number), std::move(titleLines), size, turned, blank};
}

// Writes bytes to a fresh, exclusively created name in the target's folder and renames it over
// the target: a reader sees the old file or the whole new one, and a link planted at the target's
// name is replaced rather than written through.
void replaceFile(const std::filesystem::path& target, const QByteArray& bytes)
{
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // For plan.pdf the temporary name is .plan.pdf. followed by random digits and .tmp. It lies in
    // the target's own folder because a rename can't move a file across file systems.
    const std::string stem = "." + target.filename().string() + ".";
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path temp =
            folder / (stem + std::to_string(QRandomGenerator::system()->generate64()) + ".tmp");
        std::optional<qw::files::NewFile> file;
        try {
            file.emplace(qw::files::NewFile::create(temp));
        } catch (const std::filesystem::filesystem_error& e) {
            // Only a taken name earns another try; a missing folder or denied access is thrown at
            // once. The sixteenth collision, with attempt at 15, fails 15 + 1 < 16 and is thrown
            // too.
            if (e.code() == std::errc::file_exists && attempt + 1 < kTempNameAttempts)
                continue;
            throw;
        }
        try {
            file->write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            // The rename comes last: if writing or closing throws, the target's name has not been
            // touched.
            file->close();
            std::filesystem::rename(temp, target);
        } catch (...) {
            // The file object goes first, then its name. A failure to remove is dropped so that
            // the caller gets the error that stopped the write.
            file.reset();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw;
        }
        return;
    }
}

}  // namespace

QList<SampleSheet> sheets(TitleBlockLayout layout)
{
    switch (layout) {
    case TitleBlockLayout::bottomRightBox:
        return {
            sheet("G-001", {"COVER SHEET"}, kSize36x24),
            sheet("C-101", {"SITE PLAN"}, kSize36x24),
            sheet("A-101", {"FIRST FLOOR PLAN"}, kSize36x24),
            sheet("A-102", {"SECOND FLOOR PLAN"}, kSize36x24),
            sheet("A-201", {"EXTERIOR ELEVATIONS"}, kSize36x24),
            sheet("A-301", {"BUILDING SECTIONS"}, kSize36x24),
            sheet("A-501", {"DETAILS"}, kSize36x24),
            sheet("S-101", {"FOUNDATION PLAN"}, kSize36x24),
            sheet("M-101", {"FIRST FLOOR", "MECHANICAL PLAN"}, kSize36x24),
            sheet("P-101", {"PLUMBING PLAN"}, kSize36x24),
            sheet("E-101", {"LIGHTING PLAN"}, kSize36x24, true),
            sheet("FP-101", {"FIRE PROTECTION PLAN"}, kSize42x30),
        };
    // Ends with a blank sheet that has neither number nor title; drawSheet() gives it no title
    // block.
    case TitleBlockLayout::rightStrip:
        return {
            sheet("G0.01", {"GENERAL NOTES AND", "CODE SUMMARY"}, kSize42x30),
            sheet("A1.01", {"FIRST FLOOR PLAN"}, kSize42x30),
            sheet("A1.02", {"SECOND FLOOR PLAN"}, kSize42x30),
            sheet("A2.01", {"BUILDING ELEVATIONS"}, kSize42x30),
            sheet("A3.01", {"WALL SECTIONS"}, kSize42x30),
            sheet("S2.01", {"ROOF FRAMING", "PLAN"}, kSize42x30),
            sheet("M1.01", {"HVAC PLAN"}, kSize42x30),
            sheet("E1.01", {"POWER PLAN"}, kSize42x30),
            sheet("ID1.01", {"INTERIOR FINISH", "PLAN"}, kSize42x30),
            sheet("", {}, kSize42x30, false, true),
        };
    // A401 stands here twice with different titles, so a sheet number is not a unique key.
    case TitleBlockLayout::bottomStrip:
        return {
            sheet("G001", {"TITLE SHEET"}, kSize36x24),
            sheet("A101", {"DEMOLITION PLAN"}, kSize36x24),
            sheet("A102", {"PROPOSED FLOOR PLAN"}, kSize36x24),
            sheet("A201", {"ROOF PLAN"}, kSize36x24),
            sheet("A401", {"ENLARGED PLANS"}, kSize36x24),
            sheet("A401", {"INTERIOR ELEVATIONS"}, kSize36x24),
            sheet("S101", {"FOUNDATION PLAN"}, kSize36x24),
            sheet("M201", {"MECHANICAL ROOF", "PLAN"}, kSize36x24),
            sheet("P201", {"WATER RISER DIAGRAM"}, kSize36x24),
            sheet("E301", {"ELECTRICAL", "SCHEDULES"}, kSize36x24),
            sheet("L101", {"PLANTING PLAN"}, kSize36x24),
        };
    case TitleBlockLayout::rotatedStrip:
        return {
            sheet("A-0.1", {"COVER SHEET"}, kSize36x24),
            sheet("A-1.1", {"SITE PLAN"}, kSize36x24),
            sheet("A-2.1", {"FIRST FLOOR", "PLAN"}, kSize36x24),
            sheet("A-2.2", {"SECOND FLOOR PLAN"}, kSize36x24),
            sheet("A-3.1", {"ELEVATIONS"}, kSize36x24),
            sheet("S-1.1", {"FOUNDATION PLAN"}, kSize36x24),
            sheet("M-1.1", {"HVAC PLAN"}, kSize36x24),
            sheet("E-1.1", {"LIGHTING PLAN"}, kSize36x24),
        };
    case TitleBlockLayout::scanned:
        return {
            sheet("A-101", {"FLOOR PLAN"}, kSize17x11),
            sheet("A-102", {"REFLECTED CEILING PLAN"}, kSize17x11),
            sheet("A-201", {"ELEVATIONS"}, kSize17x11),
            sheet("S-101", {"FOUNDATION PLAN"}, kSize17x11),
            sheet("M-101", {"HVAC PLAN"}, kSize17x11),
            sheet("E-101", {"POWER PLAN"}, kSize17x11, true),
        };
    }
    // Reached only when layout holds none of the enumerators above; the list is then empty.
    return {};
}

NormRect titleBlockRect(TitleBlockLayout layout, double width, double height)
{
    double x = 0, w = 0, h = 0;
    const double y = kEdge;
    switch (layout) {
    case TitleBlockLayout::bottomRightBox:
        w = 504;
        h = 324;
        x = width - kEdge - w;
        break;
    case TitleBlockLayout::rightStrip:
        w = 234;
        h = height - 2 * kEdge;
        x = width - kEdge - w;
        break;
    case TitleBlockLayout::bottomStrip:
        x = kEdge;
        w = width - 2 * kEdge;
        h = 162;
        break;
    case TitleBlockLayout::rotatedStrip:
        w = 216;
        h = height - 2 * kEdge;
        x = width - kEdge - w;
        break;
    case TitleBlockLayout::scanned:
        // This 0.7 must equal kScanScale in the drawing code, which scales the text inside the
        // box; changing one alone makes the text and the box disagree.
        w = 504 * 0.7;
        h = 324 * 0.7;
        x = width - kEdge - w;
        break;
    }
    // The result is in fractions of the page with y measured from the top, hence the flip. On a
    // 2592 x 1728 page the corner box has its top at 36 + 324 = 360 points, so y is 1 - 360 /
    // 1728, about 0.792.
    return NormRect(x / width, 1 - (y + h) / height, w / width, h / height);
}

void write(TitleBlockLayout layout, const std::optional<QList<SampleSheet>>& given,
           const std::filesystem::path& target)
{
    // A list that is given but empty still counts as given and is not swapped for the default one.
    const QList<SampleSheet> list = given ? *given : sheets(layout);
    QByteArray bytes;
    try {
        qw::canvas::PdfCanvas pdf({{"Creator", creator.toString()}});
        for (qsizetype i = 0; i < list.size(); ++i) {
            const SampleSheet& s = list[i];
            const double w = s.size.width();
            const double h = s.size.height();
            Canvas& canvas = pdf.beginPage(s.turned ? QSizeF(h, w) : QSizeF(w, h));
            canvas.save();
            // A turned 2592 x 1728 sheet gets a 1728 x 2592 page. The sheet's corner (0, 0) lands
            // at (1728, 0) and (0, 1728) at (0, 0); the 90 degree page rotation then shows it
            // upright again.
            if (s.turned) {
                // (x, y) of the sheet lands at (h - y, x) of the portrait page.
                canvas.concat(0, 1, -1, 0, h, 0);
                pdf.setPageRotation(90);
            }
            if (layout == TitleBlockLayout::scanned) {
                // The position in the list, not the sheet number, picks the tilt, specks and
                // rooms, so reordering a list changes its pages. A null image leaves the page
                // without a picture but keeps the page count.
                const QImage scan = scannedImage(s, static_cast<int>(i));
                if (!scan.isNull())
                    canvas.drawImage(scan, QRectF(0, 0, w, h));
            } else {
                drawSheet(s, layout, static_cast<int>(i), canvas);
            }
            canvas.restore();
        }
        bytes = pdf.finish();
    } catch (const qw::canvas::CanvasError& e) {
        throw WriteError(std::string("the sample plan set could not be drawn: ") + e.what());
    }
    replaceFile(target, bytes);
}

}  // namespace SamplePlanSet

}  // namespace qw
