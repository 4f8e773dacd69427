/*
 * Checks that the chosen language reaches each place that shows text: the application's widgets,
 * the modules with texts of their own, the updater's dialogs and Qt's file panel. Each test that
 * installs a language keeps the returned translators, builds its widgets, compares their texts and
 * hands the translators to the uninstall helper. Translators and the modules' language are shared
 * by the whole process, so a test that left them in place would change the texts seen by the next
 * one.
 */
#include "app/shell/AppLanguage.h"

#include "app/model/AppModel.h"
#include "app/screens/EmptyStateView.h"
#include "app/screens/ProgressPane.h"
#include "platform/updater/StandardUpdaterController.h"
#include "app/screens/RegionSidebar.h"
#include "app/screens/ReviewView.h"
#include "baseline/Trellisgate.h"
#include "otherapps/KinfolioLanguage.h"
#include "otherapps/KinfolioListView.h"
#include "tests/support/net/TestHttpsServer.h"
#include "updatebanner/UpdateBanner.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace qw {
namespace {

// Takes the tables out again and hands the modules English, as a start in English would.
void uninstall(const QList<QTranslator*>& tables)
{
    // The caller owns the translators that install returns, so each is removed and deleted here.
    for (QTranslator* table : tables) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
    // This install is made for its effect on the modules, which keep their language apart from the
    // translators. The English tables it returns are taken out at once, so none stays behind.
    for (QTranslator* table : AppLanguage::install(*qApp, QStringLiteral("en"))) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
}

TEST(AppLanguageTest, FollowsTheUsersFirstLanguageTheApplicationHas)
{
    // Only the language part counts: es-ES and es-MX both give es. French is passed over because
    // the application has no French, and a list without a match, or an empty one, ends at English.
    EXPECT_EQ(AppLanguage::resolve({ "es-ES", "en-US" }), QStringLiteral("es"));
    EXPECT_EQ(AppLanguage::resolve({ "fr-FR", "es-MX" }), QStringLiteral("es"));
    EXPECT_EQ(AppLanguage::resolve({ "de-DE" }), QStringLiteral("en"));
    // The order of the list decides: English comes first here, so the Spanish after it is not
    // reached.
    EXPECT_EQ(AppLanguage::resolve({ "en-GB", "es" }), QStringLiteral("en"));
    // Locale names as the environment writes them, with an underscore and an encoding, are
    // understood too.
    EXPECT_EQ(AppLanguage::resolve({ "es_ES.UTF-8" }), QStringLiteral("es"));
    EXPECT_EQ(AppLanguage::resolve({}), QStringLiteral("en"));
}

// The modules with texts of their own speak the language the application decided.
TEST(AppLanguageTest, HandsTheLanguageToTheModules)
{
    // Spanish runs before English, so the second round also shows that nothing Spanish was left in
    // the modules.
    const struct {
        const char* language;
        const char* close;  // the window baseline's command
        const char* moreApps;  // the other-apps list's title
        const char* later;  // the update bar's button
    } cases[] = {
        { "es", "Cerrar ventana", "Más apps", "Más tarde" },
        { "en", "Close Window", "More Apps", "Later" },
    };
    for (const auto& c : cases) {
        const QList<QTranslator*> tables = AppLanguage::install(*qApp, QString::fromLatin1(c.language));
        // The expected texts hold accented letters and are read as UTF-8, while the language codes
        // are plain ASCII.
        EXPECT_EQ(Trellisgate::closeWindowTitle(), QString::fromUtf8(c.close)) << c.language;
        EXPECT_EQ(KinfolioListView::windowTitle(KinfolioLanguage::moduleLanguage()),
            QString::fromUtf8(c.moreApps))
            << c.language;
        EXPECT_EQ(UpdateBanner::text("Later"), QString::fromUtf8(c.later)) << c.language;
        uninstall(tables);
    }
}

TEST(AppLanguageTest, SpanishTablesShowSpanishOnTheEmptyScreen)
{
    QApplication* app = qApp;
    const QList<QTranslator*> tables = AppLanguage::install(*app, QStringLiteral("es"));
    ASSERT_FALSE(tables.isEmpty());
    {
        // The inner block destroys the model and the widgets before their translators are removed
        // and deleted.
        AppModel model(false);
        EmptyStateView empty(&model);
        auto* title = empty.findChild<QLabel*>(QStringLiteral("emptyTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Suelta aquí el PDF de un juego de planos"));
        EXPECT_EQ(empty.openButton()->text(), QStringLiteral("Abrir juego de planos…"));
        auto* description = empty.findChild<QLabel*>(QStringLiteral("emptyDescription"));
        ASSERT_NE(description, nullptr);
        EXPECT_TRUE(description->text().startsWith(QStringLiteral("Quirewell lee el número")))
            << qPrintable(description->text());

        ProgressPane pane;
        // The fraction 0.5 must be spoken as 50 percent, in Spanish words. The stop action is
        // empty because nothing presses the button.
        pane.setContent(QStringLiteral("x"), 0.5, [] {});
        EXPECT_EQ(pane.stopButton()->text(), QStringLiteral("Detener"));
        EXPECT_EQ(pane.bar()->spokenValue(), QStringLiteral("50 por ciento"));
    }
    uninstall(tables);
    // A view built after the removal must be back in English, which tests the uninstall helper as
    // well.
    AppModel model(false);
    EmptyStateView english(&model);
    EXPECT_EQ(english.openButton()->text(), QStringLiteral("Open Plan Set…"));
}

// The updater's own dialogs and messages come from the application's tables too.
TEST(AppLanguageTest, SpanishTablesReachTheUpdatersDialogs)
{
    const QList<QTranslator*> tables = AppLanguage::install(*qApp, QStringLiteral("es"));
    ASSERT_FALSE(tables.isEmpty());
    {
        // The driver is used directly, without a controller or a feed, so the dialogs appear with
        // made-up data and no network.
        StandardUpdateDriver driver;
        UpdateItem item;
        item.version = item.displayVersion = QStringLiteral("2.0");
        driver.showUpdateFound(item, {}, [](UpdateChoice) {});
        auto* box = qobject_cast<QMessageBox*>(driver.window());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Actualización de software"));
        QStringList buttons;
        for (auto* b : box->buttons())
            buttons << b->text();
        // Sorting makes the comparison independent of the order in which the message box lists its
        // buttons.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList { QStringLiteral("Instalar actualización"),
                               QStringLiteral("Omitir esta versión"), QStringLiteral("Recordármelo más tarde") }));
        driver.showUpdatePermissionRequest([](bool) {});
        // The window is asked for again because the permission question need not use the same box
        // as the update found before it.
        box = qobject_cast<QMessageBox*>(driver.window());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("¿Buscar actualizaciones automáticamente?"));
        driver.dismissUpdateInstallation();

        // A plain http feed is refused when the updater starts, and the reason comes back as the
        // returned text, so no server is needed for this part.
        Updater::Config config;
        config.feedURL = QUrl(QStringLiteral("http://maker.example/feed.xml"));
        StandardUpdaterController controller(false, config);
        EXPECT_EQ(controller.startUpdater(),
            QStringLiteral("La dirección del canal de actualizaciones se rechaza porque no es una "
                           "dirección https."));

        // A feed cut short mid-XML was reached, but can't be read.
        TestHttpsServer server([](const TestHttpRequest&) {
            TestHttpReply reply;
            reply.body = "<updates><release version=";
            // The body is 26 bytes long but 200 are announced, so the reply ends before its
            // claimed length.
            reply.claimedLength = 200;
            return reply;
        });
        ASSERT_TRUE(server.start());
        config.feedURL = server.url(QStringLiteral("/feed.xml"));
        // The test server's own certificate has to be trusted before the controller is built, or
        // the https connection would fail and give a different error.
        config.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
        StandardUpdaterController reading(false, config);
        reading.checkForUpdates();
        QMessageBox* error = nullptr;
        // The check runs in the event loop, so the error box comes later. The cast gives null
        // while there is no window or one of another kind, and the assignment keeps the box for
        // the checks that follow.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (error = qobject_cast<QMessageBox*>(reading.driver().window())); }, 20000));
        EXPECT_EQ(error->informativeText(),
            QStringLiteral("No se pudo leer la información de actualización."));
        reading.driver().dismissUpdateInstallation();
    }
    uninstall(tables);
}

