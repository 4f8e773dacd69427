/*
 * Draws the banner's offer as a row of icon, summary and buttons, and reports the user's decision
 * to the banner. A change of offer runs rebuild, which replaces the buttons and then has
 * fitSummary choose the longest text that fits beside them; a resize repeats only the fitting.
 * Clicks and shortcuts meet in trigger, which either passes a choice on or shows the notes. The
 * notes popover works on its own copy of the offer, and its install button ends in the same
 * `choose` call.
 */
#include "updatebanner/UpdateBannerView.h"

#include "platform/updater/ReleaseNotes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace qw {

namespace {

constexpr int kSpacing = 8;
constexpr int kSummarySpacing = 4;
constexpr int kMinimumSpacer = 6;
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 5;
constexpr int kMinimumHeight = 30;
constexpr int kPopoverPadding = 14;
constexpr int kPopoverWidth = 380;
constexpr int kNotesMaxHeight = 320;

QString tx(const char* key)
{
    return UpdateBanner::text(key);
}

QFont smallFont(const QFont& base)
{
    QFont f = base;
    // A font set in pixels reports a point size of -1 and is left alone. Otherwise 10 points
    // become 9.2.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.92);
    return f;
}

void styleAsLink(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    // The link colour comes from the button's own palette, so it follows a light or dark theme.
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
}

}  // namespace

QKeySequence UpdateBannerView::shortcutFor(UpdateBannerAction action)
{
    // Three modifiers together keep these shortcuts clear of the plain ones an application is
    // likely to use.
    constexpr auto mods = Qt::CTRL | Qt::ALT | Qt::META;
    switch (action) {
    case UpdateBannerAction::whatsNew:
        return QKeySequence(mods | Qt::Key_N);
    case UpdateBannerAction::skip:
        return QKeySequence(mods | Qt::Key_S);
    case UpdateBannerAction::later:
        return QKeySequence(mods | Qt::Key_L);
    case UpdateBannerAction::install:
        return QKeySequence(mods | Qt::Key_I);
    }
    return {};
}

QString UpdateBannerView::installTitle(const UpdateBanner::Offer& offer)
{
    // An update already being installed only needs the restart, so its button says so. The bar and
    // the popover share this text.
    return offer.stage == UpdateBannerStage::installing
        ? tx(QT_TRANSLATE_NOOP("UpdateBanner", "Restart to Update"))
        : tx(QT_TRANSLATE_NOOP("UpdateBanner", "Install"));
}

