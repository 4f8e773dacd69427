#include "app/screens/RegionCanvas.h"

#include "app/model/AppModel.h"
#include "core/reading/NormRect.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qw {

namespace {

// A page size outside the list of pages: a landscape sheet's shape.
const QSizeF kNoPage(3, 2);

class RegionCanvasAccessible : public QAccessibleWidget {
public:
    explicit RegionCanvasAccessible(RegionCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Graphic)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<RegionCanvas*>(widget())->boxDescription();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
};

QAccessibleInterface* regionCanvasFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qw::RegionCanvas") && object && object->isWidgetType())
        return new RegionCanvasAccessible(static_cast<RegionCanvas*>(object));
    return nullptr;
}

int wholePercent(double fraction)
{
    return static_cast<int>(std::round(fraction * 100));
}

}  // namespace

RegionCanvas::RegionCanvas(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    static const bool installed = [] {
        QAccessible::installFactory(regionCanvasFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("regionCanvas"));
    setMinimumSize(200, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
    auto relabel = [this] {
        setAccessibleName(tr("Page %1. Drag to draw the title-block box.")
                              .arg(m_model->regionPage() + 1));
        update();
    };
    connect(model, &AppModel::regionPageChanged, this, relabel);
    connect(model, &AppModel::pageSizesChanged, this, relabel);
    connect(model, &AppModel::regionChanged, this, [this] {
        update();
        QAccessibleValueChangeEvent event(this, boxDescription());
        QAccessible::updateAccessibility(&event);
    });
    connect(&model->images(), &PageImages::imagesChanged, this, qOverload<>(&QWidget::update));
    relabel();
}

QRectF RegionCanvas::fitPage(const QSizeF& page, const QRectF& space)
{
    const qreal w = space.width();
    const qreal h = space.height();
    // A page dimension of a point or less would blow the scale up: that side then doesn't limit.
    const qreal sx = page.width() > 1 ? w / page.width() : w;
    const qreal sy = page.height() > 1 ? h / page.height() : h;
    const qreal s = std::min(sx, sy);
    const QSizeF shown(page.width() * s, page.height() * s);
    return QRectF(space.x() + (w - shown.width()) / 2, space.y() + (h - shown.height()) / 2,
        shown.width(), shown.height());
}

QRectF RegionCanvas::pageRect() const
{
    const auto& sizes = m_model->pageSizes();
    const int page = m_model->regionPage();
    const QSizeF size = page >= 0 && page < static_cast<int>(sizes.size())
        ? sizes[static_cast<std::size_t>(page)]
        : kNoPage;
    const QRectF space = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    return fitPage(size, space);
}

QString RegionCanvas::describeBox(const std::optional<NormRect>& box)
{
    if (!box)
        return tr("No box yet");
    return tr("Box from %1% to %2% across and %3% to %4% down")
        .arg(wholePercent(box->x))
        .arg(wholePercent(box->x + box->width))
        .arg(wholePercent(box->y))
        .arg(wholePercent(box->y + box->height));
}

QString RegionCanvas::boxDescription() const
{
    return describeBox(m_model->regionRect());
}

QPointF RegionCanvas::clampToPage(const QPointF& point) const
{
    const QRectF page = pageRect();
    return { std::clamp(point.x() - page.x(), 0.0, page.width()),
        std::clamp(point.y() - page.y(), 0.0, page.height()) };
}

void RegionCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pageRect().contains(event->position()))
        return;
    m_pressAt = clampToPage(event->position());
    m_pressWidget = event->position();
    m_dragging = false;
}

void RegionCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    if (!m_dragging) {
        const QPointF moved = event->position() - m_pressWidget;
        if (std::hypot(moved.x(), moved.y()) < kMinDragDistance)
            return;
        m_dragging = true;
    }
    const QPointF start = *m_pressAt;
    const QPointF now = clampToPage(event->position());
    m_dragRect = QRectF(std::min(start.x(), now.x()), std::min(start.y(), now.y()),
        std::abs(now.x() - start.x()), std::abs(now.y() - start.y()));
    update();
}

void RegionCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    if (m_dragging)
        mouseMoveEvent(event);
    const std::optional<QRectF> drawn = m_dragRect;
    m_pressAt.reset();
    m_dragging = false;
    m_dragRect.reset();
    if (drawn && drawn->width() > kMinBoxPoints && drawn->height() > kMinBoxPoints) {
        const QRectF page = pageRect();
        m_model->setRegionRect(NormRect(*drawn, page.size()));
    }
    update();
}

void RegionCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF page = pageRect();
    painter.translate(page.topLeft());
    const QRectF local(QPointF(0, 0), page.size());

    painter.fillRect(local, Qt::white);
    const QImage image
        = m_model->images().image(m_model->regionPage(), std::nullopt, PageImages::kEditorPixels);
    if (!image.isNull()) {
        painter.drawImage(local, image);
    } else {
        // Still rendering: a quiet note in the middle of the white page.
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(local, Qt::AlignCenter, tr("Drawing the page…"));
    }

    std::optional<QRectF> box = m_dragRect;
    if (!box) {
        if (const std::optional<NormRect> rect = m_model->regionRect())
            box = rect->scaled(page.size());
    }
    if (box) {
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(local);
        dim.addRect(*box);
        QColor shade(Qt::black);
        shade.setAlphaF(0.28f);
        painter.fillPath(dim, shade);

        constexpr qreal kLine = 2.5;
        QPen pen(palette().color(QPalette::Highlight), kLine);
        if (m_dragRect)
            pen.setDashPattern({ 6 / kLine, 4 / kLine });
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box->adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2));
    }

    QPen edge(palette().color(QPalette::Mid), 1);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(local.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace qw
