#include "core/export/SheetExporter.h"

#include "core/export/NamingPreset.h"
#include "core/reading/SetReader.h"
#include "pdf/copy/CopierWorker.h"
#include "pdf/copy/ExactCopyError.h"
#include "platform/worker/WorkerProcess.h"
#include "tests/support/HeavySheets.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/MiniJson.h"
#include "tests/support/PythonCsv.h"
#include "tests/support/RefereeTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace qw;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Everything in a folder, sub-folders included, as sorted relative paths ("/" after a folder).
std::vector<std::string> tree(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

NamingOptions preset(const char* id)
{
    for (const NamingPreset& p : NamingPreset::builtIn())
        if (p.id == QLatin1String(id))
            return p.options;
    ADD_FAILURE() << "no preset " << id;
    return {};
}

// A small set whose page i shows numbers[i] in Helvetica.
std::string fixtureSet(const std::vector<std::string>& numbers)
{
    std::string kids, objects;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string page = std::to_string(10 + 2 * i), content = std::to_string(11 + 2 * i);
        kids += page + " 0 R ";
        objects += page + " 0 obj\n<</Type /Page /Parent 2 0 R /Contents " + content
            + " 0 R>>\nendobj\n" + content + " 0 obj\n<</Length {{len:" + content
            + "}}>>\nstream\nBT /F1 24 Tf 72 700 Td (" + numbers[i]
            + ") Tj ET\nendstream\nendobj\n";
    }
    return "%PDF-1.4\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type /Pages "
           "/Count "
        + std::to_string(numbers.size()) + " /Kids [" + kids
        + "] /MediaBox [0 0 612 792] /Resources <</Font <</F1 3 0 R>>>>>>\nendobj\n3 0 obj\n"
          "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>\nendobj\n"
        + objects + "{{xref}}trailer\n<</Size " + std::to_string(10 + 2 * numbers.size())
        + " /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
}

// What an export threw, in words, for a failure's message.
std::string reasonOf(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ExportStopped& stopped) {
        return "stopped after " + std::to_string(stopped.saved()) + ": "
            + reasonOf(stopped.reason());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "something else";
    }
    return "nothing";
}

const std::vector<std::string> kNumbers { "A-101", "A-102", "S-201", "S-202", "M-301" };

const FileNamer::Context kContext { QStringLiteral("Tower"), 5,
    { { "A", "Architectural" }, { "S", "Structural" } } };

// One export of the fixture set into its own parent folder.
struct Export {
    qwtest::TempDir dir;
    fs::path source = dir / "Tower.pdf";
    fs::path parent = dir / "out";
    ExportPlan plan;

    explicit Export(NamingOptions naming = preset("number-title"))
    {
        qwtest::writeFile(source, qwtest::fixupPdf(fixtureSet(kNumbers)));
        fs::create_directory(parent);
        std::vector<SheetRecord> records;
        for (std::size_t i = 0; i < kNumbers.size(); ++i)
            records.emplace_back(
                int(i), QString::fromStdString(kNumbers[i]), "PLAN", 1, ReadSource::textLayer);
        plan = ExportPlan::make(records, naming, kContext, IndexLabels());
    }

    ExportResult run(const SheetExporter::Stop& stop = {}, bool index = true,
        const QString& name = "Tower - Sheets", const SheetExporter::Progress& progress = {}) const
    {
        return SheetExporter::exportSheets(source, plan, parent, name, "Tower", kContext, index,
            index, IndexLabels(), "Jan 5, 2025", progress, stop);
    }
};

// A source on which our reader and the second parser build gigabytes while copying its one page
// (2 million graphics states): the export ends with the copier's words, and none of it was here.
TEST(SheetExporter, AHostileSourceCostsOnlyTheCopiersWorker)
{
    Export e;
    qwtest::writeFile(e.source, qwtest::hostile::manyGraphicsStatesPdf());
    const std::vector<SheetRecord> records {
        SheetRecord(0, "A-101", "PLAN", 1, ReadSource::textLayer)
    };
    e.plan = ExportPlan::make(records, preset("number-title"), kContext, IndexLabels());
    const qwtest::MemoryGrowth growth;
    try {
        e.run();
        ADD_FAILURE() << "exported";
    } catch (const ExportStopped& stopped) {
        EXPECT_EQ(stopped.saved(), 0);
        try {
            std::rethrow_exception(stopped.reason());
        } catch (const ExactCopyError& error) {
            EXPECT_EQ(error, ExactCopyError::tooLarge("copying it needs far too much memory"));
        }
    }
    EXPECT_LT(growth.bytes(), 100ull << 20);
    EXPECT_TRUE(qwtest::childProcesses("quirewell-copier").empty());
    EXPECT_TRUE(tree(e.parent).empty());
}

