/*
 * Shows the model's naming options, index switches and export button, and sends the user's edits
 * back to it. Edits of single options go through editOption, preset choices through pickPreset,
 * and the index switches straight to the model. The model's change signals then lead back to
 * refresh or refreshPreview, which read the model again, so no widget is the source of truth. The
 * controls are connected by signals that fire for user actions only, which lets refresh write to
 * them without starting another edit. Preview lines are rebuilt only when the planned names differ
 * from those on display.
 */
#include "app/screens/NamingPanel.h"

#include "app/model/AppModel.h"
#include "app/screens/ReviewStyle.h"
#include "app/screens/ScreenStyle.h"
#include "app/screens/Symbols.h"
#include "core/export/FileNamer.h"
#include "core/export/NamingPreset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <set>

namespace qw {

namespace {

// One line of text shortened in the middle to the width it gets.
class ElidedLine : public QWidget {
public:
    // The ignored horizontal policy lets the layout make the line narrower than its text, so a
    // long path cannot widen the panel. The full text stays reachable through the tool tip and the
    // accessible name.
    ElidedLine(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(text);
        setToolTip(text);
    }
    // The whole text, not the shortened one: shownPreview compares it with the planned names.
    const QString& text() const { return m_text; }
    QSize sizeHint() const override
    {
        return { fontMetrics().horizontalAdvance(m_text), fontMetrics().height() };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Shortening happens at paint time from the current width, so a resize needs no further
        // bookkeeping.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
    }

private:
    QString m_text;
};

// The preview's rounded, lightly filled box.
class PreviewBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // A faint tint of the text color keeps the box visible on light and dark palettes alike.
        fill.setAlphaF(0.05f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, fill);
    }
};

// Titles pair with values by position, so the list needs at least N entries in the order of the
// array. The enum value travels as item data: refresh finds an item by it and the handlers cast it
// back, so neither relies on the item's index.
template <class Enum, std::size_t N>
void fillPicker(QComboBox* picker, const std::array<Enum, N>& values, const QStringList& titles)
{
    for (std::size_t i = 0; i < N; ++i)
        picker->addItem(titles[static_cast<int>(i)], static_cast<int>(values[i]));
}

}  // namespace

// Starts at the minimum until setValue is called. Steps are clamped to the bounds, not aligned to
// a grid: with a maximum of 100 and a step of 5, 98 goes up to 100, and the next step down gives
// 95.
Stepper::Stepper(int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_step(step)
    , m_value(minimum)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAccessibleName(tr("Decrement"));
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAccessibleName(tr("Increment"));
    layout->addWidget(m_down);
    layout->addWidget(m_up);
    connect(m_up, &QToolButton::clicked, this, [this] {
        m_value = qMin(m_maximum, m_value + m_step);
        refresh();
        // Only a click emits this; setValue stays silent, so the panel can copy the model's value
        // in without causing an edit. It comes last because a listener may call setValue in
        // response, and that value must stand.
        emit stepped(m_value);
    });
    connect(m_down, &QToolButton::clicked, this, [this] {
        m_value = qMax(m_minimum, m_value - m_step);
        refresh();
        emit stepped(m_value);
    });
    refresh();
}

// Must follow each change of m_value. An arrow at its bound is disabled, so a click there cannot
// emit an unchanged value.
void Stepper::refresh()
{
    m_up->setEnabled(m_value < m_maximum);
    m_down->setEnabled(m_value > m_minimum);
}

// The ids are the fixed keys and only the names are translated. A built-in preset without a branch
// here appears in the picker under its raw id.
QString NamingPanel::presetDisplayName(const QString& id)
{
    if (id == QLatin1String("number-title"))
        return tr("Number - Title");
    if (id == QLatin1String("number-only"))
        return tr("Number only");
    if (id == QLatin1String("underscores-caps"))
        return tr("NUMBER_TITLE (capitals, underscores, 64 max)");
    if (id == QLatin1String("no-punctuation"))
        return tr("Number Title (no punctuation in numbers)");
    if (id == QLatin1String("set-order"))
        return tr("Count, number and title (keeps set order)");
    if (id == QLatin1String("discipline-folders"))
        return tr("Number - Title, a folder per discipline");
    if (id == QLatin1String("discipline-pdfs"))
        return tr("One PDF per discipline");
    return id;
}

