/*
 * Drives a RootView over an AppModel in a shown main window and checks that the screen, alert,
 * keyboard focus, spoken texts and window title follow the model. The fixture builds and activates
 * the window first, since focus and key checks depend on it. Tests then either set the model's
 * phase or records by hand, or open a real plan set and run the event loop until a phase, picture
 * or alert arrives. The tests of replaced files work on a temporary copy, let the drawing and
 * reading already under way finish, swap the file, and then act. An alert is closed before the
 * next step that looks for one, because `root->alert()` being null is what shows that nothing more
 * was said.
 */
#include "app/screens/RootView.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/model/AppModel.h"
#include "app/screens/EmptyStateView.h"
#include "app/screens/PagePreview.h"
#include "app/screens/ProgressPane.h"
#include "app/screens/RegionEditorView.h"
#include "app/screens/InspectorView.h"
#include "app/screens/RegionCanvas.h"
#include "app/screens/RegionSidebar.h"
#include "app/screens/ReviewTable.h"
#include "app/screens/ReviewTableModel.h"
#include "app/screens/ReviewView.h"
#include "app/screens/SegmentedPicker.h"
#include "ReviewTestSupport.h"
#include "ScreensTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace qw {
namespace {

// The model is declared before the window, so it is destroyed after it: the root view, which the
// window owns as its central widget, holds a pointer to the model and must go first. Keep this
// order of members.
class RootViewTest : public ::testing::Test {
protected:
    RootViewTest()
        : model(false)
    {
        root = new RootView(&model, &window);
        region = root->regionEditor();
        window.setCentralWidget(root);
        window.resize(1100, 700);
        window.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor. A window that is not exposed or active is reported, and the test
        // body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A widget has the focus only while its window is active, so the `hasFocus()` checks in
        // the tests need this step.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Sends a drag of `urls` over the root view, then drops it when `drop` is set.
    void drag(const QList<QUrl>& urls, bool drop)
    {
        // The events keep a pointer to this data and do not copy it, so it has to outlive both of
        // them.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = root->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the root view and handled before the call returns, so callers can check
        // the effect of a drop without waiting.
        QApplication::sendEvent(root, &enter);
        EXPECT_TRUE(enter.isAccepted());
        // Without a drop the drag stays over the view: no leave event is sent here, and a caller
        // that wants the drag to end sends one itself.
        if (!drop)
            return;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }

    AppModel model;
    QMainWindow window;
    RootView* root;
    // Kept as a plain widget, which is enough to compare it with the current screen; tests that
    // need its canvas or sidebar cast it to RegionEditorView.
    QWidget* region;
};

// Sets the phases by hand with no set open. Nothing runs the event loop between a change and its
// checks, so the root view has to switch screens within `setPhase` itself.
TEST_F(RootViewTest, EachPhaseShowsItsScreen)
{
    EXPECT_EQ(root->currentScreen(), root->emptyState());

    model.setProgressText(QStringLiteral("Opening the set…"));
    model.setPhase(AppModel::Phase::opening);
    ProgressPane* pane = root->progressPane();
    EXPECT_EQ(root->currentScreen(), pane);
    EXPECT_EQ(pane->textLabel()->text(), QStringLiteral("Opening the set…"));
    EXPECT_EQ(pane->bar()->maximum(), 0) << "a busy indicator, not a bar";
    EXPECT_FALSE(pane->percentLabel()->isVisible());
    EXPECT_TRUE(pane->stopButton()->isVisible());  // the opening stops from its first moment

    model.setPhase(AppModel::Phase::region);
    EXPECT_EQ(root->currentScreen(), region);

    model.setProgressText(QStringLiteral("Reading sheet 3 of 8…"));
    model.setProgress(0.375);
    model.setPhase(AppModel::Phase::reading);
    // Opening and reading share one pane, so this also checks that the bar leaves its busy state
    // and the percentage replaces it.
    EXPECT_EQ(root->currentScreen(), pane);
    EXPECT_EQ(pane->textLabel()->text(), QStringLiteral("Reading sheet 3 of 8…"));
    EXPECT_GT(pane->bar()->maximum(), 0);
    // The share is cut down, not rounded: 0.375 is 37.5 percent and shows as 37.
    EXPECT_EQ(pane->percentLabel()->text(), QStringLiteral("37%"));
    EXPECT_EQ(pane->bar()->spokenValue(), QStringLiteral("37 percent"));
    // The value is asked for again through the accessibility interface, as a screen reader would,
    // because a correct `spokenValue()` alone does not show that it is passed on.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(pane->bar());
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("37 percent"));
    EXPECT_TRUE(pane->stopButton()->isVisible());

