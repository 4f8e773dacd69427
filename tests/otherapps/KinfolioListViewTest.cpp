/*
 * Builds the list of apps as a real widget and checks the rows it shows, the texts it gives screen
 * readers, the links it opens and how often it asks the network. The fixture feeds each view from
 * shipped bytes through a loader whose requests end at once with an empty response, and records
 * opened links in a vector unless a test wants the view's own opener. KinfolioList::memo() is
 * shared between lists, so it has to be reset around each test that builds a view. The last test
 * swaps the stub for a local HTTPS server, because the memo and the once-a-day check only show
 * with a feed that was really fetched.
 */
#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioListView.h"
#include "otherapps/KinfolioRow.h"

#include "tests/support/net/TestHttpsServer.h"
#include "tests/support/gui/NoDesktopPrograms.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qw;

namespace {

using qwtest::NoDesktopPrograms;

using KinfolioHosts::appStoreHost;
using KinfolioHosts::makerHost;
using KinfolioHosts::shopHost;

// Name and detail are derived from the id, so expected texts can be read off a call: id "maker"
// gives "Name maker" and "Detail maker".
KinfolioEntry entry(const QString& id, const QString& url, const QString& symbol = "star.fill")
{
    KinfolioEntry e;
    e.id = id;
    e.name = QStringLiteral("Name ") + id;
    e.detail = QStringLiteral("Detail ") + id;
    e.symbol = symbol;
    e.tint = QStringLiteral("green");
    e.url = url;
    return e;
}

// One link for each kind of host the view tells apart; the accessible names say "on" the maker's
// host, "in the app store" or "in your browser" accordingly.
QString makerLink() { return "https://" + makerHost() + "/mac/maker-app"; }
QString storeLink() { return "https://" + appStoreHost() + "/app/store-app/id1"; }
QString shopLink() { return "https://" + shopHost() + "/shop-app"; }

// The first entry has the id the views are configured with, so it is left out as the running app
// itself: four entries make three rows.
KinfolioFeed sampleFeed()
{
    KinfolioFeed feed;
    feed.apps = {entry("quirewell", makerLink()), entry("maker", makerLink()),
                 entry("store", storeLink(), "no.such.symbol"), entry("shop", shopLink())};
    // Index 1 is "maker", so the order above matters. Only the name has a Spanish text; the second
    // member stays empty.
    feed.apps[1].localized = std::map<QString, KinfolioEntry::Localized>{
        {QStringLiteral("es"), {QStringLiteral("Nombre maker"), std::nullopt}}};
    return feed;
}

class KinfolioListViewTest : public ::testing::Test {
protected:
    // A list can start from what an earlier one left in the memo, so a leftover would replace the
    // sample feed of the next test.
    void SetUp() override { KinfolioList::memo().reset(); }
    void TearDown() override { KinfolioList::memo().reset(); }

    // A view over the sample feed as the shipped copy, with no network reachable.
    // `ownOpener`: the view opens links itself, as it does in the application.
    std::unique_ptr<KinfolioListView> view(
        bool isDirect, const QString& language = "en", bool ownOpener = false)
    {
        // Captured by value below, since the loader can ask for the shipped bytes after this
        // function has returned.
        const QByteArray shipped = sampleFeed().toJson();
        // The feed list is empty and the send function calls done straight away, so no answer can
        // arrive later and change the rows during a test.
        KinfolioLoader loader(
            {}, m_dir.path(), [shipped] { return shipped; }, QDateTime::currentDateTimeUtc,
            [](const HttpRequest&, std::function<void(HttpResponse)> done) { done({}); });
        auto* list = new KinfolioList(
            KinfolioConfig::make("quirewell", std::nullopt, isDirect, std::nullopt, true),
            std::move(loader), true);
        auto v = std::make_unique<KinfolioListView>(list, language);
        // The callback writes to m_opened through this, so a view must not outlive its fixture.
        // Tests keep it in a local variable, which is destroyed first.
        if (!ownOpener)
            v->setOpenURL([this](const QUrl& url) { m_opened.push_back(url); });
        v->resize(440, 400);
        return v;
    }

    // The catalogue row is a KinfolioRow too, so it is part of the result. Tests compare the order
    // as well, which is that of the view's child objects.
    static QStringList rowNames(const KinfolioListView& v)
    {
        QStringList names;
        for (const KinfolioRow* row : v.findChildren<KinfolioRow*>())
            names << row->objectName();
        return names;
    }

