#include "baseline/CloseGuard.h"
#include "baseline/CloseWindowAction.h"
#include "baseline/WindowReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace qw {
namespace {

// A window that counts how often its own close handler runs and can refuse to close.
class CountingWindow : public QWidget {
public:
    int closeEvents = 0;
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeEvents;
        if (refuse)
            event->ignore();
    }
};

class CloseGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guardWindowClose(&content);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&content);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        asked = 0;
        CloseGuard::shared().setShouldClose([this] {
            ++asked;
            return answer;
        });
    }
    void TearDown() override
    {
        CloseGuard::shared().setShouldClose({});
        CloseGuard::shared().setAsksOver({});
    }

    // The window system's close button: a close request through the platform window.
    void pressCloseButton()
    {
        window.windowHandle()->close();
        QApplication::processEvents();
    }

    CountingWindow window;
    QWidget content;
    bool answer = false;
    int asked = 0;
};

TEST_F(CloseGuardTest, ContentHandsItsWindowToTheGuard)
{
    EXPECT_EQ(CloseGuard::shared().main(), &window);
}

TEST_F(CloseGuardTest, RefusalKeepsTheWindowOpenForButtonAndCommand)
{
    answer = false;
    pressCloseButton();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 1);

    window.activateWindow();
    CloseWindowAction::guarded().run();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 2);
}

TEST_F(CloseGuardTest, AgreementClosesWithoutTheWindowsOwnHandler)
{
    answer = true;
    window.refuse = true;  // the window's own handler would keep it open
    pressCloseButton();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.closeEvents, 0);

    window.show();
    QApplication::setActiveWindow(&window);
    CloseWindowAction::guarded().run();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.closeEvents, 0);
}

TEST_F(CloseGuardTest, OtherWindowsCloseInTheOrdinaryWayAndUnasked)
{
    answer = false;
    QWidget settings;
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QApplication::setActiveWindow(&settings);
    ASSERT_EQ(QApplication::activeWindow(), &settings);
    CloseWindowAction::guarded().run();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 0);
}

TEST_F(CloseGuardTest, WithoutAnActiveWindowTheCommandActsOnTheGuardedOne)
{
    answer = true;
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    CloseWindowAction::guarded().run();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.isVisible());
}

// The window manager's close (title bar, Alt+F4) comes as a window system event, which Qt drops for
// a window that a modal window blocks; the guard asks all the same when told the modal allows it.
TEST_F(CloseGuardTest, TheWindowManagersCloseUnderAModalSheetIsAskedWhereTheSheetAllowsIt)
{
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const auto managerClose = [&] {
        QWindowSystemInterface::handleCloseEvent(window.windowHandle());
        QWindowSystemInterface::flushWindowSystemEvents();
        QApplication::sendPostedEvents();
    };
    const auto overSheet = [&](QWidget* modal) { return modal == &sheet; };

    // Left to Qt, the close is dropped.
    answer = true;
    managerClose();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(window.isVisible());

    CloseGuard::shared().setAsksOver(overSheet);
    answer = false;
    managerClose();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(sheet.isVisible());

    {
        // A question up over the sheet answers for it: the close stays dropped.
        QDialog question(&window);
        question.setWindowModality(Qt::WindowModal);
        question.open();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        managerClose();
        EXPECT_EQ(asked, 1);
    }

    // Another modal window is not the sheet: dropped.
    CloseGuard::shared().setAsksOver([](QWidget*) { return false; });
    managerClose();
    EXPECT_EQ(asked, 1);

    CloseGuard::shared().setAsksOver(overSheet);
    answer = true;
    window.refuse = true;  // the window's own handler is not asked
    managerClose();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.closeEvents, 0);
}

TEST(CloseGuardAlone, NothingHappensWithoutAnyWindow)
{
    // The guarded window of the tests above is gone; the guard forgot it.
    int asked = 0;
    CloseGuard::shared().setShouldClose([&] {
        ++asked;
        return true;
    });
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(CloseGuard::shared().main(), nullptr);
    CloseGuard::shared().closeActiveWindow();
    CloseGuard::shared().closeClicked();
    EXPECT_EQ(asked, 0);
    CloseGuard::shared().setShouldClose({});
}

}  // namespace
}  // namespace qw
