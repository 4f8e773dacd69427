/*
 * Lets the user correct one selected sheet, act on several at once, or switch to the naming
 * settings. The model holds the data: edits go to it, and its change signals lead back to refresh,
 * which picks a mode and refills the widgets. Because a keystroke can come back this way, the
 * fields are rewritten only where they differ, and m_typing tells such a return from a change made
 * elsewhere. m_shownPage is the page that edits go to, -1 when no single sheet is shown. Escape
 * takes an edit back to the state saved in m_editStart.
 */
#include "app/screens/InspectorView.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/FlowLayout.h"
#include "app/screens/NamingPanel.h"
#include "app/screens/PagePreview.h"
#include "app/screens/ReviewStyle.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/SegmentedPicker.h"
#include "app/screens/Symbols.h"
#include "app/screens/TitleBlockCrop.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qw {

namespace {

// Deletes the widgets too, since a layout item does not own its widget. An inner layout is its own
// item, so it is emptied first and then deleted as `item`. Deletion is immediate, so a
// findChildren call right afterwards no longer finds the old widgets.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// A symbol and a text side by side, in one colour.
QWidget* symbolLabel(const QString& text, const QString& symbol, const QColor& color,
    const QFont& font, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    // The icon is as high as a line of the text, so the two match at any font size.
    const int size = QFontMetrics(font).height();
    icon->setPixmap(Symbols::pixmap(symbol, size, color, row->devicePixelRatioF()));
    icon->setAccessibleName(text);  // a flag's icon says the flag
    QLabel* words = ReviewStyle::label(text, row);
    words->setFont(font);
    QPalette palette = words->palette();
    palette.setColor(QPalette::WindowText, color);
    words->setPalette(palette);
    // Aligned to the top, the icon stays beside the first line when the text takes several.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(words, 1);
    row->setAccessibleName(text);
    return row;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// Builds the hint, the single-sheet view and the several-sheets view once. Afterwards refresh only
// fills them and shows one, so the fields survive a change of selection.
SheetDetail::SheetDetail(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("sheetDetail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_hint = ReviewStyle::label(tr("Select a sheet to see its title block up close."), this);
    m_hint->setObjectName(QStringLiteral("selectHint"));
    ScreenStyle::makeSecondary(m_hint);
    outer->addWidget(m_hint);

    // One sheet.
    m_single = new QWidget(this);
    auto* single = new QVBoxLayout(m_single);
    single->setContentsMargins(0, 0, 0, 0);
    single->setSpacing(14);
    m_page = ReviewStyle::label(QString(), m_single);
    m_page->setObjectName(QStringLiteral("pageTitle"));
    QFont heading = ScreenStyle::sectionFont(font());
    heading.setWeight(QFont::DemiBold);
    m_page->setFont(heading);
    single->addWidget(m_page);

    // The slot's width drives the crop's layout: the event filter watches it and calls layoutCrop
    // when it changes.
    m_cropSlot = new QWidget(m_single);
    m_cropSlot->setObjectName(QStringLiteral("cropSlot"));
    new QVBoxLayout(m_cropSlot);
    m_cropSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_cropScroll = new QScrollArea(m_cropSlot);
    m_cropScroll->setObjectName(QStringLiteral("cropScroll"));
    m_cropScroll->setFrameShape(QFrame::NoFrame);
    // layoutCrop gives the picture its size, so the scroll area must not stretch it to the
    // viewport.
    m_cropScroll->setWidgetResizable(false);
    m_cropScroll->setAlignment(Qt::AlignCenter);
    m_cropScroll->setMinimumWidth(0);
    // Made without a parent because setWidget takes ownership of it.
    m_crop = new TitleBlockCrop(model);
    m_cropScroll->setWidget(m_crop);
    m_cropScroll->setAccessibleName(m_crop->accessibleName());
    m_cropSlot->layout()->addWidget(m_cropScroll);
    m_cropSlot->installEventFilter(this);
    single->addWidget(m_cropSlot);
    // Until the user scrolls, a strip stays scrolled to its far end, also as the pane resizes.
    for (QScrollBar* bar : { m_cropScroll->horizontalScrollBar(), m_cropScroll->verticalScrollBar() }) {
        // The range changes after a resize has been laid out, which may be later than layoutCrop's
        // own scrolling, so the end has to be sought again here.
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
            if (m_cropToEnd)
                bar->setValue(max);
        });
        // This signal comes from the user's scrolling, not from setValue, so the jumps to the end
        // made in code leave m_cropToEnd set.
        connect(bar, &QScrollBar::actionTriggered, this, [this] { m_cropToEnd = false; });
    }

    auto* fields = new QVBoxLayout;
    fields->setSpacing(6);
    fields->addWidget(ReviewStyle::caption(tr("Sheet number"), m_single));
    m_number = new QLineEdit(m_single);
    m_number->setObjectName(QStringLiteral("numberField"));
    m_number->setAccessibleName(tr("Sheet number"));
    m_number->setPlaceholderText(tr("None"));
    // Qt reads a line's placeholder as its description: "None" only while the field is empty.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_number->setPlaceholderText(text.isEmpty() ? tr("None") : QString());
    });
    QFont numberFont = ReviewStyle::largeFont(font(), true);
    numberFont.setWeight(QFont::DemiBold);
    m_number->setFont(numberFont);
    m_number->installEventFilter(this);
    // textEdited is not sent for setText, so showRecord can fill the field without the text going
    // back to the model as an edit.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_shownPage < 0)
            return;
        // A refresh that runs inside the model call then knows the change came from this field,
        // and does not move the point Escape returns to.
        m_typing = true;
        m_model->setNumber(m_shownPage, text);
        m_typing = false;
    });
    fields->addWidget(m_number);
    fields->addWidget(ReviewStyle::caption(tr("Title"), m_single));
    m_title = new QPlainTextEdit(m_single);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setAccessibleName(tr("Title"));
    m_title->setPlaceholderText(tr("None"));
    m_title->setTabChangesFocus(true);
    m_title->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_title->installEventFilter(this);
    // Unlike the number field's textEdited, this signal also follows a setPlainText call, so code
    // that fills the field has to block it.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        fitTitleField();
        if (m_shownPage < 0 || m_title->signalsBlocked())
            return;
        QString text = m_title->toPlainText();
        if (text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator)) {
            // Titles are one line: a pasted line break becomes a space, in place.
            const int cursor = m_title->textCursor().position();
            // One character replaces one character, so the length and the cursor position stay
            // valid: a break between "PLAN" and "LEVEL 1" becomes a space and a cursor at 5 stays
            // at 5.
            text.replace(QLatin1Char('\n'), QLatin1Char(' '))
                .replace(QChar::LineSeparator, QLatin1Char(' '));
            // Without the block, setPlainText would run this handler again from inside itself.
            const QSignalBlocker block(m_title);
            m_title->setPlainText(text);
            QTextCursor at = m_title->textCursor();
            at.setPosition(qMin(cursor, static_cast<int>(text.size())));
            m_title->setTextCursor(at);
            // The blocked signal did not refit the field, so it is done by hand.
            fitTitleField();
        }
        m_typing = true;
        m_model->setTitle(m_shownPage, text);
        m_typing = false;
    });
    fields->addWidget(m_title);
    single->addLayout(fields);

    m_alternatives = new QWidget(m_single);
    m_alternatives->setObjectName(QStringLiteral("alternatives"));
    // The buttons wrap onto more rows rather than widen the pane past its edge.
    new FlowLayout(m_alternatives, 6);
    single->addWidget(m_alternatives);

    m_include = new QCheckBox(tr("Export this sheet"), m_single);
    m_include->setObjectName(QStringLiteral("includeSwitch"));
    // clicked comes from the user only. The setChecked call in showRecord would send toggled,
    // which would write the value straight back to the model.
    connect(m_include, &QCheckBox::clicked, this, [this](bool on) {
        if (m_shownPage >= 0)
            m_model->setInclude(m_shownPage, on);
    });
    single->addWidget(m_include);

    m_review = new QWidget(m_single);
    m_review->setObjectName(QStringLiteral("reviewBlock"));
    auto* review = new QVBoxLayout(m_review);
    review->setContentsMargins(0, 0, 0, 0);
    review->setSpacing(8);
    single->addWidget(m_review);

    m_savedAs = new QWidget(m_single);
    m_savedAs->setObjectName(QStringLiteral("savedAs"));
    auto* saved = new QVBoxLayout(m_savedAs);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(2);
    saved->addWidget(ReviewStyle::caption(tr("Saved as"), m_savedAs));
    m_savedPath = ReviewStyle::label(QString(), m_savedAs);
    m_savedPath->setObjectName(QStringLiteral("savedPath"));
    m_savedPath->setFont(ScreenStyle::smallFont(font()));
    m_savedPath->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    saved->addWidget(m_savedPath);
    single->addWidget(m_savedAs);

    m_previewSlot = new QWidget(m_single);
    m_previewSlot->setObjectName(QStringLiteral("previewSlot"));
    new QVBoxLayout(m_previewSlot);
    m_previewSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_preview = new PagePreview(model, m_previewSlot);
    m_previewSlot->layout()->addWidget(m_preview);
    single->addWidget(m_previewSlot);
    outer->addWidget(m_single);

    // Several sheets.
    m_several = new QWidget(this);
    auto* several = new QVBoxLayout(m_several);
    several->setContentsMargins(0, 0, 0, 0);
    several->setSpacing(12);
    m_severalCount = ReviewStyle::label(QString(), m_several);
    m_severalCount->setObjectName(QStringLiteral("severalCount"));
    m_severalCount->setFont(heading);
    several->addWidget(m_severalCount);
    // These buttons name no pages: the model applies the choice to its own selection.
    auto* both = new QHBoxLayout;
    m_exportThem = new QPushButton(tr("Export Them"), m_several);
    m_exportThem->setObjectName(QStringLiteral("exportThem"));
    m_leaveThemOut = new QPushButton(tr("Leave Them Out"), m_several);
    m_leaveThemOut->setObjectName(QStringLiteral("leaveThemOut"));
    both->addWidget(m_exportThem);
    both->addWidget(m_leaveThemOut);
    both->addStretch(1);
    several->addLayout(both);
    m_markSeveral = new QPushButton(tr("Mark as Checked"), m_several);
    m_markSeveral->setObjectName(QStringLiteral("markSeveral"));
    several->addWidget(m_markSeveral, 0, Qt::AlignLeft);
    connect(m_exportThem, &QPushButton::clicked, this, [this] { m_model->setIncludeSelected(true); });
    connect(m_leaveThemOut, &QPushButton::clicked, this,
        [this] { m_model->setIncludeSelected(false); });
    connect(m_markSeveral, &QPushButton::clicked, this, [this] { m_model->markChecked(); });
    outer->addWidget(m_several);
    outer->addStretch(1);

    // The list deduces one pointer type, so a signal added here must have the same signature as
    // the others. Whichever one fires, refresh reads everything again from the model.
    for (auto signal : { &AppModel::recordsChanged, &AppModel::selectionChanged,
             &AppModel::regionChanged, &AppModel::pageSizesChanged, &AppModel::fileNamesChanged })
        connect(model, signal, this, &SheetDetail::refresh);
    // Shows the model's present state, since a signal may not come for some time.
    refresh();
}

