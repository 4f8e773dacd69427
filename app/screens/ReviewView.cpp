/*
 * Lays out the review screen and keeps its header in step with the model. Clicks in the header go
 * straight to the model; its recordsChanged and filterChanged signals come back to refresh, which
 * reads the figures anew and sets texts, picked segment and enabled buttons from them. The header
 * keeps no counts of its own, so a click changes nothing but the segments until the model signals.
 * ReviewView hands one model to the header, table, inspector and export sheets and does not
 * connect them to one another.
 */
#include "app/screens/ReviewView.h"

#include "app/model/AppModel.h"
#include "app/screens/ExportSheets.h"
#include "app/screens/InspectorView.h"
#include "app/screens/ReviewStyle.h"
#include "app/screens/ReviewTable.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/SegmentedPicker.h"
#include "app/screens/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace qw {

namespace {

// The icon is coloured once, from the parent's button-text colour at the time of the call.
QPushButton* symbolButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setIcon(Symbols::icon(symbol, parent->palette().color(QPalette::ButtonText)));
    return button;
}

}  // namespace

ReviewHeader::ReviewHeader(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("reviewHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("setName"));
    // A set name holding characters that look like markup is shown as it stands.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(ReviewStyle::semiboldFont(font()));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("counts"));
    m_counts->setFont(ScreenStyle::smallFont(font()));
    ScreenStyle::makeSecondary(m_counts);
    first->addWidget(m_name, 0, Qt::AlignBaseline);
    first->addWidget(m_counts, 0, Qt::AlignBaseline);
    first->addStretch(1);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    // Segment 1 is retitled with the real count by refresh; the 0 here only fills the place until
    // the constructor's last line.
    m_filter = new SegmentedPicker(tr("Show"), { tr("All"), tr("To Check (%1)").arg(0), tr("Left Out") }, this);
    m_filter->setObjectName(QStringLiteral("filterPicker"));
    m_filter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The segment number indexes kAllFilters, while refresh turns the filter's enum value back
    // into a segment number. The titles, kAllFilters and the enum must therefore keep one order,
    // or a click would light another segment than the one picked.
    connect(m_filter, &SegmentedPicker::picked, this, [this](int segment) {
        m_model->setFilter(AppModel::kAllFilters[segment]);
    });
    m_next = symbolButton(tr("Next to Check"), QStringLiteral("circle-arrow-down"), this);
    m_next->setObjectName(QStringLiteral("nextToCheck"));
    m_next->setToolTip(tr("Selects the next sheet that needs a look (Ctrl+J)."));
    connect(m_next, &QPushButton::clicked, this, [this] { m_model->nextToReview(); });
    m_region = symbolButton(tr("Title Block…"), QStringLiteral("dashed-box"), this);
    m_region->setObjectName(QStringLiteral("titleBlock"));
    m_region->setToolTip(tr("Change the title-block box and read the set again."));
    connect(m_region, &QPushButton::clicked, this, [this] { m_model->adjustRegion(); });
    m_export = new QPushButton(tr("Export Sheets…"), this);
    m_export->setObjectName(QStringLiteral("exportSheets"));
    m_export->setIcon(Symbols::icon(QStringLiteral("export"),
        palette().color(QPalette::HighlightedText)));
    ReviewStyle::makeProminent(m_export);
    connect(m_export, &QPushButton::clicked, this, [this] { m_model->exportAll(); });
    second->addWidget(m_filter);
    second->addWidget(m_next);
    second->addStretch(1);
    second->addWidget(m_region);
    second->addWidget(m_export);
    column->addLayout(second);

    // The braced list compiles only because both signals have the same member-pointer type; a
    // signal with other parameters needs a connect of its own.
    for (auto signal : { &AppModel::recordsChanged, &AppModel::filterChanged })
        connect(model, signal, this, &ReviewHeader::refresh);
    connect(model, &AppModel::setNameChanged, this, &ReviewHeader::showName);
    // Fills the header without waiting for a first signal. Both calls use the child widgets, so
    // they come after all of those are made.
    showName();
    refresh();
}

// Works from its arguments alone, so it can be called without a header. The counts go in through
// %n, which lets a translation choose the plural form. The finished parts are put in by one arg
// call, which doesn't search inserted text for further place markers. With 12, 10 and 0 the line
// ends in "nothing flagged" instead of a zero count.
QString ReviewHeader::countsText(int pages, int exportable, int toCheck)
{
    const QString pagesText = tr("%n pages", nullptr, pages);
    const QString exportText = tr("%n sheets to export", nullptr, exportable);
    if (toCheck != 0)
        //: The counts line: "5 pages", "4 sheets to export", "1 to check".
        return tr("%1 · %2 · %3").arg(pagesText, exportText, tr("%n to check", nullptr, toCheck));
    //: The counts line when nothing needs a look: "5 pages", "4 sheets to export".
    return tr("%1 · %2 · nothing flagged").arg(pagesText, exportText);
}

// The counts text must be set before showName, which measures that label to find the room left for
// the name. Setting the current segment emits no picked signal, so a filter change coming from the
// model isn't sent back to it.
void ReviewHeader::refresh()
{
    const int toCheck = m_model->reviewCount();
    const int exportable = m_model->exportableCount();
    QString counts = countsText(static_cast<int>(m_model->records().size()), exportable, toCheck);
    const auto unread = std::count_if(m_model->records().begin(), m_model->records().end(),
        [](const SheetRecord& r) { return r.unread.has_value(); });
    if (unread > 0)
        //: Added to the counts line when pages could not be read: "2 pages could not be read".
        counts += QStringLiteral(" · ") + tr("%n pages could not be read", nullptr, int(unread));
    m_counts->setText(counts);
    showName();
    m_filter->setTitle(1, tr("To Check (%1)").arg(toCheck));
    m_filter->setCurrent(static_cast<int>(m_model->filter()));
    // With nothing to check, or nothing to export, the matching button is greyed out.
    m_next->setEnabled(toCheck > 0);
    m_export->setEnabled(exportable > 0);
}

// Elides the model's full name, not the text already shown, so letters come back when room grows.
// The room is the width less the two 16-pixel side margins, the 10-pixel gap and the counts: 660
// wide with counts of 200 leaves 418. A header narrower than that sum gives 0, not a negative
// width. The tooltip keeps the whole name.
void ReviewHeader::showName()
{
    const QString name = m_model->setName();
    m_name->setToolTip(name);
    // One line, shortened in the middle to what the counts leave.
    const int room = width() - 32 - 10 - m_counts->sizeHint().width();
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, qMax(0, room)));
}

