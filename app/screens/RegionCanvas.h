#pragma once

#include <QRectF>
#include <QWidget>

#include <optional>

class AppModel;
struct NormRect;

namespace qw {

// The shown page with the title-block box on it; dragging on the page draws a new box. The only
// state it keeps is the box being dragged.
class RegionCanvas : public QWidget {
    Q_OBJECT
public:
    // A drag must move this far before it draws, and a box must be wider and higher than
    // kMinBoxPoints (in the displayed page's points) to be kept.
    static constexpr qreal kMinDragDistance = 4;
    static constexpr qreal kMinBoxPoints = 8;
    static constexpr qreal kPadding = 16;

    RegionCanvas(AppModel* model, QWidget* parent = nullptr);

    // The displayed page inside the widget: the page's size fitted into `space`, centred.
    static QRectF fitPage(const QSizeF& page, const QRectF& space);
    // The displayed page in this widget's coordinates.
    QRectF pageRect() const;
    std::optional<QRectF> dragRect() const { return m_dragRect; }
    // The box as spoken: "No box yet" or "Box from 72% to 99% across and 70% to 99% down".
    QString boxDescription() const;
    static QString describeBox(const std::optional<NormRect>& box);

    QSize sizeHint() const override { return { 800, 560 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF clampToPage(const QPointF& point) const;  // widget -> page points, clamped

    AppModel* m_model;
    std::optional<QPointF> m_pressAt;  // page points
    QPointF m_pressWidget;  // widget points, for the drag's distance
    bool m_dragging = false;
    std::optional<QRectF> m_dragRect;  // page points, while a drag is in progress
};

}  // namespace qw
