#pragma once

#include <QTableView>

class QLabel;

namespace qw {

class AppModel;

class ReviewTableModel;

// The review table: one row per visible sheet with its include box, page, thumbnail, number and
// title fields (each keystroke goes to the model), review status and planned file name. Its
// selection and the model's selection follow each other. It shows its own ReviewTableModel; a
// proxy over that model may be set in its place (setModel), as long as it keeps the columns.
// Main thread only.
class ReviewTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kThumbnailWidth = 48;
    static constexpr int kThumbnailHeight = 32;

    explicit ReviewTable(AppModel* model, QWidget* parent = nullptr);
    using QTableView::edit;

    // The table model the view was made with, under any proxy set in its place.
    ReviewTableModel* tableModel() const { return m_table; }
    void setModel(QAbstractItemModel* rows) override;
    // The text shown over an empty table ("Nothing to check.", "No sheets here.").
    QLabel* emptyLabel() const { return m_empty; }
    // A typed key is opening a field: the field keeps its text and the key goes at its end.
    bool openingByKey() const { return m_openingByKey; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void selectionFromView();
    void selectionFromModel();
    void showEmptyText();
    void rowsMoving(bool moving);

    AppModel* m_model;
    ReviewTableModel* m_table;
    QLabel* m_empty;
    bool m_syncing = false;
    // Above zero while rows are being inserted, removed or reordered.
    int m_rowsMoving = 0;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_openingByKey = false;
};

}  // namespace qw
