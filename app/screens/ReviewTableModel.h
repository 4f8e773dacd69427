#pragma once

#include "core/reading/SheetRecord.h"

#include <QAbstractTableModel>

#include <vector>

namespace qw {

class AppModel;

// The review table's rows: the model's visible records, in order, one row per record. Rows follow
// the model with precise signals (rows removed and inserted when the filter or an edit changes
// which records are visible, dataChanged otherwise), never a reset, so an editor open in a cell
// stays open while its own keystrokes change the records.
//
// Thumbnails are asked of the page-image cache only when a view asks for a row's image, that is
// for the rows it draws. Main thread only.
class ReviewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { exportColumn, pageColumn, sheetColumn, numberColumn, titleColumn, checkColumn,
        fileNameColumn, columnCount_ };
    // Roles beside Qt's own, answered by every cell of a row, so the view and its delegates read
    // what they need through any proxy between them and this model:
    //   PageRole    the row's page index (int).
    //   RecordRole  the row's whole SheetRecord as it stands: what the flags cell and the wand
    //               draw, and what Escape takes the sheet back to when a field opens.
    //   UndrawnRole why the row's page could not be drawn (undrawnText); empty while it may be.
    // Edits go the other way through setData: Qt::EditRole on the number and title cells,
    // Qt::CheckStateRole on the include box.
    enum Role { PageRole = Qt::UserRole + 1, RecordRole, UndrawnRole };

    explicit ReviewTableModel(AppModel* model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const SheetRecord& record(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    // The file-name cell: the planned file's own name, or "—" for a page without one.
    QString fileNameText(int page) const;

signals:
    // Rows are about to be inserted or removed, or just were (the view keeps the model's
    // selection out of Qt's own bookkeeping meanwhile).
    void structureChanging(bool changing);

private:
    void sync();
    void refreshColumn(int column, const QList<int>& roles);

    AppModel* m_model;
    std::vector<SheetRecord> m_rows;
};

}  // namespace qw