    // Progress moves without a phase change.
    model.setProgress(1.0);
    EXPECT_EQ(pane->percentLabel()->text(), QStringLiteral("100%"));

    model.setPhase(AppModel::Phase::review);
    EXPECT_NE(qobject_cast<ReviewView*>(root->currentScreen()), nullptr);
    model.setPhase(AppModel::Phase::empty);
    EXPECT_EQ(root->currentScreen(), root->emptyState());
}

// The keyboard and screen readers start where each new screen matters: the box step's canvas
// after an open, the review table at the selected sheet after a read, never the filter.
// With recognition on, the reading progress shows a value below 100 until the read is done.
TEST_F(RootViewTest, FocusFollowsTheScreenAndProgressCountsRecognition)
{
    model.setUseOCR(true);
    model.open(QUrl::fromLocalFile(test::planSet(QStringLiteral("qed-6.pdf"))));
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region));
    auto* editor = static_cast<RegionEditorView*>(region);
    // Waited for, because the focus may arrive some turns of the event loop after the phase has
    // changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->canvas()->hasFocus(); }, 5000));
    EXPECT_EQ(root->screenFocus(), editor->canvas());

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(root->progressPane()->bar());
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    std::vector<int> shown;
    // Values are kept only for the reading phase, so progress reported in another phase cannot
    // disturb the checks of order below.
    QObject::connect(&model, &AppModel::progressChanged, &window, [&] {
        if (model.phase() == AppModel::Phase::reading)
            shown.push_back(bar->valueInterface()->currentValue().toInt());
    });
    model.startReading();
    // Checked with no wait: by the time `startReading` returns, the progress pane is shown and its
    // Stop button has the focus.
    EXPECT_TRUE(root->progressPane()->stopButton()->hasFocus());
    // Recognition on a busy machine: a bound that only catches a hang.
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::review, 300000));
    // Also guards `shown.end() - 1` below, which needs at least one value.
    ASSERT_FALSE(shown.empty());
    // Together the three checks say that the value does not fall and that 100 comes at most once,
    // at the very end. For example 0, 40, 100 passes, 0, 100, 100 fails the count, and 60, 40
    // fails the order.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(std::count(shown.begin(), shown.end(), 100), 2);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end() - 1, [](int v) { return v < 100; }));

    auto* review = static_cast<ReviewView*>(root->currentScreen());
    ReviewTable* table = review->table();
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, 5000));
    // Exactly one sheet must be selected, since the next check reads the first element of the
    // selection.
    ASSERT_EQ(model.selection().size(), 1u);
    EXPECT_EQ(table->currentIndex().data(ReviewTableModel::PageRole).toInt(),
        *model.selection().begin());
}

// One-of-several choosers are radio buttons in a named group, checked when picked.
TEST_F(RootViewTest, ChoosersAreRadioButtons)
{
    // Records made by hand bring up the review without reading a set.
    test::review(model,
        { test::sheet(0, QStringLiteral("A-101"), QStringLiteral("PLAN")),
            test::sheet(1, QString(), QStringLiteral("ELEVATIONS")) });
    auto* review = static_cast<ReviewView*>(root->currentScreen());
    for (SegmentedPicker* picker : { review->header()->filterPicker(),
             review->inspector()->tabPicker() }) {
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_FALSE(group->text(QAccessible::Name).isEmpty());
        ASSERT_EQ(group->childCount(), picker->count());
        for (int i = 0; i < picker->count(); ++i) {
            QAccessibleInterface* segment = group->child(i);
            EXPECT_EQ(segment->role(), QAccessible::RadioButton);
            EXPECT_EQ(segment->text(QAccessible::Name), picker->segment(i)->text());
            EXPECT_EQ(segment->state().checked, i == picker->current()) << i;
        }
        // Pressing a segment through its accessible action picks it.
        const int other = picker->current() == 0 ? 1 : 0;
        // `other` is a segment that is not picked yet: 1 when the current one is 0, otherwise 0.
        // The press goes through the accessible action and not the mouse, so it tests what
        // assistive tools use.
        group->child(other)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        EXPECT_EQ(picker->current(), other);
        EXPECT_TRUE(group->child(other)->state().checked);
    }
}

