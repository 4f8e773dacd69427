/*
 * Exercises the app list with a loader whose network is replaced by canned answers, so no request
 * leaves the process. A list starts from the memo or a local copy; a refresh asks the transport,
 * and its feed then updates the list, its source and the memo. The memo is static and outlives
 * every list, so the fixture clears it around each test. Answers arrive through a timer and need a
 * running event loop, which the waiting calls provide. The tests without the fixture cover
 * filtering, link building and the choice of language.
 */
#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioLanguage.h"
#include "otherapps/KinfolioList.h"
#include "otherapps/KinfolioRow.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qw;

namespace {

using KinfolioHosts::appStoreHost;
using KinfolioHosts::makerHost;
using KinfolioHosts::shopHost;

// All other fields follow from the id or are fixed, so two entries made with the same id and link
// are equal. The refresh test relies on this to show that an unchanged feed is not reported as a
// change.
KinfolioEntry entry(const QString& id, const QString& url)
{
    KinfolioEntry e;
    e.id = id;
    e.name = QStringLiteral("Name ") + id;
    e.detail = QStringLiteral("Detail ") + id;
    e.symbol = QStringLiteral("star.fill");
    e.tint = QStringLiteral("red");
    e.url = url;
    return e;
}

QString makerLink() { return "https://" + makerHost() + "/mac/notes"; }
// The capitals check that the host is matched without regard to case. QUrl lowers the host, so the
// link test compares against the parsed form and not this text.
QString storeLink() { return "https://" + appStoreHost().toUpper() + "/app/notes/id12"; }
// A subdomain of the shop is an allowed link but counts as neither a maker nor a store link, so it
// gets no campaign parameters and is hidden in store builds.
QString shopLink() { return "https://store." + shopHost() + "/notes"; }

// With isDirect false the configuration stands for a store build. The filter test matches its
// entries against the id and app id given here.
KinfolioConfig config(bool isDirect = true)
{
    return KinfolioConfig::make(QStringLiteral("quirewell"), std::nullopt, isDirect,
                                QStringLiteral("org.example.Quirewell"), true);
}

// A transport that answers every request with this feed (or a failure), after the caller
// returns, and counts what it was asked.
struct CannedTransport {
    // Shared pointers let a test set the body or read the count after the transport has been
    // copied into a loader. They also keep both values alive for a request that outlasts its list.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<std::optional<QByteArray>> body =
        std::make_shared<std::optional<QByteArray>>();

    KinfolioLoader::Transport transport() const
    {
        return [calls = calls, body = body](const HttpRequest& request,
                                            std::function<void(HttpResponse)> done) {
            // Counted when the request is made, not when it is answered, so a request still
            // waiting is seen too.
            ++*calls;
            HttpResponse r;
            // Without a body the response stays as constructed, which serves as the failure.
            if (*body) {
                r.error = HttpResponse::Error::none;
                r.status = 200;
                r.finalUrl = request.url;
                r.body = **body;
            }
            // A zero timer fires only once control is back in the event loop, so done never runs
            // inside the request call. Both captures are copies because the locals are gone by
            // then.
            QTimer::singleShot(0, [done, r] { done(r); });
        };
    }
};

class KinfolioListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A memo left by an earlier test would otherwise be taken as the starting list in place of
        // the shipped copy.
        KinfolioList::memo().reset();
        m_shipped = KinfolioFeed{1, {entry("shipped", makerLink())}}.toJson();
    }
    void TearDown() override { KinfolioList::memo().reset(); }

    // Every call makes a new loader on the same cache folder and the same canned network. The
    // shipped copy is read through the fixture when asked for, so changing m_shipped affects lists
    // made later, and the fixture must outlive the loader.
    KinfolioLoader loader()
    {
        return KinfolioLoader({{QUrl("https://" + makerHost() + "/mac/kinfolio-2.json"), 200}},
                              m_dir.path(), [this] { return m_shipped; },
                              QDateTime::currentDateTimeUtc, m_net.transport());
    }

    bool refreshAndWait(KinfolioList& list)
    {
        // The spy must exist before refresh(), because a refresh that needs no request may signal
        // at once. The count catches that case; wait() only sees signals that come after it
        // starts.
        QSignalSpy done(&list, &KinfolioList::refreshed);
        list.refresh();
        return done.count() > 0 || done.wait(5000);
    }

    QTemporaryDir m_dir;
    std::optional<QByteArray> m_shipped;
    CannedTransport m_net;
};