// Qt's own file panel in Spanish: its catalogue comes with Qt's translations package.
TEST(AppLanguageTest, QtsOwnFilePanelSpeaksSpanish)
{
    const QList<QTranslator*> tables = AppLanguage::install(*qApp, QStringLiteral("es"));
    {
        QFileDialog dialog;
        // A native panel has no Qt labels inside it to look up.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // These object names belong to Qt's own dialog, so the lookups are checked for null before
        // their texts are read.
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        ASSERT_NE(lookIn, nullptr);
        ASSERT_NE(fileName, nullptr);
        EXPECT_EQ(lookIn->text(), QStringLiteral("Ver en:"));
        EXPECT_EQ(fileName->text(), QStringLiteral("&Nombre de fichero:"));
        // This looks the text up in the catalogue directly. The ampersand marks the shortcut
        // letter and is part of the key, so it can't be left out.
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Abrir"));
    }
    uninstall(tables);
}

// Counts take the singular for one and the plural for two, in both languages.
TEST(AppLanguageTest, CountsAreSingularForOneAndPluralForTwo)
{
    // One count fills all the places of a line, so each noun is tried in the singular and in the
    // plural.
    const struct {
        const char* language;
        int count;
        const char* counts;  // the review header's counts line
        const char* read;  // the box step's read button
        const char* summary;  // the sheet index's summary line
    } cases[] = {
        { "en", 1, "1 page · 1 sheet to export · 1 to check", "Read 1 Page", "Tower · 1 sheet · today" },
        { "en", 2, "2 pages · 2 sheets to export · 2 to check", "Read 2 Pages",
            "Tower · 2 sheets · today" },
        { "es", 1, "1 página · 1 hoja para exportar · 1 por revisar", "Leer 1 página",
            "Tower · 1 hoja · today" },
        { "es", 2, "2 páginas · 2 hojas para exportar · 2 por revisar", "Leer 2 páginas",
            "Tower · 2 hojas · today" },
    };
    for (const auto& c : cases) {
        const QList<QTranslator*> tables = AppLanguage::install(*qApp, QString::fromLatin1(c.language));
        // English needs a table too: Qt takes plural forms from a translation, even for the
        // language of the source texts.
        ASSERT_FALSE(tables.isEmpty()) << c.language;
        {
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(c.language)).arg(c.count);
            EXPECT_EQ(ReviewHeader::countsText(c.count, c.count, c.count), QString::fromUtf8(c.counts))
                << qPrintable(name);
            AppModel model(false);
            // The button's number comes from the model's page count, so as many Letter-size pages
            // are set as the case asks for, without opening a file.
            model.setPageSizes(std::vector<QSizeF>(static_cast<std::size_t>(c.count), QSizeF(612, 792)));
            RegionSidebar sidebar(&model);
            EXPECT_EQ(sidebar.readButton()->text(), QString::fromUtf8(c.read)) << qPrintable(name);
            // The set's name and the date are passed in as finished text, which is why "today"
            // stays English in the Spanish lines.
            EXPECT_EQ(AppModel::indexLabels().summary(QStringLiteral("Tower"), c.count,
                          QStringLiteral("today")),
                QString::fromUtf8(c.summary))
                << qPrintable(name);
        }
        // Removed in each round, so that the next case can't find its texts in the tables of the
        // one before.
        uninstall(tables);
    }
}

}  // namespace
}  // namespace qw
