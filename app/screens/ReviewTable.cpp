/*
 * Shows the sheets as a table in which the include box, number and title can be changed in place.
 * Delegates draw the cells and send edits to the table model with setData; the text fields do so
 * as the user types, which is why Escape needs AppModel::revertEdit. The selection is held by the
 * app model as page numbers and mirrored in the view, with m_syncing stopping echoes and
 * m_rowsMoving holding the exchange back while rows change. setModel accepts a proxy too, so rows
 * are matched to pages through PageRole and not by position.
 */
#include "app/screens/ReviewTable.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/OCRCleanupButton.h"
#include "app/screens/ReviewTableModel.h"
#include "app/screens/ReviewStyle.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <optional>

namespace qw {

namespace {

// The row's record, read through whatever model or proxy the index belongs to; nothing for an
// index whose model doesn't carry records.
std::optional<SheetRecord> recordOf(const QModelIndex& index)
{
    // value() on a variant of another type would give a default-built record that looks real, so
    // the type is compared first.
    const QVariant value = index.data(ReviewTableModel::RecordRole);
    if (value.metaType() != QMetaType::fromType<SheetRecord>())
        return std::nullopt;
    return value.value<SheetRecord>();
}

// The include box, centred in its cell; a click anywhere in the cell or Space flips it for
// that row alone.
class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The panel gives the cell its background and selection colour; the indicator is then
        // drawn apart, as the style's own item layout would put it at the cell's edge.
        base.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
        QStyleOptionViewItem check = option;
        const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
        check.rect = QRect(option.rect.center() - QPoint(size / 2, size / 2), QSize(size, size));
        check.state &= ~QStyle::State_HasFocus;
        check.state |= index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked
            ? QStyle::State_On
            : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }

    // Space gets here through ReviewTable::edit, which refuses it for the number and title columns
    // alone. The return value tells the view whether the event was used.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        bool flip = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            flip = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click arrives as release, double click, release, so the two releases do the
            // flipping and this event is just swallowed.
            return true;  // two clicks flip twice, not open anything
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            flip = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!flip)
            return false;
        // The new state comes from the model's present one, and setData's answer is passed on, so
        // a refused change counts as not handled.
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

// The page thumbnail: the cached image fitted into a white 48 × 32 frame, a grey box while there
// is none, or a warning mark for a page that could not be drawn (its tooltip says why).
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The thumbnail comes from DecorationRole, which the base option would carry as an icon;
        // it is taken out, as the picture is drawn below by hand.
        base.icon = {};
        base.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);

        const QRect frame(option.rect.center()
                - QPoint(ReviewTable::kThumbnailWidth / 2, ReviewTable::kThumbnailHeight / 2),
            QSize(ReviewTable::kThumbnailWidth, ReviewTable::kThumbnailHeight));
        painter->save();
        painter->fillRect(frame, Qt::white);
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull()) {
            // Keeps the proportions: in a 48 by 32 frame an image of 800 by 400 becomes 48 by 24,
            // with 4 white pixels above and below.
            const QSize fitted = image.size().scaled(frame.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), fitted);
            target.moveCenter(frame.center());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, image);
        } else if (const QString undrawn = index.data(ReviewTableModel::UndrawnRole).toString();
                   !undrawn.isEmpty()) {
            ScreenStyle::drawUndrawnPage(*painter, frame, option.palette, undrawn);
        } else {
            QColor fill = option.palette.color(QPalette::WindowText);
            fill.setAlphaF(0.08f);
            painter->fillRect(frame, fill);
        }
        painter->setPen(option.palette.color(QPalette::Mid));
        // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height,
        // so both are cut by 1 to stay in the frame.
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// The cell's field, with what Escape takes the sheet back to: the record and the set's unexported
// mark as they were when the field opened.
class CellField : public QLineEdit {
public:
    CellField(const SheetRecord& start, const EditGuard& edits, bool openedByKey, QWidget* parent)
        : QLineEdit(parent)
        , start(start)
        , edits(edits)
        , openedByKey(openedByKey)
    {
    }

    // Copies taken at opening; text typed later reaches the model but not these.
    const SheetRecord start;
    const EditGuard edits;
    bool openedByKey;
    // Text typed since the model last heard from the field.
    bool typed = false;
};

