// Reading the whole set through the model: the records, the selection, progress, Stop and
// failures.
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"
#include "core/reading/SetReader.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;

namespace {

// The rectangle is in fractions of the page and the last two numbers are the reference page size.
// This box is a strip along one edge: 0.022 + 0.957 = 0.979 of one side, but only 0.09 of the
// other.
const TitleBlockRegion kQedBox(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584);
const TitleBlockRegion kKegonsaBox(NormRect(0.845, 0.033, 0.125, 0.918), 3024, 2160);

// The model is made without persistence, so stored preferences can't change a result and nothing
// is saved. OCR is off, which keeps the reads comparable with a reader run with the same switch
// off.
std::unique_ptr<AppModel> quietModel()
{
    auto model = std::make_unique<AppModel>(false);
    model->setUseOCR(false);
    return model;
}

}  // namespace

TEST(AppModelReadingTest, ReadsTheSameRecordsAsTheSetReader)
{
    const struct {
        const char* file;
        TitleBlockRegion box;
    } cases[] = { { "qed-6.pdf", kQedBox }, { "kegonsa-15-rot.pdf", kKegonsaBox } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = qwtest::planset(c.file);
        auto model = quietModel();
        QSignalSpy progress(model.get(), &AppModel::progressChanged);
        // The last argument makes the open start the read itself, so the wait runs straight
        // through to the review without a call to startReading().
        model->open(urlOf(path), c.box, true);
        ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::review; }));

        // The reference result comes from the same path and box with OCR off, as in quietModel().
        // The last callback never asks to stop, so this read runs to its end.
        const auto alone = SetReader::readSet(QString::fromStdString(path.string()), c.box,
            SetReader::Options(false, OCRMode::raw), nullptr, [] { return false; });
        EXPECT_EQ(model->records(), alone);
        EXPECT_EQ(model->progress(), 1.0);
        EXPECT_GE(progress.count(), 1);
        EXPECT_EQ(model->progressText(), QStringLiteral("Reading title blocks…"));
        // The first record that needs a look is selected, or the first record.
        const auto first = std::find_if(
            alone.begin(), alone.end(), [](const SheetRecord& r) { return r.needsReview(); });
        // The selection holds page numbers, not positions in the list. If only page 4 needs a look
        // it is { 4 }; if none does, it is the first record's page.
        EXPECT_EQ(model->selection(),
            std::set<int> { first != alone.end() ? first->page : alone.front().page });
        // The box was remembered for the set when the read began.
        EXPECT_EQ(model->memory().region(QString::fromUtf8(c.file)), c.box);
        EXPECT_EQ(model->fileNames().size(), static_cast<int>(alone.size()));
    }
}

TEST(AppModelReadingTest, StopLeavesThePreviousRecordsOrNone)
{
    auto model = quietModel();
    // Without the third argument the open stops at the box step, so the test decides when the read
    // starts.
    model->open(urlOf(qwtest::planset("kegonsa-15-rot.pdf")), kKegonsaBox);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::region; }));

    // The first read stopped: back to the box step, no records, and no late progress.
    model->startReading();
    EXPECT_EQ(model->phase(), AppModel::Phase::reading);
    // Waiting for some progress makes sure the stop meets a read that is under way, not one that
    // hasn't begun.
    ASSERT_TRUE(waitUntil([&] { return model->progress() > 0; }));
    model->cancel();
    EXPECT_EQ(model->phase(), AppModel::Phase::region);
    // Both spies are made after cancel(), so they count only what a stopped read still delivers,
    // not the signals of the stop itself.
    QSignalSpy late(model.get(), &AppModel::progressChanged);
    QSignalSpy records(model.get(), &AppModel::recordsChanged);
    settle(1500);
    EXPECT_EQ(late.count(), 0);
    EXPECT_EQ(records.count(), 0);
    EXPECT_TRUE(model->records().empty());

    // A re-read stopped: back to the review with the earlier records.
    model->startReading();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::review; }));
    // This is a finished read without corrections. The last part of the test compares a later full
    // read with it.
    const auto earlier = model->records();
    model->setTitle(0, QStringLiteral("EDITED"));
    const auto edited = model->records();
    model->startReading();
    // This stop follows the start at once, before the event loop turns, where the first one waited
    // for progress. Both must end the reading phase within the call.
    model->cancel();
    EXPECT_EQ(model->phase(), AppModel::Phase::review);
    settle(1500);
    // The comparison is with the edited records, not with the earlier ones: a stopped read must
    // not put the title it first read back over the correction.
    EXPECT_EQ(model->records(), edited);

    // A read replaced by another read: only the second one's progress shows.
    model->startReading();
    ASSERT_TRUE(waitUntil([&] { return model->progress() > 0; }));
    // Starting again during a read needs no cancel() first. Progress is back at 0 before the event
    // loop turns, so the list below begins with the second read.
    model->startReading();
    EXPECT_EQ(model->progress(), 0);
    std::vector<double> seen;
    QObject::connect(model.get(), &AppModel::progressChanged,
        [&] { seen.push_back(model->progress()); });
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::review; }));
    // A late value from the replaced read would show as a step back, such as 0.1, 0.6, 0.2, so
    // checking the order is enough.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A read that finishes does replace the records. The title "EDITED" is gone, and with it the
    // mark for unexported corrections.
    EXPECT_EQ(model->records(), earlier);
    EXPECT_FALSE(model->edits().unexported);
}

