// Puts the update bar into an application window and takes it out again. It picks the front
// eligible window, lays the bar out at the top of that window's content (raising the window's
// top contents margin), or over the content of a frameless window, and follows the windows: when
// the bar's window hides, closes, is minimized or shrinks below the minimum, the bar moves to
// another eligible window on the next turn of the event loop; when none was eligible, it comes
// back as soon as a window is activated while the offer is pending.
//
// Windows are ordered by most recent activation, seen through an application-wide event filter.
// Close events are not watched (a close guard may cancel them): Hide and destruction are.
// Main thread only; each banner owns one host.
#pragma once

#include "updatebanner/UpdateBannerLogic.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>


#include "updatebanner/UpdateBannerView.h"

namespace qw {

class UpdateBannerHost : public QObject {
    Q_OBJECT
public:
    explicit UpdateBannerHost(UpdateBanner& banner);
    ~UpdateBannerHost() override;

    // Every top-level window, most recently activated first, with its snapshot.
    std::vector<std::pair<QWidget*, UpdateWindowCandidate>> windowCandidates() const;
    static UpdateWindowCandidate candidate(const QWidget* window);
    // Windows of the updater's own user interface.
    static bool isUpdaterWindow(const QWidget* window);

    QWidget* pickWindow() const;
    void attach(QWidget* window);
    // Removes the bar; the window observers stay.
    void detachView();
    // Removes the bar and stops following the windows.
    void detach();
    void observe();
    bool isObserving() const { return m_observing; }

    // The window that carries the bar, and the bar itself; null when no bar is placed.
    QWidget* window() const { return m_window; }
    UpdateBannerView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowGone(QObject* window);
    void reattachIfNeeded();
    void windowBecameActive();
    void layoutBar();

    UpdateBanner& m_banner;
    QPointer<QWidget> m_window;
    QObject* m_windowIdentity = nullptr;  // never dereferenced
    QPointer<UpdateBannerView> m_view;
    UpdateBannerPlacement m_placement = UpdateBannerPlacement::overlay;
    QMargins m_savedMargins;
    int m_barHeight = 0;
    bool m_observing = false;
    QList<QPointer<QWidget>> m_activation;  // most recent first
    QMetaObject::Connection m_destroyed;
};

}  // namespace qw