// A plain text field in the cell; every keystroke is committed at once (commitData, then
// setModelData writes it with setData). The model's answer (an upper-cased, trimmed number) comes
// back through dataChanged and setEditorData without closing the field. Escape closes the field
// and takes the sheet back to how it was when the field opened.
class TextFieldDelegate : public QStyledItemDelegate {
public:
    TextFieldDelegate(AppModel* model, int column, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_column(column)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
        const QModelIndex& index) const override
    {
        // The delegate's parent is the table; openingByKey() is true just while ReviewTable::edit
        // is opening a field for a typed key.
        const auto* view = qobject_cast<const ReviewTable*>(this->parent());
        SheetRecord start;
        start.page = -1;  // no record: Escape takes nothing back
        if (std::optional<SheetRecord> record = recordOf(index))
            start = std::move(*record);
        auto* field = new CellField(start,
            m_model ? m_model->edits() : EditGuard(), view && view->openingByKey(), parent);
        field->setFrame(false);
        field->setPlaceholderText(ReviewTable::tr("None"));
        field->setObjectName(m_column == ReviewTableModel::numberColumn
                ? QStringLiteral("numberEditor")
                : QStringLiteral("titleEditor"));
        if (const QVariant font = index.data(Qt::FontRole); font.isValid())
            field->setFont(font.value<QFont>());
        field->setAccessibleName(index.data(Qt::AccessibleDescriptionRole).toString());
        const QPointer<QAbstractItemDelegate> self = const_cast<TextFieldDelegate*>(this);
        // textEdited reports the user's typing and not setText, so the model's answer written by
        // setEditorData does not start another commit. typed is set first, because setModelData
        // writes nothing while it is false.
        QObject::connect(field, &QLineEdit::textEdited, field, [self, field] {
            field->typed = true;
            if (self)
                emit self->commitData(field);
        });
        return field;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // CellField has no Q_OBJECT, so qobject_cast could not tell it from a plain QLineEdit.
        auto* field = dynamic_cast<CellField*>(object);
        if (!field || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(object, event);
        // The view selects the whole text of a line edit it opens, so the first key would replace
        // it. Dropping the selection once lets a typed 1 turn A-10 into A-101.
        if (field->openedByKey) {
            // The key that opened the field is added to its text, never put in its place.
            field->openedByKey = false;
            field->deselect();
            field->end(false);
        }
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return QStyledItemDelegate::eventFilter(object, event);
        // Copied out because the field is on its way to deletion once the base class has handled
        // Escape.
        const SheetRecord start = field->start;
        const EditGuard edits = field->edits;
        const QPointer<AppModel> model = m_model;
        // The field closes first, so the model's answer doesn't write into a field going away.
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        // Closing without a commit is not enough, as the typed text is already in the model. Page
        // -1 marks a field opened without a record.
        if (model && start.page >= 0)
            model->revertEdit(start, edits);
        return handled;
    }

    // Writes the model's text into an open field. Equal text is left alone; otherwise the cursor
    // goes back to its place, since setText moves it to the end. If tidying shortens 5 characters
    // to 4, a cursor at 5 ends up at 4.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* field = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (field->text() == text)
            return;
        const int cursor = field->cursorPosition();
        field->setText(text);
        field->setCursorPosition(qMin(cursor, static_cast<int>(text.size())));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
        const QModelIndex& index) const override
    {
        // Only what was typed goes to the model. A commit with nothing typed since the last one
        // (the field closing) would send back the text the model already holds, or its untidied
        // form, and that must not mark the sheet edited or undo the model's tidying.
        auto* field = static_cast<CellField*>(editor);
        if (!field->typed)
            return;
        // Cleared before the write, so a commit that arrives while setData is running sends
        // nothing twice.
        field->typed = false;
        model->setData(index, field->text(), Qt::EditRole);
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Changes what is drawn and not the data: the cell's EditRole text stays empty and the
        // field shows its placeholder. Both text colours are set, so the word looks secondary on a
        // selected row too.
        if (option->text.isEmpty()) {
            option->text = ReviewTable::tr("None");
            option->palette.setColor(QPalette::Text, ScreenStyle::secondaryColor(option->palette));
            option->palette.setColor(QPalette::HighlightedText,
                ScreenStyle::secondaryColor(option->palette));
        }
    }

protected:
    AppModel* m_model;
    int m_column;
};

// The title field with the wand button at its right end, for titles read by text recognition.
class TitleDelegate : public TextFieldDelegate {
public:
    static constexpr int kWand = 16;

    TitleDelegate(AppModel* model, QObject* parent)
        : TextFieldDelegate(model, ReviewTableModel::titleColumn, parent)
    {
    }