// Agreeing to read again loses the corrections only when the read replaces the records: a read
// stopped on the way keeps them, and they are still guarded.
TEST(AppModelReadingTest, AStoppedReadAgainKeepsTheCorrectionsGuarded)
{
    // This model persists its settings, so what an earlier test stored has to go first.
    clearSettings();
    AppModel model(true);
    model.setUseOCR(false);
    ScriptedDialogs dialogs;
    model.setDialogs(&dialogs);
    model.open(urlOf(qwtest::planset("kegonsa-15-rot.pdf")), kKegonsaBox, true);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == AppModel::Phase::review; }));
    EXPECT_TRUE(dialogs.asked.isEmpty()) << "the open's own read asks nothing";
    model.setTitle(0, QStringLiteral("EDITED"));
    const auto corrected = model.records();

    // One scripted yes lets the read begin. The dialogs also record what was asked, which is how
    // the test sees that the question was about reading again.
    dialogs.confirmAnswers = { true };
    model.startReading();
    EXPECT_EQ(dialogs.actions, QStringList { QStringLiteral("Read Again") });
    EXPECT_EQ(model.phase(), AppModel::Phase::reading);
    model.cancel();
    settle(500);
    EXPECT_EQ(model.phase(), AppModel::Phase::review);
    EXPECT_EQ(model.records(), corrected);
    // Agreeing to the question must not clear this mark, because confirmDiscard() below still has
    // to ask about the corrections.
    EXPECT_TRUE(model.edits().unexported);
    dialogs.confirmAnswers = { false };
    EXPECT_FALSE(model.confirmDiscard(EditGuard::Action::closeSet));
    // The two questions are the one before reading again and the one before closing the set. A
    // count of 1 would mean the corrections could be lost unasked.
    EXPECT_EQ(dialogs.asked.size(), 2);
}

TEST(AppModelReadingTest, AReadThatFailsShowsTheOpenText)
{
    // The test deletes its plan set, so it works on a copy and leaves the shared one alone.
    qwtest::TempDir dir;
    std::filesystem::copy_file(qwtest::planset("qed-6.pdf"), dir / "qed.pdf");
    auto model = quietModel();
    model->open(urlOf(dir / "qed.pdf"), kQedBox);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::region; }));
    // The file goes only after the box step is reached, so the failure belongs to the read and not
    // to the open.
    std::filesystem::remove(dir / "qed.pdf");
    model->startReading();
    ASSERT_TRUE(waitUntil([&] { return model->phase() != AppModel::Phase::reading; }));
    // A missing file closes the set, unlike a replaced file, which leaves the model at the step
    // the read came from.
    EXPECT_EQ(model->phase(), AppModel::Phase::empty);
    EXPECT_EQ(model->errorMessage(),
        QStringLiteral("This file isn’t there. It may have been moved, renamed or deleted."));
    EXPECT_TRUE(model->sourceURL().isEmpty());
    // Remembered before it began.
    EXPECT_EQ(model->memory().region(QStringLiteral("qed.pdf")), kQedBox);
}

TEST(AppModelReadingTest, ReviewQueries)
{
    auto model = quietModel();
    std::vector<SheetRecord> records;
    for (int page = 0; page < 5; ++page)
        records.emplace_back(page, QStringLiteral("A10%1").arg(page), QStringLiteral("PLAN"), 1.0,
            ReadSource::textLayer);
    records[1].number.clear();  // needs review
    records[3].number.clear();  // needs review, left out
    records[3].include = false;
    records[4].include = false;
    // The fields were changed by hand above, so the review flags are worked out again before the
    // model gets the records.
    SheetAnalyzer::refreshFlags(records);
    model->setRecords(records);

    auto pages = [&] {
        std::vector<int> out;
        for (const auto& r : model->visibleRecords())
            out.push_back(r.page);
        return out;
    };
    EXPECT_EQ(pages(), (std::vector { 0, 1, 2, 3, 4 }));
    model->setFilter(AppModel::Filter::review);
    // Page 3 has no number either, but it is left out of the export, so only page 1 counts as
    // needing review.
    EXPECT_EQ(pages(), std::vector { 1 });
    model->setFilter(AppModel::Filter::excluded);
    EXPECT_EQ(pages(), (std::vector { 3, 4 }));
    EXPECT_EQ(model->reviewCount(), 1);
    // Five records less the two left out make 3. Page 1 is among them: needing review doesn't keep
    // a sheet from being exported.
    EXPECT_EQ(model->exportableCount(), 3);
}

