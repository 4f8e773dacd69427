#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace qw {

class AppModel;

// Settings > Reading: the text-recognition switches and "Forget All…" for the saved title-block
// boxes. Every control changes the model, which saves the settings. Main thread only.
class ReadingTab : public QWidget {
    Q_OBJECT
public:
    explicit ReadingTab(AppModel* model, QWidget* parent = nullptr);

    QCheckBox* ocrSwitch() const { return m_ocr; }
    QCheckBox* cleanupSwitch() const { return m_cleanup; }
    QPushButton* forgetButton() const { return m_forget; }
    // The forget confirmation is showing.
    bool confirmForget() const { return m_confirmForget; }

private:
    void refresh();
    void askToForget();

    AppModel* m_model;
    QCheckBox* m_ocr;
    QCheckBox* m_cleanup;
    QPushButton* m_forget;
    bool m_confirmForget = false;
};

}  // namespace qw