    QTemporaryDir m_dir;
    std::vector<QUrl> m_opened;
};

TEST_F(KinfolioListViewTest, RowsCatalogueRowAndFooterOfADirectBuild)
{
    auto v = view(true);
    EXPECT_EQ(rowNames(*v), (QStringList{"row:maker", "row:store", "row:shop", "catalogue"}));

    const auto* maker = v->findChild<KinfolioRow*>("row:maker");
    const auto* store = v->findChild<KinfolioRow*>("row:store");
    const auto* shop = v->findChild<KinfolioRow*>("row:shop");
    // Same wording, three endings: the link's host decides which one is used, not the id or the
    // symbol.
    EXPECT_EQ(maker->accessibleName(), "Opens Name maker on " + makerHost());
    EXPECT_EQ(store->accessibleName(), "Opens Name store in the app store");
    EXPECT_EQ(shop->accessibleName(), "Opens Name shop in your browser");
    EXPECT_EQ(maker->accessibleDescription(), "Detail maker");
    EXPECT_EQ(maker->findChild<QLabel*>("title")->text(), "Name maker");
    EXPECT_EQ(maker->findChild<QLabel*>("detail")->text(), "Detail maker");
    // A symbol the module doesn't have shows the generic one.
    EXPECT_EQ(store->tileSymbol(), "app.fill");
    EXPECT_EQ(maker->tileSymbol(), "star.fill");

    const auto* catalogue = v->findChild<KinfolioRow*>("catalogue");
    EXPECT_EQ(catalogue->findChild<QLabel*>("title")->text(), "See all apps on " + makerHost());
    EXPECT_EQ(catalogue->accessibleName(), "See all apps on " + makerHost());
    EXPECT_EQ(v->findChild<QLabel*>("footer")->text(),
              "Store apps open in the app store; the others open on " + makerHost() + ".");
}

TEST_F(KinfolioListViewTest, PickingARowOpensItsLink)
{
    auto v = view(true);
    v->show();
    // Clicks and focus need a window that is really on screen, so the test stops here if it never
    // appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    QTest::mouseClick(v->findChild<KinfolioRow*>("row:maker"), Qt::LeftButton);
    QTest::mouseClick(v->findChild<KinfolioRow*>("row:store"), Qt::LeftButton);
    auto* catalogue = v->findChild<KinfolioRow*>("catalogue");
    // Space, Return and the keypad's Enter must each activate the row once; with the two clicks
    // that makes five opened links.
    catalogue->setFocus();
    QTest::keyClick(catalogue, Qt::Key_Space);
    QTest::keyClick(catalogue, Qt::Key_Return);
    QTest::keyClick(catalogue, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(m_opened.size(), 5u);
    // A link to the maker's host gains the campaign query when its row is picked, while the store
    // link below is opened unchanged.
    EXPECT_EQ(m_opened[0].toString(),
              makerLink() + "?utm_source=quirewell&utm_medium=mac-app&utm_campaign=kinfolio");
    EXPECT_EQ(m_opened[1].toString(), storeLink());
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(m_opened[i], SeeAllAppsRow::catalogueURL("quirewell")) << i;

    // Screen readers meet links they can press.
    for (const char* name : { "row:maker", "catalogue" }) {
        QAccessibleInterface* row =
            QAccessible::queryAccessibleInterface(v->findChild<KinfolioRow*>(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->role(), QAccessible::Link) << name;
        ASSERT_NE(row->actionInterface(), nullptr) << name;
        EXPECT_TRUE(row->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction())) << name;
    }
    // Pressing through the accessibility interface has to take the same path as a click, so the
    // sixth link equals the first, query included.
    QAccessible::queryAccessibleInterface(v->findChild<KinfolioRow*>("row:maker"))
        ->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(m_opened.size(), 6u);
    EXPECT_EQ(m_opened[5], m_opened[0]);

    // Anything but https is dropped, not opened.
    v->openLink(QUrl("http://" + makerHost() + "/mac"));
    v->openLink(QUrl("file:///etc/passwd"));
    EXPECT_EQ(m_opened.size(), 6u);
}

TEST_F(KinfolioListViewTest, ALinkNothingOpensIsShownInAnAlert)
{
    const struct {
        const char* language;
        QString text;
    } cases[] = {
        {"en", QStringLiteral("No web browser opened it. The address is:\n")},
        {"es", QStringLiteral("Ningún navegador web lo abrió. La dirección es:\n")},
    };
    // Held for the whole loop, because these views use their own opener and not the recording
    // callback.
    const NoDesktopPrograms none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        auto v = view(true, c.language, true);
        v->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        const QUrl link(makerLink());
        v->openLink(link);
        auto* alert = v->findChild<QMessageBox*>("openLinkFailed");
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        // The address is quoted exactly as given to openLink, without the campaign query that
        // picking the row would add.
        EXPECT_EQ(alert->text(), c.text + link.toString());
        // Plain text keeps characters of the address from being read as markup.
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
        alert->close();
    }
}

TEST_F(KinfolioListViewTest, StoreBuildShowsStoreLinksOnlyAndNoCatalogue)
{
    // With isDirect false only the entry on the store's host is left. The maker and shop rows go,
    // and so does the catalogue row, which leads to the maker's site.
    auto v = view(false);
    EXPECT_EQ(rowNames(*v), QStringList{"row:store"});
    EXPECT_EQ(v->findChild<QLabel*>("footer")->text(), "Each one opens in the app store.");
}

TEST_F(KinfolioListViewTest, SpanishShowsOverridesAndTranslatedTexts)
{
    auto v = view(true, "es");
    const auto* maker = v->findChild<KinfolioRow*>("row:maker");
    EXPECT_EQ(maker->findChild<QLabel*>("title")->text(), "Nombre maker");
    // The sentence is built around the overridden name, so both the translation and the feed's
    // Spanish entry must be applied.
    EXPECT_EQ(maker->accessibleName(), "Abre Nombre maker en " + makerHost());
    EXPECT_EQ(v->findChild<QLabel*>("footer")->text(),
              QString::fromUtf8("Las apps de la tienda se abren en la tienda de aplicaciones; "
                                "las demás, en ")
                  + makerHost() + ".");
    EXPECT_EQ(KinfolioListView::windowTitle("es"), QString::fromUtf8("Más apps"));
    EXPECT_EQ(KinfolioListView::madeBy("Quirewell", "en"),
              "Quirewell is made by Harrowdene, who also make other small apps.");
}

TEST(KinfolioRowColors, TintNames)
{
    // An unknown name falls back to blue, so a feed with a new tint still gets a colour.
    EXPECT_EQ(KinfolioRow::tintColor("blue"), KinfolioRow::tintColor("no-such-tint"));
    EXPECT_NE(KinfolioRow::tintColor("red"), KinfolioRow::tintColor("blue"));
    // Every tint the feed may name has its own colour, apart from blue's fallback.
    QSet<QRgb> seen;
    for (const char* name : {"red", "orange", "yellow", "green", "mint", "teal", "cyan", "blue",
                             "indigo", "purple", "pink", "brown", "gray"})
        seen.insert(KinfolioRow::tintColor(name).rgb());
    // The set drops duplicates: if two of the 13 names shared a colour, its size would be 12.
    EXPECT_EQ(seen.size(), 13);
    // Shipped symbols draw something in the colour asked.
    const QImage arrow = KinfolioRow::symbolPixmap("arrow.up.forward.app", 18, Qt::red, 1).toImage();
    bool red = false;
    // One strongly red, nearly opaque pixel is enough. The limits of 200 allow for softened edges,
    // and the scan ends at the first hit.
    for (int y = 0; y < arrow.height() && !red; ++y)
        for (int x = 0; x < arrow.width() && !red; ++x)
            red = arrow.pixelColor(x, y).alpha() > 200 && arrow.pixelColor(x, y).red() > 200;
    EXPECT_TRUE(red);
}

TEST(KinfolioListViewNetwork, ShowingTwiceInADayChecksOnceAndALaterViewStartsFromTheMemo)
{
    // This test has no fixture, so it clears the memo itself, here and at its end.
    KinfolioList::memo().reset();
    TestHttpsServer server([](const TestHttpRequest&) {
        KinfolioFeed feed;
        feed.apps = {entry("fresh", "https://" + makerHost() + "/mac/fresh")};
        return TestHttpReply{200, {}, feed.toJson()};
    });
    ASSERT_TRUE(server.start());
    // Folder, client and server are declared before the views, so they are destroyed after them;
    // the loaders refer to the client by reference.
    QTemporaryDir dir;
    HttpClient client;
    const auto makeList = [&] {
        KinfolioLoader loader(
            {{server.url("/mac/kinfolio-2.json"), 200}}, dir.path(),
            [] { return std::nullopt; }, QDateTime::currentDateTimeUtc,
            [&](const HttpRequest& request, std::function<void(HttpResponse)> done) {
                // The request arrives const, so a copy takes the test server's certificate,
                // without which the TLS connection would be refused.
                HttpRequest trusted = request;
                trusted.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
                client.send(trusted, nullptr, std::move(done));
            });
        return new KinfolioList(
            KinfolioConfig::make("quirewell", std::nullopt, true, std::nullopt, true),
            std::move(loader), true);
    };

    KinfolioListView first(makeList(), "en");
    EXPECT_EQ(first.findChildren<KinfolioRow*>().size(), 1);  // the catalogue row only
    first.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.findChild<KinfolioRow*>("row:fresh"); }, 15000));
    EXPECT_EQ(first.list()->source(), KinfolioSource::network);
    // Showing again within the day must not send anything; the short wait gives a stray request
    // time to reach the server and be counted.
    first.hide();
    first.show();
    QTest::qWait(50);
    EXPECT_EQ(server.answered(), 1);

    // The fetched row is there before show() and without waiting, because the new list begins with
    // the remembered feed and reports it as cache.
    KinfolioListView second(makeList(), "en");
    EXPECT_EQ(second.list()->source(), KinfolioSource::cache);
    EXPECT_TRUE(second.findChild<KinfolioRow*>("row:fresh"));
    second.show();
    QTest::qWait(50);
    EXPECT_EQ(server.answered(), 1);
    KinfolioList::memo().reset();
}

}  // namespace
