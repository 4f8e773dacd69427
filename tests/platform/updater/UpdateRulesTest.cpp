/*
 * Feeds tables of versions, XML documents, links and times to the updater's decision functions,
 * with no server, window or settings involved. The order follows a check: parse() turns a feed
 * into items, the link rules judge addresses, the schedule says when to look, and choose() picks
 * the release to offer. The time and the current version are passed in as arguments, so results
 * don't depend on the machine. No state is shared between the tests.
 */
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdateLinks.h"
#include "platform/updater/UpdateSchedule.h"
#include "platform/updater/UpdateVersion.h"
#include "platform/updater/Updater.h"

#include <gtest/gtest.h>

using namespace qw;

TEST(UpdateVersion, Comparison)
{
    // Number parts compare by value, so 1.2 is below 1.10, and a missing part counts as 0, so 1.0
    // equals 1.0.0. A letter suffix puts a version before the bare number, in the order a, b, rc:
    // 2.0b1 is below 2.0 and also below 2.0.1. Case and leading zeros make no difference. The long
    // rows of nines don't fit in 64 bits, so parts can't simply be converted to an integer.
    struct Row {
        const char* a;
        const char* b;
        int expected;
    } rows[] = {
        {"1.0", "1.0", 0},
        {"1.0", "1.0.0", 0},
        {"1.2", "1.10", -1},
        {"1.10.3", "1.9.9", 1},
        {"2.0", "10.0", -1},
        {"2.0b1", "2.0", -1},
        {"2.0b2", "2.0b1", 1},
        {"2.0a1", "2.0b1", -1},
        {"2.0rc1", "2.0b9", 1},
        {"2.0b1", "2.0.1", -1},
        {"2.0.1", "2.0", 1},
        {"1.0-RC1", "1.0-rc1", 0},
        {"007", "7", 0},
        {"99999999999999999999999", "99999999999999999999998", 1},
        {"", "1", -1},
        {"120", "119", 1},
    };
    for (const auto& r : rows) {
        const QString a = QString::fromLatin1(r.a), b = QString::fromLatin1(r.b);
        EXPECT_EQ(UpdateVersion::compare(a, b), r.expected) << r.a << " vs " << r.b;
        // Swapping the arguments must flip the sign, which choosing the newest release relies on.
        // It also covers each row from the other side.
        EXPECT_EQ(UpdateVersion::compare(b, a), -r.expected) << r.b << " vs " << r.a;
    }
}

TEST(UpdateFeed, ReadsReleases)
{
    // The feed puts unknown elements both inside a release and beside the releases; they must be
    // skipped without an error. The notes are escaped markup, so the XML reader hands them on as
    // tags.
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<updates>
  <release version="120" displayVersion="1.2">
    <notes format="html">&lt;p&gt;Faster&lt;/p&gt;</notes>
    <notesLink>https://maker.example/notes/1.2</notesLink>
    <fullNotesLink>https://maker.example/notes</fullNotesLink>
    <download>https://maker.example/download/1.2</download>
    <critical/>
    <future attribute="x"><nested/></future>
  </release>
  <release version="110">
    <notesLink>http://maker.example/plain</notesLink>
    <download>https://maker.example/download/1.1</download>
    <informationOnly/>
  </release>
  <release version="100"><download>http://maker.example/download/1.0</download></release>
  <other/>
</updates>)";
    const auto feed = UpdateFeed::parse(xml);
    ASSERT_TRUE(feed.error.isEmpty()) << feed.error.toStdString();
    ASSERT_EQ(feed.items.size(), 2u) << "a release without an https download is left out";
    const UpdateItem& a = feed.items[0];
    EXPECT_EQ(a.version, QStringLiteral("120"));
    EXPECT_EQ(a.displayVersion, QStringLiteral("1.2"));
    EXPECT_EQ(a.notes, QStringLiteral("<p>Faster</p>"));
    EXPECT_EQ(a.notesFormat, QStringLiteral("html"));
    EXPECT_EQ(a.notesURL, QUrl(QStringLiteral("https://maker.example/notes/1.2")));
    EXPECT_EQ(a.fullNotesURL, QUrl(QStringLiteral("https://maker.example/notes")));
    EXPECT_EQ(a.downloadURL, QUrl(QStringLiteral("https://maker.example/download/1.2")));
    EXPECT_TRUE(a.isCritical);
    EXPECT_FALSE(a.isInformationOnly);
    const UpdateItem& b = feed.items[1];
    // This release has no displayVersion, so its version is shown instead.
    EXPECT_EQ(b.displayVersion, QStringLiteral("110"));
    EXPECT_FALSE(b.notesURL.has_value()) << "an http notes link is dropped";
    EXPECT_FALSE(b.notes.has_value());
    EXPECT_TRUE(b.isInformationOnly);
}

