/*
 * Shows what the model read from the box on the current page and offers the controls that change
 * the box, switch text recognition or start the reading. The controls write to the model, whose
 * signals bring the result back through showPreview, showOtherSets and showButtons. A preview
 * counts only when its page is the one shown; until then a progress bar stands in its place. The
 * title is kept whole in m_fullTitle, and showTitle cuts it to fit, again after a resize of its
 * label. showButtons mutes the recognition switch while setting it, so the model's own value is
 * not sent back.
 */
#include "app/screens/RegionSidebar.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qw {

// Position and size are fractions of the page, so a box suits pages of different sizes. Lower
// Right runs from 0.72 to 0.72 + 0.27 = 0.99 across and from 0.70 to 0.99 down, leaving a 1%
// margin. QT_TR_NOOP marks the titles for translation; the lookup happens in tr(box.title) when
// the buttons are made.
const RegionSidebar::QuickBox RegionSidebar::kQuickBoxes[3] = {
    { QT_TR_NOOP("Lower Right"), 0.72, 0.70, 0.27, 0.29 },
    { QT_TR_NOOP("Right Strip"), 0.86, 0.01, 0.13, 0.98 },
    { QT_TR_NOOP("Bottom Strip"), 0.01, 0.84, 0.98, 0.15 },
};

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* note(const QString& text, QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

}  // namespace

