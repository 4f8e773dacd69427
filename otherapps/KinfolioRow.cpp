/*
 * Shows an application as one clickable button that assistive technologies see as a link. The
 * public constructor turns an entry into a tile pixmap and localized texts and hands them to
 * build(), which lays them out as labels inside the row; SeeAllAppsRow feeds the same build() with
 * fixed artwork and holds its own address. Return and the accessible press action both go through
 * click(), so they reach the same clicked() signal as the mouse, and opening an address is left to
 * whoever connects to it. The pictures are rendered once at construction, while the hover, focus
 * and pressed shade is painted on demand.
 */
#include "otherapps/KinfolioRow.h"

#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioLanguage.h"
#include "otherapps/KinfolioValidator.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QVBoxLayout>

namespace qw {

namespace {

// A row opens a web or store address: a link to assistive technologies, pressed like a button.
class KinfolioRowAccessible : public QAccessibleWidget {
public:
    explicit KinfolioRowAccessible(KinfolioRow* row)
        : QAccessibleWidget(row, QAccessible::Link)
    {
    }
    QStringList actionNames() const override
    {
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // click() takes the same path as a mouse press, so a disabled row ignores it. Other names,
        // such as the focus action, belong to the base class.
        if (name == pressAction())
            static_cast<KinfolioRow*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
    // Hides the labels so that the row is read as one item; child() has to agree with this count.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Qt asks its factories about a widget's own class and then about its base classes, so
// SeeAllAppsRow is served here too, under the name of its base. Null tells Qt to go on looking,
// which other widgets depend on.
QAccessibleInterface* rowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qw::KinfolioRow") && object && object->isWidgetType())
        return new KinfolioRowAccessible(static_cast<KinfolioRow*>(object));
    return nullptr;
}

constexpr int kTileSize = 36;
constexpr int kTileRadius = 8;
constexpr int kSymbolSize = 20;  // an 18-point semibold glyph fills about this much
constexpr int kArrowSize = 18;
constexpr int kSpacing = 12;
constexpr int kInset = 2;

QString symbolPath(const QString& name)
{
    return QStringLiteral(":/otherapps/icons/") + name + QStringLiteral(".svg");
}

}  // namespace

QColor KinfolioRow::tintColor(const QString& tint)
{
    // "blue" has no entry and gets its colour from the default below. A name added to
    // KinfolioValidator::tintNames() needs an entry here, or its tiles come out blue as well.
    static const QHash<QString, QColor> colors{
        {QStringLiteral("red"), QColor(0xFF, 0x3B, 0x30)},
        {QStringLiteral("orange"), QColor(0xFF, 0x95, 0x00)},
        {QStringLiteral("yellow"), QColor(0xFF, 0xCC, 0x00)},
        {QStringLiteral("green"), QColor(0x34, 0xC7, 0x59)},
        {QStringLiteral("mint"), QColor(0x00, 0xC7, 0xBE)},
        {QStringLiteral("teal"), QColor(0x30, 0xB0, 0xC7)},
        {QStringLiteral("cyan"), QColor(0x32, 0xAD, 0xE6)},
        {QStringLiteral("indigo"), QColor(0x58, 0x56, 0xD6)},
        {QStringLiteral("purple"), QColor(0xAF, 0x52, 0xDE)},
        {QStringLiteral("pink"), QColor(0xFF, 0x2D, 0x55)},
        {QStringLiteral("brown"), QColor(0xA2, 0x84, 0x5E)},
        {QStringLiteral("gray"), QColor(0x8E, 0x8E, 0x93)},
    };
    return colors.value(tint, QColor(0x00, 0x7A, 0xFF));
}

bool KinfolioRow::hasSymbol(const QString& name)
{
    // An empty name would otherwise be looked up as a file called ".svg".
    return !name.isEmpty() && QFile::exists(symbolPath(name));
}

QPixmap KinfolioRow::symbolPixmap(const QString& name, int size, const QColor& color, qreal dpr)
{
    // The icon is requested in device pixels: size 20 at a ratio of 1.5 asks for 30.
    const QSize pixels(qRound(size * dpr), qRound(size * dpr));
    QImage image = QIcon(symbolPath(name)).pixmap(pixels).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    {
        // Keep the drawing's shape, in the wanted colour.
        QPainter p(&image);
        // SourceIn replaces the colour but scales it by the alpha already in the image, so soft
        // edges survive. This is why the image needs a format with an alpha channel.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QPixmap KinfolioRow::tile(const QString& symbol, const QColor& color, qreal dpr)
{
    QPixmap pixmap(qRound(kTileSize * dpr), qRound(kTileSize * dpr));
    // Set before painting begins, so that the drawing below works in logical units from 0 to 36 at
    // any ratio. At 1.5 the pixmap itself is 54 pixels wide.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, and the corners outside the rounded path are not
    // painted later.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, kTileSize);
    gradient.setColorAt(0, color.lighter(125));
    gradient.setColorAt(1, color);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, kTileSize, kTileSize), kTileRadius, kTileRadius);
    p.fillPath(path, gradient);
    const QPixmap glyph = symbolPixmap(symbol, kSymbolSize, Qt::white, dpr);
    // (36 - 20) / 2 leaves 8 points on each side of the glyph.
    const int offset = (kTileSize - kSymbolSize) / 2;
    p.drawPixmap(offset, offset, glyph);
    return pixmap;
}

KinfolioRow::KinfolioRow(QWidget* parent)
    : QAbstractButton(parent)
{
    // The factory list is process-wide, so the static makes the first row register it for all
    // later ones.
    static const bool installed = [] {
        QAccessible::installFactory(rowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent() needs for its
    // hover shade.
    setAttribute(Qt::WA_Hover);
}

KinfolioRow::KinfolioRow(const KinfolioEntry& app, const QString& language, QWidget* parent)
    : KinfolioRow(parent)
{
    m_app = app;
    m_tileSymbol = hasSymbol(app.symbol) ? app.symbol : QStringLiteral("app.fill");
    const QColor tint = tintColor(app.tint);
    build(tile(m_tileSymbol, tint, devicePixelRatioF()), app.localizedName(language),
          app.localizedDetail(language), palette().color(QPalette::Highlight));
}

void KinfolioRow::build(const QPixmap& tilePixmap, const QString& title, const QString& detail,
                        const QColor& arrowColor)
{
    // Call build() once per row: it installs the layout, and Qt refuses a second one on the same
    // widget.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, kInset + 4, 8, kInset + 4);
    row->setSpacing(kSpacing);

    auto* tileLabel = new QLabel(this);
    tileLabel->setPixmap(tilePixmap);
    tileLabel->setFixedSize(kTileSize, kTileSize);
    row->addWidget(tileLabel, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    // Left to itself, a QLabel guesses the format and would render markup found in a feed's text.
    // The detail label is set the same way.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont headline = titleLabel->font();
    headline.setBold(true);
    titleLabel->setFont(headline);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (!detail.isEmpty()) {
        auto* detailLabel = new QLabel(detail, this);
        detailLabel->setObjectName(QStringLiteral("detail"));
        detailLabel->setTextFormat(Qt::PlainText);
        detailLabel->setWordWrap(true);
        detailLabel->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(detailLabel);
    }
    // The stretch gives spare width to the texts, which keeps the arrow at the far end.
    row->addLayout(texts, 1);

    auto* arrow = new QLabel(this);
    arrow->setPixmap(symbolPixmap(QStringLiteral("arrow.up.forward.app"), kArrowSize, arrowColor,
                                  devicePixelRatioF()));
    row->addWidget(arrow, 0, Qt::AlignVCenter);

    // The labels are part of the button: clicks and focus belong to the row.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFocusPolicy(Qt::NoFocus);
    }
}

void KinfolioRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the background is painted here; the child labels draw themselves on top. Pressed is
    // twice as strong as hover or focus, an alpha of 60 against 30 out of 255.
    if (isDown() || underMouse() || hasFocus()) {
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(isDown() ? 60 : 30);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void KinfolioRow::keyPressEvent(QKeyEvent* event)
{
    // Return opens the link as Space does, like a link in a browser.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeat is left out so that holding the key opens the link once. The keypad's Enter
    // carries KeypadModifier, so that bit is masked before requiring no modifiers; Ctrl+Return
    // goes to the base class.
    if (enter && !event->isAutoRepeat()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// This row has no entry behind it: app() stays default-constructed and tileSymbol() empty, so use
// url() instead.
SeeAllAppsRow::SeeAllAppsRow(const QString& utmSource, const QString& language,
                                   QWidget* parent)
    : KinfolioRow(parent)
    , m_url(catalogueURL(utmSource))
{
    const QString title =
        KinfolioLanguage::text(QT_TRANSLATE_NOOP("Kinfolio", "See all apps on %1"), language)
            .arg(KinfolioHosts::makerHost());
    build(tile(QStringLiteral("square.grid.2x2.fill"), tintColor(QStringLiteral("gray")),
               devicePixelRatioF()),
          title, QString(), palette().color(QPalette::Highlight));
    // No label of its own: a screen reader says what the row shows.
    setAccessibleName(title);
}

QUrl SeeAllAppsRow::catalogueURL(const QString& utmSource)
{
    // A slug holds only lower-case letters, digits and hyphens, so it can be joined into the query
    // below without escaping. "notes" is used as it is, while an empty string or "a&b" becomes
    // "mac-app".
    const QString source =
        KinfolioValidator::isSlug(utmSource) ? utmSource : QStringLiteral("mac-app");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(KinfolioHosts::makerHost());
    url.setPath(QStringLiteral("/mac"));
    url.setQuery(QStringLiteral("utm_source=") + source
                 + QStringLiteral("&utm_medium=mac-app&utm_campaign=kinfolio&utm_content=all"));
    return url;
}

}  // namespace qw
