// The updater's own dialogs, driven as the updater drives them.
#include "platform/updater/StandardUpdaterController.h"
#include "platform/updater/UpdaterWindows.h"
#include "tests/support/net/TestHttpsServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

UpdateItem item()
{
    UpdateItem i;
    i.version = QStringLiteral("2.1");
    i.displayVersion = QStringLiteral("2.1");
    i.notes = QStringLiteral("<p>Faster <b>reading</b></p><script>x()</script>");
    i.downloadURL = QUrl(QStringLiteral("https://maker.example/get"));
    return i;
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (auto* b : box->buttons()) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

}  // namespace

TEST(StandardUpdateDriver, FoundUpdateDialogAnswersOnce)
{
    StandardUpdateDriver driver;
    std::vector<UpdateChoice> replies;
    driver.showUpdateFound(item(), {}, [&](UpdateChoice c) { replies.push_back(c); });
    auto* box = qobject_cast<QMessageBox*>(driver.window());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(UpdaterWindows::isUpdaterWindow(box));
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->detailedText().contains(u'<')) << box->detailedText().toStdString();
    EXPECT_TRUE(box->detailedText().contains(QStringLiteral("Faster reading")));
    auto* skip = buttonTitled(box, QStringLiteral("Skip This Version"));
    ASSERT_NE(skip, nullptr);
    skip->click();
    EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::skip});
    driver.dismissUpdateInstallation();
    EXPECT_EQ(driver.window(), nullptr);
    EXPECT_EQ(replies.size(), 1u);

    UpdateItem critical = item();
    critical.isCritical = true;
    critical.isInformationOnly = true;
    driver.showUpdateFound(critical, {}, [&](UpdateChoice c) { replies.push_back(c); });
    box = qobject_cast<QMessageBox*>(driver.window());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(buttonTitled(box, QStringLiteral("Skip This Version")), nullptr) << "a critical update can't be skipped";
    ASSERT_NE(buttonTitled(box, QStringLiteral("Learn More…")), nullptr);
    buttonTitled(box, QStringLiteral("Remind Me Later"))->click();
    EXPECT_EQ(replies.back(), UpdateChoice::dismiss);
}

TEST(StandardUpdateDriver, MessagesAreAcknowledgedWhenClosed)
{
    StandardUpdateDriver driver;
    int acks = 0;
    driver.showUpdateNotFound(QStringLiteral("Version 1.0 is the newest version available."), [&] { ++acks; });
    auto* box = qobject_cast<QMessageBox*>(driver.window());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("You’re up to date"));
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(acks, 1);

    // A dialog the updater replaces with the next one needs no answer any more.
    driver.showUpdaterError(QStringLiteral("bad"), [&] { ++acks; });
    driver.showUserInitiatedUpdateCheck([] {});
    QApplication::processEvents();
    EXPECT_EQ(acks, 1);
    driver.dismissUpdateInstallation();
    EXPECT_EQ(driver.window(), nullptr);
}

TEST(StandardUpdaterController, UserCheckShowsTheFoundUpdate)
{
    QSettings().clear();
    TestHttpsServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        r.body = "<updates><release version=\"2.1\"><download>https://maker.example/get</download></release></updates>";
        return r;
    });
    ASSERT_TRUE(server.start());
    Updater::Config config;
    config.feedURL = server.url(QStringLiteral("/feed.xml"));
    config.currentVersion = QStringLiteral("2.0");
    config.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    StandardUpdaterController controller(false, config);
    EXPECT_EQ(controller.startUpdater(), std::nullopt);
    controller.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<QMessageBox*>(controller.driver().window()); }, 10000));
    auto* box = qobject_cast<QMessageBox*>(controller.driver().window());
    EXPECT_TRUE(box->text().contains(QStringLiteral("2.1")));
    buttonTitled(box, QStringLiteral("Remind Me Later"))->click();
    EXPECT_FALSE(controller.updater().sessionInProgress());
}