// Says where the shown values come from. Entered values change the sentence only for a record that
// was read; a manual one says "Typed in." whatever the two arguments are. With source ocr,
// confidence 0.875 and nothing entered, the line ends in "Confidence 88%."
QString SheetDetail::sourceLine(const SheetRecord& record, bool numberEntered, bool titleEntered)
{
    const bool read = record.source == ReadSource::textLayer || record.source == ReadSource::ocr;
    // What the user typed or chose was not read: neither its source nor a confidence applies.
    if (read && numberEntered && titleEntered)
        return tr("Sheet number and title entered by you.");
    if (read && numberEntered)
        return tr("Sheet number entered by you.");
    if (read && titleEntered)
        return tr("Title entered by you.");
    switch (record.source) {
    case ReadSource::textLayer:
        return tr("Read from the PDF’s text. Confidence %1%.")
            .arg(confidencePercent(record.confidence));
    case ReadSource::ocr:
        return tr("Read with text recognition on this computer. Confidence %1%.")
            .arg(confidencePercent(record.confidence));
    case ReadSource::manual:
        return tr("Typed in.");
    case ReadSource::none:
        return tr("Nothing readable in the title-block box on this page.");
    }
    // Reached only by a source that none of the cases names.
    return {};
}

// A selected record gives the single view; without one, two or more selected sheets give the
// several view, and anything else the hint.
void SheetDetail::refresh()
{
    const std::optional<SheetRecord> record = m_model->selectedRecord();
    if (record) {
        m_mode = Mode::single;
        showRecord(*record);
    } else if (m_model->selection().size() >= 2) {
        m_mode = Mode::several;
        // With -1 the field handlers write nothing, and the next record shown counts as another
        // page, so the old cursor position is not carried over to it.
        m_shownPage = -1;
        m_severalCount->setText(
            tr("%n sheets selected", nullptr, static_cast<int>(m_model->selection().size())));
    } else {
        m_mode = Mode::hint;
        m_shownPage = -1;
    }
    m_hint->setVisible(m_mode == Mode::hint);
    m_single->setVisible(m_mode == Mode::single);
    m_several->setVisible(m_mode == Mode::several);
}

