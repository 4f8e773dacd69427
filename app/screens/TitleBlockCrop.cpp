#include "app/screens/TitleBlockCrop.h"

#include "app/model/AppModel.h"
#include "app/screens/ScreenStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qw {


TitleBlockCrop::TitleBlockCrop(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("titleBlockCrop"));
    setMinimumHeight(60);
    setMaximumHeight(kMaxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&model->images(), &PageImages::imagesChanged, this, qOverload<>(&QWidget::update));
    setBox(0, NormRect::full());
}

void TitleBlockCrop::setBox(int page, const NormRect& rect)
{
    m_page = page;
    m_rect = rect;
    setAccessibleName(tr("Title block of page %1").arg(page + 1));
    update();
}

double TitleBlockCrop::placeholderAspect(const NormRect& rect)
{
    return std::max(0.2, rect.width / std::max(0.01, rect.height)) * 1.5;
}

QRectF TitleBlockCrop::contentRect(const QRectF& frame, double aspect)
{
    QRectF limited = frame;
    if (limited.height() > kMaxHeight) {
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
    const QImage image = m_model->images().image(m_page, m_rect, kPixels);
    const double aspect = image.isNull() || image.height() == 0
        ? placeholderAspect(m_rect)
        : double(image.width()) / image.height();
    const QRectF area = contentRect(QRectF(QWidget::rect()).adjusted(1, 1, -1, -1), aspect);
    painter.fillRect(area, Qt::white);
    if (image.isNull())
        ScreenStyle::drawImagePlaceholder(painter, area, palette());
    else
        painter.drawImage(area, image);
    QPainterPath border;
    border.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(border);
}

}  // namespace qw
