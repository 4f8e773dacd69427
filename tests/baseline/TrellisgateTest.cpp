#include "baseline/Trellisgate.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(Trellisgate, ModuleLanguageFollowsTheApplicationAndTheUser)
{
    struct Case {
        const char* name;
        QStringList app;
        QStringList user;
        const char* expected;
    };
    const Case cases[] = {
        { "app in German and Spanish, German preferred", { "de", "es" }, { "de-DE", "es-ES" }, "en" },
        { "app in German and Spanish, Spanish preferred", { "de", "es" }, { "es-MX", "de" }, "es" },
        { "app in English and Spanish, user in French only", { "en", "es" }, { "fr-FR" }, "en" },
        { "only Base declared: first user language that fits", { "Base" }, { "fr", "es-ES", "en" }, "es" },
        { "nothing declared, no fitting language", {}, { "fr", "de" }, "en" },
        { "nothing declared, no languages at all", {}, {}, "en" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trellisgate::resolveLanguage(c.app, c.user), QString::fromLatin1(c.expected))
            << c.name;
}

TEST(Trellisgate, SpanishTableIsBuiltIn)
{
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(QStringLiteral(":/baseline/i18n/baseline_es.qm")));
    EXPECT_EQ(spanish.translate("Trellisgate", "Close Window"), QStringLiteral("Cerrar ventana"));
    EXPECT_EQ(spanish.translate("Trellisgate", "%1 Help"), QStringLiteral("Ayuda de %1"));
}

TEST(Trellisgate, InstallsCloseWindowBeforeTheGivenItemAndAHelpMenu)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("Open"));
    QAction* exportItem = file->addAction(QStringLiteral("Export"));
    auto* about = new QAction(QStringLiteral("About"), &window);

    int closes = 0;
    int helps = 0;
    Trellisgate commands({ [&] { ++closes; } },
        MenuHelp { QStringLiteral("Quirewell"), QKeySequence(), [&] { ++helps; } }, { about });
    commands.install(window.menuBar(), file, exportItem);

    const QList<QAction*> items = file->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], open);
    EXPECT_EQ(items[1], commands.closeAction());
    EXPECT_EQ(items[2], exportItem);
    EXPECT_EQ(commands.closeAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(commands.closeAction()->text(), Trellisgate::closeWindowTitle());

    ASSERT_NE(commands.helpMenu(), nullptr);
    const QList<QAction*> helpItems = commands.helpMenu()->actions();
    ASSERT_EQ(helpItems.size(), 2);
    EXPECT_EQ(helpItems[0], commands.helpAction());
    EXPECT_EQ(helpItems[1], about);
    EXPECT_EQ(commands.helpAction()->text(), Trellisgate::helpTitle(QStringLiteral("Quirewell")));
    EXPECT_TRUE(commands.helpAction()->text().contains(QStringLiteral("Quirewell")));
    EXPECT_TRUE(commands.helpAction()->shortcut().isEmpty());

    commands.closeAction()->trigger();
    commands.helpAction()->trigger();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(helps, 1);
}

TEST(Trellisgate, WithoutHelpTheHelpMenuIsLeftAlone)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    Trellisgate commands(CloseWindowAction::standard(), std::nullopt);
    commands.install(window.menuBar(), file, nullptr);
    EXPECT_EQ(file->actions().size(), 1);
    EXPECT_EQ(commands.helpMenu(), nullptr);
    EXPECT_EQ(window.menuBar()->actions().size(), 1);
}

TEST(Trellisgate, UrlHelpHasNoShortcut)
{
    const MenuHelp help = MenuHelp::forUrl(QStringLiteral("Quirewell"),
        QUrl(QStringLiteral("https://example.invalid/mac/quirewell")));
    EXPECT_TRUE(help.shortcut.isEmpty());
    EXPECT_TRUE(static_cast<bool>(help.action));
}

}  // namespace
}  // namespace qw
