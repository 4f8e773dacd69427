#pragma once

#include "core/export/NamingOptions.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qw {

class AppModel;

// Up and down arrows that step a whole number within bounds.
class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(int minimum, int maximum, int step, QWidget* parent = nullptr);
    void setValue(int value) { m_value = value; refresh(); }
    int value() const { return m_value; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void stepped(int value);

private:
    void refresh();

    int m_minimum;
    int m_maximum;
    int m_step;
    int m_value;
    QToolButton* m_up;
    QToolButton* m_down;
};

// The "Naming and Export" tab: presets, the pattern with its Insert menu, the naming options,
// the first planned file names, the sheet-index switches and the export button. Everything it
// shows is the model's; every change goes to the model, and a hand edit of any naming option
// makes the preset custom.
class NamingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewNames = 5;

    explicit NamingPanel(AppModel* model, QWidget* parent = nullptr);

    // The preset's name in the current language; an unknown id is shown as it stands.
    static QString presetDisplayName(const QString& id);
    // What the Insert menu calls a field ("{title}" is "Sheet title").
    static QString fieldLabel(const QString& field);
    // At most five distinct planned paths, in page order of the first included page using each.
    static QStringList previewNames(const AppModel& model);

    QComboBox* presetPicker() const { return m_preset; }
    QLineEdit* patternField() const { return m_pattern; }
    QToolButton* insertButton() const { return m_insert; }
    QComboBox* titleCasePicker() const { return m_titleCase; }
    QComboBox* spacesPicker() const { return m_spaces; }
    QComboBox* groupingPicker() const { return m_grouping; }
    QCheckBox* punctuationSwitch() const { return m_punctuation; }
    Stepper* lengthStepper() const { return m_length; }
    QLabel* lengthLabel() const { return m_lengthLabel; }
    QWidget* previewBox() const { return m_preview; }
    // The names shown in the preview box now.
    QStringList shownPreview() const;
    QCheckBox* csvSwitch() const { return m_csv; }
    QCheckBox* indexPDFSwitch() const { return m_pdf; }
    QPushButton* exportButton() const { return m_export; }

private:
    void refresh();
    void refreshPresets();
    void refreshPreview();
    void pickPreset(int index);
    // Puts one hand-edited option into the model's naming, then clears the preset.
    void editOption(const std::function<void(NamingOptions&)>& change);

    AppModel* m_model;
    QComboBox* m_preset;
    QLineEdit* m_pattern;
    QToolButton* m_insert;
    QComboBox* m_titleCase;
    QComboBox* m_spaces;
    QComboBox* m_grouping;
    QCheckBox* m_punctuation;
    QLabel* m_lengthLabel;
    Stepper* m_length;
    QWidget* m_preview;
    QVBoxLayout* m_previewLines;
    QCheckBox* m_csv;
    QCheckBox* m_pdf;
    QPushButton* m_export;
};

}  // namespace qw
