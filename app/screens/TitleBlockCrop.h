#pragma once

#include "core/reading/NormRect.h"

#include <QWidget>

namespace qw {

class AppModel;

// A large, sharp picture of one page's title-block box, from the model's page-image cache; a
// placeholder of the box's proportions until the cache has it.
class TitleBlockCrop : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixels = 900;
    static constexpr int kMaxHeight = 300;
    // A strip's picture is never drawn lower (or, upright, narrower) than this, so its sheet
    // number stays readable; the picture scrolls instead.
    static constexpr int kReadableSize = 150;
    // Pictures of strips are larger than the pane, so they are asked for larger.
    static constexpr double kStripPixels = 1800;

    // How the picture fits a column: whole, or drawn at a readable size and scrolled across a
    // wide strip or down an upright one.
    enum class Fit { whole, wide, tall };
    static Fit fitFor(int width, double aspect);
    // The picture's size for that fit in a column `width` wide.
    static QSize pictureSize(Fit fit, int width, double aspect);

    TitleBlockCrop(AppModel* model, QWidget* parent = nullptr);

    // The page (0-based) and its box in fractions of the displayed page.
    void setBox(int page, const NormRect& rect);
    int page() const { return m_page; }
    const NormRect& rect() const { return m_rect; }
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }
    // The length of the picture asked of the cache.
    double pixels() const { return m_fit == Fit::whole ? kPixels : kStripPixels; }

    // The placeholder's width to height: the box's, times 1.5, never below 0.3; a box without
    // height counts as 0.01 high.
    static double placeholderAspect(const NormRect& rect);
    // Where the picture goes in `frame`: the aspect fitted, at most kMaxHeight high, centred.
    static QRectF contentRect(const QRectF& frame, double aspect);

    QSize sizeHint() const override { return { 320, 160 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The tooltip and accessible description say why the page could not be drawn, if it couldn't.
    void showUndrawn();

    AppModel* m_model;
    int m_page = 0;
    NormRect m_rect = NormRect::full();
    Fit m_fit = Fit::whole;
};

}  // namespace qw
