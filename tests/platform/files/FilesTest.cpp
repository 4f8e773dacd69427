/*
 * Checks the file operations against a real temporary folder: creating, moving, removing and
 * reading, with most attention to what must be refused. Each test makes its own TempDir, runs an
 * operation, then reads the files back to show that a refusal left them unchanged. Errors are
 * compared as codes through errorOf, which turns a thrown filesystem_error into a value. Mapped
 * and buffered reads, and the two ways of moving a file, are held to the same results.
 */
#include "platform/files/Files.h"

#include "platform/files/FileIdentity.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace qw::files {
namespace {

namespace fs = std::filesystem;

// The first term repeats every 256 bytes (0, 131, 6, ...), and the second shifts it by one after
// each 977 bytes. Blocks at different offsets therefore differ, and a chunk that is lost, doubled
// or swapped shows up in a comparison.
std::string patterned(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    return text;
}

// An empty code means nothing was thrown. Exceptions of other types pass through and fail the
// test, so a wrong exception type isn't mistaken for success.
template <typename F> std::error_code errorOf(F&& f)
{
    try {
        f();
    } catch (const fs::filesystem_error& e) {
        return e.code();
    }
    return {};
}

TEST(NewFileTest, WritesEveryByteThroughTheBufferAndClosesDurably)
{
    qwtest::TempDir dir;
    const std::string small = "%PDF-1.7\n", large = patterned(600 * 1024);
    NewFile file = NewFile::create(dir / "out.pdf");
    file.write(small);
    file.write(large);  // larger than the buffer: goes straight through after a flush
    file.write(small);
    // The position counts bytes accepted, whether buffered or written: 2 * 9 + 614400 = 614418.
    EXPECT_EQ(file.position(), 2 * small.size() + large.size());
    file.close();
    // A second close must do nothing, while a write after closing must throw instead of losing the
    // bytes.
    file.close();
    EXPECT_EQ(qwtest::readFile(dir / "out.pdf"), small + large + small);
    EXPECT_THROW(file.write(small), fs::filesystem_error);
}

TEST(NewFileTest, RefusesAnExistingNameAndPlantedLinks)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "taken.pdf", "original");
    // The target doesn't exist. A create that followed the link would succeed and make "victim",
    // which is why its absence is checked below.
    fs::create_symlink(dir / "victim", dir / "dangling.pdf");
    fs::create_symlink(dir / "taken.pdf", dir / "link.pdf");
    for (const char* name : { "taken.pdf", "dangling.pdf", "link.pdf" })
        EXPECT_EQ(errorOf([&] { NewFile::create(dir / name); }), std::errc::file_exists) << name;
    EXPECT_EQ(qwtest::readFile(dir / "taken.pdf"), "original");
    EXPECT_FALSE(nameExists(dir / "victim"));
    EXPECT_EQ(errorOf([&] { writeNewFile(dir / "taken.pdf", {}); }), std::errc::file_exists);
}

TEST(MoveNoReplaceTest, RefusesATakenNameAndLeavesBothFilesAlone)
{
    using Move = void (*)(const fs::path&, const fs::path&);
    // Both ways of moving have the same signature and run through the same steps. Calling
    // moveByLink directly covers it even where a rename would do the job.
    const struct {
        const char* name;
        Move move;
    } moves[] = { { "rename", moveNoReplace }, { "link then unlink", detail::moveByLink } };
    for (const auto& m : moves) {
        qwtest::TempDir dir;
        qwtest::writeFile(dir / "a.part", "new copy");
        qwtest::writeFile(dir / "a.pdf", "earlier file");
        EXPECT_EQ(errorOf([&] { m.move(dir / "a.part", dir / "a.pdf"); }), std::errc::file_exists)
            << m.name;
        // After a refusal both files must still hold their own bytes: the source isn't consumed
        // and the target isn't replaced.
        EXPECT_EQ(qwtest::readFile(dir / "a.part"), "new copy") << m.name;
        EXPECT_EQ(qwtest::readFile(dir / "a.pdf"), "earlier file") << m.name;

        m.move(dir / "a.part", dir / "b.pdf");
        EXPECT_FALSE(nameExists(dir / "a.part")) << m.name;
        EXPECT_EQ(qwtest::readFile(dir / "b.pdf"), "new copy") << m.name;
    }
}