// Fills the single-sheet view. It may run in the middle of typing, so it leaves equal texts alone
// and keeps the cursor when the page is the same.
void SheetDetail::showRecord(const SheetRecord& record)
{
    // Compared before m_shownPage is overwritten, or every record would look like the same page.
    const bool samePage = m_shownPage == record.page;
    m_shownPage = record.page;
    // Pages count from 0 in the record and from 1 on screen.
    m_page->setText(tr("Page %1").arg(record.page + 1));

    if (const std::optional<TitleBlockRegion>& region = m_model->region()) {
        const std::size_t index = static_cast<std::size_t>(record.page);
        // A page whose size is not known yet gets an invalid QSizeF, whose sides are -1. The
        // products below then fail the `high > 0` test and the placeholder aspect is used.
        const QSizeF size = record.page >= 0 && index < m_model->pageSizes().size()
            ? m_model->pageSizes()[index]
            : QSizeF();
        const NormRect rect = region->rectFor(size);
        // Has to be read before setBox replaces the crop's rectangle.
        const bool sameBox = samePage && m_crop->rect() == rect;
        m_crop->setBox(record.page, rect);
        const double high = rect.height * size.height();
        // Width over height of the box on the page itself: half the width and a quarter of the
        // height of a 600 × 800 page give 300 / 200 = 1.5.
        m_cropAspect = high > 0 && rect.width * size.width() > 0
            ? rect.width * size.width() / high
            : TitleBlockCrop::placeholderAspect(rect);
        // Another page or box starts at its far end again, while an unchanged one keeps the place
        // the user scrolled to.
        if (!sameBox)
            m_cropToEnd = true;
        m_cropScroll->setAccessibleName(m_crop->accessibleName());
        layoutCrop();
    }
    m_cropSlot->setVisible(m_model->region().has_value());

    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // text is already right, as it is after ordinary typing.
    if (m_number->text() != record.number) {
        const int cursor = m_number->cursorPosition();
        m_number->setText(record.number);
        // The cursor is held to the new length: at 6 in a text cut to 4 characters, it goes to 4.
        if (samePage)
            m_number->setCursorPosition(qMin(cursor, static_cast<int>(record.number.size())));
    }
    if (m_title->toPlainText() != record.title) {
        // Keeps this fill from reaching the textChanged handler, which would send it to the model
        // as the user's edit.
        const QSignalBlocker block(m_title);
        const int cursor = m_title->textCursor().position();
        m_title->setPlainText(record.title);
        if (samePage) {
            QTextCursor at = m_title->textCursor();
            at.setPosition(qMin(cursor, static_cast<int>(record.title.size())));
            m_title->setTextCursor(at);
        }
        fitTitleField();
    }
    // A change that did not come from typing in the field (another page, "Mark as Checked")
    // starts a new edit: Escape never reaches back past it.
    if (m_focusedField && !m_typing)
        beginEdit();
    showAlternatives(record);
    m_include->setChecked(record.include);
    showReview(record);

    // A page without an entry has no planned file name, so the whole block is hidden, caption
    // included.
    const auto path = m_model->fileNames().constFind(record.page);
    const bool planned = path != m_model->fileNames().constEnd();
    m_savedAs->setVisible(planned);
    m_savedPath->setText(planned ? *path : QString());
    m_preview->setPage(record.page);
}

