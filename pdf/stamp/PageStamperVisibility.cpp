// Every stamped page rendered from the written file must look like its source page with the
// overlay page drawn on top, over the area the overlay inks.
#include "platform/base/Cancelled.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampInk.h"
#include "pdf/stamp/StampWriter.h"
#include "platform/poppler/PopplerDocument.h"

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
    int k = 0;
    for (const auto& r : records) {
        if (stop())
            throw Cancelled();
        if (!shows(stampPixels(r, renderings)))
            throw ExactStampError::stampNotShown(r.page);
        ++k;
        if (progress)
            progress(k);
    }
}

bool PageStamper::shows(const Pixels& px)
{
    return px.changed < 8 || (px.changed <= 31 && px.mismatched < 5)
        || (px.changed > 31 && px.mismatched <= px.changed / 8);
}

PageStamper::Pixels PageStamper::stampPixels(const Stamped& r, Renderings& renderings)
{
    const auto notShown = [&r] { return ExactStampError::stampNotShown(r.page); };
    const auto& g = geometries[std::size_t(r.page)];
    if (!g)
        throw notShown();

    // One budget for every drawing of this page in the whole stamp; the renderer asks the
    // stamp's cancel probe and the budget while it draws.
    const auto deadline = std::chrono::steady_clock::now() + pageBudget;
    const auto outOfTime = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    const poppler::PageLimits limits { [this, outOfTime] { return stop() || outOfTime(); },
        std::chrono::duration_cast<std::chrono::milliseconds>(pageBudget) };
    for (auto* doc : { renderings.overlay.get(), renderings.source.get(), renderings.written.get() })
        doc->setLimits(limits);
    // A drawing that came back empty: stopped, out of time (the page is not drawn again), or
    // not drawable at all.
    const auto failed = [&](const char* what) -> ExactStampError {
        if (stop())
            throw Cancelled();
        if (outOfTime())
            return ExactStampError::tooMuchDrawing(r.page);
        return ExactStampError::mismatch(r.page, what);
    };

    const auto overlayPage = renderings.overlay->page(r.overlayPage);
    const auto sourcePage = renderings.source->page(r.page);
    const auto writtenPage = renderings.written->page(r.page);
    if (!overlayPage)
        throw failed("the stamp");
    if (!sourcePage)
        throw failed("the original can't be drawn");
    if (!writtenPage)
        throw failed("the copy can't be drawn");

    const auto ink = inkBounds(*overlayPage, g->visibleSize.width, g->visibleSize.height);
    if (overlayPage->unfinished())
        throw failed("the stamp");
    if (!ink)
        return {};
    const double k = std::clamp(
        std::sqrt(kTargetPixels / std::max(1.0, ink->width * ink->height)), kMinScale, kMaxScale);
    const double W = std::max(1.0, std::ceil(ink->width * k));
    const double H = std::max(1.0, std::ceil(ink->height * k));
    // A page with a huge user unit could ask for more than memory holds.
    if (W * H > double(kMaxPixels))
        throw notShown();

    // The inked area in pixels of the displayed page, origin top-left.
    const QRect area(int(std::lround(ink->x * k)),
        int(std::lround((g->visibleSize.height - ink->maxY()) * k)), int(W), int(H));
    // The renderer draws page units; the overlay's units are points times the user unit.
    const double pageScale = k * g->userUnit;
    const auto draw = [&](const poppler::Page& page, double scale, poppler::Page::PixelStyle style,
                          const char* what) {
        QImage image = page.renderPixels(area, scale, style);
        if (image.isNull())
            throw failed(what);
        if (image.width() != int(W) || image.height() != int(H))
            throw notShown();
        return image;
    };
    const QImage before = draw(*sourcePage, pageScale, {}, "the original can't be drawn");
    const QImage stamp = draw(*overlayPage, k, { true, true }, "the stamp");
    const QImage after = draw(*writtenPage, pageScale, {}, "the copy can't be drawn");
    QImage expected = before;
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, stamp);
    }

    Pixels out;
    for (int y = 0; y < int(H); ++y) {
        const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        const auto* a = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < int(W); ++x) {
            if (differ(b[x], e[x]))
                ++out.changed;
            if (differ(a[x], e[x]))
                ++out.mismatched;
        }
    }
    return out;
}

}  // namespace qw