// The set's file replaced, written over or renamed onto, as its open ends or while it is read:
// nothing the read gave is applied, the earlier records stay, and the user is told once; a read
// after that reads nothing.
TEST(AppModelReadingTest, AReadThatMeetsAReplacedFileKeepsTheEarlierRecords)
{
    namespace fs = std::filesystem;
    // The new content is another real plan set, so the file can still be read as a PDF and the
    // change itself has to be noticed.
    const std::string other = qwtest::readFile(qwtest::planset("kegonsa-15-rot.pdf"));
    const auto replacements = qwtest::fileReplacements(other);
    enum class When { openEnds, firstRead, readAgain };
    const struct {
        const char* name;
        When when;
        AppModel::Phase after;
    } moments[] = {
        { "as the open that reads at once ends", When::openEnds, AppModel::Phase::region },
        { "during the read from the box step", When::firstRead, AppModel::Phase::region },
        { "during a read again", When::readAgain, AppModel::Phase::review },
    };
    const QString changed = QStringLiteral(
        "The plan set changed on disk since it was read. Open it again to read the new version.");
    for (const auto& r : replacements) {
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(r.name) + ", " + m.name);
            qwtest::TempDir dir;
            const fs::path source = dir / "qed.pdf";
            fs::copy_file(qwtest::planset("qed-6.pdf"), source);
            auto model = quietModel();
            QSignalSpy messages(model.get(), &AppModel::errorMessageChanged);
            // These two flags arm the handlers below. Each handler clears its flag before
            // replacing the file, so later signals don't replace it again.
            bool onSizes = false;
            bool onProgress = false;
            // The page sizes arrive in the turn that starts the open's read; progress comes
            // before the read's result.
            QObject::connect(model.get(), &AppModel::pageSizesChanged, [&] {
                // The check for sizes passes over a signal sent when the list is emptied.
                if (onSizes && !model->pageSizes().empty()) {
                    onSizes = false;
                    r.replace(source);
                }
            });
            QObject::connect(model.get(), &AppModel::progressChanged, [&] {
                // Progress above 0 shows that the read has begun; a signal for a return to 0 must
                // not trigger the replacement.
                if (onProgress && model->progress() > 0) {
                    onProgress = false;
                    r.replace(source);
                }
            });
            const auto settledIn = [&](AppModel::Phase phase) {
                return waitUntil([&] { return model->phase() == phase; }, 60000);
            };
            // For the open that reads at once this stays empty, so the check below then means that
            // no records were applied.
            std::vector<SheetRecord> earlier;
            if (m.when == When::openEnds) {
                onSizes = true;
                model->open(urlOf(source), kQedBox, true);
                ASSERT_TRUE(waitUntil([&] {
                    return model->phase() != AppModel::Phase::opening
                        && model->phase() != AppModel::Phase::reading;
                }));
            } else {
                model->open(urlOf(source), kQedBox, m.when == When::readAgain);
                // The phase expected afterwards is also the one the read starts from: the box step
                // for a first read, the review for a read again.
                ASSERT_TRUE(settledIn(m.after));
                earlier = model->records();
                ASSERT_EQ(earlier.empty(), m.when == When::firstRead);
                onProgress = true;
                model->startReading();
                ASSERT_EQ(model->phase(), AppModel::Phase::reading);
                ASSERT_TRUE(waitUntil(
                    [&] { return model->phase() != AppModel::Phase::reading; }));
                // A flag still set would mean the handler never ran and the case had tested an
                // ordinary read.
                EXPECT_FALSE(onProgress) << "the file was replaced during the read";
            }
            EXPECT_EQ(model->phase(), m.after);
            EXPECT_EQ(model->records(), earlier);
            EXPECT_EQ(model->errorMessage(), changed);
            settle(500);  // the box step's preview meets the other file too
            EXPECT_EQ(messages.count(), 1);

            model->setErrorMessage(std::nullopt);
            model->startReading();
            // The phase is checked right after the call: the model refuses the read at once and
            // doesn't pass through the reading phase.
            EXPECT_EQ(model->phase(), m.after);
            settle(500);
            EXPECT_EQ(model->records(), earlier);
            // The first signal set the message and the second is the test's own clearing of it. A
            // third would mean the user was told again.
            EXPECT_EQ(messages.count(), 2) << "said once, then put away";
        }
    }
}