// Whatever matches no branch is called "Set name", which is how {set} gets its label. A field
// added to FileNamer::fields() therefore needs its own branch, or the Insert menu shows it under
// that name too.
QString NamingPanel::fieldLabel(const QString& field)
{
    if (field == QLatin1String("{number}"))
        return tr("Sheet number");
    if (field == QLatin1String("{title}"))
        return tr("Sheet title");
    if (field == QLatin1String("{discipline}"))
        return tr("Discipline name");
    if (field == QLatin1String("{code}"))
        return tr("Discipline letter");
    if (field == QLatin1String("{page}"))
        return tr("Page in the set");
    if (field == QLatin1String("{seq}"))
        return tr("Count (001, 002…)");
    return tr("Set name");
}

// Pages without a planned name are skipped, and a path shared by several pages is listed once. If
// pages 1 and 2 both go to "A.pdf" and page 3 to "B.pdf", the result is "A.pdf", "B.pdf", whatever
// the order of the records.
QStringList NamingPanel::previewNames(const AppModel& model)
{
    std::vector<int> pages;
    for (const SheetRecord& r : model.records()) {
        if (r.include)
            pages.push_back(r.page);
    }
    std::stable_sort(pages.begin(), pages.end());
    QStringList names;
    for (int page : pages) {
        const auto path = model.fileNames().constFind(page);
        if (path == model.fileNames().constEnd() || names.contains(*path))
            continue;
        names << *path;
        // Tested after the append, so the list stops at exactly kPreviewNames entries and later
        // pages are not looked up.
        if (names.size() == kPreviewNames)
            break;
    }
    return names;
}

