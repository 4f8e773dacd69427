#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;

namespace qw {

class AppModel;

class ExportSheets;
class InspectorView;
class ReviewTable;
class SegmentedPicker;

// The set's name and counts, the filter, and the buttons for the next sheet to check, the
// title-block box and the export.
class ReviewHeader : public QWidget {
    Q_OBJECT
public:
    explicit ReviewHeader(AppModel* model, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    QLabel* countsLabel() const { return m_counts; }
    SegmentedPicker* filterPicker() const { return m_filter; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* regionButton() const { return m_region; }
    QPushButton* exportButton() const { return m_export; }

    // "12 pages · 10 sheets to export · 3 to check" or "… · nothing flagged".
    static QString countsText(int pages, int exportable, int toCheck);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showName();

    AppModel* m_model;
    QLabel* m_name;
    QLabel* m_counts;
    SegmentedPicker* m_filter;
    QPushButton* m_next;
    QPushButton* m_region;
    QPushButton* m_export;
};

// The review screen: the header above the sheet table on the left, the inspector on the right.
// It also presents the export's progress and completion sheets.
class ReviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableMinWidth = 660;
    static constexpr int kInspectorMinWidth = 320;
    static constexpr int kInspectorIdealWidth = 350;
    static constexpr int kInspectorMaxWidth = 460;

    explicit ReviewView(AppModel* model, QWidget* parent = nullptr);

    ReviewHeader* header() const { return m_header; }
    ReviewTable* table() const { return m_table; }
    InspectorView* inspector() const { return m_inspector; }
    QSplitter* splitter() const { return m_splitter; }
    ExportSheets* exportSheets() const { return m_sheets; }

private:
    ReviewHeader* m_header;
    ReviewTable* m_table;
    InspectorView* m_inspector;
    QSplitter* m_splitter;
    ExportSheets* m_sheets;
};

}  // namespace qw
