// Shared pieces of the banner tests: offers, a clean badge and announcement log, and windows.
#pragma once

#include "platform/desktop/Announcements.h"
#include "platform/desktop/LauncherBadge.h"
#include "updatebanner/UpdateBanner.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace qw;

// Offers built from equal arguments compare equal, so a test can check offer() against a second
// makeOffer(). The current version stays 2.0 whatever is passed.
inline UpdateBanner::Offer makeOffer(const QString& version = QStringLiteral("2.1"),
                                     const QString& notes = QStringLiteral("Faster reading."),
                                     std::optional<QUrl> notesURL = std::nullopt,
                                     UpdateBannerStage stage = UpdateBannerStage::notDownloaded)
{
    UpdateBanner::Offer o;
    o.appName = QStringLiteral("Quirewell");
    o.version = version;
    o.currentVersion = QStringLiteral("2.0");
    o.notes = notes;
    o.notesURL = std::move(notesURL);
    o.stage = stage;
    return o;
}

// A top-level test window, shown and made active.
inline std::unique_ptr<QWidget> showWindow(int width = 800, int height = 600,
                                           Qt::WindowFlags flags = Qt::Window)
{
    auto w = std::make_unique<QWidget>(nullptr, flags);
    w->resize(width, height);
    w->show();
    w->activateWindow();
    // Runs the event loop until the window is active. A timeout records a failure without ending
    // the test, and the window is still returned, so callers never get null.
    if (!QTest::qWaitForWindowActive(w.get()))
        ADD_FAILURE() << "the test window did not become active";
    return w;
}

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Badge and announcements are static, so what an earlier test left behind would otherwise
        // show up here.
        LauncherBadge::setLabel(std::nullopt);
        Announcements::clearRecorded();
    }
    void TearDown() override
    {
        // The banner goes first; any deletions it deferred then run here instead of during a later
        // test.
        banner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<UpdateBanner> banner = std::make_unique<UpdateBanner>();
};
