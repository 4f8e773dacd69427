// The More Apps window: one window, shown again where it was, listing the maker's other
// applications without this one.
#include "app/shell/KinfolioView.h"
#include "otherapps/KinfolioListView.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qw;

TEST(KinfolioViewTest, OneWindowListingTheOtherApps)
{
    EXPECT_EQ(KinfolioView::config().thisApp, QStringLiteral("quirewell"));
    EXPECT_EQ(KinfolioView::config().utmSource, QStringLiteral("quirewell"));
    EXPECT_TRUE(KinfolioView::config().isDirect);

    QWidget* window = KinfolioView::showWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(KinfolioView::kWindowWidth, KinfolioView::kWindowHeight));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("More Apps"));

    auto* view = window->findChild<KinfolioView*>();
    ASSERT_NE(view, nullptr);
    const auto& apps = view->listView()->list()->apps();
    ASSERT_FALSE(apps.empty());
    for (const KinfolioEntry& app : apps)
        EXPECT_NE(app.id, QStringLiteral("quirewell"));

    // Closing hides it; the next showing is the same window where it was left.
    window->move(window->pos() + QPoint(37, 21));
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(KinfolioView::showWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), moved);
    EXPECT_EQ(KinfolioView::showWindow(), window);
    delete window;
}
