#pragma once

#include <QScrollArea>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace qw {

class AppModel;

// The box step's side column: the live reading of the shown page, quick boxes, boxes of other
// sets, the text-recognition switch, and the buttons that read the set or go back.
class RegionSidebar : public QScrollArea {
    Q_OBJECT
public:
    struct QuickBox {
        const char* title;
        double x, y, width, height;
    };
    static const QuickBox kQuickBoxes[3];
    // The preview's title is shown on at most this many lines.
    static constexpr int kTitleLines = 3;

    RegionSidebar(AppModel* model, QWidget* parent = nullptr);

    // `text` as it wraps in `width` at word boundaries, cut to `lines` lines with an ellipsis
    // at the end of the last when it is longer; unchanged when it fits.
    static QString fitToLines(const QString& text, const QFont& font, int width, int lines);

    QLabel* previewNumber() const { return m_number; }
    QLabel* previewTitle() const { return m_title; }
    QLabel* noNumberWarning() const { return m_noNumber; }
    QLabel* recognitionNote() const { return m_ocrNote; }
    QProgressBar* previewWaiting() const { return m_waiting; }
    QList<QPushButton*> quickBoxButtons() const { return m_quick; }
    QPushButton* findAgainButton() const { return m_findAgain; }
    QToolButton* otherSetsButton() const { return m_otherSets; }
    QCheckBox* recognitionSwitch() const { return m_ocr; }
    QPushButton* readButton() const { return m_read; }
    QPushButton* backButton() const { return m_back; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPreview();
    void showTitle();
    void showOtherSets();
    void showButtons();

    AppModel* m_model;
    QWidget* m_previewRows;
    QLabel* m_number;
    QLabel* m_title;
    QString m_fullTitle;  // the preview's title; the label may show it cut to kTitleLines
    QLabel* m_noNumber;
    QLabel* m_ocrNote;
    QProgressBar* m_waiting;
    QList<QPushButton*> m_quick;
    QPushButton* m_findAgain;
    QToolButton* m_otherSets;
    QCheckBox* m_ocr;
    QLabel* m_ocrLabel;
    QPushButton* m_read;
    QPushButton* m_back;
};

}  // namespace qw
