/*
 * Sends real key presses to a shown review table and follows where the keyboard focus goes. The
 * same Alt+Down is tried on a row without a recognized reading and on one with it. The popover's
 * button is then pressed with Space, which must put the reading into the model's record and close
 * the popover.
 */
#include "app/model/AppModel.h"
#include "app/screens/OCRCleanupButton.h"
#include "app/screens/ReviewTable.h"
#include "app/screens/ReviewTableModel.h"
#include "ReviewTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The wand's popover opens from the keyboard, and its button works from the keyboard too.
TEST(WandPopoverTest, AltDownOpensThePopoverOfARecognizedTitle)
{
    AppModel model(false);
    std::vector<SheetRecord> records = test::fiveSheets();
    records[2].ocrRead = QStringLiteral("SEC0ND FL00R PLAN");
    test::review(model, records);

    ReviewTable table(&model);
    table.resize(1000, 400);
    table.show();
    table.activateWindow();
    // The focus checks below need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    table.setFocus();

    // A title without a wand: nothing opens and no edit starts.
    table.setCurrentIndex(table.model()->index(1, ReviewTableModel::titleColumn));
    QTest::keyClick(&table, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), &table) << "an editor opened";

    // The popover belongs to the row: it opens from the number column too, not just from the
    // title.
    table.setCurrentIndex(table.model()->index(2, ReviewTableModel::numberColumn));
    QTest::keyClick(&table, Qt::Key_Down, Qt::AltModifier);
    auto* popover = qobject_cast<OCRCleanupPopover*>(QApplication::activePopupWidget());
    ASSERT_NE(popover, nullptr);
    // Cell editors are children of the viewport, and one already closed may still await deletion,
    // so visibility is what counts.
    for (const QWidget* editor : table.viewport()->findChildren<QLineEdit*>())
        EXPECT_FALSE(editor->isVisible()) << "an editor opened";
    ASSERT_NE(popover->useButton(), nullptr);
    EXPECT_TRUE(popover->useButton()->hasFocus());
    QTest::keyClick(popover->useButton(), Qt::Key_Space);
    EXPECT_EQ(model.records()[2].title, QStringLiteral("SEC0ND FL00R PLAN"));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
}

}  // namespace
}  // namespace qw
