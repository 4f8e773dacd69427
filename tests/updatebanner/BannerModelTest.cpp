/*
 * Checks the banner's state from outside the bar: the offer it holds, the window it picks, who
 * owns the launcher badge, what is announced and when the handler runs. A test typically hands
 * over an offer with show() or setOffer(), reads the state back, and ends the offer with choose().
 * Badge and announcements are shared by the whole process, so these tests rely on the fixture's
 * reset. Where the bar itself doesn't matter, attaching to windows is switched off. The language
 * test stands apart: it needs no fixture and expects English as the starting language.
 */
#include "BannerFixture.h"

#include "updatebanner/UpdateBannerHost.h"

#include <QSignalSpy>

using namespace qw;

using Choice = UpdateBannerChoice;

TEST_F(BannerTest, OfferWithoutWindowsIsHeldAndBadgedButNotAnnounced)
{
    banner->setAttachesToWindows(false);
    // An eligible window is open, so the missing bar below comes from the setting and not from a
    // lack of windows.
    auto w = showWindow();
    std::vector<Choice> got;
    banner->show(makeOffer(), [&](Choice c) {
        EXPECT_FALSE(banner->offer().has_value()) << "the handler runs after the banner is cleared";
        got.push_back(c);
    });
    EXPECT_EQ(banner->offer(), makeOffer());
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));
    EXPECT_TRUE(banner->badgeIsOurs());
    EXPECT_EQ(banner->host().window(), nullptr);
    // No bar was placed, so nothing says there is one.
    EXPECT_TRUE(Announcements::recorded().isEmpty());

    banner->choose(Choice::later);
    EXPECT_EQ(got, std::vector<Choice>{Choice::later});
    EXPECT_FALSE(banner->offer().has_value());
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
    EXPECT_FALSE(banner->badgeIsOurs());
    // The frame comes from the window that would have been chosen.
    EXPECT_EQ(banner->lastFrame(), w->frameGeometry());

    banner->choose(Choice::install);  // no handler any more: nothing is called
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(BannerTest, OfferPlacesBarAndAnnouncesIt)
{
    auto w = showWindow();
    banner->show(makeOffer(), [](Choice) {});
    EXPECT_EQ(banner->host().window(), w.get());
    EXPECT_EQ(Announcements::recorded(),
              QStringList{QStringLiteral("Quirewell 2.1 is available. The update bar is at the top of the window.")});
    // Read while the bar is still up: after choose() the host no longer names a window to compare
    // with.
    const QRect frame = w->frameGeometry();
    banner->choose(Choice::install);
    EXPECT_EQ(banner->lastFrame(), frame);
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_FALSE(banner->host().isObserving());
}

TEST_F(BannerTest, NoEligibleWindowMeansNoAnnouncement)
{
    // 200 by 100 is too small to carry the bar, while showWindow()'s default 800 by 600 is
    // accepted.
    auto small = showWindow(200, 100);
    banner->show(makeOffer(), [](Choice) {});
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_TRUE(banner->host().isObserving()) << "waits for a window";
    EXPECT_TRUE(Announcements::recorded().isEmpty());
    banner->choose(Choice::later);
    EXPECT_EQ(banner->lastFrame(), std::nullopt);
}

// The banner claims the badge only if the label is unset or empty when the offer arrives, and
// clears it only if it is still its own and unchanged.
TEST_F(BannerTest, ForeignBadgesAreLeftAlone)
{
    banner->setAttachesToWindows(false);
    LauncherBadge::setLabel(QStringLiteral("3"));
    banner->show(makeOffer(), [](Choice) {});
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("3"));
    EXPECT_FALSE(banner->badgeIsOurs());
    banner->choose(Choice::later);
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("3"));

    // Set by the banner, changed by someone else meanwhile: left as it is.
    LauncherBadge::setLabel(std::nullopt);
    banner->show(makeOffer(), [](Choice) {});
    // The banner has put up "1" by now. Since the label no longer reads "1", choose() must give up
    // its claim without clearing anything.
    LauncherBadge::setLabel(QStringLiteral("2"));
    banner->choose(Choice::later);
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("2"));
    EXPECT_FALSE(banner->badgeIsOurs());

    // A "1" someone else set is not claimed, so it outlives the offer.
    LauncherBadge::setLabel(QStringLiteral("1"));
    banner->show(makeOffer(), [](Choice) {});
    EXPECT_FALSE(banner->badgeIsOurs());
    banner->choose(Choice::later);
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));

    // An empty label is replaced; a second offer keeps the badge as the banner's own.
    LauncherBadge::setLabel(QString());
    banner->show(makeOffer(), [](Choice) {});
    // The label already reads "1" here, as in the case above, but this time the banner set it. Its
    // claim has to survive the second show(), or choose() would leave the badge behind.
    banner->show(makeOffer(QStringLiteral("2.2")), [](Choice) {});
    EXPECT_TRUE(banner->badgeIsOurs());
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));
    banner->choose(Choice::later);
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
}