TEST(UpdateFeed, VersionsLoseBidirectionalControls)
{
    // Shown as "9.9.exe" with U+202E if kept.
    const QByteArray xml = "<updates><release version=\"1.2\u2067\" displayVersion=\"\u202Eexe.9.9\u202C\">"
                           "<download>https://a.example/</download></release>"
                           "<release version=\"\u200F\u061C\"><download>https://a.example/</download></release>"
                           "</updates>";
    const auto feed = UpdateFeed::parse(xml);
    // The second release is left with an empty version, and that refuses the whole feed. A release
    // with an http download, by contrast, is just left out.
    EXPECT_FALSE(feed.error.isEmpty()) << "a version made only of controls is no version";
    // The first release alone parses, which shows that the error above came from the second.
    // Without the controls the letters stay in stored order: exe.9.9.
    const auto one = UpdateFeed::parse("<updates><release version=\"1.2\u2067\" displayVersion=\"\u202Eexe.9.9\u202C\">"
                                       "<download>https://a.example/</download></release></updates>");
    ASSERT_EQ(one.items.size(), 1u) << one.error.toStdString();
    EXPECT_EQ(one.items[0].version, QStringLiteral("1.2"));
    EXPECT_EQ(one.items[0].displayVersion, QStringLiteral("exe.9.9"));
}

TEST(UpdateLinks, FeedSiteAndMakerHosts)
{
    const QUrl feed(QStringLiteral("https://maker.example/updates/feed.xml"));
    const QUrl localFeed(QStringLiteral("https://127.0.0.1:8443/feed.xml"));
    // An entry with a leading dot takes in subdomains: eu.shop.example has no entry of its own and
    // passes through it, while xshop.example does not.
    const QStringList hosts{QStringLiteral("maker.example"), QStringLiteral("www.maker.example"),
                            QStringLiteral("shop.example"), QStringLiteral(".shop.example")};
    struct Row {
        const char* url;
        bool onFeedSite;
        bool allowedLink;
    } rows[] = {
        {"https://maker.example/other.xml", true, true},
        {"https://MAKER.example:443/other.xml", true, true},
        {"https://www.maker.example/get", false, true},
        {"https://eu.shop.example/buy", false, true},
        {"https://shop.example/buy", false, true},
        {"https://xshop.example/buy", false, false},
        {"https://maker.example.evil.example/get", false, false},
        {"https://maker@evil.example/payload", false, false},
        {"https://user:pw@maker.example/get", false, false},
        {"https://maker.example:8443/get", false, false},
        {"http://maker.example/get", false, false},
        {"file:///etc/passwd", false, false},
        {"https:///nohost", false, false},
    };
    for (const Row& r : rows) {
        const QUrl url(QString::fromLatin1(r.url));
        EXPECT_EQ(UpdateLinks::isOnFeedSite(url, feed), r.onFeedSite) << r.url;
        EXPECT_EQ(UpdateLinks::isAllowedLink(url, hosts, feed), r.allowedLink) << r.url;
    }
    // A feed on its own port: its site includes that port, and no other.
    EXPECT_TRUE(UpdateLinks::isAllowedLink(QUrl(QStringLiteral("https://127.0.0.1:8443/get")), hosts, localFeed));
    EXPECT_FALSE(UpdateLinks::isAllowedLink(QUrl(QStringLiteral("https://127.0.0.1:8444/get")), hosts, localFeed));
    // Without a port the address means 443, which is not the 8443 this feed lives on.
    EXPECT_FALSE(UpdateLinks::isOnFeedSite(QUrl(QStringLiteral("https://127.0.0.1/feed.xml")), localFeed));
    // The build's own hosts are the default.
    EXPECT_TRUE(UpdateLinks::defaultHosts().contains(QStringLiteral(QW_MAKER_HOST).toLower()));
}

