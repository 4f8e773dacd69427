#include "app/shell/QuirewellApp.h"

#include "app/model/AppModel.h"
#include "app/screens/ExportSheets.h"
#include "app/screens/RootView.h"
#include "app/shell/AppCommands.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/WidgetDialogs.h"
#include "baseline/WindowReader.h"
#include "platform/desktop/FolderReveal.h"
#include "platform/tesseract/Recognizer.h"

#include <QApplication>
#include <QMainWindow>

namespace qw {

QuirewellApp::QuirewellApp(bool persist, QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<AppModel>(persist))
    , m_dialogs(std::make_unique<WidgetDialogs>())
    , m_delegate(new AppDelegate(this))
{
    setSharedModel(m_model.get());
    WidgetDialogs::showFocusOnAlerts();

    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("main"));
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setMinimumSize(kMinWidth, kMinHeight);
    m_window->resize(kDefaultWidth, kDefaultHeight);
    m_window->setWindowTitle(RootView::titleFor(m_model->setName()));
    m_root = new RootView(m_model.get(), m_window);
    m_window->setCentralWidget(m_root);
    guardWindowClose(m_root);
    m_dialogs->setWindow(m_window);
    m_model->setDialogs(m_dialogs.get());
    m_commands = new AppCommands(m_model.get(), m_window, [this] { requestQuit(); });
    ExportDoneSheet::setFolderOpener([this](const QUrl& folder) { showFolder(folder); });

    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate,
        &AppDelegate::quitting);
}

QuirewellApp::~QuirewellApp()
{
    ExportDoneSheet::setFolderOpener({});
    m_model->setDialogs(nullptr);
    delete m_window;
    setSharedModel(nullptr);
    // The model waits for its jobs as it goes; then no worker is in use, and the kept ones end
    // here rather than be left to the system.
    m_model.reset();
    recognizer::endIdleWorkers();
}

void QuirewellApp::launch()
{
    m_window->show();
    m_delegate->started();
}

void QuirewellApp::showFolder(const QUrl& folder)
{
    const QString path = folder.toLocalFile();
    if (FolderReveal::reveal(path))
        return;
    // Without a file manager nothing at all would happen: say where the sheets are instead.
    WidgetDialogs::showNotOpened(m_window, QStringLiteral("showFolderFailed"),
        tr("Couldn’t Show the Folder"),
        tr("No file manager opened the folder. The sheets are in:\n%1").arg(path));
}

void QuirewellApp::requestQuit()
{
    // The question runs a nested event loop; Ctrl+Q pressed meanwhile is this same request, and
    // shows the question again in case a sheet opened over it.
    if (m_askingToQuit) {
        m_dialogs->raiseQuestion();
        return;
    }
    m_askingToQuit = true;
    const bool agreed = m_delegate->quitRequested();
    m_askingToQuit = false;
    if (!agreed)
        return;
    // Ends the loop without asking each window again: the question above was the one.
    QCoreApplication::exit(0);
}

}  // namespace qw
