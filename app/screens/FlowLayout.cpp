/*
 * Wraps items into rows with a single walk, arrange: heightForWidth runs it only to measure,
 * setGeometry runs it to place the items. Sharing the walk keeps the promised height and the drawn
 * rows in agreement.
 */
#include "app/screens/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace qw {

FlowLayout::FlowLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Deletes the layout items, not their widgets, which belong to the parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Hands the item over to the caller, who must delete it. The null past the end is what stops loops
// that call takeAt(0) until nothing is left.
QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest single item: anything wider wraps.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row, when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The gap goes between items only: three items 50 wide with spacing 6 give 50+6+50+6+50 =
        // 162.
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return { width + margins.left() + margins.right(), height + margins.top() + margins.bottom() };
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // Items in a row are centred on the row's height, like a horizontal box.
    QList<std::pair<QLayoutItem*, QRect>> row;
    // A row is placed only once it is complete, because centring needs its final height: beside an
    // item 30 high, one 20 high moves down 5.
    auto placeRow = [&] {
        for (auto& [item, place] : row) {
            place.moveTop(place.top() + (rowHeight - place.height()) / 2);
            item->setGeometry(place);
        }
        row.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // QRect::right() is x + width - 1, hence the + 1. In a width of 100 with spacing 6, two
        // items of 47 end at exactly 100 and share a row. The first item of a row is exempt, so no
        // row stays empty.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            if (apply)
                placeRow();
            x = area.x();
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        if (apply)
            row.append({ item, QRect(QPoint(x, y), size) });
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    if (apply)
        placeRow();
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace qw
