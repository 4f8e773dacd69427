/*
 * Derives fonts, a button palette, labels and symbol pictures for the review screens from a base
 * font or widget handed in. The font functions return changed copies, and symbol() keeps its
 * pictures in the application-wide QPixmapCache.
 */
#include "app/screens/ReviewStyle.h"

#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmapCache>

namespace qw::ReviewStyle {

QFont semiboldFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont finePrintFont(const QFont& base)
{
    return ScreenStyle::scaledFont(base, 0.85);
}

QFont largeFont(const QFont& base, bool mono)
{
    // Changed to fixed pitch before scaling, since monoFont resets the size to that of base.
    QFont font = mono ? monoFont(base) : base;
    return ScreenStyle::scaledFont(font, 1.35);
}

QFont monoFont(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1, so its pixel size is copied instead.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF());
    else
        font.setPixelSize(base.pixelSize());
    font.setWeight(base.weight());
    return font;
}

void makeProminent(QAbstractButton* button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    button->setPalette(palette);
}

QLabel* label(const QString& text, QWidget* parent, bool wrap)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(wrap);
    return result;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    QLabel* result = label(text, parent);
    result->setFont(finePrintFont(parent->font()));
    ScreenStyle::makeSecondary(result);
    return result;
}

QPixmap symbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    // The key names everything that alters the picture; without the pixel ratio, a screen at 2
    // could get the picture drawn for 1.
    const QString key = QStringLiteral("qw-symbol|%1|%2|%3|%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    QPixmap image;
    if (QPixmapCache::find(key, &image))
        return image;
    image = Symbols::pixmap(name, size, color, devicePixelRatio);
    // A null picture is not cached, so the next call tries again.
    if (!image.isNull())
        QPixmapCache::insert(key, image);
    return image;
}

}  // namespace qw::ReviewStyle
