/*
 * Builds the screen on which the title-block box is set: header, page canvas and page stepper in
 * one splitter pane, the sidebar in the other. Clicks and keys call the model or press a sidebar
 * button and do not touch the labels themselves. The model's signals then run showOrigin and
 * showPage, which read the model afresh and rewrite the header and the stepper. These two
 * functions use the widgets without null checks, so the constructor creates the widgets before it
 * connects or calls them.
 */
#include "app/screens/RegionEditorView.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/RegionCanvas.h"
#include "app/screens/RegionSidebar.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qw {

RegionEditorView::RegionEditorView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("regionEditor"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto* column = new QWidget(split);
    column->setMinimumWidth(640);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->setContentsMargins(16, 10, 16, 10);
    const int symbolSize = QFontMetrics(ScreenStyle::screenTitleFont(font())).height();
    auto* symbol = new Symbols::Decoration(Symbols::pixmap(QStringLiteral("dashed-box"),
        symbolSize, palette().color(QPalette::Highlight), devicePixelRatioF()), column);
    header->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(tr("Title block"), column);
    title->setTextFormat(Qt::PlainText);
    QFont headline = font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    texts->addWidget(title);
    m_origin = new QLabel(column);
    m_origin->setObjectName(QStringLiteral("originMessage"));
    m_origin->setTextFormat(Qt::PlainText);
    m_origin->setWordWrap(true);
    m_origin->setFont(ScreenStyle::smallFont(font()));
    ScreenStyle::makeSecondary(m_origin);
    texts->addWidget(m_origin);
    header->addLayout(texts, 1);
    stack->addLayout(header);

    auto* line = new QFrame(column);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    stack->addWidget(line);

    m_canvas = new RegionCanvas(model, column);
    stack->addWidget(m_canvas, 1);

    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(10);
    stepper->setContentsMargins(16, 0, 16, 12);
    const QColor ink = palette().color(QPalette::ButtonText);
    m_previous = new QToolButton(column);
    m_previous->setIcon(Symbols::icon(QStringLiteral("back"), ink));
    m_previous->setAccessibleName(tr("Previous page"));
    m_previous->setToolTip(m_previous->accessibleName());
    m_next = new QToolButton(column);
    m_next->setIcon(Symbols::icon(QStringLiteral("forward"), ink));
    m_next->setAccessibleName(tr("Next page"));
    m_next->setToolTip(m_next->accessibleName());
    m_page = new QLabel(column);
    m_page->setObjectName(QStringLiteral("pageText"));
    m_page->setTextFormat(Qt::PlainText);
    // Fixed-pitch digits keep the label's width from shifting between, say, page 2 and page 3, so
    // the forward button stays put.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    m_page->setFont(digits);
    stepper->addWidget(m_previous);
    stepper->addWidget(m_page);
    stepper->addWidget(m_next);
    stepper->addStretch(1);
    auto* hint = new QLabel(tr("Check a few pages: the same box is used on all of them."), column);
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(ScreenStyle::smallFont(ScreenStyle::smallFont(font())));
    ScreenStyle::makeSecondary(hint);
    stepper->addWidget(hint);
    stack->addLayout(stepper);

    m_sidebar = new RegionSidebar(model, split);
    // Both widgets are already children of the splitter; adding them again settles their order,
    // which the indexes 0 and 1 below depend on. The column takes the extra width and the sidebar
    // keeps its own.
    split->addWidget(column);
    split->addWidget(m_sidebar);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({ 1000, 340 });

    // On page 0 the maximum turns -1 back into 0, so no page before the first is asked for.
    connect(m_previous, &QToolButton::clicked, this,
        [this] { m_model->setRegionPage(std::max(m_model->regionPage() - 1, 0)); });
    connect(m_next, &QToolButton::clicked, this, [this] {
        // With 5 pages last is 4, so a step from page 4 stays at 4. With no pages last is -1, and
        // the outer maximum, applied after the minimum, still gives 0.
        const int last = static_cast<int>(m_model->pageSizes().size()) - 1;
        m_model->setRegionPage(std::max(std::min(m_model->regionPage() + 1, last), 0));
    });

    connect(model, &AppModel::regionOriginChanged, this, &RegionEditorView::showOrigin);
    connect(model, &AppModel::noticeChanged, this, &RegionEditorView::showOrigin);
    connect(model, &AppModel::regionPageChanged, this, &RegionEditorView::showPage);
    connect(model, &AppModel::pageSizesChanged, this, &RegionEditorView::showPage);
    // Signals report later changes, so the state the model is already in is shown by hand.
    showOrigin();
    showPage();
}

