/*
 * Serves the visible sheet records to a table view as one row per page, and passes edits on to the
 * application model. It keeps its own copy of the records in m_rows, and only sync brings that
 * copy up to date, by row removals and insertions rather than a reset. Edits do not touch the
 * copy: they go out through setData and show up here when sync next copies the records. File names
 * and page images are not copied but read from the application model when a cell asks, so their
 * changes only need a column refreshed.
 */
#include "app/screens/ReviewTableModel.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ScreenStyle.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPalette>

#include <unordered_set>

namespace qw {

namespace {

// Asked for on every paint of every number cell: made once.
const QFont& numberFont()
{
    // Built at the first call, so the application object must exist by then; a later change of the
    // application font does not alter the size kept here.
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(QApplication::font().pointSizeF());
        f.setWeight(QFont::DemiBold);
        return f;
    }();
    return font;
}

}  // namespace

ReviewTableModel::ReviewTableModel(AppModel* model, QObject* parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_rows(model->visibleRecords())
{
    connect(model, &AppModel::recordsChanged, this, &ReviewTableModel::sync);
    connect(model, &AppModel::filterChanged, this, &ReviewTableModel::sync);
    // The names are looked up on each request, so no row has to change: announcing the column is
    // enough to make views ask again.
    connect(model, &AppModel::fileNamesChanged, this,
        [this] { refreshColumn(fileNameColumn, { Qt::DisplayRole, Qt::ToolTipRole }); });
    connect(&model->images(), &PageImages::imagesChanged, this,
        [this] {
            refreshColumn(sheetColumn,
                { Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole,
                    UndrawnRole });
        });
}

int ReviewTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReviewTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QString ReviewTableModel::fileNameText(int page) const
{
    const auto found = m_model->fileNames().constFind(page);
    if (found == m_model->fileNames().constEnd())
        return QStringLiteral("—");
    // Takes the part after the last slash: "A/B.pdf" gives "B.pdf", and a name without a slash
    // comes back whole. The tooltip carries the full name.
    return found->section(QLatin1Char('/'), -1);
}

QVariant ReviewTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SheetRecord& sheet = record(index.row());
    // These three roles are answered before the column is looked at, so any cell of a row can be
    // asked for them.
    if (role == PageRole)
        return sheet.page;
    if (role == RecordRole)
        return QVariant::fromValue(sheet);
    if (role == UndrawnRole) {
        const std::optional<PageUndrawn> undrawn = m_model->images().undrawn(sheet.page);
        return undrawn ? undrawnText(*undrawn) : QString();
    }
    // Pages count from zero in the records and from one on screen: page 0 reads "1".
    const QString pageText = QString::number(sheet.page + 1);
    switch (index.column()) {
    case exportColumn:
        if (role == Qt::CheckStateRole)
            return sheet.include ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole)
            return tr("Export page %1").arg(sheet.page + 1);
        break;
    case pageColumn:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return pageText;
        if (role == Qt::ForegroundRole) {
            const QPalette palette = QApplication::palette();
            return sheet.include ? palette.color(QPalette::Text)
                             : ScreenStyle::secondaryColor(palette);
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case sheetColumn:
        if (role == Qt::DecorationRole)
            return m_model->images().image(sheet.page, std::nullopt, PageImages::kThumbnailPixels);
        if (role == Qt::AccessibleTextRole)
            return tr("Page %1").arg(sheet.page + 1);
        // The thumbnail shows only a mark for a page that could not be drawn: this says why;
        // a page drawn whose text could not be read says why not.
        if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
            // A failed drawing takes precedence over unread text. With neither, the empty string
            // returned means no tooltip.
            const QString undrawn = data(index, UndrawnRole).toString();
            if (undrawn.isEmpty() && sheet.unread)
                return unreadText(*sheet.unread);
            return undrawn;
        }
        break;
    case numberColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
            return sheet.number;
        if (role == Qt::AccessibleDescriptionRole)
            return tr("Sheet number for page %1").arg(sheet.page + 1);
        if (role == Qt::FontRole)
            return numberFont();
        break;
    case titleColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
            return sheet.title;
        if (role == Qt::AccessibleDescriptionRole)
            return tr("Sheet title for page %1").arg(sheet.page + 1);
        break;
    case checkColumn:
        if (role == Qt::AccessibleTextRole)
            return FlagsCell::accessibleLabel(sheet);
        break;
    case fileNameColumn:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return fileNameText(sheet.page);
        if (role == Qt::ToolTipRole)
            return m_model->fileNames().value(sheet.page);
        if (role == Qt::ForegroundRole)
            return ScreenStyle::secondaryColor(QApplication::palette());
        break;
    default:
        break;
    }
    return {};
}

