// The export workflow through the model: the folder panel, the job, the completion summary and
// the one message after a failure or a stop.
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"
#include "core/export/ExportStopped.h"
#include "core/export/SourceFingerprint.h"
#include "core/reading/SetReader.h"
#include "pdf/copy/CopierWorker.h"
#include "pdf/copy/ExactCopyError.h"
#include "platform/worker/WorkerProcess.h"
#include "tests/support/HeavySheets.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;
namespace fs = std::filesystem;

namespace {

// Each box gives x, y, width and height as fractions of the page, followed by the page's size in
// points. This one spans 0.022 to 0.979 of the width and 0.885 to 0.975 of the height, a strip
// along one edge. The next spans 0.845 to 0.97 of the width, a column at the side.
const TitleBlockRegion kQedBox(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584);
const TitleBlockRegion kKegonsaBox(NormRect(0.845, 0.033, 0.125, 0.918), 3024, 2160);

// A model with the set read into the review, answering from `dialogs`.
std::unique_ptr<AppModel> reviewed(
    const fs::path& file, const TitleBlockRegion& box, ScriptedDialogs& dialogs)
{
    auto model = std::make_unique<AppModel>(false);
    model->setUseOCR(false);
    // The model gets the address of the caller's dialogs. Every test therefore declares its
    // dialogs before its model: locals are destroyed in reverse order, so the model goes first.
    model->setDialogs(&dialogs);
    // With a box and `true`, the model goes on to the review by itself: no call to startReading
    // follows, and the wait below is for the review phase.
    model->open(urlOf(file), box, true);
    // A failed wait is only recorded and the model is still returned, because the ASSERT macros
    // need a function that returns void. Tests that depend on the records check their number
    // themselves.
    EXPECT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::review; }));
    return model;
}

std::vector<fs::path> pdfsIn(const fs::path& folder)
{
    // Walks subfolders too and returns paths in no fixed order, so callers use only the count. An
    // index PDF counts like a sheet, a CSV doesn't, and a folder that doesn't exist makes the
    // iterator throw.
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file() && e.path().extension() == ".pdf")
            out.push_back(e.path());
    }
    return out;
}

const QString kWrittenThere = QStringLiteral(
    "The sheets couldn’t be written there. Choose a folder you can save to and try again.");

// Shared by the export that really runs short of memory and by the table of messages, so both hold
// the model to the same wording.
const QString kRoomTaken = QStringLiteral(
    "There wasn’t enough memory free to check the copies of these sheets while Quirewell was doing "
    "other work. It isn’t the PDF’s size: try the export again when no pages are being read.");

}  // namespace

