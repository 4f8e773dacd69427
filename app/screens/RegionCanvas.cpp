/*
 * Lets the user draw, resize and move the title-block box over a page, by mouse or by arrow keys.
 * The model holds the box as fractions of the page; a drag lives here in pixels from the page's
 * corner and reaches the model on release, while a key press changes the model directly. The
 * model's signals then bring the repaint and the news to assistive technologies. Painting, hit
 * testing and dragging all take their geometry from pageRect(), so they agree on where the page
 * lies.
 */
#include "app/screens/RegionCanvas.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ScreenStyle.h"
#include "core/reading/NormRect.h"
#include "platform/desktop/Announcements.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qw {

namespace {

// A page size outside the list of pages: a landscape sheet's shape.
const QSizeF kNoPage(3, 2);

// The page is one element. Its value, the box description, is also its description: Qt's Linux
// bridge carries no value text, and a screen reader reads a description with the element and
// again when it changes.
class RegionCanvasAccessible : public QAccessibleWidget {
public:
    explicit RegionCanvasAccessible(RegionCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Graphic)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        const auto* canvas = static_cast<RegionCanvas*>(widget());
        if (t == QAccessible::Value)
            return canvas->boxDescription();
        if (t == QAccessible::Description)
            return canvas->spokenDescription();
        if (t == QAccessible::Help)
            return canvas->keysHelp();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
};

// Qt offers each factory a class name and an object. The name and widget checks come before the
// cast, and null leaves other classes to other factories.
QAccessibleInterface* regionCanvasFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qw::RegionCanvas") && object && object->isWidgetType())
        return new RegionCanvasAccessible(static_cast<RegionCanvas*>(object));
    return nullptr;
}

// Rounds to the nearest whole, halves away from zero: 0.125 becomes 12.5 and then 13.
int wholePercent(double fraction)
{
    return static_cast<int>(std::round(fraction * 100));
}

// Corners first: on a small box they win over the middles of the edges they crowd.
constexpr RegionCanvas::Handle kHandles[] = { RegionCanvas::Handle::topLeft,
    RegionCanvas::Handle::topRight, RegionCanvas::Handle::bottomRight,
    RegionCanvas::Handle::bottomLeft, RegionCanvas::Handle::top, RegionCanvas::Handle::right,
    RegionCanvas::Handle::bottom, RegionCanvas::Handle::left };

// Opposite corners resize along the same diagonal and so share a cursor.
Qt::CursorShape handleCursor(RegionCanvas::Handle handle)
{
    using H = RegionCanvas::Handle;
    switch (handle) {
    case H::topLeft:
    case H::bottomRight:
        return Qt::SizeFDiagCursor;
    case H::topRight:
    case H::bottomLeft:
        return Qt::SizeBDiagCursor;
    case H::top:
    case H::bottom:
        return Qt::SizeVerCursor;
    case H::left:
    case H::right:
        return Qt::SizeHorCursor;
    }
    return Qt::CrossCursor;
}

}  // namespace