TEST_F(RootViewTest, EscapePressesStopWhichCancelsTheRead)
{
    model.setPhase(AppModel::Phase::reading);
    // Sent to the window and not to the button, so the key has to find its own way to Stop.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // The button shows its press before it clicks. Without records a stopped read goes back to
    // the box step.
    EXPECT_TRUE(test::waitForPhase(model, AppModel::Phase::region, 2000));
    EXPECT_EQ(root->currentScreen(), region);
}

// The percentage is cut down, so 0.999 gives 99 and 100 is kept for a finished job. Cutting alone
// is not enough, though: as doubles, 0.29 * 100 is 28.999999999999996 and 0.57 * 100 is
// 56.99999999999999, yet 29 and 57 must be shown.
TEST(ProgressPaneTest, PercentageIsTheWholeNumberDone)
{
    const std::pair<double, int> cases[] = {
        { 0.0, 0 }, { 1.0, 100 }, { 0.999, 99 }, { 0.5, 50 }, { 0.29, 29 }, { 0.0049, 0 },
        { 29.0 / 100.0, 29 }, { 57.0 / 100.0, 57 },
    };
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(ProgressPane::percent(value), shown) << value;
}

TEST_F(RootViewTest, DroppingAFileThatIsNotAPdfShowsTheAlert)
{
    QTemporaryDir dir;
    // Just a path: no such file is written, so the refusal has to come without reading any
    // contents.
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    drag({ QUrl::fromLocalFile(notes) }, true);

    ASSERT_TRUE(model.errorMessage().has_value());
    QMessageBox* alert = root->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn’t Do That"));
    EXPECT_EQ(alert->informativeText(),
        QStringLiteral("That isn’t a PDF. Drop a plan set saved as a PDF."));
    EXPECT_EQ(model.phase(), AppModel::Phase::empty);

    // OK clears the model's message; the screen stays as the model left it.
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    // Lets whatever the click left queued run before the checks that the message and the alert are
    // gone.
    QApplication::processEvents();
    EXPECT_FALSE(model.errorMessage().has_value());
    EXPECT_EQ(root->alert(), nullptr);
    EXPECT_EQ(root->currentScreen(), root->emptyState());
}

TEST_F(RootViewTest, DroppingALinkToARemotePdfSaysOnlyLocalFilesOpen)
{
    const QString onlyLocal = QStringLiteral(
        "Only files on this computer can be opened. Save the PDF first, then drop the saved file.");
    // The second case puts a local text file before the link, and writes the ending in capitals
    // with a query after it: the link must still count as a PDF and decide the message. The last
    // is remote too, but not a PDF, so it gets the other message.
    const struct {
        const char* name;
        QList<QUrl> urls;
        QString message;
    } cases[] = {
        { "web link", { QUrl(QStringLiteral("https://plans.example/set/A-101.pdf")) }, onlyLocal },
        { "web link beside a text file",
            { QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")),
                QUrl(QStringLiteral("http://plans.example/set.PDF?x=1")) },
            onlyLocal },
        { "web page", { QUrl(QStringLiteral("https://plans.example/set.html")) },
            QStringLiteral("That isn’t a PDF. Drop a plan set saved as a PDF.") },
    };
    for (const auto& c : cases) {
        drag(c.urls, true);
        ASSERT_NE(root->alert(), nullptr) << c.name;
        EXPECT_EQ(root->alert()->informativeText(), c.message) << c.name;
        EXPECT_EQ(model.phase(), AppModel::Phase::empty) << c.name;
        // Each case has to end without an alert, or the next one would find this one still there.
        QTest::mouseClick(root->alert()->button(QMessageBox::Ok), Qt::LeftButton);
        QApplication::processEvents();
    }
}

TEST_F(RootViewTest, AlertShowsTheModelsTextLiterally)
{
    // Holds tags, an entity, placeholders and quotes, which would come out changed if the text
    // were taken as rich text or used as a format string.
    const QString tricky = QStringLiteral("<b>%1 %@ %lld</b> &amp; \"Close Window\"");
    model.setErrorMessage(tricky);
    ASSERT_NE(root->alert(), nullptr);
    // The name Qt itself gives to the label of a message box's informative text. It is not set in
    // this project, so the null check matters if Qt changes it.
    auto* label = root->alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), tricky);
    // `text()` returns the string as it was set, even when tags in it are rendered, so the format
    // has to be checked as well.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // The model clearing its message takes the alert away.
    model.setErrorMessage(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(root->alert(), nullptr);
}

