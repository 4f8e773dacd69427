/*
 * Shows the list of other applications, either embedded in a parent or in a window of its own.
 * Each view builds its list from one shared configuration, and the window is kept between
 * showings, so opening it again only brings it forward.
 */
#include "app/shell/KinfolioView.h"

#include "app/shell/SecondaryWindow.h"
#include "otherapps/KinfolioListView.h"
#include "otherapps/KinfolioNetwork.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace qw {

const KinfolioConfig& KinfolioView::config()
{
    // Runs at the first call, so the desktop file name has to be set by then; later changes to it
    // or to the network permission aren't picked up.
    static const KinfolioConfig made = [] {
        // The desktop file's name is this application's id in the list, so its own entry is hidden.
        const QString id = QGuiApplication::desktopFileName();
        return KinfolioConfig::make(QStringLiteral("quirewell"), std::nullopt, true,
            id.isEmpty() ? std::nullopt : std::optional<QString>(id), KinfolioNetwork::isAllowed());
    }();
    return made;
}

KinfolioView::KinfolioView(QWidget* parent)
    : QWidget(parent)
    , m_list(new KinfolioListView(config(), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

QWidget* KinfolioView::showWindow()
{
    // Turns null if the window is destroyed, and the next call then makes a new one.
    static QPointer<QWidget> window;
    if (!window) {
        window = new SecondaryWindow(tr("More Apps"));
        window->setObjectName(QStringLiteral("moreApps"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new KinfolioView(window));
        // The size is fixed before the move because centring uses the window's rectangle.
        window->setFixedSize(kWindowWidth, kWindowHeight);
        // Closing only hides it; only the first showing centres it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace qw