RegionCanvas::RegionCanvas(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // A function-local static runs its initializer once, so further canvases don't install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(regionCanvasFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("regionCanvas"));
    setMinimumSize(200, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);  // the cursor shows when it is over a handle
    setFocusPolicy(Qt::StrongFocus);
    // Taking the current note as already said keeps a later imagesChanged from posting the same
    // reason again. The direct call at the end of the constructor sets the first name and note.
    auto relabel = [this] {
        setAccessibleName(tr("Page %1. Drag to draw the title-block box.")
                              .arg(m_model->regionPage() + 1));
        m_undrawnSaid = undrawnNote();
        update();
    };
    connect(model, &AppModel::regionPageChanged, this, relabel);
    connect(model, &AppModel::pageSizesChanged, this, relabel);
    connect(model, &AppModel::regionChanged, this, [this] {
        update();
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        // Said while the user works on the box here, by the keys.
        if (hasFocus())
            Announcements::announce(boxDescription(), this);
    });
    connect(&model->images(), &PageImages::imagesChanged, this, [this] {
        update();
        // A page found undrawn is said, once.
        const QString undrawn = undrawnNote();
        // The note also differs when a reason goes away. That change is posted too, and it clears
        // the memory, so the same reason coming back is posted anew.
        if (undrawn != m_undrawnSaid) {
            m_undrawnSaid = undrawn;
            QAccessibleEvent event(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    });
    relabel();
}

// The smaller of the two scales fits both sides, and the spare space is split evenly. A 300 x 200
// page in a 600 x 600 space has scales 2 and 3; it takes 2, is shown at 600 x 400 and starts 100
// down.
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
    // A page whose size couldn't be had is shown at a nominal one, so why it isn't drawn shows.
    const QSizeF size = page >= 0 && page < static_cast<int>(sizes.size())
            && !sizes[static_cast<std::size_t>(page)].isEmpty()
        ? sizes[static_cast<std::size_t>(page)]
        : kNoPage;
    // The margin gives room around the page for the focus ring and for the outer halves of handles
    // that sit on the page's edge.
    const QRectF space = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    return fitPage(size, space);
}

// Gives the positions of the edges, not the size: x 0.1 with width 0.25 reads as from 10% to 35%
// across.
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

QString RegionCanvas::keysHelp()
{
    return tr("Arrow keys move the box. Shift with the arrow keys makes it wider, narrower, taller "
              "or shorter.");
}

// Empty when the model gives no reason for the page. The callers test for that to choose between
// the reason and their ordinary text.
QString RegionCanvas::undrawnNote() const
{
    const std::optional<PageUndrawn> undrawn = m_model->images().undrawn(m_model->regionPage());
    return undrawn ? undrawnText(*undrawn) : QString();
}

// The reason a page isn't drawn comes first, so it is heard before the box and the keys.
QString RegionCanvas::spokenDescription() const
{
    const QString undrawn = undrawnNote();
    return (undrawn.isEmpty() ? QString() : undrawn + QLatin1Char(' ')) + boxDescription()
        + QStringLiteral(". ") + keysHelp();
}

// QRectF's right and bottom are the true edges, x + width and y + height, so the handles are
// centred exactly on the outline. The result is in whatever coordinates the box is in.
QPointF RegionCanvas::handlePoint(const QRectF& box, Handle handle)
{
    switch (handle) {
    case Handle::topLeft:
        return box.topLeft();
    case Handle::top:
        return { box.center().x(), box.top() };
    case Handle::topRight:
        return box.topRight();
    case Handle::right:
        return { box.right(), box.center().y() };
    case Handle::bottomRight:
        return box.bottomRight();
    case Handle::bottom:
        return { box.center().x(), box.bottom() };
    case Handle::bottomLeft:
        return box.bottomLeft();
    case Handle::left:
        return { box.left(), box.center().y() };
    }
    return box.center();
}

// Each handle answers in a square reaching kHandleReach to every side of its centre. Where squares
// overlap, the first in kHandles wins. The box and the point must be in the same coordinates.
std::optional<RegionCanvas::Handle> RegionCanvas::handleAt(const QRectF& box, const QPointF& point)
{
    for (const Handle handle : kHandles) {
        const QPointF centre = handlePoint(box, handle);
        if (std::abs(point.x() - centre.x()) <= kHandleReach
            && std::abs(point.y() - centre.y()) <= kHandleReach)
            return handle;
    }
    return std::nullopt;
}

// In widget coordinates, to compare with mouse positions. Painting and dragging work from the
// page's corner instead and leave out the translation.
std::optional<QRectF> RegionCanvas::shownBox() const
{
    const std::optional<NormRect> rect = m_model->regionRect();
    if (!rect)
        return std::nullopt;
    const QRectF page = pageRect();
    return rect->scaled(page.size()).translated(page.topLeft());
}

void RegionCanvas::updateCursor(const QPointF& at)
{
    const std::optional<QRectF> box = shownBox();
    const std::optional<Handle> handle = box ? handleAt(*box, at) : std::nullopt;
    setCursor(handle ? handleCursor(*handle) : Qt::CrossCursor);
}

// Also changes coordinates, from the widget's to the page's corner. With a 400 x 300 page at (20,
// 20), the point (500, 100) becomes (400, 80): the pointer may leave the page, but the box's edge
// stops at its border.
QPointF RegionCanvas::clampToPage(const QPointF& point) const
{
    const QRectF page = pageRect();
    return { std::clamp(point.x() - page.x(), 0.0, page.width()),
        std::clamp(point.y() - page.y(), 0.0, page.height()) };
}

void RegionCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<QRectF> box = shownBox();
    // Handles are tried before the page test, because half of a handle on the page's edge lies
    // outside the page and must still take the press.
    m_resizing = box ? handleAt(*box, event->position()) : std::nullopt;
    if (!m_resizing && !pageRect().contains(event->position()))
        return;
    // Stored from the page's corner, the same coordinates clampToPage() gives the pointer during
    // the drag.
    if (m_resizing)
        m_resizeFrom = box->translated(-pageRect().topLeft());
    // A set m_pressAt marks a press in progress: moves then drag rather than update the cursor,
    // and the arrow keys leave the box alone.
    m_pressAt = clampToPage(event->position());
    // The unclamped position is kept to measure how far the pointer has really moved, which
    // clamping would shorten beyond the page.
    m_pressWidget = event->position();
    m_dragging = false;
}

void RegionCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt) {
        updateCursor(event->position());
        return;
    }
    // Until the pointer has gone far enough there is no drag rectangle, so a plain click changes
    // nothing. Once passed, the threshold isn't tested again, and the drag may come back close to
    // its start.
    if (!m_dragging) {
        const QPointF moved = event->position() - m_pressWidget;
        if (std::hypot(moved.x(), moved.y()) < kMinDragDistance)
            return;
        m_dragging = true;
    }
    const QPointF now = clampToPage(event->position());
    if (m_resizing) {
        // The handle's edges follow the pointer; the others stay. Crossing over turns the box.
        qreal left = m_resizeFrom.left(), top = m_resizeFrom.top();
        qreal right = m_resizeFrom.right(), bottom = m_resizeFrom.bottom();
        const Handle h = *m_resizing;
        if (h == Handle::topLeft || h == Handle::left || h == Handle::bottomLeft)
            left = now.x();
        if (h == Handle::topRight || h == Handle::right || h == Handle::bottomRight)
            right = now.x();
        if (h == Handle::topLeft || h == Handle::top || h == Handle::topRight)
            top = now.y();
        if (h == Handle::bottomLeft || h == Handle::bottom || h == Handle::bottomRight)
            bottom = now.y();
        // Every move starts over from the box as it was at the press, so the handle keeps its
        // edges after crossing. With edges at 100 and 200, pulling the left one to 250 gives a box
        // from 200 to 250.
        m_dragRect = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    } else {
        const QPointF start = *m_pressAt;
        m_dragRect = QRectF(std::min(start.x(), now.x()), std::min(start.y(), now.y()),
            std::abs(now.x() - start.x()), std::abs(now.y() - start.y()));
    }
    update();
}

void RegionCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    // Takes in the release position, which may differ from the last move. It has to run while the
    // press and resize state are still set.
    if (m_dragging)
        mouseMoveEvent(event);
    // Copied before the reset below, which ends the drag whether or not the box is kept.
    const std::optional<QRectF> drawn = m_dragRect;
    m_pressAt.reset();
    m_dragging = false;
    m_resizing.reset();
    m_dragRect.reset();
    // A rectangle too thin in either direction is dropped, and the model keeps the box it had.
    if (drawn && drawn->width() > kMinBoxPoints && drawn->height() > kMinBoxPoints) {
        const QRectF page = pageRect();
        // The rectangle and the page size are both in shown pixels, so their ratio is the same at
        // any widget size.
        m_model->setRegionRect(NormRect(*drawn, page.size()));
    }
    update();
}