// The check of the source opens it through Poppler's worker, which waits for a FIFO until its
// open's bound: the export's stop ends it there, before any copier is asked.
TEST(SheetExporter, StopEndsTheCheckOfTheSourceMidWay)
{
    Export e;
    fs::remove(e.source);
    ASSERT_EQ(::mkfifo(e.source.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const auto stop = [&] { return std::chrono::steady_clock::now() - start > 300ms; };
    EXPECT_THROW(e.run(stop), qw::Cancelled);
    // A guard against a hang only: without the probe the check ran to the open's 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_TRUE(tree(e.parent).empty());
    EXPECT_TRUE(qwtest::childProcesses("quirewell-pages").empty());
}

// A small export of quick copies once started a copier for every thread, most of which never
// got a file: another copier is started only for work that waits longer than opening one takes.
TEST(SheetExporter, CopiersAreStartedOnlyForWorkThatWaits)
{
    Export e;
    std::set<int> copiers;
    std::atomic<bool> done { false };
    std::thread watcher([&] {
        while (!done) {
            for (const qwtest::ChildProcess& p : qwtest::childProcesses("quirewell-copier"))
                copiers.insert(p.pid);
            std::this_thread::sleep_for(2ms);
        }
    });
    const ExportResult result = e.run();
    done = true;
    watcher.join();
    EXPECT_EQ(result.files.size(), kNumbers.size());
    EXPECT_GE(copiers.size(), 1u);
    // Five files of one line each: the first copier makes them all before a second could open,
    // however busy the machine; one more is leeway, the old way started four.
    EXPECT_LE(copiers.size(), 2u);
}

// A source of `sheets` heavy sheets (a second content stream of 16 MB of white space, stored as
// is, on each), its plan, and what one copier of it holds once open and while it copies a sheet.
struct HeavySource {
    qwtest::TempDir dir;
    fs::path source = dir / "Heavy.pdf";
    FileNamer::Context context;
    ExportPlan plan;
    std::uint64_t opening = 0;
    std::uint64_t copying = 0;

    explicit HeavySource(int sheets)
        : context { "Heavy", sheets, {} }
    {
        qwtest::writeHeavySheets(source, sheets, std::size_t(16) << 20);
        std::vector<SheetRecord> records;
        for (int i = 0; i < sheets; ++i)
            records.emplace_back(i, QStringLiteral("A-%1").arg(101 + i), "PLAN", 1,
                ReadSource::textLayer);
        plan = ExportPlan::make(records, preset("number-title"), context, IndexLabels());
        CopierWorker copier(source, {});
        opening = copier.memoryHeld();
        copier.write({ 0 }, dir / "one.pdf", {});
        copying = copier.memoryHeld();
    }
};

// A set of heavy sheets (a second content stream of white space, stored as is, on each): every
// copier holds about the whole file. With the memory all workers share lowered to two and a half
// copiers' worth, copiers once started for every thread and the largest was ended, told as a
// file too large to check; now only as many start as the room holds, and every sheet is written.
// With room for less than one copier, the export says the room was taken, not that the file is
// too large.
TEST(SheetExporter, HeavySheetsAreCopiedWithinTheMemoryAllWorkersShare)
{
    constexpr int kSheets = 8;
    const HeavySource heavy(kSheets);
    const qwtest::TempDir& dir = heavy.dir;
    const fs::path& source = heavy.source;
    const FileNamer::Context& context = heavy.context;
    const ExportPlan& plan = heavy.plan;
    const std::uint64_t opening = heavy.opening;
    std::uint64_t need = heavy.copying;
    ASSERT_GT(need, 16ull << 20);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps what a copier frees for a while (up to 256 MB): later copies hold more.
    need += 256ull << 20;
#endif

    struct Case {
        const char* name;
        std::uint64_t shared;
        bool exports;
    };
    const Case cases[] {
        { "room for two copiers", need * 5 / 2, true },
        { "room for none", opening / 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path parent = dir / c.name;
        fs::create_directory(parent);
        worker::WorkerProcess::setAllWorkersMemory(c.shared);
        std::optional<ExportResult> result;
        std::exception_ptr error;
        try {
            result = SheetExporter::exportSheets(source, plan, parent, "Heavy", "Heavy", context,
                true, false, IndexLabels(), "Jan 5, 2025", {}, {});
        } catch (...) {
            error = std::current_exception();
        }
        worker::WorkerProcess::setAllWorkersMemory(0);
        if (c.exports) {
            ASSERT_TRUE(result) << reasonOf(error);
            EXPECT_EQ(result->files.size(), std::size_t(kSheets));
            for (const fs::path& file : result->files)
                EXPECT_EQ(qwtest::pdfWords(file).size(), 1u) << file;
        } else {
            ASSERT_FALSE(result);
            EXPECT_THROW(std::rethrow_exception(error), CopierCrowded);
            EXPECT_TRUE(tree(parent).empty());
        }
        EXPECT_TRUE(qwtest::childProcesses("quirewell-copier").empty());
    }
}

// Another worker of ours (here an idle copier of the same source) holds memory when the export
// starts: the export's copier fits beside it while it opens, not while it copies, and is ended
// as the largest. That says nothing of the file: once the other work has let go (here, as soon
// as the export's first copier is gone), the sheet is copied again alone, and so is every other.
// (Under the sanitizer a copier grows with each copy, and later copies may meet the same end
// alone: each is then made again in a fresh copier.)
TEST(SheetExporter, ACopyEndedForTheSharedRoomIsMadeAgainAlone)
{
    constexpr int kSheets = 4;
    const HeavySource heavy(kSheets);
    const qwtest::TempDir& dir = heavy.dir;
    const fs::path& source = heavy.source;
    const FileNamer::Context& context = heavy.context;
    const ExportPlan& plan = heavy.plan;
    const std::uint64_t opening = heavy.opening, copying = heavy.copying;
    ASSERT_GT(copying, opening + (16ull << 20));

    auto other = std::make_unique<CopierWorker>(source, [] { return false; });
    const std::vector<qwtest::ChildProcess> before = qwtest::childProcesses("quirewell-copier");
    ASSERT_EQ(before.size(), 1u);
    const int otherPid = before.front().pid;
    std::set<int> seen;
    bool letGo = false;
    // Asked on the export's thread: once a copier of the export has gone, the other work lets go.
    const SheetExporter::Stop stop = [&] {
        std::set<int> now;
        // One ended but not yet reaped holds nothing: gone.
        for (const qwtest::ChildProcess& p : qwtest::childProcesses("quirewell-copier"))
            if (p.pid != otherPid && p.residentKib > 0)
                now.insert(p.pid);
        const bool gone = std::any_of(
            seen.begin(), seen.end(), [&](int pid) { return !now.contains(pid); });
        if (gone && other) {
            other.reset();
            letGo = true;
        }
        seen.insert(now.begin(), now.end());
        return false;
    };
    worker::WorkerProcess::setAllWorkersMemory(other->memoryHeld() + (opening + copying) / 2);
    std::optional<ExportResult> result;
    std::exception_ptr error;
    try {
        result = SheetExporter::exportSheets(source, plan, dir.path(), "Heavy", "Heavy", context,
            false, false, IndexLabels(), "Jan 5, 2025", {}, stop);
    } catch (...) {
        error = std::current_exception();
    }
    worker::WorkerProcess::setAllWorkersMemory(0);
    other.reset();
    ASSERT_TRUE(result) << reasonOf(error);
    EXPECT_TRUE(letGo);  // a copy was ended for the room, and made again
    EXPECT_EQ(result->files.size(), std::size_t(kSheets));
    for (const fs::path& file : result->files)
        EXPECT_EQ(qwtest::pdfWords(file).size(), 1u) << file;
    EXPECT_TRUE(qwtest::childProcesses("quirewell-copier").empty());
}

// Fifteen real sheets: copies long enough that more copiers are usually started while the first
// works (how many depends on the machine); whichever copier made a file, each is its page.
TEST(SheetExporter, ALongerExportGivesEachPlannedPage)
{
    const fs::path source = qwtest::planset("kegonsa-15-rot.pdf");
    std::vector<SheetRecord> records;
    for (int i = 0; i < 15; ++i)
        records.emplace_back(i, QStringLiteral("A-%1").arg(101 + i), "PLAN", 1,
            ReadSource::textLayer);
    const FileNamer::Context context { "kegonsa", 15, {} };
    const ExportPlan plan
        = ExportPlan::make(records, preset("number-title"), context, IndexLabels());
    qwtest::TempDir parent;
    const ExportResult result = SheetExporter::exportSheets(source, plan, parent.path(),
        "kegonsa", "kegonsa", context, false, false, IndexLabels(), "Jan 5, 2025", {}, {});
    ASSERT_EQ(result.files.size(), 15u);
    const auto texts = [](const std::vector<qwtest::RefereeWord>& words) {
        std::string text;
        for (const qwtest::RefereeWord& word : words)
            text += word.text + " ";
        return text;
    };
    const auto sourceWords = qwtest::pdfWords(source);
    ASSERT_EQ(sourceWords.size(), 15u);
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const auto words = qwtest::pdfWords(result.files[i]);
        ASSERT_EQ(words.size(), 1u) << i;
        EXPECT_EQ(texts(words[0]), texts(sourceWords[i])) << i;
    }
}

TEST(SheetExporter, FolderIsNamedFreely)
{
    struct Case {
        const char* name;
        QString wanted;
        std::vector<std::string> present;
        std::string folder;
    };
    const Case cases[] = {
        { "free", "Tower - Sheets", {}, "Tower - Sheets" },
        { "taken and unfinished", "Tower - Sheets",
            { "Tower - Sheets/", "Tower - Sheets 2 (unfinished)/" }, "Tower - Sheets 3" },
        { "a file takes the working name", "Tower - Sheets", { "Tower - Sheets (unfinished)" },
            "Tower - Sheets 2" },
        { "nothing left after sanitizing", "?*", {}, "Sheets" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Export e;
        for (const std::string& name : c.present) {
            if (name.back() == '/')
                fs::create_directory(e.parent / name.substr(0, name.size() - 1));
            else
                qwtest::writeFile(e.parent / name, "x");
        }
        const ExportResult result = e.run({}, false, c.wanted);

        EXPECT_EQ(result.folder, e.parent / c.folder);
        EXPECT_FALSE(result.indexCSV);
        EXPECT_FALSE(result.indexPDF);
        ASSERT_EQ(result.files.size(), 5u);
        EXPECT_EQ(result.files[2], e.parent / c.folder / "S-201 - PLAN.pdf");
        // Only the sheet files, and nothing else anywhere in the parent.
        std::vector<std::string> expected = c.present;
        for (const ExportPlan::Item& item : e.plan.items)
            expected.push_back(c.folder + "/" + item.path.toStdString());
        expected.push_back(c.folder + "/");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tree(e.parent), expected);
    }
}

TEST(SheetExporter, DisciplineFoldersAndIndexFiles)
{
    const Export e(preset("discipline-folders"));
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    const ExportResult result = e.run({}, true, "Tower - Sheets",
        [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
    const fs::path folder = e.parent / "Tower - Sheets";
    EXPECT_EQ(tree(e.parent),
        (std::vector<std::string> { "Tower - Sheets/", "Tower - Sheets/A - Architectural/",
            "Tower - Sheets/A - Architectural/A-101 - PLAN.pdf",
            "Tower - Sheets/A - Architectural/A-102 - PLAN.pdf", "Tower - Sheets/M - Other/",
            "Tower - Sheets/M - Other/M-301 - PLAN.pdf", "Tower - Sheets/S - Structural/",
            "Tower - Sheets/S - Structural/S-201 - PLAN.pdf",
            "Tower - Sheets/S - Structural/S-202 - PLAN.pdf", "Tower - Sheets/Sheet Index.csv",
            "Tower - Sheets/Sheet Index.pdf" }));
    EXPECT_EQ(result.indexCSV, folder / "Sheet Index.csv");
    EXPECT_EQ(result.indexPDF, folder / "Sheet Index.pdf");
    EXPECT_EQ(result.files.front(), folder / "A - Architectural/A-101 - PLAN.pdf");
    EXPECT_EQ(progress,
        (std::vector<std::pair<std::int64_t, std::int64_t>> {
            { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 5, 5 } }));
    const auto rows = qwtest::readCsvWithPython(folder / "Sheet Index.csv");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3],
        (std::vector<std::string> {
            "S-201", "PLAN", "Structural", "3", "S - Structural/S-201 - PLAN.pdf" }));
    EXPECT_EQ(qwtest::pdfPages(folder / "Sheet Index.pdf").size(), 1u);
}

// Stops and failures once the working folder exists.
TEST(SheetExporter, StoppedExportKeepsOnlyWholeFiles)
{
    const std::string working = "Tower - Sheets (unfinished)";
    struct Case {
        const char* name;
        NamingOptions naming;
        int stopAfter;  // files done before stop answers true; -1 never
        int badPage;  // item whose page is made one the set lacks; -1 none
        std::int64_t saved;
        bool cancelled;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        { "stop before the first file", preset("number-title"), 0, -1, 0, true, {} },
        { "stop after two of five files", preset("number-title"), 2, -1, 2, true,
            { working + "/", working + "/A-101 - PLAN.pdf", working + "/A-102 - PLAN.pdf" } },
        { "first file fails in its sub-folder", preset("discipline-folders"), -1, 0, 0, false, {} },
        { "third file fails", preset("number-title"), -1, 2, 2, false,
            { working + "/", working + "/A-101 - PLAN.pdf", working + "/A-102 - PLAN.pdf" } },
        // Copies are made ahead on several threads when the machine has the cores: the folder
        // must still look as after a one-at-a-time export, with no sub-folder made for later
        // items, while the failing item keeps the sub-folder it was given.
        { "stop after two files in sub-folders", preset("discipline-folders"), 2, -1, 2, true,
            { working + "/", working + "/A - Architectural/",
                working + "/A - Architectural/A-101 - PLAN.pdf",
                working + "/A - Architectural/A-102 - PLAN.pdf" } },
        { "third file fails in its sub-folder", preset("discipline-folders"), -1, 2, 2, false,
            { working + "/", working + "/A - Architectural/",
                working + "/A - Architectural/A-101 - PLAN.pdf",
                working + "/A - Architectural/A-102 - PLAN.pdf", working + "/S - Structural/" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Export e(c.naming);
        if (c.badPage >= 0)
            e.plan.items[std::size_t(c.badPage)].pages = { 99 };
        std::int64_t done = 0;
        // Asked by the copier while it opens the set too: stop only once the export is under way.
        const auto stop = [&] {
            return c.stopAfter >= 0 && fs::exists(e.parent / working) && done >= c.stopAfter;
        };
        try {
            e.run(stop, true, "Tower - Sheets", [&](std::int64_t k, std::int64_t) { done = k; });
            ADD_FAILURE() << "no stop";
        } catch (const ExportStopped& s) {
            EXPECT_EQ(s.saved(), c.saved);
            EXPECT_EQ(s.total(), 5);
            EXPECT_EQ(s.wasCancelled(), c.cancelled);
            EXPECT_EQ(s.folder(),
                c.saved > 0 ? std::optional<fs::path>(e.parent / working) : std::nullopt);
            if (!c.cancelled) {
                EXPECT_THROW(std::rethrow_exception(s.reason()), qw::ExactCopyError);
            }
        }
        EXPECT_EQ(tree(e.parent), c.left);
    }
}

TEST(SheetExporter, IndexFileThatCantBeWrittenStopsTheExport)
{
    Export e;
    e.plan.items[4].path = "Sheet Index.pdf";  // takes the printable index's name
    try {
        e.run();
        ADD_FAILURE() << "no stop";
    } catch (const ExportStopped& s) {
        EXPECT_EQ(s.saved(), 5);
        EXPECT_FALSE(s.wasCancelled());
        try {
            std::rethrow_exception(s.reason());
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::file_exists);
        }
    }
    // The sheet files and the CSV stay in the unfinished folder; the sheet file was not replaced.
    const fs::path working = e.parent / "Tower - Sheets (unfinished)";
    EXPECT_EQ(tree(e.parent).size(), 7u);
    EXPECT_TRUE(fs::exists(working / "Sheet Index.csv"));
    EXPECT_EQ(qwtest::pdfPages(working / "Sheet Index.pdf").size(), 1u);
    EXPECT_NE(qwtest::readFile(working / "Sheet Index.pdf").find("M-301"), std::string::npos);
}

// With no sheet file saved, even the index files this export wrote go: nothing is left unreported.
TEST(SheetExporter, PlanWithoutFilesThatFailsLeavesNothing)
{
    Export e;
    e.plan = ExportPlan();
    IndexLabels labels;
    labels.pdfName = labels.csvName;  // the second index file can't be written
    try {
        SheetExporter::exportSheets(e.source, e.plan, e.parent, "Tower - Sheets", "Tower", kContext,
            true, true, labels, "today", {}, {});
        ADD_FAILURE() << "no stop";
    } catch (const ExportStopped& s) {
        EXPECT_EQ(s.saved(), 0);
        EXPECT_EQ(s.total(), 0);
        EXPECT_FALSE(s.folder());
    }
    EXPECT_TRUE(tree(e.parent).empty());
}

// Refused before anything is made: the parent folder stays empty.
TEST(SheetExporter, RefusedSourcesAndPlansLeaveNothing)
{
    enum class Expect { unreadable, locked, protectedFile, badPath };
    struct Case {
        const char* name;
        std::vector<std::string> qpdfArgs;  // how the fixture is rewritten; empty keeps it
        bool garbage;
        QString path;  // the first item's path, when not empty
        Expect expect;
    };
    const Case cases[] = {
        { "not a pdf", {}, true, {}, Expect::unreadable },
        { "needs a password", { "--encrypt", "user", "owner", "256", "--" }, false, {},
            Expect::locked },
        { "encrypted, opens without a password", { "--encrypt", "", "owner", "256", "--" }, false,
            {}, Expect::protectedFile },
        { "climbs out", {}, false, "../A-101.pdf", Expect::badPath },
        { "absolute", {}, false, "/tmp/A-101.pdf", Expect::badPath },
        { "two folders deep", {}, false, "A/B/A-101.pdf", Expect::badPath },
        { "no file name", {}, false, "A/", Expect::badPath },
        { "dot folder", {}, false, "./A-101.pdf", Expect::badPath },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Export e;
        if (c.garbage)
            qwtest::writeFile(e.source, "this is no PDF");
        if (!c.qpdfArgs.empty()) {
            std::vector<std::string> args = c.qpdfArgs;
            const fs::path plain = e.dir / "plain.pdf";
            fs::rename(e.source, plain);
            args.push_back(plain.string());
            args.push_back(e.source.string());
            ASSERT_EQ(qwtest::run("qpdf", args).exitCode, 0);
        }
        if (!c.path.isEmpty())
            e.plan.items[0].path = c.path;
        try {
            e.run();
            ADD_FAILURE() << "exported";
        } catch (const SetReader::ReadError& error) {
            EXPECT_EQ(error.kind(),
                c.expect == Expect::locked ? SetReader::ReadError::Kind::locked
                                           : SetReader::ReadError::Kind::unreadable);
            EXPECT_TRUE(c.expect == Expect::locked || c.expect == Expect::unreadable);
        } catch (const qw::ExactCopyError& error) {
            EXPECT_EQ(c.expect, Expect::protectedFile);
            EXPECT_EQ(error.kind(), qw::ExactCopyError::Kind::protected_);
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(c.expect, Expect::badPath);
            EXPECT_EQ(error.code(), std::errc::invalid_argument);
        }
        EXPECT_TRUE(tree(e.parent).empty());
    }
}

TEST(SheetExporter, SetAndCopierMustCountTheSamePages)
{
    // The page tree's /Count claims three pages over five leaves: the set is the five pages the
    // tree holds (Poppler makes three), as the copier's reader counts them, so it exports.
    Export e;
    std::string bytes = fixtureSet(kNumbers);
    bytes.replace(bytes.find("/Count 5"), 8, "/Count 3");
    qwtest::writeFile(e.source, qwtest::fixupPdf(bytes));
    EXPECT_NO_THROW(e.run());
    EXPECT_FALSE(tree(e.parent).empty());

    // The open-time form of the check: a copier counting otherwise is refused.
    EXPECT_NO_THROW(SheetExporter::checkPageCounts(e.source, 5));
    EXPECT_THROW(SheetExporter::checkPageCounts(e.source, 3), qw::ExactCopyError);
    Export fine;
    EXPECT_NO_THROW(SheetExporter::checkPageCounts(fine.source, 5));
    EXPECT_THROW(SheetExporter::checkPageCounts(fine.source, 6), qw::ExactCopyError);
    EXPECT_THROW(SheetExporter::checkPageCounts(e.dir / "missing.pdf", 5), SetReader::ReadError);
}

// A real plan set, end to end: exact single-page copies, both index files, the source unchanged.
TEST(SheetExporter, RealSetExportsCompletely)
{
    const fs::path source = qwtest::planset("qed-6.pdf");
    const qwtest::Json truth
        = qwtest::parseJson(qwtest::readFile(qwtest::planset("qed-6.truth.json")));
    std::vector<SheetRecord> records;
    for (const qwtest::Json& page : truth["pages"].array)
        records.emplace_back(int(page["page"].number),
            QString::fromStdString(page["number"].string),
            QString::fromStdString(page["title"].string), 1, ReadSource::textLayer);
    records[3].include = false;
    const FileNamer::Context context { "qed-6", std::int64_t(records.size()),
        { { "A", "Architectural" } } };
    const ExportPlan plan
        = ExportPlan::make(records, preset("number-title"), context, IndexLabels());
    ASSERT_EQ(plan.items.size(), 5u);

    const std::string before = qwtest::readFile(source);
    qwtest::TempDir parent;
    const ExportResult result = SheetExporter::exportSheets(source, plan, parent.path(),
        "qed-6 - Sheets", "qed-6", context, true, true, IndexLabels(), "Jan 5, 2025", {},
        [] { return false; });
    EXPECT_EQ(qwtest::readFile(source), before);

    const fs::path folder = parent / "qed-6 - Sheets";
    EXPECT_EQ(result.folder, folder);
    std::vector<std::string> expected { "qed-6 - Sheets/", "qed-6 - Sheets/Sheet Index.csv",
        "qed-6 - Sheets/Sheet Index.pdf" };
    for (const ExportPlan::Item& item : plan.items)
        expected.push_back("qed-6 - Sheets/" + item.path.toStdString());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(parent.path()), expected);

    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const fs::path& file = result.files[i];
        const qwtest::RunResult check = qwtest::run("qpdf", { "--check", file.string() });
        EXPECT_EQ(check.exitCode, 0) << file << check.out << check.err;
        EXPECT_EQ(qwtest::pdfPages(file).size(), 1u) << file;
        const qwtest::RunResult text = qwtest::run("pdftotext", { file.string(), "-" });
        EXPECT_NE(text.out.find(plan.sheets[i].number.toStdString()), std::string::npos) << file;
    }

    const std::string csv = qwtest::readFile(*result.indexCSV);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    // Six line feeds, each in a CR LF, the last one ending the file.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);
    EXPECT_EQ(csv.size() - 2, csv.rfind("\r\n"));
    std::size_t crlf = 0;
    for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        ++crlf;
    EXPECT_EQ(crlf, 6u);
    const auto rows = qwtest::readCsvWithPython(*result.indexCSV);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0],
        (std::vector<std::string> {
            "Sheet Number", "Sheet Title", "Discipline", "Source Page", "File" }));
    const std::vector<std::string> pages { "1", "2", "3", "5", "6" };
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r][0], plan.sheets[r - 1].number.toStdString());
        EXPECT_EQ(rows[r][3], pages[r - 1]);
        EXPECT_TRUE(fs::is_regular_file(folder / rows[r][4])) << rows[r][4];
    }

    // Again, one sheet is enough: the first folder is taken, and the source is still untouched.
    std::vector<SheetRecord> one = records;
    for (std::size_t i = 1; i < one.size(); ++i)
        one[i].include = false;
    const ExportResult again = SheetExporter::exportSheets(source,
        ExportPlan::make(one, preset("number-title"), context, IndexLabels()), parent.path(),
        "qed-6 - Sheets", "qed-6", context, false, false, IndexLabels(), "Jan 5, 2025", {},
        [] { return false; });
    EXPECT_EQ(again.folder, parent / "qed-6 - Sheets 2");
    EXPECT_EQ(again.files.size(), 1u);
    EXPECT_EQ(qwtest::readFile(source), before);
}

}  // namespace
