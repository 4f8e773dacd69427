#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace qw {

class AppModel;

class EmptyStateView;
class ProgressPane;
class RegionEditorView;

// The main window's content: the screen of the model's phase, drops of plan-set files anywhere
// on it, the window title, and the one "Couldn’t Do That" alert. It keeps no workflow state:
// every change is re-read from the model.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(AppModel* model, QWidget* parent = nullptr);

    QWidget* currentScreen() const;
    EmptyStateView* emptyState() const { return m_empty; }
    ProgressPane* progressPane() const { return m_progress; }
    RegionEditorView* regionEditor() const { return m_region; }
    bool dropTargeted() const { return m_dropTargeted; }
    // The alert while it is shown, else null.
    QMessageBox* alert() const { return m_alert; }

    // The control the current screen puts the focus on when it comes up, if any.
    QWidget* screenFocus() const;

    // The window title for a set name.
    static QString titleFor(const QString& setName);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPhase();
    void focusScreen();
    void showProgress();
    void showTitle();
    void showError();
    void setDropTargeted(bool targeted);

    AppModel* m_model;
    QStackedWidget* m_stack;
    EmptyStateView* m_empty;
    ProgressPane* m_progress;
    RegionEditorView* m_region;
    QWidget* m_review;
    QPointer<QMessageBox> m_alert;
    bool m_dropTargeted = false;
};

}  // namespace qw