TEST(MoveNoReplaceTest, MovesAFolderButNotOntoAnEmptyOne)
{
    qwtest::TempDir dir;
    makeFolder(dir / "work (unfinished)");
    qwtest::writeFile(dir / "work (unfinished)" / "A-101.pdf", "sheet");
    makeFolder(dir / "taken");
    // A plain POSIX rename replaces an empty folder without complaint, so an empty target is the
    // case that shows the move really refuses a taken name.
    EXPECT_EQ(errorOf([&] { moveNoReplace(dir / "work (unfinished)", dir / "taken"); }),
        std::errc::file_exists);
    moveNoReplace(dir / "work (unfinished)", dir / "work");
    EXPECT_EQ(qwtest::readFile(dir / "work" / "A-101.pdf"), "sheet");
}

TEST(FoldersTest, MakeFolderIsExclusiveAndRemovalOnlyTakesEmptyFolders)
{
    qwtest::TempDir dir;
    makeFolder(dir / "out");
    EXPECT_EQ(errorOf([&] { makeFolder(dir / "out"); }), std::errc::file_exists);
    // makeFolder creates one level and fails if the parent is missing; makeFolders below creates
    // the whole chain.
    EXPECT_EQ(errorOf([&] { makeFolder(dir / "missing" / "out"); }),
        std::errc::no_such_file_or_directory);
    makeFolders(dir / "out" / "A" / "B");
    qwtest::writeFile(dir / "out" / "A" / "keep.pdf", "keep");

    // A folder with something in it is an ordinary "no", returned as false. A path that isn't a
    // folder is an error and throws, as the check on keep.pdf shows.
    EXPECT_FALSE(removeFolderIfEmpty(dir / "out" / "A"));
    EXPECT_EQ(qwtest::readFile(dir / "out" / "A" / "keep.pdf"), "keep");
    EXPECT_TRUE(removeFolderIfEmpty(dir / "out" / "A" / "B"));
    EXPECT_FALSE(nameExists(dir / "out" / "A" / "B"));
    EXPECT_EQ(errorOf([&] { removeFolderIfEmpty(dir / "out" / "A" / "keep.pdf"); }),
        std::errc::not_a_directory);
    EXPECT_EQ(errorOf([&] { removeFile(dir / "out" / "A"); }), std::errc::is_a_directory);
    removeFile(dir / "out" / "A" / "keep.pdf");
    EXPECT_FALSE(nameExists(dir / "out" / "A" / "keep.pdf"));
}

TEST(FoldersTest, NameExistsSeesDanglingLinksWithoutFollowingThem)
{
    qwtest::TempDir dir;
    fs::create_symlink(dir / "nowhere", dir / "link");
    EXPECT_TRUE(nameExists(dir / "link"));
    EXPECT_FALSE(nameExists(dir / "nowhere"));
    qwtest::writeFile(dir / "file", "x");
    // Looking below a regular file makes the system report "not a directory" rather than "no such
    // file". That too must count as absent and not throw.
    EXPECT_FALSE(nameExists(dir / "file" / "below"));
}