UpdateBannerView::UpdateBannerView(UpdateBanner& banner, QWidget* parent)
    : QWidget(parent)
    , m_banner(banner)
{
    setObjectName(QStringLiteral("UpdateBanner"));
    setAccessibleName(tx(QT_TRANSLATE_NOOP("UpdateBanner", "Update available")));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Set before the icon and labels are made: the icon is sized from this font's height, and
    // child widgets inherit it.
    setFont(smallFont(font()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    m_layout->setSpacing(kSpacing);

    m_icon = new QLabel(this);
    const int side = fontMetrics().height();
    m_icon->setPixmap(QIcon(QStringLiteral(":/updatebanner/icons/arrow.down.circle.svg")).pixmap(side, side));
    m_icon->setAccessibleName(QString());
    m_layout->addWidget(m_icon);

    m_summary = new QWidget(this);
    auto* summaryLayout = new QHBoxLayout(m_summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(kSummarySpacing);
    m_primary = new QLabel(m_summary);
    // Names and versions are shown literally; Qt's automatic format would render text that looks
    // like HTML.
    m_primary->setTextFormat(Qt::PlainText);
    QFont medium = m_primary->font();
    medium.setWeight(QFont::Medium);
    m_primary->setFont(medium);
    m_secondary = new QLabel(m_summary);
    m_secondary->setTextFormat(Qt::PlainText);
    m_secondary->setForegroundRole(QPalette::PlaceholderText);
    summaryLayout->addWidget(m_primary);
    summaryLayout->addWidget(m_secondary);
    summaryLayout->addStretch(1);
    // Ignoring the summary's own width lets it shrink below its text and leaves the buttons their
    // full size. The stretch of 1 then gives it whatever is left.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout->addWidget(m_summary, 1);
    // With a minimum of 6 and a spacing of 8 the difference is -2, so 0 is added; the layout's
    // spacing already keeps the gap.
    m_layout->addSpacing(kMinimumSpacer - kSpacing > 0 ? kMinimumSpacer - kSpacing : 0);

    // Shortcuts belong to the bar, so they work wherever focus is in its window.
    for (const auto action : {UpdateBannerAction::whatsNew, UpdateBannerAction::skip,
                              UpdateBannerAction::later, UpdateBannerAction::install}) {
        // Created once and kept across rebuilds. The lookup when one fires ignores actions the
        // current offer has no button for, such as skip while installing.
        auto* shortcut = new QShortcut(shortcutFor(action), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (m_buttons.count(action))
                trigger(action);
        });
    }

    // Later offers arrive by the signal, but the one already held has to be drawn by calling
    // rebuild directly.
    connect(&m_banner, &UpdateBanner::offerChanged, this, &UpdateBannerView::rebuild);
    rebuild();
}

UpdateBannerView::~UpdateBannerView() = default;

QPushButton* UpdateBannerView::button(UpdateBannerAction action) const
{
    const auto it = m_buttons.find(action);
    // Null when the current offer doesn't include the action. The pointer is good only until the
    // next rebuild, which deletes the buttons.
    return it == m_buttons.end() ? nullptr : it->second;
}

void UpdateBannerView::rebuild()
{
    for (auto& [action, button] : m_buttons) {
        m_layout->removeWidget(button);
        delete button;
    }
    m_buttons.clear();
    // An open popover shows the notes of the previous offer, so it must not stay up beside the new
    // one.
    if (m_popover)
        m_popover->close();

    const auto& offer = m_banner.offer();
    // With the offer gone the bar stays an empty strip; taking it out of the window is up to the
    // host.
    if (!offer) {
        m_primary->clear();
        m_secondary->clear();
        return;
    }
    // The layout keeps the order given by the offer's actions, as each button is appended behind
    // the one before.
    for (const auto action : offer->actions()) {
        QString title;
        QString hint;
        switch (action) {
        case UpdateBannerAction::whatsNew:
            title = tx(QT_TRANSLATE_NOOP("UpdateBanner", "What’s New"));
            hint = tx(QT_TRANSLATE_NOOP("UpdateBanner", "Shows what changed in version %1."))
                       .arg(offer->version);
            break;
        case UpdateBannerAction::skip:
            title = tx(QT_TRANSLATE_NOOP("UpdateBanner", "Skip This Version"));
            hint = tx(QT_TRANSLATE_NOOP("UpdateBanner",
                                        "Won’t offer version %1 again. Later versions still show here."))
                       .arg(offer->version);
            break;
        case UpdateBannerAction::later:
            title = tx(QT_TRANSLATE_NOOP("UpdateBanner", "Later"));
            hint = tx(QT_TRANSLATE_NOOP("UpdateBanner", "Hides this until the next check."));
            break;
        case UpdateBannerAction::install:
            title = installTitle(*offer);
            hint = tx(QT_TRANSLATE_NOOP("UpdateBanner", "Downloads the update, then restarts %1."))
                       .arg(offer->appName);
            break;
        }
        auto* button = new QPushButton(title, this);
        button->setToolTip(shortcutFor(action).toString(QKeySequence::NativeText));
        button->setAccessibleDescription(hint);
        // Reachable with Tab, but a click doesn't pull the keyboard focus out of the window's
        // content.
        button->setFocusPolicy(Qt::TabFocus);
        if (action == UpdateBannerAction::whatsNew) {
            styleAsLink(button);
        }
        if (action == UpdateBannerAction::install)
            button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this, action] { trigger(action); });
        m_layout->addWidget(button);
        // The map only looks buttons up; as children of the bar they are owned by it until rebuild
        // deletes them.
        m_buttons[action] = button;
    }
    // Comes after the loop because the room for the summary depends on the widths of the new
    // buttons.
    fitSummary();
    updateGeometry();
}

