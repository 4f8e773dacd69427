#pragma once

#include <QWidget>

#include <optional>

namespace qw {

class AppModel;

// The whole page with the title-block box outlined.
class PagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixels = 700;

    PagePreview(AppModel* model, QWidget* parent = nullptr);

    void setPage(int page);
    int page() const { return m_page; }
    // The page's display size; 3 x 2 for a page outside the set.
    QSizeF pageSize() const;
    // The page's place in this widget: its proportions fitted to the width offered, centred.
    QRectF pageRect() const;
    // The outlined box in this widget's coordinates; none without a box.
    std::optional<QRectF> boxRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The tooltip and accessible description say why the page could not be drawn, if it couldn't.
    void showUndrawn();

    AppModel* m_model;
    int m_page = 0;
};

}  // namespace qw