TEST(FileBytesTest, MappedAndReadFilesHoldTheSameBytes)
{
    qwtest::TempDir dir;
    // This is 196625 bytes, 17 past a 64 KiB boundary, so the last piece is a short one.
    const std::string content = patterned(3 * 65536 + 17);
    qwtest::writeFile(dir / "f.pdf", content);
    // The second argument is the size above which a file is mapped. 196625 is above 1000, so this
    // one is mapped; the next call passes the exact size, which isn't above itself, so the file is
    // read.
    const auto mapped = FileBytes::read(dir / "f.pdf", 1000);
    const auto read = FileBytes::read(dir / "f.pdf", content.size());  // not above: read
    EXPECT_TRUE(mapped->mapped());
    EXPECT_FALSE(read->mapped());
    const std::string a(reinterpret_cast<const char*>(mapped->data()), mapped->size());
    const std::string b(reinterpret_cast<const char*>(read->data()), read->size());
    EXPECT_EQ(a, content);
    EXPECT_EQ(b, content);

    // A large file read (not mapped) lands in a buffer of its own kind, which ends mid-page.
    const std::string large = patterned(4 * 1024 * 1024 + 4097);
    qwtest::writeFile(dir / "large.pdf", large);
    const auto readLarge = FileBytes::read(dir / "large.pdf", large.size());
    EXPECT_FALSE(readLarge->mapped());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(readLarge->data()), readLarge->size()),
        large);

    qwtest::writeFile(dir / "empty", "");
    // The system refuses a mapping of length zero, so an empty file has to come back as a valid
    // object of size 0, not as an error.
    const auto empty = FileBytes::read(dir / "empty", 0);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(errorOf([&] { FileBytes::read(dir / "missing", 0); }),
        std::errc::no_such_file_or_directory);
    EXPECT_EQ(errorOf([&] { FileBytes::read(dir.path(), 0); }), std::errc::is_a_directory);
}

// A FIFO would hold open() until a writer comes, and a device or a link to one may never end:
// only a regular file is opened, and the rest are refused at once, before and without opening.
TEST(FileBytesTest, OnlyRegularFilesAreOpened)
{
    qwtest::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "set.pdf").c_str(), 0600), 0);
    // Opening this link would succeed and reading it would never reach an end, so the refusal has
    // to rest on the kind of the link's target.
    fs::create_symlink("/dev/zero", dir / "zero.pdf");
    fs::create_symlink(dir / "set.pdf", dir / "fifo link.pdf");
    fs::create_directory(dir / "folder.pdf");
    struct Case {
        const char* name;
        std::error_code code;
    };
    // A folder keeps its own code, while the FIFO, the device and the link share another.
    // namesNoRegularFile must accept both codes.
    const Case cases[] = {
        { "set.pdf", notRegularFile() },
        { "zero.pdf", notRegularFile() },
        { "fifo link.pdf", notRegularFile() },
        { "folder.pdf", std::make_error_code(std::errc::is_a_directory) },
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        // Three entry points must give the same refusal: reading whole, reading in pieces, and
        // asking for a regular file's identity.
        EXPECT_EQ(errorOf([&] { FileBytes::read(path, 0); }), c.code);
        EXPECT_EQ(errorOf([&] { FileReader reader(path); }), c.code);
        EXPECT_EQ(errorOf([&] { regularFileIdentity(path); }), c.code);
        EXPECT_TRUE(namesNoRegularFile(c.code));
        // Looking at one opens nothing.
        EXPECT_EQ(errorOf([&] { fileIdentity(path); }), std::error_code());
    }
    // A guard against a hang only: each refusal is a look at the file, no wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A link to a regular file is that file.
    qwtest::writeFile(dir / "real.pdf", "%PDF-1.7\n");
    fs::create_symlink(dir / "real.pdf", dir / "link.pdf");
    EXPECT_EQ(FileBytes::read(dir / "link.pdf", 0)->size(), 9u);
    EXPECT_EQ(FileReader(dir / "link.pdf").size(), 9u);
    // A missing file is a different answer from a file of the wrong kind, and callers can tell
    // them apart.
    EXPECT_FALSE(namesNoRegularFile(std::make_error_code(std::errc::no_such_file_or_directory)));
}

TEST(FileReaderTest, ReadsInPiecesToTheEnd)
{
    qwtest::TempDir dir;
    const std::string content = patterned(10000);
    qwtest::writeFile(dir / "f", content);
    FileReader reader(dir / "f");
    std::string back;
    std::uint8_t piece[4096];
    // The 10000 bytes fill two pieces of 4096 and leave 1808. The loop relies on nothing but 0
    // meaning the end, so shorter reads would be handled as well.
    while (const std::size_t n = reader.read(piece))
        back.append(reinterpret_cast<const char*>(piece), n);
    EXPECT_EQ(back, content);
    EXPECT_THROW(FileReader(dir / "missing"), fs::filesystem_error);
}

}  // namespace
}  // namespace qw::files
