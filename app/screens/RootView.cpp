#include "app/screens/RootView.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/screens/EmptyStateView.h"
#include "app/screens/ProgressPane.h"
#include "app/screens/RegionCanvas.h"
#include "app/screens/RegionEditorView.h"
#include "app/screens/ReviewTable.h"
#include "app/screens/ReviewView.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qw {

RootView::RootView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("rootView"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_empty = new EmptyStateView(model, m_stack);
    m_progress = new ProgressPane(m_stack);
    m_region = new RegionEditorView(model, m_stack);
    m_review = new ReviewView(model, m_stack);
    for (QWidget* screen : { static_cast<QWidget*>(m_empty), static_cast<QWidget*>(m_progress),
             static_cast<QWidget*>(m_region), m_review })
        m_stack->addWidget(screen);

    connect(model, &AppModel::phaseChanged, this, &RootView::showPhase);
    connect(model, &AppModel::progressChanged, this, &RootView::showProgress);
    connect(model, &AppModel::progressTextChanged, this, &RootView::showProgress);
    // The opening's text changes when its title block is looked for; Stop keeps the focus.
    connect(model, &AppModel::lookingForTitleBlockChanged, this, [this] {
        showProgress();
        if (m_model->phase() == AppModel::Phase::opening)
            focusScreen();
    });
    connect(model, &AppModel::setNameChanged, this, &RootView::showTitle);
    connect(model, &AppModel::errorMessageChanged, this, &RootView::showError);
    showPhase();
    // A message set before the window was built waits for showEvent.
}

QWidget* RootView::currentScreen() const
{
    return m_stack->currentWidget();
}

QString RootView::titleFor(const QString& setName)
{
    return setName.isEmpty() ? appDisplayName() : setName;
}

void RootView::showPhase()
{
    switch (m_model->phase()) {
    case AppModel::Phase::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case AppModel::Phase::opening:
    case AppModel::Phase::reading:
        showProgress();
        m_stack->setCurrentWidget(m_progress);
        break;
    case AppModel::Phase::region:
        m_stack->setCurrentWidget(m_region);
        break;
    case AppModel::Phase::review:
        m_stack->setCurrentWidget(m_review);
        break;
    }
    m_empty->setTargeted(m_dropTargeted && m_model->phase() == AppModel::Phase::empty);
    focusScreen();
}

QWidget* RootView::screenFocus() const
{
    switch (m_model->phase()) {
    case AppModel::Phase::empty:
        return m_empty->openButton();
    case AppModel::Phase::opening:
    case AppModel::Phase::reading:
        return m_progress->stopButton();
    case AppModel::Phase::region:
        return m_region->canvas();
    case AppModel::Phase::review:
        // The table's current row is the selected sheet.
        return static_cast<ReviewView*>(m_review)->table();
    }
    return nullptr;
}

void RootView::focusScreen()
{
    // A new screen takes the focus, so the keyboard and screen readers start where it matters;
    // a window not shown yet gets it when it is (showEvent).
    QWidget* target = screenFocus();
    if (target && isVisible() && target->isVisibleTo(this))
        target->setFocus(Qt::OtherFocusReason);
}

void RootView::showProgress()
{
    switch (m_model->phase()) {
    case AppModel::Phase::opening:
        // The model decides where Stop leads: the first screen, or the box step once the
        // set's title block is being looked for.
        m_progress->setContent(m_model->progressText(), std::nullopt,
            [model = m_model] { model->stopOpening(); });
        break;
    case AppModel::Phase::reading:
        m_progress->setContent(m_model->progressText(), m_model->progress(),
            [model = m_model] { model->cancel(); });
        break;
    default:
        break;
    }
}

void RootView::showTitle()
{
    if (QWidget* top = window(); top && top != this)
        top->setWindowTitle(titleFor(m_model->setName()));
}

void RootView::showError()
{
    const std::optional<QString>& message = m_model->errorMessage();
    if (!message) {
        if (m_alert)
            m_alert->done(QMessageBox::Ok);
        return;
    }
    if (!isVisible())
        return;  // shown once the window is
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, tr("Couldn’t Do That"), QString(),
            QMessageBox::Ok, window());
        m_alert->setObjectName(QStringLiteral("errorAlert"));
        m_alert->setTextFormat(Qt::PlainText);  // the model's text, never markup
        m_alert->setWindowModality(Qt::WindowModal);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        // Qt shows the title only in the frame; the alert's bold line carries it as well.
        m_alert->setText(tr("Couldn’t Do That"));
        m_alert->button(QMessageBox::Ok)->setAccessibleName(tr("OK"));
        m_alert->button(QMessageBox::Ok)->setText(tr("OK"));
        connect(m_alert, &QMessageBox::finished, this, [this] {
            m_alert = nullptr;
            m_model->setErrorMessage(std::nullopt);
        });
        m_alert->open();
    }
    m_alert->setInformativeText(*message);
    // The informative line would take text that looks like markup as markup; the model's text is
    // shown as it stands.
    if (auto* label = m_alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

void RootView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    m_empty->setTargeted(targeted && m_model->phase() == AppModel::Phase::empty);
}

void RootView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void RootView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void RootView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
}

void RootView::dropEvent(QDropEvent* event)
{
    setDropTargeted(false);
    // Every drop is taken; the model opens the first PDF or says that none was.
    event->acceptProposedAction();
    m_model->openDropped(event->mimeData()->urls());
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!focusWidget())
        focusScreen();
    showTitle();
    showError();
}

}  // namespace qw