// Offers the other readings as buttons that set the sheet number. They are kept while the list
// stays the same, so typing in a field does not recreate them.
void SheetDetail::showAlternatives(const SheetRecord& record)
{
    m_alternatives->setVisible(!record.alternatives.isEmpty());
    // Two alternatives leave three items in the layout, the label and two buttons, so a second
    // call with the same list returns here.
    if (record.alternatives == m_shownAlternatives && m_alternatives->layout()->count() > 0)
        return;
    m_shownAlternatives = record.alternatives;
    clearLayout(m_alternatives->layout());
    if (record.alternatives.isEmpty())
        return;
    QLabel* also = ReviewStyle::label(tr("Also in the title block:"), m_alternatives, false);
    also->setFont(ScreenStyle::smallFont(font()));
    ScreenStyle::makeSecondary(also);
    m_alternatives->layout()->addWidget(also);
    for (const QString& alternative : record.alternatives) {
        // Data, not wording: the button shows the alternative exactly as it was read.
        auto* button = new QPushButton(m_alternatives);
        // A button takes a single & as the mark of a shortcut letter: "M&E-1" would lose its & and
        // underline the E. Doubled, it is drawn as one &.
        button->setText(QString(alternative).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setAccessibleName(tr("Use %1 as the sheet number").arg(alternative));
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() * 0.9);
        button->setFont(small);
        // The text is captured by value because the loop's reference does not outlive this call.
        connect(button, &QPushButton::clicked, this, [this, alternative] {
            if (m_shownPage >= 0)
                m_model->setNumber(m_shownPage, alternative);
        });
        m_alternatives->layout()->addWidget(button);
    }
    // Made after the row was shown, or while the sheet view was hidden: the layout shows them
    // in neither case.
    for (QWidget* child : m_alternatives->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
    // New buttons join the end of the focus chain, after the widgets that should follow them.
    orderTabs();
}

// Lists what could not be read or checked, then the flags or the clean line, the source line and
// the button that marks the sheet as checked. The key must hold everything shown here: a value
// that is displayed but left out of it would stay stale on screen.
void SheetDetail::showReview(const SheetRecord& record)
{
    // Rebuilt only when what it shows changed, so typing does not churn the widgets.
    QStringList key;
    for (SheetFlag flag : record.flags)
        key << toString(flag);
    // The confidence enters as the percentage shown, so a move from 0.871 to 0.874, both 87,
    // rebuilds nothing. The control character stands for no bookmark, which keeps that apart from
    // an empty one.
    key << toString(record.source) << QString::number(confidencePercent(record.confidence))
        << record.bookmark.value_or(QStringLiteral("\u0001"))
        << QString::number(record.needsReview())
        << QString::number(m_model->numberEntered(record))
        << QString::number(m_model->titleEntered(record))
        << (record.unread ? toString(*record.unread) : QString());
    for (const MissedCheck& missed : record.missedChecks)
        key << toString(missed.look) + QLatin1Char(':') + toString(missed.why);
    key << (record.notesUnread ? toString(*record.notesUnread) : QString());
    const QString joined = key.join(QLatin1Char('|'));
    if (joined == m_shownReview && m_review->layout()->count() > 0)
        return;
    m_shownReview = joined;
    clearLayout(m_review->layout());
    // clearLayout has just deleted this button, and orderTabs tests the pointer; it stays null
    // when the record needs no review.
    m_markChecked = nullptr;
    QLayout* layout = m_review->layout();

    const QFont callout = ScreenStyle::smallFont(font());
    if (record.unread) {
        QLabel* unread = ReviewStyle::caption(unreadText(*record.unread), m_review);
        unread->setObjectName(QStringLiteral("unreadReason"));
        layout->addWidget(unread);
    }
    for (const MissedCheck& missed : record.missedChecks) {
        QLabel* check = ReviewStyle::caption(missedCheckText(missed), m_review);
        check->setObjectName(QStringLiteral("missedCheck_") + toString(missed.look));
        layout->addWidget(check);
    }
    if (record.notesUnread) {
        QLabel* notes = ReviewStyle::caption(notesUnreadText(*record.notesUnread), m_review);
        notes->setObjectName(QStringLiteral("notesUnread"));
        layout->addWidget(notes);
    }
    if (record.flags.empty()) {
        QWidget* clean = symbolLabel(tr("Read cleanly from the title block."),
            QStringLiteral("check-badge"), FlagColors::green(), callout, m_review);
        clean->setObjectName(QStringLiteral("readCleanly"));
        layout->addWidget(clean);
    }
    for (SheetFlag flag : record.flags) {
        auto* row = new QWidget(m_review);
        row->setObjectName(QStringLiteral("flag_") + toString(flag));
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        QFont medium = callout;
        medium.setWeight(QFont::Medium);
        rowLayout->addWidget(
            symbolLabel(flagLabel(flag), flagSymbol(flag), flagColor(flag), medium, row));
        QLabel* help = ReviewStyle::caption(flagHelp(flag), row);
        rowLayout->addWidget(help);
        // The row's accessible name carries the label, the help and any bookmark together, so the
        // flag can be read out as one item.
        QString spoken = flagLabel(flag) + QStringLiteral(". ") + flagHelp(flag);
        if (flag == SheetFlag::bookmark && record.bookmark) {
            QLabel* bookmark = ReviewStyle::label(tr("Bookmark: %1").arg(*record.bookmark), row);
            bookmark->setObjectName(QStringLiteral("bookmarkText"));
            bookmark->setFont(ReviewStyle::finePrintFont(font()));
            bookmark->setTextInteractionFlags(Qt::TextSelectableByMouse);
            rowLayout->addWidget(bookmark);
            spoken += QLatin1Char(' ') + bookmark->text();
        }
        row->setAccessibleName(spoken);
        layout->addWidget(row);
    }
    // A page that could not be read says why above, not that its box holds nothing.
    if (!record.unread || record.source != ReadSource::none) {
        QLabel* source = ReviewStyle::caption(
            sourceLine(record, m_model->numberEntered(record), m_model->titleEntered(record)),
            m_review);
        source->setObjectName(QStringLiteral("sourceLine"));
        layout->addWidget(source);
    }
    if (record.needsReview()) {
        m_markChecked = new QPushButton(tr("Mark as Checked"), m_review);
        m_markChecked->setObjectName(QStringLiteral("markChecked"));
        m_markChecked->setToolTip(
            tr("Clears “low confidence” once you’ve compared it with the page (Ctrl+K)."));
        connect(m_markChecked, &QPushButton::clicked, this, [this] { m_model->markChecked(); });
        layout->addWidget(m_markChecked);
        // A plain QLayout's addWidget takes no alignment, so it is set afterwards; otherwise the
        // button could stretch across the pane.
        layout->setAlignment(m_markChecked, Qt::AlignLeft);
        orderTabs();
    }
}

// Tab goes from the title through the alternatives, in the order they were made, to the export
// switch and then the button that marks the sheet as checked. Each call puts its second widget
// right after its first, so the links are made front to back. With no alternatives the title leads
// straight to the switch.
void SheetDetail::orderTabs()
{
    QWidget* previous = m_title;
    for (QPushButton* button :
        m_alternatives->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, m_include);
    if (m_markChecked)
        setTabOrder(m_include, m_markChecked);
}

void SheetDetail::fitTitleField()
{
    // One to three lines tall; longer text scrolls inside the field.
    const QFontMetrics metrics(m_title->font());
    // Counts the lines after wrapping, not the paragraphs. A block that has not been laid out yet
    // counts as one.
    int lines = 0;
    for (QTextBlock block = m_title->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // Five wrapped lines with a line spacing of 16 and margins of 10 give 3 × 16 + 10 = 58 pixels.
    lines = qBound(1, lines, 3);
    const int margins = static_cast<int>(m_title->document()->documentMargin() * 2)
        + m_title->frameWidth() * 2 + m_title->contentsMargins().top()
        + m_title->contentsMargins().bottom();
    m_title->setFixedHeight(lines * metrics.lineSpacing() + margins);
}

// Sizes the picture and its frame from the slot's width and the box's aspect. A wide strip scrolls
// sideways, a tall one up and down, and any other fit shows no scroll bar.
void SheetDetail::layoutCrop()
{
    const int width = m_cropSlot->width();
    const TitleBlockCrop::Fit fit = TitleBlockCrop::fitFor(width, m_cropAspect);
    m_crop->setFit(fit);
    const bool wide = fit == TitleBlockCrop::Fit::wide;
    const bool tall = fit == TitleBlockCrop::Fit::tall;
    m_cropScroll->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_cropScroll->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Only a picture that scrolls takes the focus, so the arrow keys can move it.
    m_cropScroll->setFocusPolicy(wide || tall ? Qt::StrongFocus : Qt::NoFocus);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_cropScroll);
    // A tall strip shares the width with its scroll bar: 300 wide with a bar of 16 leaves 284 for
    // the picture.
    const QSize picture = TitleBlockCrop::pictureSize(fit, tall ? width - bar : width, m_cropAspect);
    m_crop->setFixedSize(picture);
    // A wide strip's bar lies below the picture and adds to the height, 120 + 16 = 136, so it
    // covers nothing. A tall one stops at kMaxHeight and scrolls the rest.
    m_cropScroll->setFixedHeight(tall ? TitleBlockCrop::kMaxHeight
                                      : picture.height() + (wide ? bar : 0));
    // Needed besides the rangeChanged handler, which stays silent when a new box happens to have
    // the same scroll range.
    if (m_cropToEnd) {
        m_cropScroll->horizontalScrollBar()->setValue(m_cropScroll->horizontalScrollBar()->maximum());
        m_cropScroll->verticalScrollBar()->setValue(m_cropScroll->verticalScrollBar()->maximum());
    }
}

// Saves the selected record and the model's edit state as the point Escape returns to. Without a
// single selected record nothing is saved, and Escape is left to others.
void SheetDetail::beginEdit()
{
    m_editStart.reset();
    if (const std::optional<SheetRecord> record = m_model->selectedRecord())
        m_editStart = EditStart { *record, m_model->edits() };
}

// Compares the record with the saved start, and only if it is still the same page. The other
// fields count besides the texts: typing a letter and deleting it restores the number, but may
// leave the record marked as edited.
bool SheetDetail::editChangedSomething() const
{
    if (!m_editStart)
        return false;
    const std::optional<SheetRecord> now = m_model->selectedRecord();
    const SheetRecord& was = m_editStart->record;
    return now && now->page == was.page
        && (now->number != was.number || now->title != was.title || now->edited != was.edited
            || now->confidence != was.confidence || now->source != was.source
            || m_model->edits().unexported != m_editStart->edits.unexported);
}

bool SheetDetail::revertEdit()
{
    if (!editChangedSomething())
        return false;
    // A copy, because the model call can lead through refresh to beginEdit, which replaces
    // m_editStart.
    const EditStart start = *m_editStart;
    m_model->revertEdit(start.record, start.edits);
    // Puts the same start back, so the field can be edited and reverted again without leaving it.
    m_editStart = start;
    return true;
}

// Watches three widgets: the title for its wrapping, the crop's slot for its width, and both text
// fields for focus, Escape and Return.
bool SheetDetail::eventFilter(QObject* watched, QEvent* event)
{
    // A new width wraps the title differently, which may change the number of lines.
    if (watched == m_title && event->type() == QEvent::Resize)
        fitTitleField();
    // Only the width counts: layoutCrop itself changes the height, and answering that would make
    // it call itself again.
    if (watched == m_cropSlot && event->type() == QEvent::Resize
        && static_cast<QResizeEvent*>(event)->size().width()
            != static_cast<QResizeEvent*>(event)->oldSize().width())
        layoutCrop();
    if (watched != m_title && watched != m_number)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A menu or another window taking the focus for a while doesn't end the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool passing = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (event->type() == QEvent::FocusIn) {
            m_focusedField = static_cast<QWidget*>(watched);
            // When focus returns from a menu or another window, the start saved earlier is kept,
            // so Escape still takes back what was typed before the interruption.
            if (!passing || !m_editStart)
                beginEdit();
        } else if (!passing) {
            m_focusedField = nullptr;
            m_editStart.reset();
        }
        break;
    }
    // Qt sends ShortcutOverride before the key press. Accepting it claims Escape for the field
    // ahead of any shortcut on that key; the revert itself waits for the KeyPress that follows.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ret = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (key == Qt::Key_Escape) {
            // Escape belongs to the field only while there is something to take back.
            if (!editChangedSomething())
                break;
            event->accept();
            if (event->type() == QEvent::KeyPress)
                revertEdit();
            return true;
        }
        // If "A-1" becomes "A-12", Return is pressed and the text grows to "A-123", Escape goes
        // back to "A-12".
        if (ret && event->type() == QEvent::KeyPress) {
            // Titles are one line: Return ends the edit, and Escape no longer undoes it.
            beginEdit();
            // Swallowed here so that the title gets no line break; the number field still receives
            // its Return.
            if (watched == m_title)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the tab picker above one scroll area that holds both panes. Both exist from the start and
// are only shown or hidden, so neither loses its state when the tab changes.
InspectorView::InspectorView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("inspector"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabs = new SegmentedPicker(tr("Inspector"), { tr("Sheet"), tr("Naming and Export") }, this);
    m_tabs->setObjectName(QStringLiteral("inspectorTabs"));
    auto* tabsRow = new QHBoxLayout;
    tabsRow->setContentsMargins(12, 12, 12, 12);
    tabsRow->addWidget(m_tabs);
    column->addLayout(tabsRow);
    column->addWidget(divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // a frame around the controls, not a stop of its own
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Nothing is meant to be wider than the pane; should something be, it scrolls into view.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The heights inside depend on the width. A bar that came and went would change that width,
    // wrap the content anew and could flip back and forth.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(m_scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    m_detail = new SheetDetail(model, content);
    m_naming = new NamingPanel(model, content);
    contentLayout->addWidget(m_detail);
    contentLayout->addWidget(m_naming);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    // A pick only tells the model; the panes switch when inspectorTabChanged comes back, so a tab
    // chosen elsewhere in the program takes the same path.
    connect(m_tabs, &SegmentedPicker::picked, this, [this](int segment) {
        m_model->setInspectorTab(segment == 1 ? QStringLiteral("naming") : QStringLiteral("sheet"));
    });
    connect(model, &AppModel::inspectorTabChanged, this, &InspectorView::showTab);
    showTab();
}

// Any value other than "naming" shows the sheet pane. One that is neither "naming" nor "sheet"
// gives the picker -1, the index of no segment.
void InspectorView::showTab()
{
    const QString tab = m_model->inspectorTab();
    const bool naming = tab == QStringLiteral("naming");
    m_tabs->setCurrent(naming ? 1 : tab == QStringLiteral("sheet") ? 0 : -1);
    m_naming->setVisible(naming);
    m_detail->setVisible(!naming);
}

}  // namespace qw
