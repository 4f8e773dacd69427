#include "app/screens/ExportSheets.h"

#include "app/model/AppModel.h"
#include "app/screens/InspectorView.h"
#include "app/screens/NamingPanel.h"
#include "app/screens/ProgressPane.h"
#include "app/screens/ReviewView.h"
#include "ReviewTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The review screen of a real set, in a main window, exporting into a temporary folder.
class ExportSheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<AppModel>(false);
        dialogs.folder = QUrl::fromLocalFile(folder.path());
        model->setDialogs(&dialogs);
        view = new ReviewView(model.get());
        window.setCentralWidget(view);
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The progress sheet as it was when the export began.
        QObject::connect(model.get(), &AppModel::exportingChanged, &window, [this] {
            if (model->exporting() && view->exportSheets()->progressSheet())
                progressShown = view->exportSheets()->progressSheet()->isVisible();
        });
    }
    void TearDown() override { model->setDialogs(nullptr); }

    std::unique_ptr<AppModel> model;
    test::FolderDialogs dialogs;
    QTemporaryDir folder;
    QMainWindow window;
    ReviewView* view = nullptr;
    bool progressShown = false;
};

TEST_F(ExportSheetsTest, ExportFromThePanelShowsProgressThenTheSummary)
{
    ASSERT_TRUE(test::readIntoReview(*model, QStringLiteral("qed-6.pdf"), test::qedBox()));
    model->setInspectorTab(QStringLiteral("naming"));
    QPushButton* exportButton = view->inspector()->namingPanel()->exportButton();
    ASSERT_TRUE(exportButton->isEnabled());
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.folderPanels, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exporting(); }, 120000));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(view->exportSheets()->progressSheet(), nullptr) << "the end of the export closes it";

    ExportDoneSheet* done = view->exportSheets()->doneSheet();
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isVisible());
    EXPECT_TRUE(done->isModal() || done->windowModality() == Qt::WindowModal);
    EXPECT_EQ(done->filesLabel()->text(), QStringLiteral("6 files in “qed-6 - Sheets”."));
    ASSERT_NE(done->indexLabel(), nullptr);
    EXPECT_EQ(done->indexLabel()->text(), QStringLiteral("The sheet index is in the same folder."));
    EXPECT_TRUE(done->reminderLabel()->text().startsWith(
        QStringLiteral("Check the names before you submit them anywhere: ")));

    // Return reveals the folder and closes; the model's summary goes with it.
    QList<QUrl> opened;
    ExportDoneSheet::setFolderOpener([&](const QUrl& url) { opened << url; });
    QTest::keyClick(done, Qt::Key_Return);
    ExportDoneSheet::setFolderOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), QDir(folder.path()).filePath(QStringLiteral("qed-6 - Sheets")));
    EXPECT_FALSE(model->exportSummary());

    // Without index files the line is absent; Escape closes without revealing anything.
    model->setWriteCSV(false);
    model->setWriteIndexPDF(false);
    QTest::mouseClick(view->header()->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->exportSummary().has_value(); }, 120000));
    done = view->exportSheets()->doneSheet();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->indexLabel(), nullptr);
    EXPECT_EQ(done->filesLabel()->text(), QStringLiteral("6 files in “qed-6 - Sheets 2”."));
    QTest::keyClick(done, Qt::Key_Escape);
    EXPECT_FALSE(model->exportSummary());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ExportSheetsTest, StopWaitsForTheExportAndSaysWhatWasKept)
{
    ASSERT_TRUE(test::readIntoReview(*model, QStringLiteral("kegonsa-15-rot.pdf"), test::kegonsaBox()));

    // Escape at once acts as Stop; the sheet stays until the job ends, and nothing is said.
    model->exportAll();
    ExportProgressSheet* sheet = view->exportSheets()->progressSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    if (model->exporting()) {
        EXPECT_TRUE(sheet->isVisible());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exporting(); }, 120000));
    EXPECT_EQ(view->exportSheets()->progressSheet(), nullptr);
    EXPECT_FALSE(model->exportSummary());

    // Stop after some files were written: the message says how many, and where.
    QTemporaryDir second;
    dialogs.folder = QUrl::fromLocalFile(second.path());
    model->setErrorMessage(std::nullopt);
    model->exportAll();
    sheet = view->exportSheets()->progressSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->progress() > 0 || !model->exporting(); }, 120000));
    QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exporting(); }, 120000));
    ASSERT_FALSE(model->exportSummary()) << "the export ended before Stop was noticed";
    ASSERT_TRUE(model->errorMessage());
    const QRegularExpression kept(QStringLiteral(
        "^([0-9]+) of 15 files were saved, in “kegonsa-15-rot - Sheets \\(unfinished\\)”\\. They "
        "are whole and checked; the rest and the index are missing\\.$"));
    EXPECT_TRUE(kept.match(*model->errorMessage()).hasMatch()) << model->errorMessage()->toStdString();
}

