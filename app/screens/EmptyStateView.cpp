/*
 * Builds the screen that invites the user to open a plan set, and paints a dashed outline around
 * it. The constructor lays out one centred column of symbol, title, description, buttons and
 * privacy note; the buttons, and Return through the first of them, call the model directly. The
 * only state that changes afterwards is m_targeted: setTargeted() stores it and asks for a
 * repaint, and paintEvent() takes its colour from outlineColor().
 */
#include "app/screens/EmptyStateView.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qw {

namespace {

constexpr int kSpacing = 18;
constexpr int kPadding = 40;
constexpr int kTextWidth = 560;
constexpr int kSymbolSize = 54;
// Must stay below kPadding: the line covers 24 to 26 pixels from the edge and the content starts
// at 40, which leaves 14 between them.
constexpr int kOutlineInset = 24;
constexpr qreal kOutlineRadius = 18;
constexpr qreal kOutlineWidth = 2;

}  // namespace

EmptyStateView::EmptyStateView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // This stretch and the equal one at the end share the spare height, which keeps the column in
    // the middle.
    layout->addStretch(1);

    auto* symbol = new Symbols::Decoration(Symbols::pixmap(QStringLiteral("three-sheets"),
        kSymbolSize, palette().color(QPalette::Highlight), devicePixelRatioF()), this);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* title = new QLabel(tr("Drop a plan set PDF here"), this);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(ScreenStyle::screenTitleFont(font(), QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto* description = new QLabel(
        tr("%1 reads each sheet’s number and title from its title block, lets you check every "
           "one, then saves one PDF per sheet, named the way you choose, with a sheet index.")
            .arg(appDisplayName()),
        this);
    description->setObjectName(QStringLiteral("emptyDescription"));
    // Plain text, so that a name put in for %1 is shown as written and never read as markup.
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    // A wrapped label in a centring layout would get its one-line width: give it the full one.
    description->setFixedWidth(kTextWidth);
    // Measured after word wrap and width are set, since both decide the number of lines; as a
    // minimum it keeps the layout from cutting lines off in a low window.
    description->setMinimumHeight(description->heightForWidth(kTextWidth));
    ScreenStyle::makeSecondary(description);
    layout->addWidget(description, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_open = new QPushButton(tr("Open Plan Set…"), this);
    m_open->setAccessibleName(m_open->text());
    m_open->setDefault(true);
    m_sample = new QPushButton(tr("Try a Sample Set"), this);
    m_sample->setAccessibleName(m_sample->text());
    // Keeps this button from taking over the default role when it gets the focus in a dialog.
    m_sample->setAutoDefault(false);
    for (QPushButton* button : { m_open, m_sample }) {
        button->setMinimumHeight(ScreenStyle::kLargeControlHeight);
        button->setFont(ScreenStyle::largeControlFont(font()));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // addLayout() takes no alignment, and setAlignment() only finds a layout that has already been
    // added, so this order matters.
    layout->setAlignment(buttons, Qt::AlignHCenter);
    // The model is used at the click, not copied, so it must still exist for as long as the
    // buttons can be pressed.
    connect(m_open, &QPushButton::clicked, this, [this] { m_model->chooseAndOpen(); });
    connect(m_sample, &QPushButton::clicked, this, [this] { m_model->openSample(); });
    // Return presses the default button, as in a dialog.
    for (const QKeySequence& key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        // Qt tells the main Return key from the keypad's Enter, hence two shortcuts. They work
        // anywhere in the window, without the focus on the button, and click() does nothing while
        // the button is disabled.
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, m_open, &QPushButton::click);
    }

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    // One line's height in the note's own font, so that the shield is as tall as a line of the
    // text beside it.
    const int callout = QFontMetrics(ScreenStyle::smallFont(font())).height();
    auto* shield = new Symbols::Decoration(Symbols::pixmap(QStringLiteral("privacy-shield"),
        callout, ScreenStyle::secondaryColor(palette()), devicePixelRatioF()), this);
    shield->setAlignment(Qt::AlignTop);
    auto* privacy = new QLabel(tr("Works with PDFs from any CAD program or platform. Scanned sets "
                                  "are read with text recognition on this computer. Your set "
                                  "never leaves it."),
        this);
    privacy->setObjectName(QStringLiteral("emptyPrivacy"));
    privacy->setTextFormat(Qt::PlainText);
    privacy->setWordWrap(true);
    privacy->setAlignment(Qt::AlignCenter);
    privacy->setFont(ScreenStyle::smallFont(font()));
    // Shield, gap and text together are as wide as the description: with a 16 pixel shield, 560 -
    // 16 - 6 leaves 538 for the text. The font is set first because the height measured next
    // depends on it.
    privacy->setFixedWidth(kTextWidth - callout - footer->spacing());
    privacy->setMinimumHeight(privacy->heightForWidth(privacy->width()));
    ScreenStyle::makeSecondary(privacy);
    footer->addWidget(shield, 0, Qt::AlignTop);
    footer->addWidget(privacy);
    layout->addLayout(footer);
    layout->setAlignment(footer, Qt::AlignHCenter);

    layout->addStretch(1);
}

void EmptyStateView::setTargeted(bool targeted)
{
    // Repeated calls with the same value cause no repaint.
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    update();
}

// Read from the palette at each paint, so a changed palette shows at the next one.
QColor EmptyStateView::outlineColor() const
{
    if (m_targeted)
        return palette().color(QPalette::Highlight);
    QColor faint = ScreenStyle::secondaryColor(palette());
    faint.setAlphaF(0.35f);
    return faint;
}

void EmptyStateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked inside its border: the pen's middle runs half a line width in from the edge.
    const qreal half = kOutlineWidth / 2;
    // In a widget 800 wide the pen's middle runs from x = 25 to 775, and the stroke's outer edge
    // lies exactly kOutlineInset from the border.
    const QRectF outline = QRectF(rect()).adjusted(kOutlineInset + half, kOutlineInset + half,
        -kOutlineInset - half, -kOutlineInset - half);
    QPen pen(outlineColor(), kOutlineWidth);
    // Gives 4 and 3 line widths, which is 8 and 6 pixels at a width of 2, line caps aside;
    // dividing by the width keeps these lengths when the width changes.
    pen.setDashPattern({ 8 / kOutlineWidth, 6 / kOutlineWidth });  // in line widths
    pen.setMiterLimit(10);
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius belongs to the pen's middle: 17 there gives the stroke's outer edge the full 18.
    painter.drawRoundedRect(outline, kOutlineRadius - half, kOutlineRadius - half);
}

}  // namespace qw
