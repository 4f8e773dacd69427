// Every stamped page rendered from the written file must look like its source page with the
// overlay page drawn on top, over the area the overlay inks.
#include "platform/base/Cancelled.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampInk.h"
#include "pdf/stamp/StampWriter.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/worker/ProcessTime.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace qw {

namespace {

constexpr double kTargetPixels = 600'000;
constexpr double kMinScale = 0.25;
// Up to three pixels per point, so that a small stamp still changes enough pixels to be proven.
// It costs the square of the scale on every image of the page, since the renderer scales a whole
// image before it clips it; the benchmark shows that cost.
constexpr double kMaxScale = 3;
constexpr int kChannelSlack = 48;

std::unique_ptr<poppler::Document> openBytes(const Bytes& bytes)
{
    return poppler::Document::openData(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

bool differ(QRgb x, QRgb y)
{
    return std::abs(qRed(x) - qRed(y)) > kChannelSlack
        || std::abs(qGreen(x) - qGreen(y)) > kChannelSlack
        || std::abs(qBlue(x) - qBlue(y)) > kChannelSlack;
}

// The source page's pixels with the stamp drawn over them.
QImage withStamp(const QImage& before, const QImage& stamp)
{
    QImage expected = before;
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, stamp);
    }
    return expected;
}

// Pixels the stamp changes from `before`, and pixels of `after` unlike the expected picture.
// The three images have one size.
PageStamper::Pixels countPixels(const QImage& before, const QImage& expected, const QImage& after)
{
    PageStamper::Pixels out;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* beforeRow = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* expectedRow = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        const auto* afterRow = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            if (differ(beforeRow[x], expectedRow[x]))
                ++out.changed;
            if (differ(afterRow[x], expectedRow[x]))
                ++out.mismatched;
        }
    }
    return out;
}

}  // namespace

std::optional<parchway::Rect> inkBounds(const poppler::Page& page, double w, double h)
{
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    const double s = std::min(1.0, 800 / std::max(w, h));
    const int bw = std::max(1, int(std::ceil(w * s)));
    const int bh = std::max(1, int(std::ceil(h * s)));
    const QImage image = page.renderPixels(QRect(0, 0, bw, bh), s, { true, true });
    if (image.isNull() || image.width() != bw || image.height() != bh)
        return parchway::Rect { 0, 0, w, h, false };
    int c0 = bw, c1 = -1, r0 = bh, r1 = -1;
    for (int y = 0; y < bh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < bw; ++x) {
            if (qAlpha(line[x]) > 8) {
                c0 = std::min(c0, x);
                c1 = std::max(c1, x);
                r0 = std::min(r0, y);
                r1 = std::max(r1, y);
            }
        }
    }
    if (c1 < 0)
        return std::nullopt;
    parchway::Rect r { c0 / s, (bh - 1 - r1) / s, (c1 - c0 + 1) / s, (r1 - r0 + 1) / s, false };
    r = { r.x - 3, r.y - 3, r.width + 6, r.height + 6, false };
    return r.intersected({ 0, 0, w, h, false });
}

PageStamper::Renderings PageStamper::openRenderings(
    const std::filesystem::path& path, StampWriter& writer)
{
    Renderings out;
    try {
        out.written = poppler::Document::open(QString::fromStdString(path.string()));
    } catch (const poppler::PopplerError& e) {
        if (e.kind() == poppler::PopplerError::Kind::locked)
            throw ExactStampError::mismatch(-1, "the copy's password");
        throw ExactStampError::mismatch(-1, "the copy can't be drawn");
    }
    // A damaged file can open with fewer pages, or none.
    if (out.written->pageCount() != int(pages.size()))
        throw ExactStampError::mismatch(-1, "the copy can't be drawn");
    try {
        out.overlay = openBytes(*writer.overlayData);
    } catch (const poppler::PopplerError&) {
        throw ExactStampError::mismatch(-1, "the stamp");
    }
    if (out.overlay->pageCount() != int(writer.overlayPages.size()))
        throw ExactStampError::mismatch(-1, "the stamp");
    try {
        out.source = openBytes(*data);
    } catch (const poppler::PopplerError&) {
        throw ExactStampError::mismatch(-1, "the original can't be drawn");
    }
    if (out.source->pageCount() != int(pages.size()))
        throw ExactStampError::mismatch(-1, "the original can't be drawn");
    return out;
}

