#pragma once

#include "core/reading/NormRect.h"

#include <QWidget>

class AppModel;

namespace qw {

// A large, sharp picture of one page's title-block box, from the model's page-image cache; a
// placeholder of the box's proportions until the cache has it.
class TitleBlockCrop : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixels = 900;
    static constexpr int kMaxHeight = 300;

    TitleBlockCrop(AppModel* model, QWidget* parent = nullptr);

    // The page (0-based) and its box in fractions of the displayed page.
    void setBox(int page, const NormRect& rect);
    int page() const { return m_page; }
    const NormRect& rect() const { return m_rect; }

    // The placeholder's width to height: the box's, times 1.5, never below 0.3; a box without
    // height counts as 0.01 high.
    static double placeholderAspect(const NormRect& rect);
    // Where the picture goes in `frame`: the aspect fitted, at most kMaxHeight high, centred.
    static QRectF contentRect(const QRectF& frame, double aspect);

    QSize sizeHint() const override { return { 320, 160 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel* m_model;
    int m_page = 0;
    NormRect m_rect = NormRect::full();
};

}  // namespace qw