TEST(UpdateFeed, RefusesBadFeeds)
{
    // One release above the limit. Each is valid by itself, so only their number can cause the
    // refusal.
    const QByteArray many = "<updates>"
        + QByteArray("<release version=\"1\"><download>https://a.example/</download></release>")
              .repeated(UpdateFeed::kMaxReleases + 1)
        + "</updates>";
    // Each document must give an error. The one with a document type would otherwise be a normal
    // feed, so it is the entity declarations that get it refused; eight copies of a ten-letter
    // entity make only 80 characters, so size is not the reason.
    struct Row {
        const char* name;
        QByteArray xml;
    } rows[] = {
        {"not XML", "not a feed"},
        {"empty", ""},
        {"another document", "<rss><channel/></rss>"},
        {"cut short", "<updates><release version=\"1\"><download>https://a.example/</download>"},
        {"release without version", "<updates><release><download>https://a.example/</download></release></updates>"},
        {"version too long", "<updates><release version=\"" + QByteArray(65, '1') + "\"/></updates>"},
        {"document type with entities",
         "<!DOCTYPE updates [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<updates><release version=\"2\"><notes>&b;</notes><download>https://a.example/</download></release></updates>"},
        {"too many releases", many},
        {"notes too long", "<updates><release version=\"2\"><notes>" + QByteArray(UpdateFeed::kMaxNotesLength + 1, 'x')
                               + "</notes><download>https://a.example/</download></release></updates>"},
    };
    for (const auto& r : rows) {
        const auto feed = UpdateFeed::parse(r.xml);
        EXPECT_FALSE(feed.error.isEmpty()) << r.name;
        // No partial list: the feed with too many releases has kMaxReleases good ones before the
        // extra one, and none of them may come through.
        EXPECT_TRUE(feed.items.empty()) << r.name;
    }
}

TEST(UpdateSchedule, AboutOnceADay)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    EXPECT_TRUE(UpdateSchedule::isDue(std::nullopt, now)) << "never checked";
    EXPECT_FALSE(UpdateSchedule::isDue(now.addSecs(-3600), now));
    // Both sides of the limit: one second short of the interval is not due, the exact interval is.
    EXPECT_FALSE(UpdateSchedule::isDue(now.addSecs(-UpdateSchedule::kIntervalSeconds + 1), now));
    EXPECT_TRUE(UpdateSchedule::isDue(now.addSecs(-UpdateSchedule::kIntervalSeconds), now));
    EXPECT_TRUE(UpdateSchedule::isDue(now.addDays(3), now)) << "a check in the future: the clock went back";
    // A stored time that can't be read arrives as an invalid QDateTime and counts like never
    // having checked.
    EXPECT_TRUE(UpdateSchedule::isDue(QDateTime(), now));
}

TEST(Updater, ChoosesTheNewestNewerRelease)
{
    // Only the version is set; the other fields play no part in these choices.
    auto item = [](const char* v) {
        UpdateItem i;
        i.version = QString::fromLatin1(v);
        return i;
    };
    // Out of order on purpose: the newest is neither first nor last, so picking by position would
    // fail.
    const std::vector<UpdateItem> items{item("1.1"), item("1.3"), item("1.2"), item("0.9")};
    const auto version = [](const std::optional<UpdateItem>& i) { return i ? i->version : QStringLiteral("none"); };
    // The third argument lists the skipped versions; the last is true for the user's own check.
    EXPECT_EQ(version(Updater::choose(items, QStringLiteral("1.0"), {}, false)), QStringLiteral("1.3"));
    EXPECT_EQ(version(Updater::choose(items, QStringLiteral("1.3"), {}, false)), QStringLiteral("none"));
    // Even the user's own check offers no step back to an older release.
    EXPECT_EQ(version(Updater::choose(items, QStringLiteral("2.0"), {}, true)), QStringLiteral("none"));
    // The newest is picked first and only then looked up among the skipped. Filtering first would
    // offer 1.2 here.
    EXPECT_EQ(version(Updater::choose(items, QStringLiteral("1.0"), {QStringLiteral("1.3")}, false)),
              QStringLiteral("none"))
        << "a skipped newest release is not offered by a scheduled check, nor an older one instead";
    EXPECT_EQ(version(Updater::choose(items, QStringLiteral("1.0"), {QStringLiteral("1.3")}, true)),
              QStringLiteral("1.3"))
        << "the user's own check still shows it";
    // Skipping 1.2 doesn't hold back 1.3, since only the newest release is looked up.
    EXPECT_EQ(version(Updater::choose(items, QStringLiteral("1.0"), {QStringLiteral("1.2")}, false)),
              QStringLiteral("1.3"));
}