// Browsing a set whose file was replaced after the read: the sheet picked next is not drawn
// from the other file, and the alert says why.
TEST_F(RootViewTest, PagesOfAReplacedFileAreNotShownAndTheAlertSaysWhy)
{
    qwtest::TempDir dir;
    const std::filesystem::path source = dir / "qed.pdf";
    std::filesystem::copy_file(qwtest::planset("qed-6.pdf"), source);
    model.setUseOCR(false);
    // Opened with a box, the set goes on to the review without a call to `startReading`; opened
    // without one, as in other tests here, it stops at the box step.
    model.open(QUrl::fromLocalFile(QString::fromStdString(source.string())),
        TitleBlockRegion(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584), true);
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::review));
    // A picture drawn before the file changes. It is looked up again at the end to show that
    // pictures already made are kept.
    const QString firstThumbnail = PageImages::key(0, std::nullopt, PageImages::kThumbnailPixels);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.images().contains(firstThumbnail); }, 180000));

    // A sheet not shown yet: its preview has not been drawn.
    const int next = model.selection().count(5) ? 4 : 5;
    // The new content is a real PDF, so the page is not refused merely because the file cannot be
    // opened as one.
    qwtest::writeFile(source, qwtest::readFile(qwtest::planset("kegonsa-15-rot.pdf")));
    model.setSelection({ next });
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->alert() != nullptr; }, 180000));
    auto* label = root->alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
        QStringLiteral("The plan set changed on disk since it was read. Open it again to read "
                       "the new version."));
    // Something that must not appear cannot be waited for, so a late drawing is given a moment to
    // turn up before the check.
    QTest::qWait(300);
    EXPECT_FALSE(
        model.images().contains(PageImages::key(next, std::nullopt, PagePreview::kPixels)));
    EXPECT_TRUE(model.images().contains(firstThumbnail));
    root->alert()->done(QMessageBox::Ok);
}

// The box step and the reading of a set whose file was replaced after it was read: moving the
// box, "Read 6 Pages" and "Read Sheets Again" read nothing of the other file, the sheets read
// stay, and the alert says why once.
TEST_F(RootViewTest, ABoxStepOfAReplacedFileReadsNothingAndTheAlertSaysWhyOnce)
{
    namespace fs = std::filesystem;
    const std::string other = qwtest::readFile(qwtest::planset("kegonsa-15-rot.pdf"));
    const auto cases = qwtest::fileReplacements(other);
    model.setUseOCR(false);
    auto* editor = static_cast<RegionEditorView*>(region);
    // Each way of replacing the file gets its own folder, copy and opening, so no case inherits a
    // file that an earlier one changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        const fs::path source = dir / "qed.pdf";
        fs::copy_file(qwtest::planset("qed-6.pdf"), source);
        model.open(QUrl::fromLocalFile(QString::fromStdString(source.string())),
            TitleBlockRegion(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584), true);
        ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::review));
        // A copy taken before the change, compared with the model's records at the end to show
        // that the sheets already read are untouched.
        const std::vector<SheetRecord> read = model.records();
        model.adjustRegion();  // "Title Block Region…"
        ASSERT_EQ(root->currentScreen(), region);
        // The page's own preview has to be finished first. One still running could meet the new
        // file and raise the alert before the box is moved.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model.regionPreview() && model.regionPreview()->page == model.regionPage()
                    && !model.previewPending();
            },
            30000));
        const std::optional<SheetRecord> preview = model.regionPreview();
        const QString shownNumber = editor->sidebar()->previewNumber()->text();
        // Started before the file changes, so it counts each change of the message from here on.
        QSignalSpy messages(&model, &AppModel::errorMessageChanged);

        c.replace(source);
        const std::optional<TitleBlockRegion> box = model.region();
        // Moving the box asks for a new reading of the page, which is where the replaced file is
        // noticed.
        QTest::keyClick(editor->canvas(), Qt::Key_Right);
        ASSERT_NE(model.region(), box) << "the arrow key moved the box";
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->alert() != nullptr; }, 10000));
        auto* label = root->alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(),
            QStringLiteral("The plan set changed on disk since it was read. Open it again to "
                           "read the new version."));
        QTest::mouseClick(root->alert()->button(QMessageBox::Ok), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(model.errorMessage(), std::nullopt);

        // Again, then "Read 6 Pages", then back to the sheets and "Read Sheets Again" (what its
        // menu command does): nothing is read, nothing more is said; the page's reading says
        // why there is none.
        QTest::keyClick(editor->canvas(), Qt::Key_Right);
        // The old preview may stay for a moment after the key, so the wait is for a different one
        // with no reading pending.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model.regionPreview() != preview && !model.previewPending(); }, 10000));
        EXPECT_EQ(model.regionPreview()->page, preview->page);
        EXPECT_EQ(model.regionPreview()->unread, PageUnread::sourceChanged);
        EXPECT_TRUE(model.regionPreview()->number.isEmpty());
        EXPECT_NE(editor->sidebar()->previewNumber()->text(), shownNumber);
        QTest::mouseClick(editor->sidebar()->readButton(), Qt::LeftButton);
        EXPECT_EQ(model.phase(), AppModel::Phase::region);
        EXPECT_EQ(root->currentScreen(), region);
        model.leaveRegion();
        ASSERT_EQ(model.phase(), AppModel::Phase::review);
        // Refused before the phase changes: the model is still in review as soon as the call
        // returns.
        model.startReading();
        EXPECT_EQ(model.phase(), AppModel::Phase::review);
        // Time for a reading started by mistake to change the records or raise an alert.
        QTest::qWait(500);
        EXPECT_EQ(model.records(), read);
        EXPECT_EQ(root->alert(), nullptr);
        // One signal for the message being set and one for OK clearing it. A second alert would
        // add at least one more.
        EXPECT_EQ(messages.count(), 2) << "said once, then put away";
        // Closes the set before its folder goes with `dir` at the end of this turn, and leaves the
        // model ready for the next opening.
        model.closeSet();
    }
}

