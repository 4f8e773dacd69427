// Runs with Mexican Spanish handed to the module before anything is shown.
#include "platform/desktop/Announcements.h"
#include "updatebanner/UpdateBanner.h"
#include "updatebanner/UpdateBannerHost.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qw;

TEST(UpdateBannerSpanish, BarAndAnnouncementInSpanish)
{
    // main passes es-MX, which setModuleLanguage reduces to es. Any other result would make the
    // texts below English, so the test stops here.
    ASSERT_EQ(UpdateBanner::moduleLanguage(), QStringLiteral("es"));
    QWidget window;
    window.resize(1200, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    UpdateBanner banner;
    UpdateBanner::Offer offer;
    offer.appName = QStringLiteral("Quirewell");
    offer.version = QStringLiteral("2.1");
    offer.currentVersion = QStringLiteral("2.0");
    offer.notes = QStringLiteral("Notas");
    banner.show(offer, [](UpdateBannerChoice) {});
    // A view exists only if the host found an eligible window, so the one above must be visible
    // and at least 360 by 160.
    ASSERT_NE(banner.host().view(), nullptr);
    UpdateBannerView* view = banner.host().view();
    QApplication::processEvents();

    std::vector<QString> titles;
    // Searching direct children only keeps buttons inside nested widgets out of the list, whose
    // order must match exactly.
    for (auto* b : view->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        titles.push_back(b->text());
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Novedades"), QStringLiteral("Omitir esta versión"),
                                            QStringLiteral("Más tarde"), QStringLiteral("Instalar")}));
    EXPECT_EQ(view->summaryText(), QStringLiteral("Quirewell 2.1 está disponible Tienes la versión 2.0."));
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Actualización disponible"));
    // This is the only test in the process, so the first recorded announcement is the one from
    // show.
    EXPECT_EQ(Announcements::recorded().value(0),
              QStringLiteral("Quirewell 2.1 está disponible. La barra de actualización está en la parte superior de la ventana."));

    view->showWhatsNew();
    ASSERT_TRUE(view->showNotes());
    const auto labels = view->notesPopover()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Novedades de Quirewell 2.1"); }));
    view->notesPopover()->close();

    // The banner stored its own copy in show, so this changes only the local offer passed to
    // installTitle, not the bar on screen.
    offer.stage = UpdateBannerStage::installing;
    EXPECT_EQ(UpdateBannerView::installTitle(offer), QStringLiteral("Reiniciar para actualizar"));
    // Ends the offer, so the bar is detached before the window goes out of scope.
    banner.choose(UpdateBannerChoice::later);
}

int main(int argc, char** argv)
{
    // Qt reads the platform name while QApplication is constructed, so this has to come first; a
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UpdateBanner::setModuleLanguage(QStringLiteral("es-MX"));
    QApplication::setApplicationName(QStringLiteral("Quirewell"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