void PageStamper::checkStampsShown(const std::vector<Stamped>& records,
    const std::function<void(int)>& progress, Renderings& renderings)
{
    int shown = 0;
    for (const auto& record : records) {
        if (stop())
            throw Cancelled();
        if (!shows(stampPixels(record, renderings)))
            throw ExactStampError::stampNotShown(record.page);
        ++shown;
        if (progress)
            progress(shown);
    }
}

bool PageStamper::shows(const Pixels& px)
{
    return px.changed < 8 || (px.changed <= 31 && px.mismatched < 5)
        || (px.changed > 31 && px.mismatched <= px.changed / 8);
}

PageStamper::Pixels PageStamper::stampPixels(const Stamped& record, Renderings& renderings)
{
    const auto notShown = [&record] { return ExactStampError::stampNotShown(record.page); };
    const auto& pageRecord = pageRecords[std::size_t(record.page)];
    if (!pageRecord)
        throw notShown();

    // The page's budget, in processor time so that a busy computer only makes the check later:
    // each of its drawings may spend it in its page worker, which gives up by itself once it has,
    // and this thread's own work on the page (asking, counting pixels) may spend it once over the
    // whole stamp. The renderer asks the stamp's cancel probe and the budget while it draws.
    using Clock = worker::ThreadProcessorClock;
    const auto deadline = Clock::now() + pageBudget;
    const auto outOfTime = [deadline] { return Clock::now() >= deadline; };
    const poppler::PageLimits limits { [this, outOfTime] { return stop() || outOfTime(); },
        std::chrono::duration_cast<std::chrono::milliseconds>(pageBudget) };
    for (auto* doc : { renderings.overlay.get(), renderings.source.get(), renderings.written.get() })
        doc->setLimits(limits);
    // A drawing of `page` that came back empty: stopped, out of time (the page is not drawn
    // again), or not drawable at all.
    const auto failed = [&](const poppler::Page* page, const char* what) -> ExactStampError {
        if (stop())
            throw Cancelled();
        if (outOfTime() || (page && page->unread() == poppler::Unread::outOfTime))
            return ExactStampError::tooMuchDrawing(record.page);
        return ExactStampError::mismatch(record.page, what);
    };

    const auto overlayPage = renderings.overlay->page(record.overlayPage);
    const auto sourcePage = renderings.source->page(record.page);
    const auto writtenPage = renderings.written->page(record.page);
    if (!overlayPage)
        throw failed(nullptr, "the stamp");
    if (!sourcePage)
        throw failed(nullptr, "the original can't be drawn");
    if (!writtenPage)
        throw failed(nullptr, "the copy can't be drawn");

    const parchway::Size& visible = pageRecord->visibleSize;
    const auto ink = inkBounds(*overlayPage, visible.width, visible.height);
    if (overlayPage->unfinished())
        throw failed(overlayPage.get(), "the stamp");
    if (!ink)
        return {};
    const double scale = std::clamp(
        std::sqrt(kTargetPixels / std::max(1.0, ink->width * ink->height)), kMinScale, kMaxScale);
    const double width = std::max(1.0, std::ceil(ink->width * scale));
    const double height = std::max(1.0, std::ceil(ink->height * scale));
    // A page with a huge user unit could ask for more than memory holds.
    if (width * height > double(kMaxPixels))
        throw notShown();

    // The inked area in pixels of the displayed page, origin top-left.
    const QRect area(int(std::lround(ink->x * scale)),
        int(std::lround((visible.height - ink->maxY()) * scale)), int(width), int(height));
    // The renderer draws page units; the overlay's units are points times the user unit.
    const double pageScale = scale * pageRecord->userUnit;
    const auto draw = [&](const poppler::Page& page, double drawScale,
                          poppler::Page::PixelStyle style, const char* what) {
        QImage image = page.renderPixels(area, drawScale, style);
        if (image.isNull())
            throw failed(&page, what);
        if (image.width() != int(width) || image.height() != int(height))
            throw notShown();
        return image;
    };
    const QImage before = draw(*sourcePage, pageScale, {}, "the original can't be drawn");
    const QImage stamp = draw(*overlayPage, scale, { true, true }, "the stamp");
    const QImage after = draw(*writtenPage, pageScale, {}, "the copy can't be drawn");
    return countPixels(before, withStamp(before, stamp), after);
}

}  // namespace qw