TEST(AppModelExportTest, ExportsEveryRealSetAsPlanned)
{
    struct Case {
        const char* file;
        TitleBlockRegion box;
    };
    std::vector<Case> cases { { "kegonsa-15-rot.pdf", kKegonsaBox } };
#if !defined(__SANITIZE_ADDRESS__)
    // Two minutes under the sanitizers; the engine's own tests export it there.
    cases.push_back({ "qed-6.pdf", kQedBox });
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qwtest::TempDir out;
        ScriptedDialogs dialogs;
        const fs::path source = qwtest::planset(c.file);
        // The source's bytes are kept from before the model opens it and compared after the
        // export, to prove that exporting leaves the plan set itself unchanged.
        const std::string before = qwtest::readFile(source);
        auto model = reviewed(source, c.box, dialogs);
        // A freshly read set may have nothing unexported. The edit raises the flag, so that the
        // check after the export can show that a completed export clears it.
        model->setTitle(0, model->records()[0].title + QStringLiteral(" (EDITED)"));
        ASSERT_TRUE(model->edits().unexported);
        // Taken after the edit and before the export: these are the names the model promises for
        // the edited titles, and each must exist on disk afterwards.
        const auto planned = model->fileNames();
        const int sheets = static_cast<int>(model->records().size());

        // The answer has to be in place before exportAll, which asks for the folder during the
        // call. The prompt and message it used can be read from the dialogs as soon as it returns.
        dialogs.folderAnswer = urlOf(out.path());
        model->exportAll();
        EXPECT_EQ(dialogs.folderPrompt, QStringLiteral("Export Here"));
        EXPECT_EQ(dialogs.folderMessage,
            QStringLiteral("Quirewell makes a new folder here for the sheets. Nothing is "
                           "overwritten."));
        // exportAll returns while the job is still running, so the busy state and first progress
        // text are checked before anything waits. The result is valid only after the wait below,
        // which allows two minutes.
        EXPECT_TRUE(model->exporting());
        EXPECT_EQ(model->progressText(), QStringLiteral("Writing sheets…"));
        ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }, 120000));

        EXPECT_EQ(model->errorMessage(), std::nullopt);
        ASSERT_TRUE(model->exportSummary());
        const fs::path folder = out / (model->setName().toStdString() + " - Sheets");
        EXPECT_EQ(model->exportSummary()->folder, urlOf(folder));
        EXPECT_EQ(model->exportSummary()->files, sheets);
        EXPECT_TRUE(model->exportSummary()->index);
        EXPECT_FALSE(model->edits().unexported);
        EXPECT_EQ(model->progress(), 1.0);
        // The loop goes through the map's values, which are the file names. Together with the
        // count below it rules out both missing and surplus PDFs: a set of 15 sheets must give
        // exactly 16, the index PDF being the extra one.
        for (auto it = planned.begin(); it != planned.end(); ++it)
            EXPECT_TRUE(fs::is_regular_file(folder / it.value().toStdString())) << it.value().toStdString();
        EXPECT_EQ(pdfsIn(folder).size(), static_cast<std::size_t>(sheets) + 1);  // + index PDF
        EXPECT_TRUE(fs::is_regular_file(folder / "Sheet Index.csv"));
        EXPECT_TRUE(fs::is_regular_file(folder / "Sheet Index.pdf"));
        EXPECT_EQ(qwtest::readFile(source), before);
    }
}

