/*
 * Shows one page of the set at its own proportions and outlines the title-block box on it. The
 * page number and the model's page sizes decide the widget's height and the page's rectangle, and
 * the box and the painted image are both placed in that rectangle. Signals from the model bring
 * repaints, and a change of page or of page sizes also has the layout ask for the height again.
 */
#include "app/screens/PagePreview.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ScreenStyle.h"

#include <QPainter>

#include <algorithm>

namespace qw {

namespace {

// A page outside the set: a landscape sheet's shape.
const QSizeF kNoPage(3, 2);

}  // namespace

PagePreview::PagePreview(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("pagePreview"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The reason a page is undrawn can come or go with the images, so the tooltip and description
    // are refreshed along with the picture.
    connect(&model->images(), &PageImages::imagesChanged, this, [this] {
        showUndrawn();
        update();
    });
    connect(model, &AppModel::regionChanged, this, qOverload<>(&QWidget::update));
    // The preferred height follows the page's proportions, so new sizes need a new layout as well
    // as a repaint.
    connect(model, &AppModel::pageSizesChanged, this, [this] {
        updateGeometry();
        update();
    });
    setPage(0);
}

// Pages count from 0 here and from 1 in the spoken name.
void PagePreview::setPage(int page)
{
    m_page = page;
    setAccessibleName(tr("Page %1, with the title-block box outlined").arg(page + 1));
    showUndrawn();
    updateGeometry();
    update();
}

void PagePreview::showUndrawn()
{
    const std::optional<PageUndrawn> undrawn = m_model->images().undrawn(m_page);
    const QString text = undrawn ? undrawnText(*undrawn) : QString();
    setAccessibleDescription(text);
    setToolTip(text);
}

QSizeF PagePreview::pageSize() const
{
    const auto& sizes = m_model->pageSizes();
    // A page whose size couldn't be had is shown at a nominal one, so why it isn't drawn shows.
    return m_page >= 0 && m_page < static_cast<int>(sizes.size())
            && !sizes[static_cast<std::size_t>(m_page)].isEmpty()
        ? sizes[static_cast<std::size_t>(m_page)]
        : kNoPage;
}

// The nominal 3 x 2 page at width 300 gives 300 * 2 / 3 = 200. The lower bound of 1 keeps the
// division away from zero.
int PagePreview::heightForWidth(int width) const
{
    const QSizeF size = pageSize();
    return qRound(width * std::max(1.0, size.height()) / std::max(1.0, size.width()));
}

QSize PagePreview::sizeHint() const
{
    return { 300, heightForWidth(300) };
}

QRectF PagePreview::pageRect() const
{
    const QSizeF size = pageSize();
    return ScreenStyle::fitAspect(QRectF(rect()), size.width() / std::max(1.0, size.height()));
}

// The box is held as fractions of the page: x 0.5 on a page 300 wide that starts at 10 lands at 10
// + 0.5 * 300 = 160.
std::optional<QRectF> PagePreview::boxRect() const
{
    if (!m_model->region())
        return std::nullopt;
    const NormRect box = m_model->region()->rectFor(pageSize());
    const QRectF page = pageRect();
    return QRectF(page.x() + box.x * page.width(), page.y() + box.y * page.height(),
        box.width * page.width(), box.height * page.height());
}

void PagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF page = pageRect();
    painter.fillRect(page, Qt::white);
    const QImage image = m_model->images().image(m_page, std::nullopt, kPixels);
    const std::optional<PageUndrawn> undrawn = m_model->images().undrawn(m_page);
    // An image wins over a recorded reason; with neither, the placeholder stands in.
    if (image.isNull() && undrawn)
        ScreenStyle::drawUndrawnPage(painter, page, palette(), undrawnText(*undrawn));
    else if (image.isNull())
        ScreenStyle::drawImagePlaceholder(painter, page, palette());
    else
        painter.drawImage(page, image);
    if (const std::optional<QRectF> box = boxRect()) {
        // Drawn inside the box's frame, so a box on the page's edge stays in view.
        constexpr qreal kLine = 2;
        painter.setPen(QPen(palette().color(QPalette::Highlight), kLine, Qt::SolidLine,
            Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(box->adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2));
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    // Half a pixel inward centres the one-pixel line on the page's outermost pixels.
    painter.drawRect(page.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace qw
