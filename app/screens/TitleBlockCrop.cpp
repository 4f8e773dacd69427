#include "app/screens/TitleBlockCrop.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ScreenStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qw {


TitleBlockCrop::TitleBlockCrop(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("titleBlockCrop"));
    setMinimumHeight(1);
    connect(&model->images(), &PageImages::imagesChanged, this, [this] {
        showUndrawn();
        update();
    });
    // Gives the accessible name, description and tooltip a first value before the owner sets a
    // box.
    setBox(0, NormRect::full());
}

void TitleBlockCrop::setBox(int page, const NormRect& rect)
{
    m_page = page;
    m_rect = rect;
    setAccessibleName(tr("Title block of page %1").arg(page + 1));
    showUndrawn();
    update();
}

void TitleBlockCrop::showUndrawn()
{
    const std::optional<PageUndrawn> undrawn = m_model->images().undrawn(m_page);
    const QString text = undrawn ? undrawnText(*undrawn) : QString();
    setAccessibleDescription(text);
    setToolTip(text);
}

void TitleBlockCrop::setFit(Fit fit)
{
    // An unchanged fit schedules no repaint; a changed one can also change the pixel length asked
    // of the cache.
    if (fit == m_fit)
        return;
    m_fit = fit;
    update();
}

// With a column 400 wide, aspect 5 would be 80 high, below the limit of 100, so it is wide; aspect
// 3.5 gives about 114 and stays whole.
TitleBlockCrop::Fit TitleBlockCrop::fitFor(int width, double aspect)
{
    // Written as a negation so that a NaN aspect is caught as well as zero and negative ones.
    if (!(aspect > 0) || width <= 0)
        return Fit::whole;
    // Scrolling is kept for pictures that would be much too low: a little low still shows whole.
    if (width / aspect < kReadableSize * 2.0 / 3.0)
        return Fit::wide;
    // At width 400 and aspect 0.3, the full height would be 1333, and capping it at 300 leaves a
    // picture 90 wide, under the limit of 150: tall. Aspect 0.6 leaves 180, so it stays whole.
    if (width / aspect > kMaxHeight && kMaxHeight * aspect < std::min(width / 2.0, double(kReadableSize)))
        return Fit::tall;
    return Fit::whole;
}

QSize TitleBlockCrop::pictureSize(Fit fit, int width, double aspect)
{
    if (!(aspect > 0))
        aspect = 1;
    switch (fit) {
    case Fit::wide:
        return { static_cast<int>(std::lround(kReadableSize * aspect)), kReadableSize };
    case Fit::tall:
        return { width, static_cast<int>(std::lround(width / aspect)) };
    case Fit::whole:
        break;
    }
    // The width stays the column's even when the height is capped: 400 at aspect 0.6 gives 400 by
    // 300, and contentRect centres the narrower picture in it.
    return { width, std::clamp(static_cast<int>(std::lround(width / aspect)), 1, kMaxHeight) };
}

double TitleBlockCrop::placeholderAspect(const NormRect& rect)
{
    return std::max(0.2, rect.width / std::max(0.01, rect.height)) * 1.5;
}

QRectF TitleBlockCrop::contentRect(const QRectF& frame, double aspect)
{
    QRectF limited = frame;
    if (limited.height() > kMaxHeight) {
        // setTop keeps the bottom edge where it is, so the height has to be set after it. A frame
        // from 0 to 500 becomes 100 to 400.
        limited.setTop(frame.center().y() - kMaxHeight / 2.0);
        limited.setHeight(kMaxHeight);
    }
    return ScreenStyle::fitAspect(limited, aspect);
}

void TitleBlockCrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage image = m_model->images().image(m_page, m_rect, pixels());
    const double aspect = image.isNull() || image.height() == 0
        ? placeholderAspect(m_rect)
        : double(image.width()) / image.height();
    const QRectF frame = QRectF(QWidget::rect()).adjusted(1, 1, -1, -1);
    // An upright strip scrolls, so its picture is as tall as it needs.
    const QRectF area = m_fit == Fit::tall ? ScreenStyle::fitAspect(frame, aspect)
                                           : contentRect(frame, aspect);
    painter.fillRect(area, Qt::white);
    const std::optional<PageUndrawn> undrawn = m_model->images().undrawn(m_page);
    // A picture in hand wins over a recorded reason for not drawing the page.
    if (image.isNull() && undrawn)
        ScreenStyle::drawUndrawnPage(painter, area, palette(), undrawnText(*undrawn));
    else if (image.isNull())
        ScreenStyle::drawImagePlaceholder(painter, area, palette());
    else
        painter.drawImage(area, image);
    QPainterPath border;
    border.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(border);
}

}  // namespace qw