void RegionCanvas::keyPressEvent(QKeyEvent* event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const std::optional<NormRect> box = m_model->regionRect();
    // Without a box, or during a mouse press, there is nothing for the keys to move, so the event
    // takes Qt's default path and may reach the parent.
    if (!box || m_pressAt) {
        QWidget::keyPressEvent(event);
        return;
    }
    NormRect next = *box;
    if (event->modifiers() & Qt::ShiftModifier) {
        // The top-left corner stays; the right and bottom edges move.
        next.width = std::clamp(box->width + dx * kKeyStep, NormRect::kMinSize,
            std::max(NormRect::kMinSize, 1 - box->x));
        next.height = std::clamp(box->height + dy * kKeyStep, NormRect::kMinSize,
            std::max(NormRect::kMinSize, 1 - box->y));
    } else {
        // The box keeps its size and stops at the page's edges.
        next.x = std::clamp(box->x + dx * kKeyStep, 0.0, std::max(0.0, 1 - box->width));
        next.y = std::clamp(box->y + dy * kKeyStep, 0.0, std::max(0.0, 1 - box->height));
    }
    // At a limit the box comes out unchanged and the model isn't told. The key is still accepted,
    // so it doesn't pass on to a parent.
    if (next != *box)
        m_model->setRegionRect(next);
    event->accept();
}

void RegionCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void RegionCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void RegionCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF page = pageRect();
    // From here on the origin is the page's corner, so m_dragRect and the scaled box can be drawn
    // without an offset.
    painter.translate(page.topLeft());
    const QRectF local(QPointF(0, 0), page.size());

    painter.fillRect(local, Qt::white);
    const QImage image
        = m_model->images().image(m_model->regionPage(), std::nullopt, PageImages::kEditorPixels);
    if (!image.isNull()) {
        painter.drawImage(local, image);
    } else if (const QString undrawn = undrawnNote(); !undrawn.isEmpty()) {
        ScreenStyle::drawUndrawnPage(painter, local, palette(), undrawn);
    } else {
        // Still rendering: a quiet note in the middle of the white page.
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(local, Qt::AlignCenter, tr("Drawing the page…"));
    }

    // A drag in progress hides the model's box, which stays as it was until the release.
    std::optional<QRectF> box = m_dragRect;
    if (!box) {
        if (const std::optional<NormRect> rect = m_model->regionRect())
            box = rect->scaled(page.size());
    }
    if (box) {
        QPainterPath dim;
        // Under the odd-even rule the box's inside is enclosed twice and left clear, so the shade
        // falls on the rest of the page.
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
        // Moving in by half the pen's width keeps the whole line inside the box.
        painter.drawRect(box->adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2));

        // Handles on the box in place and on a box being resized; not on a new one being drawn.
        if (!m_dragRect || m_resizing) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::white);
            for (const Handle handle : kHandles) {
                const QPointF centre = handlePoint(*box, handle);
                painter.drawRect(QRectF(centre.x() - kHandleSize / 2, centre.y() - kHandleSize / 2,
                    kHandleSize, kHandleSize));
            }
        }
    }

    QPen edge(palette().color(QPalette::Mid), 1);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(local.adjusted(0.5, 0.5, -0.5, -0.5));

    if (hasFocus()) {
        // The keyboard works on the box: ring the page, outside the handles' reach.
        QPen ring(palette().color(QPalette::Highlight), 2);
        painter.setPen(ring);
        // A handle reaches half its size plus 0.75 of its own outline past the page. The ring's
        // inner side lies 3 - 1 = 2 past that half size, which leaves 1.25 between them.
        const qreal out = kHandleSize / 2 + 3;
        painter.drawRoundedRect(local.adjusted(-out, -out, out, out), 4, 4);
    }
}

}  // namespace qw
