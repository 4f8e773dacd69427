#include "app/shell/AppLanguage.h"

#include "app/model/AppModel.h"
#include "app/screens/EmptyStateView.h"
#include "app/screens/ProgressPane.h"
#include "app/screens/RegionSidebar.h"
#include "app/screens/ReviewView.h"

#include <QApplication>
#include <QLabel>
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

// Counts take the singular for one and the plural for two, in both languages.
TEST(AppLanguageTest, CountsAreSingularForOneAndPluralForTwo)
{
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
        ASSERT_FALSE(tables.isEmpty()) << c.language;
        {
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(c.language)).arg(c.count);
            EXPECT_EQ(ReviewHeader::countsText(c.count, c.count, c.count), QString::fromUtf8(c.counts))
                << qPrintable(name);
            AppModel model(false);
            model.setPageSizes(std::vector<QSizeF>(static_cast<std::size_t>(c.count), QSizeF(612, 792)));
            RegionSidebar sidebar(&model);
            EXPECT_EQ(sidebar.readButton()->text(), QString::fromUtf8(c.read)) << qPrintable(name);
            EXPECT_EQ(AppModel::indexLabels().summary(QStringLiteral("Tower"), c.count,
                          QStringLiteral("today")),
                QString::fromUtf8(c.summary))
                << qPrintable(name);
        }
        for (QTranslator* table : tables) {
            QCoreApplication::removeTranslator(table);
            delete table;
        }
    }
}

}  // namespace
}  // namespace qw