// Builds the column from top to bottom, then connects the model, then calls refresh once. That
// call has to come last because it touches nearly every control made here.
NamingPanel::NamingPanel(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("namingPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto headline = [this](const QString& text) {
        QLabel* label = ReviewStyle::label(text, this);
        label->setFont(ReviewStyle::semiboldFont(font()));
        return label;
    };
    auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };

    QLabel* fileNames = headline(tr("File names"));
    column->addWidget(fileNames);
    m_preset = new QComboBox(this);
    m_preset->setObjectName(QStringLiteral("presetPicker"));
    m_preset->setAccessibleName(tr("Preset"));
    // Sizing by a minimum length rather than by the longest entry keeps long preset names from
    // widening the column.
    m_preset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_preset->setMinimumContentsLength(10);
    // QComboBox emits activated for a user's choice only, not for setCurrentIndex, so
    // refreshPresets can select an item without coming back to pickPreset.
    connect(m_preset, &QComboBox::activated, this, &NamingPanel::pickPreset);
    // Qt's Linux bridge names a combo box by its current item; the label it is tied to gives
    // its purpose.
    fileNames->setBuddy(m_preset);
    column->addWidget(m_preset);

    auto* patternRow = new QHBoxLayout;
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("patternField"));
    m_pattern->setAccessibleName(tr("Pattern"));
    m_pattern->setPlaceholderText(tr("Pattern"));
    m_pattern->setFont(ReviewStyle::monoFont(font()));
    // Unlike textChanged, textEdited is not emitted by setText, so a pattern written by refresh is
    // not taken for a hand edit that would clear the preset.
    connect(m_pattern, &QLineEdit::textEdited, this, [this](const QString& text) {
        editOption([&](NamingOptions& o) { o.templateText = text; });
    });
    m_insert = new QToolButton(this);
    m_insert->setObjectName(QStringLiteral("insertButton"));
    m_insert->setText(tr("Insert"));
    m_insert->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_insert);
    for (const QString& field : FileNamer::fields()) {
        QAction* item = menu->addAction(fieldLabel(field));
        item->setData(field);
        // Appends the field to the end of the model's pattern, not at the cursor. The line edit is
        // not touched here; it takes the new text in refresh. The field is captured by value
        // because the loop variable is gone when the action fires.
        connect(item, &QAction::triggered, this, [this, field] {
            editOption([&](NamingOptions& o) { o.templateText += field; });
        });
    }
    m_insert->setMenu(menu);
    patternRow->addWidget(m_pattern, 1);
    patternRow->addWidget(m_insert);
    column->addLayout(patternRow);
    column->addWidget(ReviewStyle::caption(
        tr("Fields: {number} {title} {discipline} {code} {page} {seq} {set}"), this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // The picker parameter is a reference to the member pointer, which this sets. Each row must
    // therefore be added before fillPicker and the connections use its member.
    auto addRow = [&](int row, const QString& title, QComboBox*& picker, const char* name) {
        QLabel* label = ReviewStyle::label(title, this, false);
        ScreenStyle::makeSecondary(label);
        picker = new QComboBox(this);
        picker->setObjectName(QLatin1String(name));
        picker->setAccessibleName(title);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(8);
        label->setBuddy(picker);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(picker, row, 1);
    };
    addRow(0, tr("Title letters"), m_titleCase, "titleCasePicker");
    addRow(1, tr("Spaces"), m_spaces, "spacesPicker");
    addRow(2, tr("Files"), m_grouping, "groupingPicker");
    grid->setColumnStretch(1, 1);
    // These titles follow the order of the matching NamingOptions arrays. Reordering an array
    // without its titles would label the choices wrongly.
    fillPicker(m_titleCase, NamingOptions::allTitleCases,
        { tr("As read"), tr("CAPITALS"), tr("Title Case") });
    fillPicker(m_spaces, NamingOptions::allSpaces,
        { tr("Keep"), tr("Underscores"), tr("Hyphens") });
    fillPicker(m_grouping, NamingOptions::allGroupings,
        { tr("One PDF per sheet"), tr("One PDF per sheet, a folder per discipline"),
            tr("One PDF per discipline") });
    // The index is turned into the enum through the item data stored by fillPicker. The same holds
    // for the two pickers below.
    connect(m_titleCase, &QComboBox::activated, this, [this](int i) {
        const auto value = static_cast<NamingOptions::TitleCase>(m_titleCase->itemData(i).toInt());
        editOption([&](NamingOptions& o) { o.titleCase = value; });
    });
    connect(m_spaces, &QComboBox::activated, this, [this](int i) {
        const auto value = static_cast<NamingOptions::Spaces>(m_spaces->itemData(i).toInt());
        editOption([&](NamingOptions& o) { o.spaces = value; });
    });
    connect(m_grouping, &QComboBox::activated, this, [this](int i) {
        const auto value = static_cast<NamingOptions::Grouping>(m_grouping->itemData(i).toInt());
        editOption([&](NamingOptions& o) { o.grouping = value; });
    });
    column->addLayout(grid);

    m_punctuation = new QCheckBox(tr("Keep - and . in sheet numbers"), this);
    m_punctuation->setObjectName(QStringLiteral("punctuationSwitch"));
    // clicked reports the user's action only; toggled would also fire when refresh calls
    // setChecked, and would turn that into an edit. The index switches below rely on the same
    // distinction.
    connect(m_punctuation, &QCheckBox::clicked, this, [this](bool on) {
        editOption([&](NamingOptions& o) { o.numberPunctuation = on; });
    });
    column->addWidget(m_punctuation);

    auto* lengthRow = new QHBoxLayout;
    m_lengthLabel = ReviewStyle::label(QString(), this, false);
    m_lengthLabel->setObjectName(QStringLiteral("lengthLabel"));
    // The arrows move five characters at a time within the limits that NamingOptions sets for a
    // stored length.
    m_length = new Stepper(static_cast<int>(NamingOptions::kMinStoredMaxLength),
        static_cast<int>(NamingOptions::kMaxStoredMaxLength), 5, this);
    m_length->setObjectName(QStringLiteral("lengthStepper"));
    connect(m_length, &Stepper::stepped, this, [this](int value) {
        editOption([&](NamingOptions& o) { o.maxLength = value; });
    });
    m_lengthLabel->setBuddy(m_length);
    lengthRow->addWidget(m_lengthLabel);
    lengthRow->addStretch(1);
    lengthRow->addWidget(m_length);
    column->addLayout(lengthRow);

    m_preview = new PreviewBox(this);
    m_preview->setObjectName(QStringLiteral("previewBox"));
    m_previewLines = new QVBoxLayout(m_preview);
    m_previewLines->setContentsMargins(10, 10, 10, 10);
    m_previewLines->setSpacing(4);
    // This caption stays item 0 of the layout. refreshPreview and shownPreview both start at item
    // 1, so a further fixed item above the names would mean changing both.
    m_previewLines->addWidget(ReviewStyle::caption(tr("Preview"), m_preview));
    column->addWidget(m_preview);

    column->addWidget(ReviewStyle::caption(
        tr("Characters that break file names or upload forms are taken out, and two sheets never "
           "get the same name. The set’s PDF is never changed."),
        this));
    column->addWidget(divider());
    column->addWidget(headline(tr("Sheet index")));
    m_csv = new QCheckBox(tr("Spreadsheet (CSV)"), this);
    m_csv->setObjectName(QStringLiteral("csvSwitch"));
    connect(m_csv, &QCheckBox::clicked, this, [this](bool on) { m_model->setWriteCSV(on); });
    m_pdf = new QCheckBox(tr("Printable list (PDF)"), this);
    m_pdf->setObjectName(QStringLiteral("indexPDFSwitch"));
    connect(m_pdf, &QCheckBox::clicked, this, [this](bool on) { m_model->setWriteIndexPDF(on); });
    column->addWidget(m_csv);
    column->addWidget(m_pdf);
    column->addWidget(divider());

    m_export = new QPushButton(this);
    m_export->setObjectName(QStringLiteral("panelExport"));
    m_export->setIcon(Symbols::icon(QStringLiteral("export"),
        palette().color(QPalette::HighlightedText)));
    m_export->setMinimumHeight(ScreenStyle::kLargeControlHeight);
    m_export->setFont(ScreenStyle::largeControlFont(font()));
    ReviewStyle::makeProminent(m_export);
    connect(m_export, &QPushButton::clicked, this, [this] { m_model->exportAll(); });
    column->addWidget(m_export);
    column->addWidget(ReviewStyle::caption(
        tr("Sheets go into a new folder inside the one you choose."), this));

    // The handlers share one full refresh, so a change made elsewhere in the program shows up here
    // as well as one made in the panel.
    for (auto signal : { &AppModel::namingChanged, &AppModel::presetIDChanged,
             &AppModel::writeCSVChanged, &AppModel::writeIndexPDFChanged })
        connect(model, signal, this, &NamingPanel::refresh);
    // A change of records affects only the export count and the preview, so the naming controls
    // are left alone.
    connect(model, &AppModel::recordsChanged, this, [this] {
        m_export->setText(tr("Export %n Sheets…", nullptr, m_model->exportableCount()));
        m_export->setEnabled(m_model->exportableCount() > 0);
        refreshPreview();
    });
    connect(model, &AppModel::fileNamesChanged, this, &NamingPanel::refreshPreview);
    refresh();
}

// Copies the model's state into the controls and can be called at any time, as none of these
// writes reaches an edit handler.
void NamingPanel::refresh()
{
    const NamingOptions& naming = m_model->naming();
    refreshPresets();
    // While the user types, the field already equals the model's pattern and is not rewritten.
    // setText would move the cursor to the end and drop the undo history on each keystroke.
    if (m_pattern->text() != naming.templateText) {
        const int cursor = m_pattern->cursorPosition();
        m_pattern->setText(naming.templateText);
        // The cursor stays where it was unless the new pattern is shorter: from position 12 in a
        // pattern that is now 8 characters long, it goes to 8.
        m_pattern->setCursorPosition(qMin(cursor, static_cast<int>(naming.templateText.size())));
    }
    m_titleCase->setCurrentIndex(m_titleCase->findData(static_cast<int>(naming.titleCase)));
    m_spaces->setCurrentIndex(m_spaces->findData(static_cast<int>(naming.spaces)));
    m_grouping->setCurrentIndex(m_grouping->findData(static_cast<int>(naming.grouping)));
    m_punctuation->setChecked(naming.numberPunctuation);
    m_length->setValue(static_cast<int>(naming.maxLength));
    // The plural form for %n needs an int, so the wider stored length is first limited to 0
    // through INT_MAX.
    m_lengthLabel->setText(tr("Longest name: %n characters", nullptr,
        static_cast<int>(std::clamp<std::int64_t>(naming.maxLength, 0, INT_MAX))));
    m_csv->setChecked(m_model->writeCSV());
    m_pdf->setChecked(m_model->writeIndexPDF());
    m_export->setText(tr("Export %n Sheets…", nullptr, m_model->exportableCount()));
    m_export->setEnabled(m_model->exportableCount() > 0);
    refreshPreview();
}

// Rebuilds the whole list because "Custom" is offered only while the model has no preset id. The
// blocker keeps the picker from announcing the index changes that clearing and refilling cause.
void NamingPanel::refreshPresets()
{
    const QSignalBlocker block(m_preset);
    m_preset->clear();
    for (const NamingPreset& preset : NamingPreset::builtIn())
        m_preset->addItem(presetDisplayName(preset.id), preset.id);
    const std::optional<QString>& id = m_model->presetID();
    if (!id)
        m_preset->addItem(tr("Custom"), QStringLiteral("custom"));
    // A saved id that is no built-in one matches no item: the picker shows nothing.
    m_preset->setCurrentIndex(m_preset->findData(id.value_or(QStringLiteral("custom"))));
}

// The id and the options are separate values in the model, so a built-in choice sets both. Any
// other item falls through the loop, and the picker is put back to what the model holds.
void NamingPanel::pickPreset(int index)
{
    const QString value = m_preset->itemData(index).toString();
    for (const NamingPreset& preset : NamingPreset::builtIn()) {
        if (preset.id == value) {
            m_model->setPresetID(preset.id);
            m_model->setNaming(preset.options);
            return;
        }
    }
    refreshPresets();  // "Custom" changes nothing
}

// The change is applied to a copy of all the options, so those it does not touch keep their
// values. The preset is cleared even if the result happens to equal a built-in one, and the picker
// then shows "Custom".
void NamingPanel::editOption(const std::function<void(NamingOptions&)>& change)
{
    NamingOptions naming = m_model->naming();
    change(naming);
    m_model->setNaming(naming);
    m_model->setPresetID(std::nullopt);
}

void NamingPanel::refreshPreview()
{
    const QStringList names = previewNames(*m_model);
    // Several model signals lead here, often with the same names; returning early spares deleting
    // and remaking the lines.
    if (names == shownPreview())
        return;
    // Taking item 1 moves the next one into its place, so the index stays fixed until only the
    // caption is left. The layout item does not own its widget, so both are deleted.
    while (m_previewLines->count() > 1) {
        QLayoutItem* item = m_previewLines->takeAt(1);
        delete item->widget();
        delete item;
    }
    QFont mono = ReviewStyle::monoFont(ScreenStyle::smallFont(font()));
    for (const QString& name : names) {
        auto* line = new ElidedLine(name, m_preview);
        line->setFont(mono);
        m_previewLines->addWidget(line);
    }
}

// Reads the names from the widgets themselves, so no second list can fall out of step with the
// display. ElidedLine has no Q_OBJECT macro, which is why this uses dynamic_cast and not
// qobject_cast.
QStringList NamingPanel::shownPreview() const
{
    QStringList names;
    for (int i = 1; i < m_previewLines->count(); ++i) {
        if (auto* line = dynamic_cast<ElidedLine*>(m_previewLines->itemAt(i)->widget()))
            names << line->text();
    }
    return names;
}

}  // namespace qw
