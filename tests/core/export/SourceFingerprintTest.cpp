#include "core/export/SourceFingerprint.h"

#include "platform/base/Cancelled.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace qw;

namespace {

namespace fs = std::filesystem;

// The open's fingerprint is the first reading of a set: what is not a regular file is refused
// before it is opened, and a long file is read piece by piece, asking stop before each.
TEST(SourceFingerprint, TakesOnlyRegularFilesAndHeedsStop)
{
    qwtest::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "set.pdf").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.pdf");
    for (const char* name : { "set.pdf", "zero.pdf" }) {
        SCOPED_TRACE(name);
        try {
            SourceFingerprint::take(dir / name, [] { return false; });
            ADD_FAILURE() << "taken";
        } catch (const fs::filesystem_error& e) {
            EXPECT_TRUE(files::namesNoRegularFile(e.code()));
        }
    }

    // 20 MB read in 4 MB pieces: stop said on the third question ends the reading there.
    const fs::path large = dir / "large.pdf";
    std::ofstream(large).close();
    fs::resize_file(large, 20 << 20);
    int asked = 0;
    EXPECT_THROW(SourceFingerprint::take(large, [&] { return ++asked == 3; }), Cancelled);
    EXPECT_EQ(asked, 3);
    // Unstopped, the digest is that of the bytes.
    const SourceFingerprint print = SourceFingerprint::take(large, [&] { return false; });
    EXPECT_EQ(print.digest, SourceFingerprint::digestOf(std::vector<std::uint8_t>(20 << 20, 0)));
    EXPECT_EQ(print.identity.size, std::uint64_t(20 << 20));
}

}  // namespace