TEST(KinfolioListFilter, HidesThisAppAndKeepsOnlyStoreLinksInStoreBuilds)
{
    const std::vector<KinfolioEntry> feed = [] {
        std::vector<KinfolioEntry> apps{
            entry("quirewell", makerLink()),  entry("Quirewell", makerLink()),
            entry("other", makerLink()),      entry("same-app", makerLink()),
            entry("case-app", makerLink()), entry("store", storeLink()),
            entry("shop", shopLink()),
        };
        // Entry 3 has another id but this app's exact app id, so it is hidden. Entry 4 differs
        // from that app id by one capital and stays, just as the id "Quirewell" stays beside the
        // hidden "quirewell".
        apps[3].appId = QStringLiteral("org.example.Quirewell");
        apps[4].appId = QStringLiteral("org.example.quirewell");
        return apps;
    }();
    const auto ids = [](const std::vector<KinfolioEntry>& apps) {
        QStringList out;
        for (const auto& e : apps)
            out << e.id;
        return out;
    };
    EXPECT_EQ(ids(KinfolioList::visibleApps(feed, config(true))),
              (QStringList{"Quirewell", "other", "case-app", "store", "shop"}));
    EXPECT_EQ(ids(KinfolioList::visibleApps(feed, config(false))), QStringList{"store"});
}

TEST(KinfolioLinks, CampaignParametersOnlyOnMakerLinks)
{
    const KinfolioEntry maker = entry("a", makerLink());
    EXPECT_EQ(maker.link(QStringLiteral("quirewell"))->toString(),
              makerLink() + "?utm_source=quirewell&utm_medium=mac-app&utm_campaign=kinfolio");
    EXPECT_EQ(entry("a", "https://www." + makerHost() + "/x").link("quirewell")->query(),
              "utm_source=quirewell&utm_medium=mac-app&utm_campaign=kinfolio");
    // A source that is not a proper slug costs the link its parameters, not the link itself.
    for (const char* notSlug : {"quire well", "Quirewell", "", "-x"})
        EXPECT_EQ(maker.link(QString::fromUtf8(notSlug))->toString(), makerLink()) << notSlug;
    EXPECT_EQ(entry("a", storeLink()).link("quirewell")->toString(), QUrl(storeLink()).toString());
    EXPECT_EQ(entry("a", shopLink()).link("quirewell")->toString(), shopLink());

    // Nothing but an allowed https link is ever formed, whatever the entry holds.
    for (const QString& bad : {QString("http://" + makerHost() + "/a"),
                               QString("javascript:alert(1)"), QString("file:///etc/passwd"),
                               QString("https://evil.example/a"), QString("not a url")})
        EXPECT_FALSE(entry("a", bad).link("quirewell")) << bad.toStdString();

    EXPECT_TRUE(entry("a", storeLink()).isAppStoreLink());
    EXPECT_FALSE(entry("a", storeLink()).isMakerLink());
    EXPECT_TRUE(entry("a", makerLink()).isMakerLink());
    EXPECT_FALSE(entry("a", shopLink()).isMakerLink() || entry("a", shopLink()).isAppStoreLink());

    EXPECT_EQ(SeeAllAppsRow::catalogueURL(QStringLiteral("quirewell")).toString(),
              "https://" + makerHost()
                  + "/mac?utm_source=quirewell&utm_medium=mac-app&utm_campaign=kinfolio"
                    "&utm_content=all");
    // An empty source falls back to "mac-app" here, unlike an entry's link, which then drops all
    // campaign parameters.
    EXPECT_EQ(SeeAllAppsRow::catalogueURL(QString()).query(),
              "utm_source=mac-app&utm_medium=mac-app&utm_campaign=kinfolio&utm_content=all");
}

TEST(KinfolioLanguage, OverridesAndTheModuleLanguage)
{
    KinfolioEntry e = entry("a", makerLink());
    // Only the Spanish detail is overridden. The missing name, and any language without an entry,
    // fall back to the base texts.
    e.localized = std::map<QString, KinfolioEntry::Localized>{
        {QStringLiteral("es"), {std::nullopt, QStringLiteral("Detalle")}}};
    EXPECT_EQ(e.localizedName("es"), "Name a");
    EXPECT_EQ(e.localizedDetail("es"), "Detalle");
    EXPECT_EQ(e.localizedDetail("en"), "Detail a");

    // The language handed over decides; one the module has no texts for gives English.
    const std::pair<const char*, const char*> handed[] = {
        {"es_MX", "es"}, {"fr", "en"}, {"es", "es"}, {"", "en"}, {"en", "en"}};
    // A region is ignored, so "es_MX" gives "es". The setting is shared by the whole process; the
    // last pair puts it back to English for whatever runs next.
    for (const auto& [language, expected] : handed) {
        KinfolioLanguage::setModuleLanguage(QString::fromLatin1(language));
        EXPECT_EQ(KinfolioLanguage::moduleLanguage(), expected) << language;
    }
}