bool ReviewTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    // The page is copied out instead of keeping a reference to the record, because a sync run from
    // within a setter may move or erase the rows.
    const int page = record(index.row()).page;
    switch (index.column()) {
    case exportColumn:
        if (role != Qt::CheckStateRole)
            return false;
        // Only a full check includes the sheet; a partial one counts as unchecked.
        m_model->setInclude(page, value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    case numberColumn:
        if (role != Qt::EditRole)
            return false;
        m_model->setNumber(page, value.toString());
        return true;
    case titleColumn:
        if (role != Qt::EditRole)
            return false;
        m_model->setTitle(page, value.toString());
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags ReviewTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.column() == exportColumn)
        result |= Qt::ItemIsUserCheckable;
    if (index.column() == numberColumn || index.column() == titleColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant ReviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case exportColumn:
        return tr("Export");
    case pageColumn:
        return tr("Page");
    case sheetColumn:
        return tr("Sheet");
    case numberColumn:
        return tr("Number");
    case titleColumn:
        return tr("Title");
    case checkColumn:
        return tr("Check");
    case fileNameColumn:
        return tr("File Name");
    default:
        return {};
    }
}

void ReviewTableModel::refreshColumn(int column, const QList<int>& roles)
{
    // With no rows the last row would be -1 and both indexes invalid, so nothing is announced.
    if (!m_rows.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column), roles);
}

// Rows are matched by page alone, so each page may occur only once and the order must hold. If two
// kept pages swapped places, the insert pass would add a second row for one of them and leave its
// old row behind.
void ReviewTableModel::sync()
{
    std::vector<SheetRecord> next = m_model->visibleRecords();
    std::unordered_set<int> nextPages;
    for (const SheetRecord& r : next)
        nextPages.insert(r.page);

    // Both lists keep the records' order, so removing the rows that left and then inserting the
    // ones that came turns the old list into the new one run by run.
    bool announced = false;
    // Sends structureChanging(true) at most once, just before the first row moves. A sync that
    // changes only record contents sends neither it nor the closing false.
    auto announce = [&] {
        if (!announced) {
            announced = true;
            emit structureChanging(true);
        }
    };
    // Works from the bottom up so that a removal does not shift the rows still to be examined.
    // With pages 0 1 2 3 4 and next 0 3 5, row 4 goes first, then rows 1 to 2 as one run, leaving
    // 0 3.
    for (int end = static_cast<int>(m_rows.size()) - 1; end >= 0;) {
        if (nextPages.count(m_rows[static_cast<std::size_t>(end)].page)) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !nextPages.count(m_rows[static_cast<std::size_t>(start - 1)].page))
            --start;
        announce();
        beginRemoveRows({}, start, end);
        m_rows.erase(m_rows.begin() + start, m_rows.begin() + end + 1);
        endRemoveRows();
        end = start - 1;
    }
    // Every row left is now also in next. The rows before kept already match next, so kept is both
    // the row to compare and the place to insert.
    std::size_t kept = 0;
    for (std::size_t j = 0; j < next.size();) {
        if (kept < m_rows.size() && m_rows[kept].page == next[j].page) {
            // The record is overwritten even when the page stays, since its other fields may have
            // changed; the dataChanged at the end announces this.
            m_rows[kept] = next[j];
            ++kept;
            ++j;
            continue;
        }
        // The run of new pages ends at the next kept row, or at the end of next if none is left.
        // With row 3 kept and next 1 2 3 6, pages 1 2 go in as rows 0 to 1, 3 matches at row 2,
        // and 6 goes in as row 3.
        std::size_t runEnd = j;
        while (runEnd < next.size()
            && !(kept < m_rows.size() && m_rows[kept].page == next[runEnd].page))
            ++runEnd;
        announce();
        const int first = static_cast<int>(kept);
        // The last row is inclusive, hence the -1: a run of two at row 0 is announced as 0 to 1.
        beginInsertRows({}, first, first + static_cast<int>(runEnd - j) - 1);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(kept),
            next.begin() + static_cast<std::ptrdiff_t>(j),
            next.begin() + static_cast<std::ptrdiff_t>(runEnd));
        endInsertRows();
        kept += runEnd - j;
        j = runEnd;
    }
    if (announced)
        emit structureChanging(false);
    // Sent on every sync with rows, without a role list, so views take all roles of all cells as
    // possibly changed.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

}  // namespace qw
