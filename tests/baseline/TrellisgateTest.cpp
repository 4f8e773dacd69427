/*
 * Checks the Trellisgate window commands from the outside: the language handed over, the built-in
 * Spanish table, and the menu items that install() puts into the menus of a QMainWindow. The
 * language is set and read through static calls, so it belongs to no single instance. The menu
 * test therefore compares texts with closeWindowTitle() and helpTitle() instead of fixed English
 * words. Triggered actions are seen through counters that the callbacks capture by reference.
 */
#include "baseline/Trellisgate.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The module speaks the language the application hands it, and English for one it has no table for.
TEST(Trellisgate, TextsFollowTheLanguageHandedOver)
{
    const struct {
        const char* handed;
        const char* language;
        const char* close;
    } cases[] = {
        { "es", "es", "Cerrar ventana" },
        { "fr", "en", "Close Window" },
        { "es-MX", "es", "Cerrar ventana" },
        { "en", "en", "Close Window" },
    };
    // The order of the rows matters: "fr" follows "es", so its English result shows a real
    // fallback and not an untouched default, and "en" comes last, so the loop ends in English.
    for (const auto& c : cases) {
        Trellisgate::setLanguage(QString::fromLatin1(c.handed));
        EXPECT_EQ(Trellisgate::language(), QString::fromLatin1(c.language)) << c.handed;
        EXPECT_EQ(Trellisgate::closeWindowTitle(), QString::fromUtf8(c.close)) << c.handed;
    }
}

TEST(Trellisgate, SpanishTableIsBuiltIn)
{
    QTranslator spanish;
    // A failed load ends the test here, since an empty translator would only add misleading
    // failures below.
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
    // The counters and the window are declared earlier, so they outlive the commands that refer to
    // them.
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

    // This has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(commands.helpMenu(), nullptr);
    const QList<QAction*> helpItems = commands.helpMenu()->actions();
    ASSERT_EQ(helpItems.size(), 2);
    EXPECT_EQ(helpItems[0], commands.helpAction());
    EXPECT_EQ(helpItems[1], about);
    EXPECT_EQ(commands.helpAction()->text(), Trellisgate::helpTitle(QStringLiteral("Quirewell")));
    EXPECT_TRUE(commands.helpAction()->text().contains(QStringLiteral("Quirewell")));
    EXPECT_TRUE(commands.helpAction()->shortcut().isEmpty());

    // Each command is triggered once, so a count of exactly one rules out swapped callbacks and
    // double connections alike.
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
    // The one entry left in the bar is File, so install() added no Help menu.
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
