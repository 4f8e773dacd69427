// Alerts show where the keyboard is as soon as they open.
#include "app/shell/WidgetDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qw;

TEST(WidgetDialogsTest, AnAlertOpensWithItsFocusRingDrawn)
{
    WidgetDialogs::showFocusOnAlerts();
    WidgetDialogs::showFocusOnAlerts();  // once is enough; a second call changes nothing
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Couldn’t Do That"),
        QStringLiteral("Something went wrong."), QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, box.button(QMessageBox::Cancel));

    QStyleOptionButton option;
    option.initFrom(focused);
    EXPECT_TRUE(option.state & QStyle::State_HasFocus);
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);

    // The style in use draws the button differently for it: the ring is on screen.
    const QImage shown = focused->grab().toImage();
    box.setAttribute(Qt::WA_KeyboardFocusChange, false);
    const QImage plain = focused->grab().toImage();
    EXPECT_NE(shown, plain) << qPrintable(QApplication::style()->name());
    box.done(QMessageBox::Cancel);
}
