// Every small hostile file of ours, read as a set and copied page by page as an export would:
// each must end, within its time, in success or in its own phrase, never in a hang or a crash.
// The text fixtures live in the hostile/ folder beside this file (offsets filled in when the test
// runs); the binary ones are made here.
#include "core/export/SheetExporter.h"
#include "core/reading/SetReader.h"
#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopier.h"
#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>

using namespace qw;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long one file may take for its read and its copy together, sanitizers included. Limits
// inside the read are far smaller; this only tells a hang from slow work.
constexpr auto kFileLimit = 60s;

struct Expected {
    std::string read;  // "ok" or the read error's text
    std::string copy;  // "ok" or the copier's (or page-count check's) phrase
};

// "% read: ..." and "% copy: ..." lines at the top of a fixture.
Expected expectedOf(const std::string& text)
{
    Expected e;
    auto field = [&](const std::string& key) {
        const auto at = text.find("\n% " + key + ": ");
        if (at == std::string::npos)
            return std::string("(not given)");
        const auto from = at + key.size() + 5;
        return text.substr(from, text.find('\n', from) - from);
    };
    e.read = field("read");
    e.copy = field("copy");
    return e;
}

std::string readOutcome(const fs::path& path)
{
    SetReader::Options options(false, OCRMode::raw);
    options.workers = 2;
    options.pageTimeLimit = 1500ms;
    const TitleBlockRegion region(NormRect(0.5, 0.5, 0.5, 0.5), 612, 792);
    try {
        SetReader::readSet(QString::fromStdString(path.string()), region, options, {}, {});
        return "ok";
    } catch (const SetReader::ReadError& e) {
        return e.what();
    }
}

std::string copyOutcome(const fs::path& path, const fs::path& out)
{
    try {
        qw::PageCopier copier(path, [] { return false; });
        SheetExporter::checkPageCounts(path, copier.pageCount());
        std::vector<int> pages(static_cast<std::size_t>(copier.pageCount()));
        std::iota(pages.begin(), pages.end(), 0);
        copier.write(pages, out, [] { return false; });
        return "ok";
    } catch (const qw::ExactCopyError& e) {
        return e.what();
    } catch (const SetReader::ReadError& e) {
        return e.what();
    }
}

// Runs `work` on its own thread; false when it hasn't ended within `limit` (the thread is then
// left to end, or the process with it).
bool endsWithin(std::chrono::seconds limit, const std::function<void()>& work)
{
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    std::thread([state, done, work] {
        work();
        std::lock_guard lock(state->first);
        *done = true;
        state->second.notify_all();
    }).detach();
    std::unique_lock lock(state->first);
    return state->second.wait_for(lock, limit, [&] { return *done; });
}

TEST(HostileFiles, EachEndsInSuccessOrItsPhrase)
{
    qwtest::TempDir dir;
    std::vector<std::pair<std::string, Expected>> files;
    const fs::path folder = fs::path(QW_HOSTILE_DIR);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string text = qwtest::readFile(entry.path());
        const std::string name = entry.path().stem().string();  // "x.pdf"
        qwtest::writeFile(dir / name, qwtest::fixupPdf(text));
        files.emplace_back(name, expectedOf(text));
    }
    ASSERT_GE(files.size(), 6u) << folder;

    // The binary ones.
    const std::pair<std::string, std::pair<std::string, Expected>> made[] = {
        { qwtest::hostile::fieldTreePdf(40), { "form-kids-2-to-the-40.pdf", { "ok", "ok" } } },
        { qwtest::hostile::contentBombPdf(50, 20), { "content-bomb.pdf", { "ok", "ok" } } },
        { qwtest::hostile::syncFlushedFormPdf(),
            { "sync-flushed-appearance.pdf", { "ok", "ok" } } },
    };
    for (const auto& [bytes, file] : made) {
        qwtest::writeFile(dir / file.first, bytes);
        files.push_back(file);
    }

    for (const auto& [name, expected] : files) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        auto read = std::make_shared<std::string>();
        auto copy = std::make_shared<std::string>();
        const fs::path out = dir / (name + ".copy.pdf");
        const bool ended = endsWithin(kFileLimit, [=] {
            *read = readOutcome(path);
            *copy = copyOutcome(path, out);
        });
        ASSERT_TRUE(ended) << "still running after " << kFileLimit.count() << " s";
        EXPECT_EQ(*read, expected.read);
        EXPECT_EQ(*copy, expected.copy);
        EXPECT_EQ(fs::exists(out), expected.copy == "ok");
    }
}

}  // namespace
