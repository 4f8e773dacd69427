/*
 * Puts three pages into a tab widget and remembers the current one in the model's settings as a
 * text key. tabKeys() links keys to tab indexes in both directions: opening turns the stored key
 * into an index, and switching turns the index back into a key and saves it. showWindow() keeps
 * one window for the process and reuses it until it is deleted.
 */
#include "app/shell/SettingsView.h"

#include "app/model/AppModel.h"
#include "app/screens/Symbols.h"
#include "app/shell/KinfolioView.h"
#include "app/shell/PrivacyTab.h"
#include "app/shell/ReadingTab.h"
#include "app/shell/SecondaryWindow.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qw {

// The order must match the addTab() calls in the constructor, because a key's position is its
// tab's index.
QStringList SettingsView::tabKeys()
{
    return { QStringLiteral("reading"), QStringLiteral("privacy"), QStringLiteral("more") };
}

QString SettingsView::storedTab(const AppSettings& settings)
{
    const QString& stored = settings.settingsTab();
    return tabKeys().contains(stored) ? stored : tabKeys().front();
}

SettingsView::SettingsView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tabs);
    const int icon = style()->pixelMetric(QStyle::PM_TabBarIconSize);
    const QColor ink = palette().color(QPalette::WindowText);
    const auto symbol = [&](const char* name) {
        return QIcon(Symbols::pixmap(QString::fromLatin1(name), icon, ink, devicePixelRatioF()));
    };
    m_tabs->addTab(new ReadingTab(model), symbol("read-text"), tr("Reading"));
    m_tabs->addTab(new PrivacyTab, symbol("hand"), tr("Privacy"));
    m_tabs->addTab(new KinfolioView, symbol("grid"), tr("More Apps"));
    // Done before connecting, so restoring the tab doesn't save the settings again.
    setTab(storedTab(model->settings()));
    // The handler holds its own share of the settings, so it doesn't need the model to be alive.
    connect(m_tabs, &QTabWidget::currentChanged, this,
        [settings = model->sharedSettings()](int index) {
            if (index < 0 || index >= tabKeys().size())
                return;
            settings->setSettingsTab(tabKeys().at(index));
            settings->save();
        });
}

QString SettingsView::tab() const
{
    return tabKeys().value(m_tabs->currentIndex(), tabKeys().front());
}

void SettingsView::setTab(const QString& key)
{
    // An unknown key gives -1 and selects the first tab.
    const int index = tabKeys().indexOf(key);
    m_tabs->setCurrentIndex(index < 0 ? 0 : index);
}

QWidget* SettingsView::showWindow(AppModel* model)
{
    // The pointer clears itself when the window is deleted, so the next call builds a new one.
    static QPointer<QWidget> window;
    if (!window) {
        window = new SecondaryWindow(tr("Settings"));
        window->setObjectName(QStringLiteral("settings"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SettingsView(model, window));
        window->setFixedSize(kWidth, kHeight);
        // The fixed size is set first, so rect() is final here. On a free area of 1920 by 1040 at
        // the origin, (959, 519) minus (279, 239) puts the corner at (680, 280).
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        // The window reads the model: it can't outlive it.
        connect(model, &QObject::destroyed, window, &QObject::deleteLater);
    } else if (auto* view = window->findChild<SettingsView*>(); view && !window->isVisible()) {
        // A reopened window shows the tab chosen last.
        view->setTab(storedTab(model->settings()));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace qw
