#pragma once

#include <QWidget>

class QPushButton;

namespace qw {

class AppModel;

// The welcome screen: what the application does, the Open button, and a dashed drop outline that
// takes the accent colour while a drag is over the window.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(AppModel* model, QWidget* parent = nullptr);

    void setTargeted(bool targeted);
    bool targeted() const { return m_targeted; }
    // The outline's colour now: the accent colour while targeted, else a faint secondary one.
    QColor outlineColor() const;

    QPushButton* openButton() const { return m_open; }
    QPushButton* sampleButton() const { return m_sample; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel* m_model;
    bool m_targeted = false;
    QPushButton* m_open;
    QPushButton* m_sample;
};

}  // namespace qw