TEST(AppModelExportTest, NothingToExportShowsNothing)
{
    ScriptedDialogs dialogs;
    auto model = reviewed(qwtest::planset("qed-6.pdf"), kQedBox, dialogs);
    // An empty URL stands for a cancelled panel. The panel is still counted as shown, which gives
    // the base count of 1 for the check further down.
    dialogs.folderAnswer = QUrl();
    model->exportAll();  // the panel is cancelled
    EXPECT_EQ(dialogs.folderPanels, 1);
    EXPECT_FALSE(model->exporting());
    EXPECT_FALSE(model->isBusy());

    // The selection holds all six sheet indexes, 0 to 5, so leaving out the selected sheets
    // empties the plan. The panel count then stays at 1, since exportAll stops before asking for a
    // folder.
    model->setSelection({ 0, 1, 2, 3, 4, 5 });
    model->setIncludeSelected(false);
    model->exportAll();  // every sheet left out: no panel
    EXPECT_EQ(dialogs.folderPanels, 1);
    qwtest::TempDir out;
    // exportTo takes the folder directly and so gets past the check that exportAll makes before
    // its panel. An empty plan must be refused here as well, without creating a folder or setting
    // an error.
    model->exportTo(urlOf(out.path()));  // a plan without files
    EXPECT_FALSE(model->exporting());
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST(AppModelExportTest, FailuresSayWhatFailed)
{
    ScriptedDialogs dialogs;
    qwtest::TempDir dir;
    // The test deletes its source later, so it works on a copy in its own folder and leaves the
    // shared plan set in place.
    fs::copy_file(qwtest::planset("qed-6.pdf"), dir / "qed.pdf");
    auto model = reviewed(dir / "qed.pdf", kQedBox, dialogs);
    model->setTitle(0, QStringLiteral("SITE"));

    // A folder that can't be made: its parent is a file.
    qwtest::writeFile(dir / "file", "x");
    // The export makes its new folder inside the one it is given, which fails here because `file`
    // is a regular file. A failed export must keep the edits marked as unexported and leave no
    // summary.
    model->exportTo(urlOf(dir / "file"));
    ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }));
    EXPECT_EQ(model->errorMessage(), kWrittenThere);
    EXPECT_TRUE(model->edits().unexported);
    EXPECT_FALSE(model->exportSummary());

    // The source went away after opening: the plan set is to blame, not the folder.
    model->setErrorMessage(std::nullopt);
    // The records are already in the model, so the export can still be planned and fails only when
    // it needs the source again. The message was cleared first, so the text checked below can't be
    // left over from the first failure.
    fs::remove(dir / "qed.pdf");
    qwtest::TempDir out;
    model->exportTo(urlOf(out.path()));
    ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }));
    EXPECT_EQ(model->errorMessage(),
        QStringLiteral("The plan set couldn’t be read. Check that its file is still there and "
                       "readable, then open it again."));
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(AppModelExportTest, StopKeepsWholeFilesAndSaysHowMany)
{
    ScriptedDialogs dialogs;
    auto model = reviewed(qwtest::planset("kegonsa-15-rot.pdf"), kKegonsaBox, dialogs);
    model->setTitle(0, QStringLiteral("EDITED"));

    // Stopped before any file: nothing shown, nothing left.
    qwtest::TempDir first;
    // The stop follows the start with no wait between them, so it arrives before any file is
    // complete. A stop with nothing kept is treated as the user's wish and not as an error, hence
    // no message.
    model->exportTo(urlOf(first.path()));
    model->cancel();
    ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(first.path()));
    EXPECT_TRUE(model->edits().unexported);

    // Stopped after some files: the message names how many whole files were kept, and where.
    qwtest::TempDir second;
    model->exportTo(urlOf(second.path()));
    // Progress above zero shows that some work is done. The second condition ends the wait if the
    // export fails or finishes early, so the checks below report that instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return model->progress() > 0 || !model->exporting(); }));
    model->cancel();
    ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }));
    EXPECT_TRUE(model->edits().unexported);
    ASSERT_FALSE(model->exportSummary());
    const fs::path kept = second / "kegonsa-15-rot - Sheets (unfinished)";
    ASSERT_TRUE(fs::is_directory(kept));
    // The number comes from the disk and is then required in the message: with 4 PDFs kept it must
    // read "4 of 15 files were saved". An index PDF would be counted too and break the match, so
    // this also shows that none was written.
    const std::size_t saved = pdfsIn(kept).size();
    ASSERT_GT(saved, 0u);
    // Had all 15 sheets been written, the stop would have come too late to test a partial export,
    // so both bounds are needed for the message check to mean anything.
    ASSERT_LT(saved, 15u);
    EXPECT_EQ(model->errorMessage(),
        QStringLiteral("%1 of 15 files were saved, in “kegonsa-15-rot - Sheets (unfinished)”. They "
                       "are whole and checked; the rest and the index are missing.")
            .arg(saved));
}