void UpdateBannerView::trigger(UpdateBannerAction action)
{
    // What's New is the one action that leaves the offer pending; the other three settle it
    // through the banner.
    switch (action) {
    case UpdateBannerAction::whatsNew:
        showWhatsNew();
        break;
    case UpdateBannerAction::skip:
        m_banner.choose(UpdateBannerChoice::skip);
        break;
    case UpdateBannerAction::later:
        m_banner.choose(UpdateBannerChoice::later);
        break;
    case UpdateBannerAction::install:
        m_banner.choose(UpdateBannerChoice::install);
        break;
    }
}

QString UpdateBannerView::summaryText() const
{
    // isVisible is also false while the bar itself is hidden, so the second sentence is reported
    // only when it is really on screen.
    if (m_secondary->isVisible() && !m_secondary->text().isEmpty())
        return m_primary->text() + u' ' + m_secondary->text();
    return m_primary->text();
}

// Tries three texts from long to short: both sentences, the first alone, then just the version.
// The last is used even when it doesn't fit.
void UpdateBannerView::fitSummary()
{
    const auto& offer = m_banner.offer();
    if (!offer)
        return;
    const QString available = tx(QT_TRANSLATE_NOOP("UpdateBanner", "%1 %2 is available"))
                                  .arg(offer->appName, offer->version);
    const QString current =
        tx(QT_TRANSLATE_NOOP("UpdateBanner", "You have version %1.")).arg(offer->currentVersion);
    const QString versionOnly = tx(QT_TRANSLATE_NOOP("UpdateBanner", "Version %1")).arg(offer->version);

    // The room left for the summary once the icon, spacing and buttons have theirs.
    int used = kPaddingX * 2 + m_icon->sizeHint().width() + kSpacing + kMinimumSpacer;
    // In a bar 800 wide with a 16 pixel icon, 24 + 16 + 8 + 6 makes 54. Four buttons of 90 add 98
    // each, so 446 is used and 354 is left.
    for (const auto& [action, button] : m_buttons)
        used += button->sizeHint().width() + kSpacing;
    const int room = width() - used;

    const QFontMetrics primary(m_primary->font());
    const QFontMetrics secondary(m_secondary->font());
    const int full = primary.horizontalAdvance(available) + kSummarySpacing
        + secondary.horizontalAdvance(current);
    // An exact fit counts: texts of 200 and 150 with the gap of 4 need 354. At 353 the second
    // sentence is dropped.
    if (full <= room) {
        m_primary->setText(available);
        m_secondary->setText(current);
        m_secondary->setVisible(true);
    } else if (primary.horizontalAdvance(available) <= room) {
        m_primary->setText(available);
        m_secondary->setVisible(false);
    } else {
        m_primary->setText(versionOnly);
        m_secondary->setVisible(false);
    }
    m_summary->setAccessibleName(m_secondary->isVisible() ? available + u' ' + current
                                                          : m_primary->text());
}

QSize UpdateBannerView::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // The host takes the bar's height from here, so large fonts make the bar taller while small
    // ones can't take it below 30.
    return {hint.width(), std::max(kMinimumHeight, hint.height())};
}

QSize UpdateBannerView::minimumSizeHint() const
{
    // A minimum width of 0 lets the bar get narrower than its buttons and text would ask for; the
    // height is not given up.
    return {0, sizeHint().height()};
}

void UpdateBannerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The texts are chosen by width, so a wider bar can bring back a sentence that a narrow one
    // had dropped.
    fitSummary();
}

void UpdateBannerView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // The separator lies on the last pixel row, which is 29 in a bar 30 high.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void UpdateBannerView::showWhatsNew()
{
    const auto& offer = m_banner.offer();
    if (!offer)
        return;
    // With a link and no text, the popover would be empty, so the browser opens at once. When
    // there is text, the popover shows it and offers the link as a button.
    if (offer->notes.isEmpty() && offer->notesURL) {
        m_banner.openLink(*offer->notesURL);
        return;
    }
    openPopover();
}