// Alt+F4 under a window manager lands on the sheet, which holds the focus: closing the sheet is
// its window's close (the application asks there), never a silent Stop.
TEST_F(ExportSheetsTest, TheWindowManagersCloseOfTheSheetIsItsWindowsClose)
{
    ASSERT_TRUE(test::readIntoReview(*model, QStringLiteral("kegonsa-15-rot.pdf"), test::kegonsaBox()));
    struct RefusedCloses : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Close)
                return false;
            ++count;
            event->ignore();
            return true;
        }
    } closes;
    window.installEventFilter(&closes);

    model->exportAll();
    ExportProgressSheet* sheet = view->exportSheets()->progressSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_TRUE(model->exporting());
    // Only window system events are delivered here, so the export can't end in between.
    QWindowSystemInterface::handleCloseEvent(sheet->windowHandle());
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes.count == 1; }, 5000));

    // The window refused: the export runs to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exporting(); }, 120000));
    ASSERT_TRUE(model->exportSummary());
    EXPECT_EQ(model->exportSummary()->files, 15);
    EXPECT_EQ(closes.count, 1);
    window.removeEventFilter(&closes);
}

// The window was closed while a question held the export's end back (agreed to close while the
// sheets were being exported): no completion sheet opens on it, as showing a window cancels the
// quit that closing the last window asked for.
TEST_F(ExportSheetsTest, AClosedWindowGetsNoCompletionSheet)
{
    const ExportSummary summary { QUuid::createUuid(), QUrl::fromLocalFile(folder.path()), 3, true };
    window.close();
    model->setExportSummary(summary);
    QApplication::processEvents();
    EXPECT_EQ(view->exportSheets()->doneSheet(), nullptr);

    model->setExportSummary(std::nullopt);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    model->setExportSummary(summary);
    ASSERT_NE(view->exportSheets()->doneSheet(), nullptr);
    EXPECT_TRUE(view->exportSheets()->doneSheet()->isVisible());
}

TEST(ExportProgressSheetTest, ShowsTheWholePercentage)
{
    AppModel model(false);
    model.setProgressText(QStringLiteral("Writing sheets…"));
    model.setProgress(0.456);
    QWidget parent;
    ExportProgressSheet sheet(&model, &parent);
    EXPECT_EQ(sheet.textLabel()->text(), QStringLiteral("Writing sheets…"));
    EXPECT_EQ(sheet.percentLabel()->text(), QStringLiteral("45%"));
    EXPECT_EQ(sheet.bar()->spokenValue(), QStringLiteral("45 percent"));
    // A named bar with a value, as the reading progress has.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(sheet.bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Progress"));
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 45);
    EXPECT_GT(sheet.bar()->value(), sheet.bar()->maximum() * 0.45);
    EXPECT_LT(sheet.bar()->value(), sheet.bar()->maximum() / 2);
    model.setProgress(0.999);
    EXPECT_EQ(sheet.percentLabel()->text(), QStringLiteral("99%"));
}

}  // namespace
}  // namespace qw