TEST(AppModelExportTest, ASourceReplacedAfterReadingIsNotExported)
{
    const fs::path original = qwtest::planset("kegonsa-15-rot.pdf");
    const std::string bytes = qwtest::readFile(original);
    // Rewritten in place (the same file, as a copy over it makes it), with the bytes of another
    // set, or with one byte changed and its size and time kept, so only the digest can tell.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> replace;
    } cases[] = {
        { "another set copied over it",
            [](const fs::path& path) {
                qwtest::writeFile(path, qwtest::readFile(qwtest::planset("qed-6.pdf")));
            } },
        { "same size and time, one byte changed",
            [&](const fs::path& path) {
                // The time is read before the write, because writing updates it, and put back
                // afterwards. The XOR with 0x20 flips one bit, so the middle byte is sure to
                // differ, 0x41 becoming 0x61 for instance, while the length stays the same.
                const auto time = fs::last_write_time(path);
                std::string changed = bytes;
                changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
                qwtest::writeFile(path, changed);
                fs::last_write_time(path, time);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::TempDir dir;
        qwtest::TempDir out;
        const fs::path source = dir / "kegonsa.pdf";
        qwtest::writeFile(source, bytes);
        // The inode number is compared again after the replacement. Equal numbers prove that the
        // file was rewritten in place, so the model can't notice the change merely by seeing a
        // different file under the path.
        const auto inode = qwtest::run("stat", { "-c", "%i", source.string() }).out;
        ScriptedDialogs dialogs;
        auto model = reviewed(source, kKegonsaBox, dialogs);
        ASSERT_EQ(model->records().size(), 15u);

        // The order matters: the set is read completely, then replaced, and only then exported.
        // The export must notice this before it creates anything, since the output folder has to
        // stay empty.
        c.replace(source);
        ASSERT_EQ(qwtest::run("stat", { "-c", "%i", source.string() }).out, inode);
        dialogs.folderAnswer = urlOf(out.path());
        model->exportAll();
        ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }, 120000));

        EXPECT_EQ(model->errorMessage(),
            QStringLiteral("The plan set changed on disk since it was read. Open it again to read "
                           "the new version."));
        EXPECT_FALSE(model->exportSummary());
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