// A set opened afresh and replaced at its box step, by the keyboard alone, the keys coming to a
// window that no window manager made active: Return is refused as "Read 6 Pages" is, with the
// alert, and no page of the other file is drawn: each shown page either has the picture drawn
// before the change or says why it has none.
TEST_F(RootViewTest, ReturnAtTheBoxStepOfAReplacedFileSaysWhyAndSoDoesThePage)
{
    namespace fs = std::filesystem;
    qwtest::TempDir dir;
    const fs::path source = dir / "qed.pdf";
    fs::copy_file(qwtest::planset("qed-6.pdf"), source);
    model.setUseOCR(false);
    model.open(QUrl::fromLocalFile(QString::fromStdString(source.string())));
    ASSERT_TRUE(test::waitForPhase(model, AppModel::Phase::region));
    ASSERT_EQ(root->currentScreen(), region);
    auto* editor = static_cast<RegionEditorView*>(region);
    RegionCanvas* canvas = editor->canvas();
    // Return is expected to click this button, and a disabled button would not click.
    ASSERT_TRUE(editor->sidebar()->readButton()->isEnabled());
    // The box step's preview and its picture finish first: either meeting the new file would
    // tell the change before Return does.
    const QString shown
        = PageImages::key(model.regionPage(), std::nullopt, PageImages::kEditorPixels);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model.previewPending() && model.regionPreview()
                && (model.images().contains(shown) || !canvas->undrawnNote().isEmpty());
        },
        180000));

    // Written beside the set and then renamed over it, so the path leads to a different file,
    // where writing in place would change the same one.
    qwtest::writeFile(dir / "other.pdf", qwtest::readFile(qwtest::planset("kegonsa-15-rot.pdf")));
    fs::rename(dir / "other.pdf", source);
    // A second window takes the activation away, so the key below reaches a window that is not
    // active.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, 30000));
    // `focusWidget()` tells which child holds the window's focus even while the window is
    // inactive, when `hasFocus()` would be false.
    ASSERT_EQ(window.focusWidget(), canvas);
    // Tells a key that did not reach the button from a read that was refused without an alert.
    QSignalSpy read(editor->sidebar()->readButton(), &QPushButton::clicked);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(read.count(), 1) << "Return did not reach the read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->alert() != nullptr; }, 30000))
        << "Return at the box step said nothing";
    auto* label = root->alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
        QStringLiteral("The plan set changed on disk since it was read. Open it again to read "
                       "the new version."));
    EXPECT_EQ(model.phase(), AppModel::Phase::region);
    EXPECT_TRUE(model.records().empty());
    QTest::keyClick(root->alert()->windowHandle(), Qt::Key_Return);  // the alert's OK
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->alert() == nullptr; }, 5000));

    const QString changed = QStringLiteral("This page could not be drawn: the plan set changed on "
                                           "disk since it was read.");
    // Asks the model for its page at each call, so the same check serves the page shown now and
    // the one picked below.
    const auto shownOrSaid = [&] {
        return model.images().contains(
                   PageImages::key(model.regionPage(), std::nullopt, PageImages::kEditorPixels))
            || !canvas->undrawnNote().isEmpty();
    };
    // The page shown when the file changed may have been drawn before it did.
    ASSERT_TRUE(QTest::qWaitFor(shownOrSaid, 30000)) << "the page says it is still being drawn";
    if (!canvas->undrawnNote().isEmpty()) {
        EXPECT_EQ(canvas->undrawnNote(), changed);
    }
    // The next page was never drawn: it says why.
    const int next = model.regionPage() + 1 < static_cast<int>(model.pageSizes().size())
        ? model.regionPage() + 1
        : model.regionPage() - 1;
    model.setRegionPage(next);
    ASSERT_TRUE(QTest::qWaitFor(shownOrSaid, 30000)) << "the page says it is still being drawn";
    EXPECT_EQ(canvas->undrawnNote(), changed);
    EXPECT_FALSE(
        model.images().contains(PageImages::key(next, std::nullopt, PageImages::kEditorPixels)));
    // Its reading beside it says why too, rather than waiting for good.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model.regionPreview() && model.regionPreview()->page == next; }, 30000))
        << "the page's reading is still awaited";
    EXPECT_EQ(model.regionPreview()->unread, PageUnread::sourceChanged);
    EXPECT_EQ(root->alert(), nullptr) << "said once";
    model.closeSet();
}

