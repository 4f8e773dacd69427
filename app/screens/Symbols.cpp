/*
 * Turns SVG files from the application's resources into tinted pixmaps and icons, and shows one as
 * a label that screen readers skip. Both the existence check and the drawing build their path the
 * same way, so they agree on which names are known. An icon is made by drawing the same symbol at
 * several sizes. The label's accessible side comes from a factory registered with Qt when the
 * first label is built.
 */
#include "app/screens/Symbols.h"

#include "platform/desktop/SvgImage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>

namespace qw::Symbols {

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget* decoration)
        : QAccessibleWidget(decoration, QAccessible::Graphic)
    {
    }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    int childCount() const override { return 0; }
};

QAccessibleInterface* decorationFactory(const QString& className, QObject* object)
{
    // Qt may also ask with the names of base classes, so only the full name with its namespaces
    // matches; null lets Qt try its other factories.
    if (className == QLatin1String("qw::Symbols::Decoration") && object && object->isWidgetType())
        return new DecorationAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

Decoration::Decoration(const QPixmap& pixmap, QWidget* parent)
    : QLabel(parent)
{
    // A static local is initialized once per process, so later labels don't register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(decorationFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setPixmap(pixmap);
}

bool exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    QFile file(resourcePath(name));
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    // The drawings use currentColor, so one file serves every tint.
    QByteArray svg = file.readAll();
    // HexRgb leaves out the alpha, so it is handed to the renderer separately.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QPixmap image = QPixmap::fromImage(
        desktop::renderSvg(svg, qRound(size * devicePixelRatio), color.alphaF()));
    if (image.isNull())
        return {};
    // Size 16 at ratio 2 is drawn 32 pixels wide; the ratio makes it lay out as 16 again.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon icon(const QString& name, const QColor& color)
{
    QIcon result;
    for (int size : { 16, 24, 32, 48, 64 }) {
        const QPixmap image = pixmap(name, size, color);
        if (image.isNull())
            return {};
        result.addPixmap(image);
    }
    return result;
}

}  // namespace qw::Symbols
