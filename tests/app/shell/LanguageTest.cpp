#include "app/shell/AppLanguage.h"

#include "app/model/AppModel.h"
#include "app/screens/EmptyStateView.h"
#include "app/screens/ProgressPane.h"
#include "platform/updater/StandardUpdaterController.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(AppLanguageTest, FollowsTheUsersFirstLanguageTheApplicationHas)
{
    EXPECT_EQ(AppLanguage::resolve({ "es-ES", "en-US" }), QStringLiteral("es"));
    EXPECT_EQ(AppLanguage::resolve({ "fr-FR", "es-MX" }), QStringLiteral("es"));
    EXPECT_EQ(AppLanguage::resolve({ "de-DE" }), QStringLiteral("en"));
    EXPECT_EQ(AppLanguage::resolve({ "en-GB", "es" }), QStringLiteral("en"));
}

TEST(AppLanguageTest, SpanishTablesShowSpanishOnTheEmptyScreen)
{
    QApplication* app = qApp;
    const QList<QTranslator*> tables = AppLanguage::install(*app, QStringLiteral("es"));
    ASSERT_FALSE(tables.isEmpty());
    {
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
        pane.setContent(QStringLiteral("x"), 0.5, [] {});
        EXPECT_EQ(pane.stopButton()->text(), QStringLiteral("Detener"));
        EXPECT_EQ(pane.bar()->spokenValue(), QStringLiteral("50 por ciento"));
    }
    for (QTranslator* table : tables) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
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
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList { QStringLiteral("Instalar actualización"),
                               QStringLiteral("Omitir esta versión"), QStringLiteral("Recordármelo más tarde") }));
        driver.showUpdatePermissionRequest([](bool) {});
        box = qobject_cast<QMessageBox*>(driver.window());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("¿Buscar actualizaciones automáticamente?"));
        driver.dismissUpdateInstallation();

        ::Updater::Config config;
        config.feedURL = QUrl(QStringLiteral("http://maker.example/feed.xml"));
        StandardUpdaterController controller(false, config);
        EXPECT_EQ(controller.startUpdater(),
            QStringLiteral("La dirección del canal de actualizaciones se rechaza porque no es una "
                           "dirección https."));
    }
    for (QTranslator* table : tables) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
}

// Qt's own file panel in Spanish: its catalogue comes with Qt's translations package.
TEST(AppLanguageTest, QtsOwnFilePanelSpeaksSpanish)
{
    const QList<QTranslator*> tables = AppLanguage::install(*qApp, QStringLiteral("es"));
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        ASSERT_NE(lookIn, nullptr);
        ASSERT_NE(fileName, nullptr);
        EXPECT_EQ(lookIn->text(), QStringLiteral("Ver en:"));
        EXPECT_EQ(fileName->text(), QStringLiteral("&Nombre de fichero:"));
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Abrir"));
    }
    for (QTranslator* table : tables) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
}

}  // namespace
}  // namespace qw
