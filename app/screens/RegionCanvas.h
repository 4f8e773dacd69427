#pragma once

#include <QRectF>
#include <QWidget>

#include <optional>

namespace qw {

class AppModel;
struct NormRect;

// The shown page with the title-block box on it; dragging on the page draws a new box, dragging
// one of the box's handles resizes it, arrow keys move it and Shift with arrow keys resizes it.
// The only state it keeps is the box being dragged.
class RegionCanvas : public QWidget {
    Q_OBJECT
public:
    // A drag must move this far before it draws, and a box must be wider and higher than
    // kMinBoxPoints (in the displayed page's points) to be kept.
    static constexpr qreal kMinDragDistance = 4;
    static constexpr qreal kMinBoxPoints = 8;
    static constexpr qreal kPadding = 16;
    // One arrow key press moves or resizes the box by this fraction of the page.
    static constexpr double kKeyStep = 0.01;
    // Handles are drawn this wide and grabbed within kHandleReach of their centre.
    static constexpr qreal kHandleSize = 8;
    static constexpr qreal kHandleReach = 7;

    // The box's handles: its corners and the middles of its edges.
    enum class Handle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

    RegionCanvas(AppModel* model, QWidget* parent = nullptr);

    // The displayed page inside the widget: the page's size fitted into `space`, centred.
    static QRectF fitPage(const QSizeF& page, const QRectF& space);
    // The displayed page in this widget's coordinates.
    QRectF pageRect() const;
    std::optional<QRectF> dragRect() const { return m_dragRect; }
    // The box as spoken: "No box yet" or "Box from 72% to 99% across and 70% to 99% down".
    QString boxDescription() const;
    static QString describeBox(const std::optional<NormRect>& box);
    // What the arrow keys do, and the accessible description: the box, then the keys.
    static QString keysHelp();
    QString spokenDescription() const;
    // Why the shown page could not be drawn ("This page could not be drawn: …"); empty while it
    // may still be.
    QString undrawnNote() const;
    // Where a handle sits on `box` (any rectangle), and the handle within reach of `point`.
    static QPointF handlePoint(const QRectF& box, Handle handle);
    static std::optional<Handle> handleAt(const QRectF& box, const QPointF& point);
    // The model's box in this widget's coordinates, when there is one.
    std::optional<QRectF> shownBox() const;

    QSize sizeHint() const override { return { 800, 560 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointF clampToPage(const QPointF& point) const;  // widget -> page points, clamped
    void updateCursor(const QPointF& at);

    AppModel* m_model;
    std::optional<QPointF> m_pressAt;  // page points
    QPointF m_pressWidget;  // widget points, for the drag's distance
    bool m_dragging = false;
    std::optional<Handle> m_resizing;  // the handle pressed, for a resize instead of a new box
    QRectF m_resizeFrom;  // page points: the box when the handle was pressed
    std::optional<QRectF> m_dragRect;  // page points, while a drag is in progress
    QString m_undrawnSaid;  // the undrawn note screen readers were last told of
};

}  // namespace qw
