#pragma once

#include "core/export/EditGuard.h"
#include "core/reading/SheetRecord.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qw {

class AppModel;

class NamingPanel;
class PagePreview;
class SegmentedPicker;
class TitleBlockCrop;

// The inspector's "Sheet" tab: the one selected sheet up close (title-block crop, number and
// title fields, other numbers found, include switch, flags, reading source, planned file name,
// page preview), or the actions for several selected sheets, or a hint. It keeps no state: each
// change of the model re-reads the selected record, and every control calls the model.
class SheetDetail : public QWidget {
    Q_OBJECT
public:
    enum class Mode { hint, single, several };

    explicit SheetDetail(AppModel* model, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }

    // The reading-source line of a record ("Read from the PDF’s text. Confidence 88%."), or
    // what of it the user entered in place of what was read.
    static QString sourceLine(
        const SheetRecord& record, bool numberEntered = false, bool titleEntered = false);

    QLabel* hintLabel() const { return m_hint; }
    QLabel* pageLabel() const { return m_page; }
    QWidget* cropSlot() const { return m_cropSlot; }
    TitleBlockCrop* crop() const { return m_crop; }
    // Holds the crop; a strip's picture scrolls in it.
    QScrollArea* cropScroll() const { return m_cropScroll; }
    PagePreview* preview() const { return m_preview; }
    QLineEdit* numberField() const { return m_number; }
    QPlainTextEdit* titleField() const { return m_title; }
    QWidget* alternativesRow() const { return m_alternatives; }
    QCheckBox* includeSwitch() const { return m_include; }
    QWidget* reviewBlock() const { return m_review; }
    QWidget* savedAs() const { return m_savedAs; }
    QLabel* savedAsPath() const { return m_savedPath; }
    QWidget* previewSlot() const { return m_previewSlot; }
    QLabel* severalLabel() const { return m_severalCount; }
    QPushButton* exportThemButton() const { return m_exportThem; }
    QPushButton* leaveThemOutButton() const { return m_leaveThemOut; }
    QPushButton* markSeveralButton() const { return m_markSeveral; }
    // The single sheet's "Mark as Checked", or null while the sheet needs no look.
    QPushButton* markCheckedButton() const { return m_markChecked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showRecord(const SheetRecord& record);
    void showAlternatives(const SheetRecord& record);
    void showReview(const SheetRecord& record);
    // Buttons made for a record go where they are shown in the Tab order, not at its end.
    void orderTabs();
    void fitTitleField();
    // Sizes the crop for the column's width: whole, or at a readable size in its scroll area.
    void layoutCrop();
    // An edit of the number or title begins: remembers what Escape goes back to.
    void beginEdit();
    // Escape in a field: the record as it was when the edit began. False when nothing changed.
    bool revertEdit();
    bool editChangedSomething() const;

    struct EditStart {
        SheetRecord record;
        EditGuard edits;
    };

    AppModel* m_model;
    Mode m_mode = Mode::hint;
    int m_shownPage = -1;
    QWidget* m_focusedField = nullptr;  // the number or title field while it has the focus
    std::optional<EditStart> m_editStart;
    bool m_typing = false;  // a field's own change is on its way to the model
    QLabel* m_hint;
    QWidget* m_single;
    QLabel* m_page;
    QWidget* m_cropSlot;
    QLineEdit* m_number;
    QPlainTextEdit* m_title;
    QWidget* m_alternatives;
    QStringList m_shownAlternatives;
    QCheckBox* m_include;
    QWidget* m_review;
    QString m_shownReview;
    QPushButton* m_markChecked = nullptr;
    QWidget* m_savedAs;
    QLabel* m_savedPath;
    QWidget* m_previewSlot;
    TitleBlockCrop* m_crop;
    QScrollArea* m_cropScroll;
    double m_cropAspect = 1;  // the box's width to height on its page
    bool m_cropToEnd = false;  // scroll to the strip's far end, where the sheet number sits
    PagePreview* m_preview;
    QWidget* m_several;
    QLabel* m_severalCount;
    QPushButton* m_exportThem;
    QPushButton* m_leaveThemOut;
    QPushButton* m_markSeveral;
};

// The review screen's right-hand column: the tab picker ("Sheet", "Naming and Export") above a
// scrolling area with the sheet detail or the naming panel.
class InspectorView : public QWidget {
    Q_OBJECT
public:
    explicit InspectorView(AppModel* model, QWidget* parent = nullptr);

    SegmentedPicker* tabPicker() const { return m_tabs; }
    SheetDetail* sheetDetail() const { return m_detail; }
    NamingPanel* namingPanel() const { return m_naming; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void showTab();

    AppModel* m_model;
    SegmentedPicker* m_tabs;
    QScrollArea* m_scroll;
    SheetDetail* m_detail;
    NamingPanel* m_naming;
};

}  // namespace qw