RegionSidebar::RegionSidebar(AppModel* model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("regionSidebar"));
    setFocusPolicy(Qt::NoFocus);  // a frame around the controls, not a stop of its own
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(300);
    setMaximumWidth(420);

    // Has no parent until setWidget at the end hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    const QFont caption = ScreenStyle::smallFont(ScreenStyle::smallFont(font()));

    // The reading of the shown page.
    auto* preview = new QVBoxLayout;
    preview->setSpacing(6);
    preview->addWidget(heading(tr("On this page"), content));
    m_previewRows = new QWidget(content);
    auto* rows = new QFormLayout(m_previewRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_number = new QLabel(m_previewRows);
    m_number->setObjectName(QStringLiteral("previewNumber"));
    m_number->setTextFormat(Qt::PlainText);
    m_number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(ScreenStyle::sectionFont(font()).pointSizeF());
    mono.setWeight(QFont::DemiBold);
    m_number->setFont(mono);
    m_title = new QLabel(m_previewRows);
    m_title->setObjectName(QStringLiteral("previewTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Always three lines high, so the tools below stay put from page to page.
    m_title->setFixedHeight(QFontMetrics(m_title->font()).lineSpacing() * kTitleLines);
    // A new width changes where the title wraps, so eventFilter has it fitted again when the label
    // is resized.
    m_title->installEventFilter(this);
    rows->addRow(tr("Sheet number"), m_number);
    rows->addRow(tr("Title"), m_title);
    // The reading and the progress bar take turns in one place of a fixed height.
    auto* readingOrWaiting = new QWidget(content);
    auto* turns = new QStackedLayout(readingOrWaiting);
    // Moves m_previewRows under readingOrWaiting, where showPreview finds this layout through
    // parentWidget(). The order of the two addWidget calls makes the reading index 0 and the
    // progress bar index 1.
    turns->addWidget(m_previewRows);
    auto* waitingPlace = new QWidget(readingOrWaiting);
    auto* waitingLayout = new QVBoxLayout(waitingPlace);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    turns->addWidget(waitingPlace);
    // Taken once the rows are filled and the title has its fixed height; measured earlier, the
    // hint would be too small.
    readingOrWaiting->setFixedHeight(m_previewRows->sizeHint().height());
    preview->addWidget(readingOrWaiting);
    m_noNumber = note(tr("No sheet number inside the box."), content,
        ScreenStyle::smallFont(font()));
    QPalette orange = m_noNumber->palette();
    orange.setColor(QPalette::WindowText, QColor(0xd9, 0x6c, 0x00));
    m_noNumber->setPalette(orange);
    preview->addWidget(m_noNumber);
    m_ocrNote = note(tr("Read with text recognition (no text layer here)."), content, caption);
    ScreenStyle::makeSecondary(m_ocrNote);
    preview->addWidget(m_ocrNote);
    m_waiting = new QProgressBar(content);
    m_waiting->setRange(0, 0);
    m_waiting->setTextVisible(false);
    m_waiting->setMaximumWidth(120);
    m_waiting->setAccessibleName(tr("Reading this page"));
    waitingLayout->addWidget(m_waiting, 0, Qt::AlignLeft | Qt::AlignTop);
    waitingLayout->addStretch(1);
    // The notes keep their room while hidden, for the same reason.
    for (QLabel* kept : { m_noNumber, m_ocrNote }) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    layout->addLayout(preview);
    layout->addWidget(divider(content));

    // Box tools.
    auto* tools = new QVBoxLayout;
    tools->setSpacing(8);
    tools->addWidget(heading(tr("Quick boxes"), content));
    // Two to a row, so longer translations still fit the column.
    auto* quickRow = new QGridLayout;
    quickRow->setSpacing(6);
    for (const QuickBox& box : kQuickBoxes) {
        auto* button = new QPushButton(tr(box.title), content);
        button->setAccessibleName(button->text());
        connect(button, &QPushButton::clicked, this, [this, box] {
            m_model->setRegionRect(NormRect(box.x, box.y, box.width, box.height));
        });
        // The count before the button is added gives its place: 0, 1 and 2 go to row 0 column 0,
        // row 0 column 1 and row 1 column 0.
        quickRow->addWidget(button, m_quick.size() / 2, m_quick.size() % 2);
        m_quick << button;
    }
    // Column 2 holds nothing and takes the spare width, so the buttons stay together at the left.
    quickRow->setColumnStretch(2, 1);
    tools->addLayout(quickRow);
    m_findAgain = new QPushButton(tr("Find It Again"), content);
    m_findAgain->setAccessibleName(m_findAgain->text());
    connect(m_findAgain, &QPushButton::clicked, this, [this] { m_model->findTitleBlockAgain(); });
    tools->addWidget(m_findAgain, 0, Qt::AlignLeft);
    m_otherSets = new QToolButton(content);
    m_otherSets->setText(tr("Use a Box From Another Set"));
    m_otherSets->setAccessibleName(m_otherSets->text());
    m_otherSets->setPopupMode(QToolButton::InstantPopup);
    m_otherSets->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The menu stays for the button's lifetime and showOtherSets refills it. setMenu does not take
    // ownership, so the button is also given as its parent.
    m_otherSets->setMenu(new QMenu(m_otherSets));
    tools->addWidget(m_otherSets, 0, Qt::AlignLeft);
    layout->addLayout(tools);
    layout->addWidget(divider(content));

    // The switch's text wraps in a label of its own; clicking the text flips the switch too.
    auto* ocrRow = new QHBoxLayout;
    ocrRow->setSpacing(6);
    m_ocr = new QCheckBox(content);
    m_ocr->setAccessibleName(tr("Read scanned pages with text recognition"));
    connect(m_ocr, &QCheckBox::toggled, this, [this](bool on) { m_model->setUseOCR(on); });
    m_ocrLabel = note(m_ocr->accessibleName(), content, ScreenStyle::smallFont(font()));
    m_ocrLabel->installEventFilter(this);
    m_ocrLabel->setBuddy(m_ocr);
    ocrRow->addWidget(m_ocr, 0, Qt::AlignTop);
    ocrRow->addWidget(m_ocrLabel, 1);
    layout->addLayout(ocrRow);
    auto* ocrNote = note(tr("Pages with their own text are read directly. Text recognition runs "
                            "on this computer."),
        content, caption);
    ScreenStyle::makeSecondary(ocrNote);
    layout->addWidget(ocrNote);
    layout->addSpacing(8);
    layout->addStretch(1);

    m_read = new QPushButton(content);
    m_read->setIcon(Symbols::icon(QStringLiteral("read-text"),
        palette().color(QPalette::ButtonText)));
    m_read->setMinimumHeight(ScreenStyle::kLargeControlHeight);
    m_read->setFont(ScreenStyle::largeControlFont(font()));
    // Outside a QDialog the default flag does not make Return press the button;
    // RegionEditorView::keyPressEvent does that.
    m_read->setDefault(true);
    connect(m_read, &QPushButton::clicked, this, [this] { m_model->startReading(); });
    layout->addWidget(m_read);
    m_back = new QPushButton(tr("Back to the Sheets"), content);
    m_back->setAccessibleName(m_back->text());
    m_back->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_back, &QPushButton::clicked, this, [this] { m_model->leaveRegion(); });
    layout->addWidget(m_back);
    setWidget(content);

    // Both signals matter: a new reading may arrive for the shown page, or the page may change
    // under an old reading.
    connect(model, &AppModel::regionPreviewChanged, this, &RegionSidebar::showPreview);
    connect(model, &AppModel::regionPageChanged, this, &RegionSidebar::showPreview);
    connect(model, &AppModel::memoryChanged, this, &RegionSidebar::showOtherSets);
    connect(model, &AppModel::sourceURLChanged, this, &RegionSidebar::showOtherSets);
    connect(model, &AppModel::regionChanged, this, &RegionSidebar::showButtons);
    connect(model, &AppModel::pageSizesChanged, this, &RegionSidebar::showButtons);
    connect(model, &AppModel::recordsChanged, this, &RegionSidebar::showButtons);
    connect(model, &AppModel::useOCRChanged, this, &RegionSidebar::showButtons);
    connect(model, &AppModel::findingTitleBlockChanged, this, &RegionSidebar::showButtons);
    showPreview();
    showOtherSets();
    showButtons();
}

// Watches two labels: the title is fitted again on a resize, which the label still receives, and a
// mouse release on the recognition text flips the switch and is used up here. toggle() emits
// toggled, so the model hears of it as with a click on the box itself.
bool RegionSidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::Resize)
        showTitle();
    if (watched == m_ocrLabel && event->type() == QEvent::MouseButtonRelease) {
        m_ocr->toggle();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void RegionSidebar::showPreview()
{
    const std::optional<SheetRecord>& preview = m_model->regionPreview();
    // A reading of page 2 while page 3 is shown is stale, and counts the same as having none.
    const bool current = preview && preview->page == m_model->regionPage();
    static_cast<QStackedLayout*>(m_previewRows->parentWidget()->layout())
        ->setCurrentIndex(current ? 0 : 1);
    m_previewRows->setVisible(current);
    m_waiting->setVisible(!current);
    m_noNumber->setVisible(current && preview->number.isEmpty());
    // A page cut short has no text to look in: why it couldn't be read is the news.
    if (current)
        m_noNumber->setText(preview->unread ? unreadText(*preview->unread)
                                            : tr("No sheet number inside the box."));
    m_ocrNote->setVisible(current && preview->source == ReadSource::ocr);
    // The old texts may stay, as the progress bar takes their place, and past this point preview
    // is known to hold a value.
    if (!current)
        return;
    const QString none = QStringLiteral("—");
    m_number->setText(preview->number.isEmpty() ? none : preview->number);
    m_fullTitle = preview->title.isEmpty() ? none : preview->title;
    showTitle();
}

void RegionSidebar::showTitle()
{
    // A title longer than its lines ends in an ellipsis; the whole of it is the tooltip.
    const QString shown = fitToLines(m_fullTitle, m_title->font(), m_title->contentsRect().width(),
        kTitleLines);
    m_title->setText(shown);
    m_title->setToolTip(shown == m_fullTitle ? QString() : m_fullTitle);
}

// Wraps the first lines - 1 lines, then puts the remaining text on the last one. With 3 lines and
// a width of 200, two lines are kept from the layout; if the rest measures 180 the text is
// returned as it came, at 260 it is elided to 200 and the three are joined with line breaks.
QString RegionSidebar::fitToLines(const QString& text, const QFont& font, int width, int lines)
{
    // A label not laid out yet may have no width; cutting to nothing would lose the text.
    if (width <= 0 || lines <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList kept;
    int lastStart = -1;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed line: its start is noted and the loop stops, since the rest is measured
        // as a whole below. For lines = 1 this is the first line and lastStart is 0.
        if (kept.size() == lines - 1) {
            lastStart = line.textStart();
            break;
        }
        kept << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    // lastStart stays -1 when the text ran out before the last allowed line, so it fits.
    if (lastStart < 0 || metrics.horizontalAdvance(text.mid(lastStart).trimmed()) <= width)
        return text;
    // simplified() turns breaks and runs of spaces into single spaces, as the rest must go on one
    // line.
    kept << metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
    return kept.join(QLatin1Char('\n'));
}

void RegionSidebar::showOtherSets()
{
    QMenu* menu = m_otherSets->menu();
    // clear() deletes the actions the menu owns, and their connections with them, so repeated
    // calls do not pile up entries.
    menu->clear();
    const std::vector<RegionMemory::Entry> entries = m_model->rememberedBoxes();
    for (const RegionMemory::Entry& entry : entries) {
        // A set's name is shown as it is written; an ampersand in it is no shortcut marker.
        QString title = entry.setName;
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(title);
        // entry is captured by copy, because the vector it comes from is gone by the time the menu
        // is used.
        connect(action, &QAction::triggered, this, [this, entry] { m_model->useRegion(entry); });
    }
    m_otherSets->setVisible(!entries.empty());
}

void RegionSidebar::showButtons()
{
    const int pages = static_cast<int>(m_model->pageSizes().size());
    m_read->setText(tr("Read %n Pages", nullptr, pages));
    m_read->setAccessibleName(m_read->text());
    m_read->setEnabled(m_model->region().has_value());
    m_back->setVisible(!m_model->records().empty());
    m_back->setEnabled(!m_model->records().empty());
    // Without the blocker setChecked would emit toggled and send the value back through setUseOCR.
    // It lasts to the end of the function.
    const QSignalBlocker quiet(m_ocr);
    m_ocr->setChecked(m_model->useOCR());
    // Busy while a search runs: a second press would start nothing.
    const bool finding = m_model->findingTitleBlock();
    m_findAgain->setText(finding ? tr("Finding…") : tr("Find It Again"));
    m_findAgain->setAccessibleName(m_findAgain->text());
    m_findAgain->setEnabled(!finding);
}

}  // namespace qw