    static bool hasWand(const QModelIndex& index)
    {
        const std::optional<SheetRecord> record = recordOf(index);
        return record && OCRCleanupButton::shows(*record);
    }

    // For a cell 260 wide and 40 high at the origin, right() is 259, so the wand starts at 259 -
    // 16 - 4 = 239 across and (40 - 16) / 2 = 12 down. Painting, clicks, the tooltip and the
    // field's geometry share this rectangle, so a change here moves them together.
    static QRect wandRect(const QRect& cell)
    {
        return QRect(cell.right() - kWand - 4, cell.top() + (cell.height() - kWand) / 2, kWand,
            kWand);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const std::optional<SheetRecord> record = recordOf(index);
        if (!record || !OCRCleanupButton::shows(*record)) {
            TextFieldDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
        // The panel above has filled the whole cell, so the background brush is dropped and the
        // text, ending 4 pixels before the wand, is drawn over it.
        QStyleOptionViewItem text = base;
        text.rect.setRight(wandRect(option.rect).left() - 4);
        text.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
        const SheetRecord& r = *record;
        painter->drawPixmap(wandRect(option.rect),
            ReviewStyle::symbol(OCRCleanupButton::symbol(r), kWand, OCRCleanupButton::color(r),
                painter->device()->devicePixelRatioF()));
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // Ends the field where the drawn text ends, so the wand stays in view beside it during an
        // edit.
        QRect rect = option.rect;
        if (hasWand(index))
            rect.setRight(wandRect(option.rect).left() - 4);
        editor->setGeometry(rect);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && hasWand(index)) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The target reaches 3 pixels beyond the icon on each side, 22 by 22 in all, and
            // helpEvent uses the same one.
            if (wandRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint())) {
                openPopover(option, index);
                return true;
            }
        }
        return TextFieldDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        const std::optional<SheetRecord> record = recordOf(index);
        if (record && OCRCleanupButton::shows(*record)
            && wandRect(option.rect).adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), OCRCleanupButton::summary(*record), view);
            return true;
        }
        return TextFieldDelegate::helpEvent(event, view, option, index);
    }

    // Called for a click and for Alt+Down. It reads just widget and rect from the option, which is
    // what the shortcut fills in.
    void openPopover(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
        const std::optional<SheetRecord> record = recordOf(index);
        if (!view || !record)
            return;
        auto* popover = new OCRCleanupPopover(m_model, *record, view);
        const QRect local = wandRect(option.rect);
        // Cell rectangles are in the viewport's coordinates, which differ from the view's by the
        // header, so the mapping goes through the viewport.
        popover->showBelow(QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size()));
    }
};

// The "Check" cell: status, confidence and flag icons, with each flag's label as its tooltip.
class FlagsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
        if (const std::optional<SheetRecord> record = recordOf(index))
            FlagsCell::paint(painter, option.rect, *record, option.palette,
                ScreenStyle::smallFont(option.font),
                option.palette.color(option.state & QStyle::State_Selected
                        ? QPalette::HighlightedText
                        : QPalette::Text));
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        const std::optional<SheetRecord> record = recordOf(index);
        if (!record)
            return false;
        // Needs the same rectangle, record and font as paint(), or the tooltips would not sit on
        // the icons they name.
        const std::optional<SheetFlag> flag = FlagsCell::flagAt(option.rect, *record,
            ScreenStyle::smallFont(option.font), event->pos());
        if (flag)
            QToolTip::showText(event->globalPos(), flagLabel(*flag), view);
        else
            QToolTip::hideText();
        // True even between icons: the tip has been hidden, and the base class must not put up
        // another.
        return true;
    }
};

}  // namespace