TEST_F(KinfolioListTest, StartsFromTheMemoOrALocalCopy)
{
    KinfolioList first(config(), loader(), true);
    EXPECT_EQ(first.source(), KinfolioSource::shipped);
    ASSERT_EQ(first.apps().size(), 1u);
    ASSERT_TRUE(KinfolioList::memo());

    // A memoizing list takes the memo without touching the shipped copy or the cache.
    m_shipped.reset();
    // With the shipped copy gone, the memo is the one place these apps can still come from.
    KinfolioList second(config(), loader(), true);
    EXPECT_EQ(second.apps(), first.apps());
    EXPECT_EQ(second.source(), KinfolioSource::shipped);

    // Without memoize: local copies only (none left), and the memo stays as it was.
    KinfolioList third(config(), loader(), false);
    EXPECT_TRUE(third.apps().empty());
    EXPECT_EQ(third.source(), KinfolioSource::none);
    // The empty third list must not overwrite the memo with its own state.
    EXPECT_EQ(KinfolioList::memo()->first.apps[0].id, "shipped");
}

TEST_F(KinfolioListTest, RefreshAppliesANetworkFeedAndNotifiesOnlyRealChanges)
{
    KinfolioList list(config(), loader(), false);
    QSignalSpy apps(&list, &KinfolioList::appsChanged);
    QSignalSpy source(&list, &KinfolioList::sourceChanged);

    // The same entries from the network: no change of apps, but of source.
    *m_net.body = KinfolioFeed{1, {entry("quirewell", makerLink()), entry("shipped", makerLink())}}
                      .toJson();
    ASSERT_TRUE(refreshAndWait(list));
    EXPECT_EQ(*m_net.calls, 1);
    // The feed's first entry is this app itself and is filtered out, leaving the one visible app
    // the list already had. Only the source has moved, from shipped to network.
    EXPECT_EQ(apps.count(), 0);
    EXPECT_EQ(source.count(), 1);
    EXPECT_EQ(list.source(), KinfolioSource::network);
    // Whatever memoize was, a later list starts from this feed, reported as the cache.
    ASSERT_TRUE(KinfolioList::memo());
    EXPECT_EQ(KinfolioList::memo()->second, KinfolioSource::cache);
    // The memo keeps the feed before filtering, hence two entries where the list shows one.
    EXPECT_EQ(KinfolioList::memo()->first.apps.size(), 2u);

    // The day is used: no second request.
    ASSERT_TRUE(refreshAndWait(list));
    // A refresh that sends nothing still emits refreshed, so callers can wait for it either way.
    EXPECT_EQ(*m_net.calls, 1);
}

TEST_F(KinfolioListTest, NoNetworkMeansNoRefresh)
{
    KinfolioConfig offline = config();
    offline.allowsNetwork = false;
    KinfolioList list(offline, loader(), false);
    *m_net.body = KinfolioFeed{1, {entry("new", makerLink())}}.toJson();
    ASSERT_TRUE(refreshAndWait(list));
    // Gives a request that was wrongly started, and any answer to it, time to show before the
    // checks.
    QTest::qWait(20);
    EXPECT_EQ(*m_net.calls, 0);
    EXPECT_EQ(list.apps()[0].id, "shipped");
}

TEST_F(KinfolioListTest, ARefreshOutlivesItsList)
{
    *m_net.body = KinfolioFeed{1, {entry("late", makerLink())}}.toJson();
    auto* list = new KinfolioList(config(), loader(), false);
    list->refresh();
    // Deleted before the event loop has run, so the answer is still pending. It must reach the
    // memo without touching the dead list, even though this list does not memoize.
    delete list;
    EXPECT_TRUE(QTest::qWaitFor([] { return KinfolioList::memo().has_value(); }, 5000));
    EXPECT_EQ(KinfolioList::memo()->first.apps[0].id, "late");
}

}  // namespace