// Runs for keys that the focused child left unhandled, since Qt passes an ignored key event up to
// the parent.
void RegionEditorView::keyPressEvent(QKeyEvent* event)
{
    // Return reads the set, as a window's default button would; without a box it does nothing.
    // Taken here, where the focused control passes it on, rather than by a window shortcut: the
    // keys may reach a window that the desktop never made active, and such a shortcut then waits
    // for an activation that never comes.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Keypad Enter carries KeypadModifier, which is masked out above; Return with Shift or
        // Ctrl falls through. click() does nothing on a disabled button, and the sidebar disables
        // this one while the model has no region.
        m_sidebar->readButton()->click();
        event->accept();
        return;
    }
    // Esc goes back to the sheets where there are some, as its button's shortcut does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && m_sidebar->backButton()->isVisible() && m_sidebar->backButton()->isEnabled()) {
        m_sidebar->backButton()->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Takes an int because the header has just a forward declaration of AppModel, from which the
// nested enum cannot be named. showOrigin casts the enum to int and the switch casts it back.
QString RegionEditorView::originMessage(int origin)
{
    switch (static_cast<AppModel::RegionOrigin>(origin)) {
    case AppModel::RegionOrigin::remembered:
        return tr("This is the box saved for this set. Drag a new one if the title block moved.");
    case AppModel::RegionOrigin::suggested:
        return tr("The box was placed where the sheet numbers are. Check it covers the sheet "
                  "number and title, or drag a new box, then read the sheets.");
    case AppModel::RegionOrigin::notFound:
        return tr("No title block was found. Drag a box around the sheet number and title on "
                  "this page.");
    case AppModel::RegionOrigin::drawn:
        // Shares the text below with a value outside the enum, so the function has an answer for
        // every int.
        break;
    }
    return tr("Drag on the page to draw a box around the sheet number and title. It’s used on "
              "every page and kept for this set.");
}

// The first message that applies wins: unread samples, then the model's notice, then the text for
// the box's origin. In the unread message the page number is filled in before the reason, so a
// percent sign in the reason is not taken for a placeholder.
void RegionEditorView::showOrigin()
{
    // A search that found nothing says so here, where the box's state is shown, until the box
    // changes or the set does; one that could read none of its pages says that, and why.
    if (const auto& unread = m_model->samplesUnread()) {
        //: The box step's message when the search for the title block could read none of the
        //: pages it looks at: the first such page's number and why it couldn't be read.
        m_origin->setText(tr("None of the pages searched for the title block could be read (page "
                             "%1: %2). Drag a box around the sheet number and title on this page.")
                .arg(unread->page + 1)
                .arg(unreadReason(unread->why)));
        return;
    }
    const std::optional<QString>& notice = m_model->notice();
    m_origin->setText(
        notice ? *notice : originMessage(static_cast<int>(m_model->regionOrigin())));
}

// The model counts pages from 0 and the label from 1. Of 5 pages, page 4 reads "Page 5 of 5" and
// turns the forward button off, as 4 < 4 fails.
void RegionEditorView::showPage()
{
    const int pages = static_cast<int>(m_model->pageSizes().size());
    const int page = m_model->regionPage();
    m_page->setText(tr("Page %1 of %2").arg(page + 1).arg(pages));
    // Set along with the text, or a screen reader would go on announcing the earlier page.
    m_page->setAccessibleName(m_page->text());
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page < pages - 1);
}

}  // namespace qw