bool UpdateBannerView::showNotes() const
{
    return m_popover && m_popover->isVisible();
}

void UpdateBannerView::openPopover()
{
    if (showNotes())
        return;
    // The offer must be present, which showWhatsNew has checked. A copy is taken so that the
    // popover's texts and link don't depend on the banner's value.
    const UpdateBanner::Offer offer = *m_banner.offer();

    // As a Qt::Popup it closes when the user clicks outside it, and WA_DeleteOnClose below then
    // frees it.
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("UpdateBannerNotes"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
    column->setSpacing(10);

    auto* headline = new QLabel(
        tx(QT_TRANSLATE_NOOP("UpdateBanner", "What’s New in %1 %2")).arg(offer.appName, offer.version),
        popover);
    headline->setTextFormat(Qt::PlainText);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    column->addWidget(headline);

    auto* notes = new QLabel(ReleaseNotes::shownText(
        offer.notes, tx(QT_TRANSLATE_NOOP("UpdateBanner", "The rest of these notes is on the release page."))));
    notes->setObjectName(QStringLiteral("UpdateBannerNotesText"));
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    notes->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    notes->setFixedWidth(kPopoverWidth - 20);
    auto* scroll = new QScrollArea(popover);
    scroll->setWidget(notes);
    // The scroll area leaves the label at its own size, so adjustSize must give it one before it
    // is shown.
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notes->adjustSize();
    // Short notes get a box of their own height: 100 gives 102. Notes of 500 are held to 320 and
    // scroll.
    scroll->setFixedHeight(std::min(kNotesMaxHeight, notes->sizeHint().height() + 2));
    column->addWidget(scroll);

    auto* row = new QHBoxLayout;
    if (offer.notesURL) {
        auto* open = new QPushButton(tx(QT_TRANSLATE_NOOP("UpdateBanner", "Open Release Notes")), popover);
        open->setObjectName(QStringLiteral("OpenReleaseNotes"));
        styleAsLink(open);
        // The handler runs long after this function's offer is gone, so it captures the link by
        // value.
        const QUrl url = *offer.notesURL;
        connect(open, &QPushButton::clicked, this, [this, url] { m_banner.openLink(url); });
        row->addWidget(open);
    }
    row->addStretch(1);
    auto* close = new QPushButton(tx(QT_TRANSLATE_NOOP("UpdateBanner", "Close")), popover);
    close->setObjectName(QStringLiteral("CloseNotes"));
    connect(close, &QPushButton::clicked, popover, &QWidget::close);
    row->addWidget(close);
    auto* install = new QPushButton(installTitle(offer), popover);
    install->setObjectName(QStringLiteral("InstallFromNotes"));
    install->setDefault(true);
    const auto installNow = [this, popover] {
        // The popover closes before the choice is reported, as the choice can take away the bar,
        // which is the popover's parent. Closing deletes it only later, so running inside its own
        // button's click is fine.
        popover->close();
        m_banner.choose(UpdateBannerChoice::install);
    };
    connect(install, &QPushButton::clicked, this, installNow);
    row->addWidget(install);
    column->addLayout(row);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), popover);
    connect(escape, &QShortcut::activated, popover, &QWidget::close);
    // The main Return key and the keypad's Enter are different keys in Qt, and both should
    // install.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), popover);
        connect(enter, &QShortcut::activated, this, installNow);
    }

    // The content width plus padding on both sides: 380 + 28 makes 408.
    popover->setFixedWidth(kPopoverWidth + 2 * kPopoverPadding);
    popover->adjustSize();
    // Opens under the What's New button, or under the bar when the offer has no such button.
    QWidget* anchor = button(UpdateBannerAction::whatsNew);
    if (!anchor)
        anchor = this;
    // A popup is a top-level window, so the anchor's lower left corner has to be given in screen
    // coordinates.
    popover->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    m_popover = popover;
    popover->show();
}

}  // namespace qw
