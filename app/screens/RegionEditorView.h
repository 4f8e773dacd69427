#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace qw {

class AppModel;

class RegionCanvas;
class RegionSidebar;

// The box step: the page with its title-block box, the page stepper, and the side column with
// the live reading. Every change goes through the model.
class RegionEditorView : public QWidget {
    Q_OBJECT
public:
    RegionEditorView(AppModel* model, QWidget* parent = nullptr);

    // What the header says about where the box came from.
    static QString originMessage(int origin);

    RegionCanvas* canvas() const { return m_canvas; }
    RegionSidebar* sidebar() const { return m_sidebar; }
    QLabel* originLabel() const { return m_origin; }
    QLabel* pageLabel() const { return m_page; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showOrigin();
    void showPage();

    AppModel* m_model;
    RegionCanvas* m_canvas;
    RegionSidebar* m_sidebar;
    QLabel* m_origin;
    QLabel* m_page;
    QToolButton* m_previous;
    QToolButton* m_next;
};

}  // namespace qw