TEST_F(BannerTest, WithoutLauncherBadgeNothingIsBadgedOrAnnounced)
{
    auto w = showWindow();
    // Switching the badge off also silences the announcement, though the bar is still placed.
    banner->setUsesLauncherBadge(false);
    banner->show(makeOffer(), [](Choice) {});
    EXPECT_EQ(banner->host().window(), w.get());
    EXPECT_EQ(LauncherBadge::label(), std::nullopt);
    EXPECT_TRUE(Announcements::recorded().isEmpty());
    // With the badge switched off, a "1" that appears during the offer must not be mistaken for
    // the banner's own.
    LauncherBadge::setLabel(QStringLiteral("1"));
    banner->choose(Choice::later);
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));
}

TEST_F(BannerTest, OfferNotifiesOnlyOnChange)
{
    QSignalSpy spy(banner.get(), &UpdateBanner::offerChanged);
    banner->setOffer(makeOffer());
    banner->setOffer(makeOffer());
    EXPECT_EQ(spy.count(), 1);
    // Same version, different notes: the whole offer is compared, not just its version. The link
    // alone counts as a change too, which gives 3, and the first of the two clearings gives 4.
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QStringLiteral("other")));
    EXPECT_EQ(spy.count(), 2);
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QStringLiteral("other"),
                               QUrl(QStringLiteral("https://maker.example/n"))));
    EXPECT_EQ(spy.count(), 3);
    banner->setOffer(std::nullopt);
    banner->setOffer(std::nullopt);
    EXPECT_EQ(spy.count(), 4);
}

TEST_F(BannerTest, NewOfferReplacesTheOldAndItsHandler)
{
    banner->setAttachesToWindows(false);
    int first = 0;
    std::vector<Choice> second;
    banner->show(makeOffer(QStringLiteral("2.1")), [&](Choice) { ++first; });
    banner->show(makeOffer(QStringLiteral("2.2")), [&](Choice c) { second.push_back(c); });
    EXPECT_EQ(banner->offer()->version, QStringLiteral("2.2"));
    banner->choose(Choice::skip);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, std::vector<Choice>{Choice::skip});
}

TEST_F(BannerTest, HandlerMayOfferAgain)
{
    banner->setAttachesToWindows(false);
    banner->show(makeOffer(QStringLiteral("2.1")), [&](Choice) {
        // This runs inside choose(), so the old offer and badge must be cleared before the handler
        // is called. Cleaning up afterwards would wipe out 2.2 and its badge.
        banner->show(makeOffer(QStringLiteral("2.2")), [](Choice) {});
    });
    banner->choose(Choice::later);
    ASSERT_TRUE(banner->offer().has_value());
    EXPECT_EQ(banner->offer()->version, QStringLiteral("2.2"));
    EXPECT_EQ(LauncherBadge::label(), QStringLiteral("1"));
}

TEST_F(BannerTest, PreviewOffersTheRunningApplication)
{
    banner->setAttachesToWindows(false);
    banner->preview(QStringLiteral("9.9"), QStringLiteral("notes"));
    ASSERT_TRUE(banner->offer().has_value());
    EXPECT_EQ(banner->offer()->appName, QStringLiteral("Quirewell"));
    // The 1.0 is the running application's version; makeOffer(), which would say 2.0, is not
    // involved.
    EXPECT_EQ(banner->offer()->currentVersion, QStringLiteral("1.0"));
    EXPECT_EQ(banner->offer()->stage, UpdateBannerStage::notDownloaded);
    EXPECT_FALSE(banner->offer()->notesURL.has_value());
    banner->choose(Choice::install);
    EXPECT_FALSE(banner->offer().has_value());
}

// The module speaks the language the application hands it, and English for one it has no texts for.
TEST(UpdateBannerLanguage, FollowsTheLanguageHandedOver)
{
    // Has to come before the first setModuleLanguage(): the language is held for the whole process
    // and this checks its starting value.
    EXPECT_EQ(UpdateBanner::moduleLanguage(), QStringLiteral("en"));
    struct Row {
        const char* handed;
        const char* expected;
        const char* later;
    } rows[] = {
        {"es-MX", "es", "Más tarde"},
        {"fr", "en", "Later"},
        {"es", "es", "Más tarde"},
        {"en-GB", "en", "Later"},
    };
    // The region is dropped before the lookup, so "es-MX" gives "es". The last row leaves the
    // module in English for tests that run later in the process.
    for (const auto& r : rows) {
        UpdateBanner::setModuleLanguage(QString::fromLatin1(r.handed));
        EXPECT_EQ(UpdateBanner::moduleLanguage(), QLatin1String(r.expected)) << r.handed;
        EXPECT_EQ(UpdateBanner::text("Later"), QString::fromUtf8(r.later)) << r.handed;
    }
}
