// A page that can't be drawn says why where its picture would be: in the box step (with the
// preview saying the page could not be read), the inspector and the review's thumbnail.
#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/InspectorView.h"
#include "app/screens/PagePreview.h"
#include "app/screens/RegionCanvas.h"
#include "app/screens/RegionEditorView.h"
#include "app/screens/RegionSidebar.h"
#include "app/screens/ReviewTable.h"
#include "app/screens/ReviewTableModel.h"
#include "app/screens/ReviewView.h"
#include "app/screens/TitleBlockCrop.h"
#include "ScreensTestSupport.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/HostilePdfs.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

namespace qw {
namespace {

using namespace std::chrono_literals;

// Far less than laying out or drawing the endless page takes, so it is always cut short.
constexpr auto kLimit = 1000ms;
// A guard against a hang for a look at the page: the page worker's open of the file, the second
// parser's look for forms, the open of its form-less copy and the page's size each take up to the
// open's time before the look's budget.
constexpr int kLookGuardMs
    = int((4 * qw::poppler::Document::kOpenTimeLimit + 2 * kLimit + 10s).count());

const QString kUndrawn
    = QStringLiteral("This page could not be drawn: the page took longer than its time to read.");

class UndrawnPageTest : public ::testing::Test {
protected:
    UndrawnPageTest() { qwtest::writeFile(dir / "paths.pdf", qwtest::hostile::pathBombPdf(100)); }
    // Opens the endless page with a box, to the box step or reading it at once.
    void open(bool read)
    {
        model.setPageTimeLimit(kLimit);
        model.open(QUrl::fromLocalFile(QString::fromStdString((dir / "paths.pdf").string())),
            TitleBlockRegion(NormRect(0.5, 0.5, 0.5, 0.5), 200, 200), read);
    }

    qwtest::TempDir dir;
    AppModel model { false };
};

TEST_F(UndrawnPageTest, TheBoxStepSaysWhyItCanNeitherDrawNorReadThePage)
{
    open(false);
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region, kLookGuardMs));
    RegionEditorView editor(&model);
    editor.resize(1400, 840);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    RegionCanvas* canvas = editor.canvas();
    QLabel* note = editor.sidebar()->noNumberWarning();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return canvas->undrawnNote() == kUndrawn && note->isVisible(); }, kLookGuardMs));
    EXPECT_EQ(note->text(),
        QStringLiteral("This page could not be read: the page took longer than its time to read."));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(spoken, nullptr);
    EXPECT_TRUE(spoken->text(QAccessible::Description).startsWith(kUndrawn));

    // Drawn where the page is: the warning mark's orange.
    const QImage shot = canvas->grab().toImage();
    const QRect page = canvas->pageRect().toRect();
    bool orange = false;
    for (int y = page.top(); y < page.bottom() && !orange; y += 2) {
        for (int x = page.left(); x < page.right() && !orange; x += 2) {
            const QColor c = shot.pixelColor(x, y);
            orange = c.red() > c.green() + 50 && c.green() > c.blue() + 50;
        }
    }
    EXPECT_TRUE(orange);
}

// A page Poppler refuses to make has no size: the box step still shows a page, with why on it,
// and the inspector's picture too, rather than a page of no size.
TEST_F(UndrawnPageTest, APageWithoutASizeIsShownWithWhy)
{
    qwtest::writeFile(dir / "links.pdf", qwtest::hostile::packedLinksPdf(10'001));
    model.open(QUrl::fromLocalFile(QString::fromStdString((dir / "links.pdf").string())),
        TitleBlockRegion(NormRect(0.5, 0.5, 0.5, 0.5), 200, 200), false);
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region, kLookGuardMs));
    ASSERT_EQ(model.pageSizes().size(), 1u);
    ASSERT_TRUE(model.pageSizes()[0].isEmpty());
    RegionEditorView editor(&model);
    editor.resize(1400, 840);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    RegionCanvas* canvas = editor.canvas();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->undrawnNote().isEmpty(); }, kLookGuardMs));
    EXPECT_EQ(canvas->undrawnNote(),
        QStringLiteral("This page could not be drawn: the PDF reader couldn’t make this page."));
    EXPECT_GT(canvas->pageRect().width(), canvas->width() / 2);
    EXPECT_GT(canvas->pageRect().height(), 100);

    PagePreview preview(&model);
    preview.setPage(0);
    preview.resize(300, 300);
    EXPECT_GT(preview.pageRect().width(), 100);
    EXPECT_GT(preview.pageRect().height(), 100);
}

TEST_F(UndrawnPageTest, TheInspectorAndTheThumbnailSayWhyAndAreNotDrawnAgain)
{
    open(true);
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::review, 2 * kLookGuardMs));
    ASSERT_EQ(model.records().size(), 1u);
    EXPECT_EQ(model.records()[0].unread, PageUnread::outOfTime);
    ReviewView view(&model);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.setSelection({ 0 });
    SheetDetail* detail = view.inspector()->sheetDetail();
    const QModelIndex thumbnail
        = view.table()->tableModel()->index(0, ReviewTableModel::sheetColumn);
    const QString thumbnailKey = PageImages::key(0, std::nullopt, PageImages::kThumbnailPixels);
    const QString previewKey = PageImages::key(0, std::nullopt, PagePreview::kPixels);
    // Each picture's answer arrives on its own; the first tells every picture of the page.
    const auto allSay = [&] {
        return thumbnail.data(Qt::ToolTipRole).toString() == kUndrawn
            && detail->preview()->toolTip() == kUndrawn && detail->crop()->toolTip() == kUndrawn
            && !model.images().isPending(thumbnailKey) && !model.images().isPending(previewKey);
    };
    EXPECT_TRUE(QTest::qWaitFor(allSay, kLookGuardMs));
    EXPECT_EQ(thumbnail.data(Qt::AccessibleDescriptionRole).toString(), kUndrawn);
    EXPECT_EQ(thumbnail.data(ReviewTableModel::UndrawnRole).toString(), kUndrawn);
    EXPECT_TRUE(thumbnail.data(Qt::DecorationRole).value<QImage>().isNull());
    for (QWidget* picture : { static_cast<QWidget*>(detail->preview()),
             static_cast<QWidget*>(detail->crop()) }) {
        EXPECT_EQ(picture->toolTip(), kUndrawn) << picture->objectName().toStdString();
        EXPECT_EQ(picture->accessibleDescription(), kUndrawn)
            << picture->objectName().toStdString();
    }
    // Repainting asks for nothing: the page is not drawn again.
    view.repaint();
    EXPECT_FALSE(model.images().isPending(thumbnailKey));
    EXPECT_FALSE(model.images().isPending(previewKey));
}

}  // namespace
}  // namespace qw
