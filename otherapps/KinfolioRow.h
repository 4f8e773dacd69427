// The clickable row of one listed application: a coloured icon tile, the name, a one-line
// description and an arrow. Clicking it (or Space or Return while it has focus) emits clicked().
// Assistive technologies see it as a link.
#pragma once

#include "otherapps/KinfolioEntry.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

class QLabel;

namespace qw {

class KinfolioRow : public QAbstractButton {
    Q_OBJECT
public:
    KinfolioRow(const KinfolioEntry& app, const QString& language, QWidget* parent = nullptr);

    const KinfolioEntry& app() const { return m_app; }
    // The shipped symbol the tile shows: the entry's, or "app.fill" when there is none by that
    // name.
    const QString& tileSymbol() const { return m_tileSymbol; }

    // The colour of a tint name; blue for "blue" and for any name outside the table.
    static QColor tintColor(const QString& tint);
    static bool hasSymbol(const QString& name);
    // A shipped symbol drawn in one colour, size × size logical pixels.
    static QPixmap symbolPixmap(const QString& name, int size, const QColor& color, qreal dpr);
    // The 36-point tile: the symbol in white on a gradient of the colour.
    static QPixmap tile(const QString& symbol, const QColor& color, qreal dpr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The shared layout of a row: tile, title (and detail when not empty), space, arrow.
    void build(const QPixmap& tile, const QString& title, const QString& detail,
               const QColor& arrowColor);

    KinfolioRow(QWidget* parent);

private:
    KinfolioEntry m_app;
    QString m_tileSymbol;
};

// The row that opens the maker's full catalogue.
class SeeAllAppsRow : public KinfolioRow {
    Q_OBJECT
public:
    SeeAllAppsRow(const QString& utmSource, const QString& language, QWidget* parent = nullptr);

    // https://<maker>/mac with the campaign parameters; the source is utmSource when it is a
    // slug, else "mac-app".
    static QUrl catalogueURL(const QString& utmSource);
    const QUrl& url() const { return m_url; }

private:
    QUrl m_url;
};

}  // namespace qw
