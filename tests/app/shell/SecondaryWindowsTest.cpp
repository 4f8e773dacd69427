// The settings and More Apps windows close from the keyboard: their own Ctrl+W and Escape, since
// the main window's "Close Window" item acts only while the main window is active.
#include "app/model/AppModel.h"
#include "app/shell/KinfolioView.h"
#include "app/shell/SettingsView.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace qw;

TEST(SecondaryWindowsTest, CtrlWAndEscapeCloseSettingsAndMoreApps)
{
    QSettings().clear();
    AppModel model(false);
    struct Case {
        const char* name;
        std::function<QWidget*()> show;
        QKeySequence keys;
    };
    const Case cases[] = {
        { "settings, Ctrl+W", [&] { return SettingsView::showWindow(&model); },
            QKeySequence(Qt::CTRL | Qt::Key_W) },
        { "settings, Escape", [&] { return SettingsView::showWindow(&model); },
            QKeySequence(Qt::Key_Escape) },
        { "more apps, Ctrl+W", [] { return KinfolioView::showWindow(); },
            QKeySequence(Qt::CTRL | Qt::Key_W) },
        { "more apps, Escape", [] { return KinfolioView::showWindow(); },
            QKeySequence(Qt::Key_Escape) },
    };
    for (const Case& c : cases) {
        QWidget* window = c.show();
        ASSERT_NE(window, nullptr) << c.name;
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << c.name;
        // From whatever holds the focus inside the window.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keySequence(focus, c.keys);
        EXPECT_FALSE(window->isVisible()) << c.name;
    }
    delete KinfolioView::showWindow();
    QSettings().clear();
}