TEST_F(RootViewTest, DragOverTheEmptyScreenLightsTheOutline)
{
    EmptyStateView* empty = root->emptyState();
    const QColor resting = empty->outlineColor();
    EXPECT_LT(resting.alphaF(), 0.5);

    // The drag is left hovering, and the path need not exist since nothing is opened.
    drag({ QUrl::fromLocalFile(QStringLiteral("/tmp/set.pdf")) }, false);
    EXPECT_TRUE(empty->targeted());
    // Compared with the widget's own palette and not a fixed colour, so the check holds under any
    // theme.
    EXPECT_EQ(empty->outlineColor(), empty->palette().color(QPalette::Highlight));

    QDragLeaveEvent leave;
    QApplication::sendEvent(root, &leave);
    EXPECT_FALSE(empty->targeted());
    EXPECT_EQ(empty->outlineColor(), resting);
}

TEST_F(RootViewTest, DropOfSeveralFilesOpensTheFirstPdfAndTitlesTheWindow)
{
    EXPECT_EQ(window.windowTitle(), appDisplayName());
    const QString set = test::planSet(QStringLiteral("qed-6.pdf"));
    ASSERT_TRUE(QFile::exists(set)) << qPrintable(set);
    // The text file comes first, so taking simply the first item would fail.
    drag({ QUrl::fromLocalFile(QStringLiteral("/tmp/readme.txt")), QUrl::fromLocalFile(set) },
        true);
    EXPECT_FALSE(model.errorMessage().has_value());
    // The name, and the window title with it, is there as soon as the drop returns, before the
    // opening has finished.
    EXPECT_EQ(model.setName(), QStringLiteral("qed-6"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("qed-6"));
    EXPECT_TRUE(test::waitForPhase(model, AppModel::Phase::region));
    EXPECT_EQ(root->currentScreen(), region);
    model.closeSet();
    EXPECT_EQ(root->currentScreen(), root->emptyState());
}

TEST_F(RootViewTest, EveryControlOfTheEmptyScreenHasAName)
{
    // The buttons are looked up at run time, at any depth, so one added later is checked without
    // changing this test.
    for (QPushButton* button : root->emptyState()->findChildren<QPushButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << qPrintable(button->text());
    EXPECT_FALSE(root->progressPane()->stopButton()->accessibleName().isEmpty());
}

}  // namespace
}  // namespace qw