// The room for the name depends on the width, so the name is elided again on a resize; the counts
// don't change with it.
void ReviewHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showName();
}

ReviewView::ReviewView(AppModel* model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle stops at a side's minimum width instead of folding that side away.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    auto* left = new QWidget(m_splitter);
    left->setMinimumWidth(kTableMinWidth);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ReviewHeader(model, left);
    auto* line = new QFrame(left);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_table = new ReviewTable(model, left);
    column->addWidget(m_header);
    column->addWidget(line);
    // The table takes all spare height; the header and the line keep their own.
    column->addWidget(m_table, 1);

    m_inspector = new InspectorView(model, m_splitter);
    m_inspector->setMinimumWidth(kInspectorMinWidth);
    m_inspector->setMaximumWidth(kInspectorMaxWidth);
    // These two calls settle the order, left side at 0 and inspector at 1, which the stretch
    // factors and sizes below go by.
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_inspector);
    // Width gained by the window goes to the table side, and the inspector keeps what the user
    // gave it.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The sizes act as shares of the real width, not as fixed pixels: about 1350 across gives the
    // inspector its ideal 350. Its minimum and maximum, 320 and 460, still bound the result.
    m_splitter->setSizes({ 1000, kInspectorIdealWidth });

    m_sheets = new ExportSheets(model, this);
}

}  // namespace qw