ReviewTable::ReviewTable(AppModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
    , m_table(new ReviewTableModel(model, this))
{
    setObjectName(QStringLiteral("reviewTable"));
    // Lies on the viewport without a layout, so showEmptyText and resizeEvent set its geometry. It
    // must exist before setModel below, which calls showEmptyText.
    m_empty = new QLabel(viewport());
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    ScreenStyle::makeSecondary(m_empty);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setTextElideMode(Qt::ElideMiddle);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Tab goes on to the window's other controls; the arrow keys move between cells.
    setTabKeyNavigation(false);

    // Fixed row heights: the view never measures rows, so it asks only the rows it draws for
    // their thumbnails.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(40);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Width limits of the columns that have them.
    connect(header, &QHeaderView::sectionResized, this, [header](int column, int, int size) {
        int low = 0;
        int high = 0;
        if (column == ReviewTableModel::numberColumn) {
            low = 80;
            high = 140;
        } else if (column == ReviewTableModel::checkColumn) {
            low = 110;
            high = 200;
        } else {
            return;
        }
        // resizeSection emits sectionResized again, this time with a size in bounds, so the
        // handler runs once more and stops. A number column dragged to 200 ends at 140.
        const int bounded = qBound(low, size, high);
        if (bounded != size)
            header->resizeSection(column, bounded);
    });
    setModel(m_table);

    setItemDelegateForColumn(ReviewTableModel::exportColumn, new CheckDelegate(this));
    setItemDelegateForColumn(ReviewTableModel::sheetColumn, new ThumbnailDelegate(this));
    setItemDelegateForColumn(ReviewTableModel::numberColumn,
        new TextFieldDelegate(model, ReviewTableModel::numberColumn, this));
    auto* titles = new TitleDelegate(model, this);
    setItemDelegateForColumn(ReviewTableModel::titleColumn, titles);
    setItemDelegateForColumn(ReviewTableModel::checkColumn, new FlagsDelegate(this));

    // The wand's popover from the keyboard: Alt+Down, as a drop-down list opens.
    auto* wand = new QAction(this);
    wand->setObjectName(QStringLiteral("openWand"));
    wand->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // Works while the table itself has the focus, so Alt+Down in an open cell field is left to
    // that field.
    wand->setShortcutContext(Qt::WidgetShortcut);
    addAction(wand);
    connect(wand, &QAction::triggered, this, [this, titles] {
        const QModelIndex index = currentIndex().siblingAtColumn(ReviewTableModel::titleColumn);
        if (!index.isValid() || !TitleDelegate::hasWand(index))
            return;
        // Comes before visualRect, whose result changes with scrolling; the popover opens at that
        // rectangle.
        scrollTo(index);
        QStyleOptionViewItem option;
        option.widget = this;
        option.rect = visualRect(index);
        titles->openPopover(option, index);
    });

    // One sync of the table model removes and inserts rows in several runs: the selection is
    // set again once, after the last.
    connect(m_table, &ReviewTableModel::structureChanging, this,
        [this](bool changing) { rowsMoving(changing); });
    connect(model, &AppModel::selectionChanged, this, &ReviewTable::selectionFromModel);
    connect(model, &AppModel::filterChanged, this, &ReviewTable::showEmptyText);
}

// Swaps the rows shown, be it the table model or a proxy on top of it, and wires the new model up.
// Connections to the old one go first, or its changes would still move the counter and the
// selection.
void ReviewTable::setModel(QAbstractItemModel* rows)
{
    for (const QMetaObject::Connection& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    // Setting a model gives the view a new selection model and leaves the old one alive. It is
    // deleted here when the view owns it; one with another parent is left to that parent.
    QItemSelectionModel* oldSelection = selectionModel();
    QTableView::setModel(rows);
    if (oldSelection && oldSelection != selectionModel() && oldSelection->parent() == this)
        oldSelection->deleteLater();
    if (!rows)
        return;

    // A new model starts the header afresh.
    const struct {
        int column;
        int width;
        QHeaderView::ResizeMode mode;
    } columns[] = {
        { ReviewTableModel::exportColumn, 56, QHeaderView::Fixed },
        { ReviewTableModel::pageColumn, 44, QHeaderView::Fixed },
        { ReviewTableModel::sheetColumn, 58, QHeaderView::Fixed },
        { ReviewTableModel::numberColumn, 96, QHeaderView::Interactive },
        { ReviewTableModel::titleColumn, 260, QHeaderView::Stretch },
        { ReviewTableModel::checkColumn, 140, QHeaderView::Interactive },
        { ReviewTableModel::fileNameColumn, 240, QHeaderView::Stretch },
    };
    // Needs the model in place, as the header has no sections before. The title and file name
    // columns share the width the others leave.
    QHeaderView* header = horizontalHeader();
    for (const auto& c : columns) {
        header->setSectionResizeMode(c.column, c.mode);
        header->resizeSection(c.column, c.width);
    }

    // While rows come and go, Qt's own selection bookkeeping must not reach the model's
    // selection; a proxy's own sorting and filtering move rows too.
    auto starts = [this] { rowsMoving(true); };
    auto ends = [this] { rowsMoving(false); };
    // Made after the base class has connected its own slots, and Qt calls slots in the order of
    // connection, so the view has caught up with the new rows when ends runs. Kept in a list for
    // the next setModel to undo.
    m_modelConnections = {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ReviewTable::selectionFromView),
        connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, starts),
        connect(rows, &QAbstractItemModel::rowsInserted, this, ends),
        connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, starts),
        connect(rows, &QAbstractItemModel::rowsRemoved, this, ends),
        connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, starts),
        connect(rows, &QAbstractItemModel::layoutChanged, this, ends),
        connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, starts),
        connect(rows, &QAbstractItemModel::modelReset, this, ends),
        connect(rows, &QAbstractItemModel::rowsInserted, this, &ReviewTable::showEmptyText),
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &ReviewTable::showEmptyText),
        connect(rows, &QAbstractItemModel::layoutChanged, this, &ReviewTable::showEmptyText),
        connect(rows, &QAbstractItemModel::modelReset, this, &ReviewTable::showEmptyText),
    };
    selectionFromModel();
    showEmptyText();
}

