/*
 * Builds a settings page whose check boxes and button are wired straight to the model, which holds
 * the real values. A toggle calls the model's setter, the model's change signal calls refresh(),
 * and refresh() copies the model's values into the boxes with their signals blocked, so the circle
 * ends there. Forgetting the saved boxes goes through a modal question first. The page keeps a
 * bare pointer to the model, so the model must stay alive while the page is used.
 */
#include "app/shell/ReadingTab.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/screens/ScreenStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qw {

namespace {

QLabel* note(const QString& text, QWidget* parent)
{
    // Plain text keeps Qt from reading markup into a translated string or the application's name.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(ScreenStyle::smallFont(label->font()));
    ScreenStyle::makeSecondary(label);
    return label;
}

// One group of the form: rows on a panel of their own.
QVBoxLayout* group(QVBoxLayout* form, QWidget* parent)
{
    // The panel owns the returned layout, so a widget added to it moves under the panel, even when
    // it was created with the tab as its parent.
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(6);
    form->addWidget(panel);
    return rows;
}

}  // namespace

ReadingTab::ReadingTab(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);

    QVBoxLayout* recognition = group(form, this);
    m_ocr = new QCheckBox(tr("Read scanned pages with text recognition"), this);
    recognition->addWidget(m_ocr);
    recognition->addWidget(note(tr("Pages with their own text are always read directly. Text "
                                   "recognition runs on this computer."),
        this));
    m_cleanup = new QCheckBox(tr("Clean up recognized titles (test)"), this);
    recognition->addWidget(m_cleanup);
    recognition->addWidget(note(tr("Fixes look-alike characters in sheet titles (0 and O, 1 and l, "
                                   "rn and m, 5 and S, 8 and B) only when the result is a common "
                                   "sheet-title word, and shows every change in the review table. "
                                   "Sheet numbers are never changed. Off until it has been "
                                   "measured on real scans."),
        this));

    QVBoxLayout* boxes = group(form, this);
    auto* row = new QHBoxLayout;
    auto* saved = new QLabel(tr("Saved title-block boxes"), this);
    row->addWidget(saved);
    row->addStretch(1);
    m_forget = new QPushButton(tr("Forget All…"), this);
    m_forget->setAutoDefault(false);
    // Ties the label to the button for assistive tools, since the button's own text doesn't say
    // what is forgotten.
    saved->setBuddy(m_forget);
    row->addWidget(m_forget);
    boxes->addLayout(row);
    boxes->addWidget(note(tr("%1 keeps the box you used for each set, by its file name without "
                             "dates and revision marks, so the next issue starts with it.")
                              .arg(appDisplayName()),
        this));
    // Takes up the spare height, so the groups stay together at the top.
    form->addStretch(1);

    connect(m_ocr, &QCheckBox::toggled, m_model, &AppModel::setUseOCR);
    connect(m_cleanup, &QCheckBox::toggled, m_model, &AppModel::setOcrCleanup);
    connect(m_forget, &QPushButton::clicked, this, &ReadingTab::askToForget);
    connect(m_model, &AppModel::useOCRChanged, this, &ReadingTab::refresh);
    connect(m_model, &AppModel::ocrCleanupChanged, this, &ReadingTab::refresh);
    refresh();
}

void ReadingTab::refresh()
{
    // setChecked() emits toggled() when the value changes, which would call the model's setter
    // from inside its own change signal. With text recognition off and clean-up on, the second box
    // ends up checked but greyed out.
    const QSignalBlocker ocr(m_ocr);
    const QSignalBlocker cleanup(m_cleanup);
    m_ocr->setChecked(m_model->useOCR());
    m_cleanup->setChecked(m_model->ocrCleanup());
    // Only the control is disabled: the setting keeps its value.
    m_cleanup->setEnabled(m_model->useOCR());
}

void ReadingTab::askToForget()
{
    // exec() runs an event loop of its own, so this slot can be entered again while the question
    // is open; the flag keeps it to one question.
    if (m_confirmForget)
        return;
    m_confirmForget = true;
    QMessageBox box(QMessageBox::Warning, tr("Forget every saved title-block box?"), QString(),
        QMessageBox::NoButton, this);
    box.setText(tr("Forget every saved title-block box?"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* forget = box.addButton(tr("Forget All"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both lead to Cancel, so forgetting takes a deliberate press of the other
    // button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    m_confirmForget = false;
    if (box.clickedButton() == forget)
        m_model->forgetRegionMemory();
}

}  // namespace qw