TEST(AppModelExportTest, ClosingOrQuittingDuringAJobAsksOrStopsIt)
{
    ScriptedDialogs dialogs;
    auto model = reviewed(qwtest::planset("kegonsa-15-rot.pdf"), kKegonsaBox, dialogs);
    qwtest::TempDir out;
    model->exportTo(urlOf(out.path()));
    ASSERT_TRUE(model->exporting());

    // Declined: the export goes on.
    dialogs.confirmAnswers = { false };
    // False means that the caller must not go on quitting. The answer is scripted beforehand, and
    // the dialogs record each question and its button text, which is how the test tells asking
    // from not asking.
    EXPECT_FALSE(model->confirmStopJobs(EditGuard::Action::quit));
    EXPECT_EQ(dialogs.asked, QStringList { QStringLiteral("Quit while the sheets are being exported?") });
    EXPECT_EQ(dialogs.actions, QStringList { QStringLiteral("Stop and Quit") });
    EXPECT_TRUE(model->exporting());

    // Agreed on closing the window: the export is stopped, and the quit that follows asks nothing.
    dialogs.confirmAnswers = { true };
    EXPECT_TRUE(model->confirmStopJobs(EditGuard::Action::closeWindow));
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.actions.last(), QStringLiteral("Stop and Close"));
    // The export may still be winding down here, as nothing has waited for it yet. Having agreed
    // once is enough: the call returns true and the count of questions stays at 2.
    EXPECT_TRUE(model->confirmStopJobs(EditGuard::Action::quit));
    EXPECT_EQ(dialogs.asked.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }));
    EXPECT_FALSE(model->exportSummary());
    // What was kept is whole: only named files, no part files, in the unfinished folder.
    for (const auto& e : fs::recursive_directory_iterator(out.path()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();

    // A read in progress is stopped without a question.
    model->startReading();
    ASSERT_EQ(model->phase(), AppModel::Phase::reading);
    EXPECT_TRUE(model->confirmStopJobs(EditGuard::Action::quit));
    EXPECT_EQ(dialogs.asked.size(), 2);
    // No wait comes before this check, so confirmStopJobs itself must put the model back into the
    // review before it returns. Reading again from the review and stopping it doesn't lose the
    // review.
    EXPECT_EQ(model->phase(), AppModel::Phase::review);
    EXPECT_FALSE(model->isBusy());
}

// A set of heavy sheets read to the review, exported with the memory all workers share lowered
// to two and a half copiers' worth: every sheet is written, and the model's thread serves a
// queued event while the export runs. With room for less than one copier, the message says the
// room was taken, never that the file is too large.
TEST(AppModelExportTest, HeavySheetsExportWithinTheSharedRoom)
{
    qwtest::TempDir dir;
    const fs::path source = dir / "Heavy.pdf";
    constexpr int kSheets = 6;
    qwtest::writeHeavySheets(source, kSheets, std::size_t(16) << 20);
    // What one copier of this source holds once open, and while it copies a sheet.
    std::uint64_t opening = 0, need = 0;
    {
        // The two figures must be taken in this order: memory with the source merely open, then
        // after one sheet is copied. The inner scope destroys this copier before the export
        // starts, so it takes no share of the room under test.
        CopierWorker copier(source, {});
        opening = copier.memoryHeld();
        copier.write({ 0 }, dir / "one.pdf", {});
        need = copier.memoryHeld();
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps what a copier frees for a while (up to 256 MB): later copies hold more.
    need += 256ull << 20;
#endif
    ScriptedDialogs dialogs;
    const auto model = reviewed(source, TitleBlockRegion(NormRect(0.86, 0, 0.14, 1), 1224, 792),
        dialogs);
    ASSERT_EQ(model->records().size(), std::size_t(kSheets));

    struct Case {
        const char* name;
        std::uint64_t shared;
        std::optional<QString> message;
    };
    // Both limits come from the measurement, so they fit any machine. If a copier needs 100 MB,
    // the first case allows 250 MB, room for two but not three. Half of what merely opening takes
    // leaves no room for even one.
    const Case cases[] {
        { "room for two copiers", need * 5 / 2, std::nullopt },
        { "room for none", opening / 2, kRoomTaken },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        fs::create_directory(out);
        model->setErrorMessage(std::nullopt);
        // This limit belongs to the process, not to the model. It is put back to 0 right after the
        // wait and before the assertion on it, because a failed ASSERT leaves the test at once and
        // would pass the low limit on to later tests.
        worker::WorkerProcess::setAllWorkersMemory(c.shared);
        bool servedWhileExporting = false;
        model->exportTo(urlOf(out));
        // A zero timer fires once the event loop runs, here inside the wait. If the export blocked
        // the model's thread, the event would be served only after it ended and would record
        // false. The lambda writes to a local of this loop pass.
        QTimer::singleShot(0, model.get(), [&] { servedWhileExporting = model->exporting(); });
        const bool finished = waitUntil([&] { return !model->exporting(); }, 120000);
        worker::WorkerProcess::setAllWorkersMemory(0);
        ASSERT_TRUE(finished);
        EXPECT_EQ(model->errorMessage(), c.message);
        // Only the successful case checks that the event was served during the export. With no
        // room the job can fail so soon that it is over before the timer fires.
        if (!c.message) {
            EXPECT_TRUE(servedWhileExporting);
            ASSERT_TRUE(model->exportSummary());
            EXPECT_EQ(model->exportSummary()->files, kSheets);
        }
    }
}

TEST(AppModelExportTest, MessagesByOutcome)
{
    const fs::path folder = "/tmp/out/Tower - Sheets (unfinished)";
    // Wraps a cause the way an interrupted export reports it: the reason, the number of files
    // saved, the fixed total of 10 and the folder that holds them. No folder means that nothing
    // was kept.
    const auto stopped = [&](std::exception_ptr reason, std::int64_t saved,
                             std::optional<fs::path> where) {
        return std::make_exception_ptr(ExportStopped(reason, saved, 10, where));
    };
    const auto cancelled = std::make_exception_ptr(qw::Cancelled());
    // The page index counts from zero and the message from one, so index 4 must appear as page 5.
    const auto mismatch = std::make_exception_ptr(qw::ExactCopyError::mismatch(4, "a font"));
    const auto damaged = std::make_exception_ptr(qw::ExactCopyError::damaged("x"));
    const auto denied = std::make_exception_ptr(fs::filesystem_error(
        "write", "/tmp/out/a.pdf", std::make_error_code(std::errc::permission_denied)));
    const auto diskFull = std::make_exception_ptr(fs::filesystem_error(
        "write", "/tmp/out/a.pdf", std::make_error_code(std::errc::no_space_on_device)));
    // std::errc has no constant for a used-up quota, so the code is built from errno's EDQUOT. To
    // the user it is the same as a full disk and must give the same text.
    const auto quota = std::make_exception_ptr(
        fs::filesystem_error("write", "/tmp/out/a.pdf", std::error_code(EDQUOT, std::generic_category())));
    const auto changed = std::make_exception_ptr(SourceChanged());
    const QString full = QStringLiteral(
        "The disk is full. Make room on it, or choose a folder on another disk, and try again.");
    const QString changedText = QStringLiteral("The plan set changed on disk since it was read. "
                                               "Open it again to read the new version.");
    // This error carries the very path that is passed to exportErrorMessage below, whereas the
    // write errors name a file under the output folder. A failure on the source must be blamed on
    // the plan set, not on the chosen folder.
    const auto sourceGone = std::make_exception_ptr(fs::filesystem_error(
        "read", "/plans/set.pdf", std::make_error_code(std::errc::no_such_file_or_directory)));
    const QString kept = QStringLiteral(
        "3 of 10 files were saved, in “Tower - Sheets (unfinished)”. They are whole and checked; "
        "the rest and the index are missing.");
    const QString mismatchText = QStringLiteral(
        "This PDF can’t be copied exactly: the copy of page 5 didn’t match, so it wasn’t kept. "
        "Quirewell doesn’t save changed drawings.");
    // Taken from the function under test, so the case that uses it checks how the parts are joined
    // and not the wording itself. The dereference relies on a damaged copy having a message.
    const QString damagedText = *AppModel::exactCopyMessage(damaged);
    const auto tooLarge = std::make_exception_ptr(qw::ExactCopyError::tooLarge("x"));
    const QString tooLargeText = QStringLiteral(
        "This PDF is too large to check that its sheets can be copied exactly. Quirewell doesn’t "
        "save drawings it hasn’t checked, so you can read its sheets but not export them.");
    const QString unreadable = QStringLiteral("The plan set couldn’t be read. Check that its file "
                                              "is still there and readable, then open it again.");

    // The expected texts follow one pattern: the cause, then "3 of 10 files were saved" if a
    // folder was kept, or "Nothing was saved." if not. An error that isn't wrapped gets no second
    // part, except a full disk. A cancellation has no cause text, so it yields the kept files
    // alone or no message at all.
    const struct {
        const char* name;
        std::exception_ptr error;
        std::optional<QString> text;
    } cases[] = {
        { "stopped, nothing kept", stopped(cancelled, 0, std::nullopt), std::nullopt },
        { "stopped before the folder", cancelled, std::nullopt },
        { "stopped after 3", stopped(cancelled, 3, folder), kept },
        { "copy error before the folder", mismatch, mismatchText },
        { "copy error after 3", stopped(mismatch, 3, folder), mismatchText + " " + kept },
        { "copy error, nothing kept", stopped(damaged, 0, std::nullopt),
            damagedText + " Nothing was saved." },
        { "too large to check, nothing kept", stopped(tooLarge, 0, std::nullopt),
            tooLargeText + " Nothing was saved." },
        // Our workers together ran out of room even with the copy alone: not the file's size.
        { "room taken after 3", stopped(std::make_exception_ptr(qw::CopierCrowded()), 3, folder),
            kRoomTaken + " " + kept },
        { "room taken before the folder", std::make_exception_ptr(qw::CopierCrowded()),
            kRoomTaken },
        { "copier died after 3",
            stopped(std::make_exception_ptr(qw::ExactCopyError::crashed("x")), 3, folder),
            QStringLiteral("This PDF can’t be copied exactly: the program that checks its copies "
                           "stopped working. Quirewell doesn’t save drawings it hasn’t checked, so "
                           "you can read its sheets but not export them. ")
                + kept },
        { "other error before the folder", denied, kWrittenThere },
        { "other error, nothing kept", stopped(denied, 0, std::nullopt),
            kWrittenThere + " Nothing was saved." },
        { "other error after 3", stopped(denied, 3, folder), kWrittenThere + " " + kept },
        // A full disk says so and how much was kept, even when it refused the first folder.
        { "disk full before the folder", diskFull, full + " Nothing was saved." },
        { "disk full, nothing kept", stopped(diskFull, 0, std::nullopt),
            full + " Nothing was saved." },
        { "disk full after 3", stopped(diskFull, 3, folder), full + " " + kept },
        { "quota used up after 3", stopped(quota, 3, folder), full + " " + kept },
        { "source changed", changed, changedText },
        { "source unreadable", std::make_exception_ptr(SetReader::ReadError(
                                   SetReader::ReadError::Kind::unreadable)),
            unreadable },
        { "source gone while copying", stopped(sourceGone, 3, folder), unreadable + " " + kept },
        // Our time or memory ran out opening it: said as the open says it, not as damage.
        { "source took too long to open", std::make_exception_ptr(SetReader::ReadError(
                                              SetReader::ReadError::Kind::outOfTime)),
            QStringLiteral("This PDF took longer than its time to open, so its sheets can’t be "
                           "read.") },
        { "source needed too much memory to open", std::make_exception_ptr(SetReader::ReadError(
                                                       SetReader::ReadError::Kind::outOfMemory)),
            QStringLiteral("This PDF needed more memory to open than allowed, so its sheets can’t "
                           "be read.") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppModel::exportErrorMessage(c.error, QStringLiteral("/plans/set.pdf")), c.text);
    }
    // exactCopyMessage answers only for exact-copy errors and returns nothing for a stop or a full
    // disk, so callers must check the result before they use it.
    EXPECT_EQ(AppModel::exactCopyMessage(cancelled), std::nullopt);
    EXPECT_EQ(AppModel::exactCopyMessage(diskFull), std::nullopt);
    EXPECT_EQ(*AppModel::exactCopyMessage(std::make_exception_ptr(qw::ExactCopyError::protectedFile())),
        QStringLiteral("This PDF can’t be copied exactly: it’s protected (encrypted). Quirewell "
                       "doesn’t save changed drawings, so you can read its sheets but not export "
                       "them. Ask for an unprotected PDF, or save one from the program that made "
                       "it."));
}

TEST(AppModelExportTest, IndexTextsAndDates)
{
    const IndexLabels labels = AppModel::indexLabels();
    EXPECT_EQ(labels.csvName, QStringLiteral("Sheet Index.csv"));
    EXPECT_EQ(labels.pdfName, QStringLiteral("Sheet Index.pdf"));
    EXPECT_EQ(labels.unfinished, QStringLiteral("unfinished"));
    EXPECT_EQ(labels.summary(QStringLiteral("Tower"), 12, QStringLiteral("Dec 16, 2026")),
        QStringLiteral("Tower · 12 sheets · Dec 16, 2026"));
    const auto names = AppModel::disciplineNames();
    // The count is fixed so that a discipline added or dropped without notice fails here, while
    // the lookups below only sample single entries.
    EXPECT_EQ(names.size(), 27);
    EXPECT_EQ(names.value(QStringLiteral("FP")), QStringLiteral("Fire Protection"));
    EXPECT_EQ(names.value(QString()), QStringLiteral("Unnumbered"));
    EXPECT_EQ(names.value(QStringLiteral("?")), QStringLiteral("Other"));

    // A single-digit day shows that no leading zero is added. The locale is passed in explicitly,
    // so the result doesn't depend on the machine's settings: English puts the month first with a
    // comma, Spanish the day first without one.
    const QDate date(2026, 12, 6);
    EXPECT_EQ(AppModel::abbreviatedDate(date, QLocale(QLocale::English)), QStringLiteral("Dec 6, 2026"));
    EXPECT_EQ(AppModel::abbreviatedDate(date, QLocale(QLocale::Spanish, QLocale::Spain)),
        QStringLiteral("6 dic 2026"));
}
