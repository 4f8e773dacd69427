#include "platform/qpdf/CopyFolder.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qw {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path)
{
    std::ofstream(path) << "x";
}

// When the process started, as its folder names it.
std::string startOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    return field;
}

// A process id no process holds now: a child that has ended and been reaped.
pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(CopyFolder, IsNamedForThisProcessAndLeavesNothingOfOurs)
{
    qwtest::TempDir dir;
    std::string path;
    {
        const SecondWorker::CopyFolder folder(dir.path().string());
        path = folder.path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::path(path).parent_path(), dir.path());
        EXPECT_EQ(fs::path(path).filename().string().rfind(
                      "quirewell-" + std::to_string(::getpid()) + "-" + startOf(::getpid()) + "-",
                      0),
            0u)
            << path;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        put(fs::path(path) / "formless-0.pdf");
        put(fs::path(path) / "formless-17.pdf");
    }
    EXPECT_FALSE(fs::exists(path));

    // Whatever is not ours stays, and the folder with it.
    {
        const SecondWorker::CopyFolder folder(dir.path().string());
        path = folder.path();
        put(fs::path(path) / "formless-0.pdf");
        put(fs::path(path) / "notes.txt");
    }
    EXPECT_FALSE(fs::exists(fs::path(path) / "formless-0.pdf"));
    EXPECT_TRUE(fs::exists(fs::path(path) / "notes.txt"));
}

// At start, the folders of processes gone are removed; those of live processes, and whatever is
// not ours, stay.
TEST(CopyFolder, ALaterStartRemovesOnlyWhatGoneProcessesLeft)
{
    qwtest::TempDir dir;
    const auto folder = [&](const std::string& name, std::initializer_list<const char*> files) {
        fs::create_directory(dir / name);
        for (const char* file : files)
            put(dir / name / file);
        return dir / name;
    };
    QProcess live;
    live.start(QStringLiteral("sleep"), { QStringLiteral("60") });
    ASSERT_TRUE(live.waitForStarted());
    const std::string livePid = std::to_string(live.processId());
    const std::string gone = std::to_string(goneProcess());
    const std::string self = std::to_string(::getpid());
    const std::string selfStart = startOf(::getpid());
    const std::string reusedStart = std::to_string(std::stoull(selfStart) + 1);

    const struct {
        std::string name;
        std::initializer_list<const char*> files;
        bool stays;
    } rows[] = {
        { "quirewell-" + gone + "-12345-aB3dE6", { "formless-0.pdf" }, false },
        { "quirewell-" + gone + "-12345-aB3dE7", {}, false },
        // Its id is another process's now.
        { "quirewell-" + self + "-" + reusedStart + "-aB3dE6", { "formless-3.pdf" }, false },
        { "quirewell-" + self + "-" + selfStart + "-aB3dE6", { "formless-0.pdf" }, true },
        { "quirewell-" + livePid + "-" + startOf(live.processId()) + "-aB3dE6",
            { "formless-0.pdf" }, true },
        { "quirewell-" + livePid + "-0-aB3dE6", { "formless-0.pdf" }, true },
        // Not named as ours.
        { "quirewell-aB3dE6", { "formless-0.pdf" }, true },
        { "quirewell-" + gone + "-12345-aB3dE6x", { "formless-0.pdf" }, true },
        { "quirewell-" + gone + "-aB3dE6", { "formless-0.pdf" }, true },
    };
    for (const auto& row : rows)
        folder(row.name, row.files);
    // A gone process's folder holding something else: our copies go, the rest and the folder
    // stay.
    const fs::path shared
        = folder("quirewell-" + gone + "-12345-zzzzzz", { "formless-1.pdf", "formless-x.pdf" });
    // A link named as ours leads nowhere it is followed.
    const fs::path target = folder("elsewhere", { "formless-0.pdf" });
    fs::create_directory_symlink(target, dir / ("quirewell-" + gone + "-12345-linked"));

    SecondWorker::removeLeftCopies(dir.path().string());

    for (const auto& row : rows) {
        EXPECT_EQ(fs::exists(dir / row.name), row.stays) << row.name;
        for (const char* file : row.files)
            EXPECT_EQ(fs::exists(dir / row.name / file), row.stays) << row.name << "/" << file;
    }
    EXPECT_FALSE(fs::exists(shared / "formless-1.pdf"));
    EXPECT_TRUE(fs::exists(shared / "formless-x.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir / ("quirewell-" + gone + "-12345-linked")));
    EXPECT_TRUE(fs::exists(target / "formless-0.pdf"));
    live.kill();
    live.waitForFinished();
}

}  // namespace
}  // namespace qw
