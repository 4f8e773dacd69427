#include "platform/qpdf/RawScreen.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace qw {
namespace {

// A file read a window at a time answers as its bytes read whole, wherever a name falls against
// the windows' edges, and only a name itself refuses a file.
TEST(RawScreen, AFileReadInWindowsAnswersAsItsBytes)
{
    const struct {
        const char* name;
        bool safe;
    } names[] = {
        { "/Widget", false },
        { "/JBIG#32Decode", false },  // escaped
        { "/#41cro#46orm", false },
        { "/DCT]", false },
        { "/Widgets", true },  // another name
        { "/Imag e", true },
        { "Widget", true },  // no slash: not a name
        { "/Font /F1", true },
    };
    qwtest::TempDir dir;
    for (const auto& n : names) {
        for (std::size_t before = 0; before < 80; before += 7) {
            const std::string bytes = "%PDF-1.7\n" + std::string(before, 'x') + " " + n.name
                + " " + std::string(100, ' ');
            SCOPED_TRACE(std::string(n.name) + " after " + std::to_string(before));
            EXPECT_EQ(RawScreen::safe(QByteArrayView(bytes.data(), qsizetype(bytes.size()))),
                n.safe);
            qwtest::writeFile(dir / "f.pdf", bytes);
            for (const std::size_t window : { std::size_t(1), std::size_t(9), std::size_t(64),
                     RawScreen::kWindow })
                EXPECT_EQ(RawScreen::safeFile((dir / "f.pdf").string(), window), n.safe)
                    << "window " << window;
        }
    }
}

TEST(RawScreen, OnlyARegularFileIsRead)
{
    qwtest::TempDir dir;
    const std::string fifo = (dir / "fifo.pdf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(RawScreen::safeFile(fifo));  // at once: no writer is waited for
    EXPECT_FALSE(RawScreen::safeFile(dir.path().string()));
    EXPECT_FALSE(RawScreen::safeFile((dir / "missing.pdf").string()));
    qwtest::writeFile(dir / "plain.pdf", "%PDF-1.7\n/Font /F1\n");
    EXPECT_TRUE(RawScreen::safeFile((dir / "plain.pdf").string()));
}

}  // namespace
}  // namespace qw