// A counter and not a flag, because the signals nest: structureChanging takes it to 1, a removal
// to 2 and back to 1, and the closing structureChanging to 0, where the selection is set once.
// Each true needs its false; left above 0, the counter would keep the two selections apart.
void ReviewTable::rowsMoving(bool moving)
{
    m_rowsMoving += moving ? 1 : -1;
    if (m_rowsMoving == 0)
        selectionFromModel();
}

void ReviewTable::selectionFromView()
{
    if (m_syncing || m_rowsMoving > 0)
        return;
    // Pages and not rows are collected, since a row's number changes with sorting and filtering
    // while its page does not.
    std::set<int> pages;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        pages.insert(row.data(ReviewTableModel::PageRole).toInt());
    // If the model answers setSelection with selectionChanged, this keeps selectionFromModel from
    // writing the selection back into the view.
    m_syncing = true;
    m_model->setSelection(pages);
    m_syncing = false;
}

// Selects the rows of the model's pages. A page with no row in the view is passed over but stays
// selected in the model: with pages 3 and 7 selected and 7 filtered out, the row of page 3 is
// marked and the model still holds both.
void ReviewTable::selectionFromModel()
{
    const QAbstractItemModel* rows = model();
    if (m_syncing || m_rowsMoving > 0 || !rows)
        return;
    m_syncing = true;
    // The rows as the view shows them, which a proxy may sort or filter.
    QHash<int, int> rowOfPage;
    if (!m_model->selection().empty()) {
        for (int row = 0, count = rows->rowCount(); row < count; ++row)
            rowOfPage.insert(rows->index(row, 0).data(ReviewTableModel::PageRole).toInt(), row);
    }
    QItemSelection wanted;
    int firstRow = -1;
    for (int page : m_model->selection()) {
        const int row = rowOfPage.value(page, -1);
        if (row < 0)
            continue;
        wanted.select(rows->index(row, 0), rows->index(row, rows->columnCount() - 1));
        if (firstRow < 0 || row < firstRow)
            firstRow = row;
    }
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    if (firstRow >= 0) {
        const QModelIndex current = rows->index(firstRow, ReviewTableModel::numberColumn);
        // A current cell already in that row keeps its column, so the arrow keys go on from there;
        // NoUpdate leaves the selection just set as it is.
        if (selectionModel()->currentIndex().row() != firstRow)
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        // With several sheets selected the view is not scrolled from here.
        if (m_model->selection().size() == 1)
            scrollTo(current);
    }
    m_syncing = false;
}

void ReviewTable::showEmptyText()
{
    m_empty->setText(m_model->filter() == AppModel::Filter::review ? tr("Nothing to check.")
                                                                    : tr("No sheets here."));
    m_empty->setVisible(!model() || model()->rowCount() == 0);
    m_empty->setGeometry(viewport()->rect());
}

// The flag lives for the length of this call, so that createEditor, reached through the base
// class, can tell a typed key from F2 or a click.
bool ReviewTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    m_openingByKey = trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress;
    // Space moves through the rows and ticks boxes; a stray one must not open a field and mark
    // the sheet typed in.
    if (m_openingByKey && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
        && (index.column() == ReviewTableModel::numberColumn
            || index.column() == ReviewTableModel::titleColumn)) {
        // The include column is not held back, so Space there reaches CheckDelegate::editorEvent
        // through the base class.
        m_openingByKey = false;
        return false;
    }
    const bool editing = QTableView::edit(index, trigger, event);
    m_openingByKey = false;
    return editing;
}

void ReviewTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    m_empty->setGeometry(viewport()->rect());
}

}  // namespace qw
