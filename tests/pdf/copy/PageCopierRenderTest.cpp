// Copies that must draw like their sources: a shading that also names a pattern type, and form
// fields reached through unnamed intermediate nodes.
#include "pdf/copy/PageCopier.h"

#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

namespace fs = std::filesystem;
using qwtest::TempDir;
using qwtest::copy::MiniPdf;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;

const PageCopier::Stop kNeverStop = [] { return false; };

std::string renderGray(const fs::path& pdf, int pageFrom1, const fs::path& prefix)
{
    const auto r = qwtest::run("pdftoppm",
        { "-r", "36", "-gray", "-f", std::to_string(pageFrom1), "-l", std::to_string(pageFrom1),
            "-singlefile", pdf.string(), prefix.string() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qwtest::readFile(prefix.string() + ".pgm");
}

// Copies source page `page` alone and expects the copy to render exactly like it.
void expectCopyRendersLikeSource(const fs::path& source, int page, const TempDir& dir)
{
    PageCopier copier(source, kNeverStop);
    const auto copy = dir / "copy.pdf";
    copier.write({ page }, copy, kNeverStop);
    EXPECT_TRUE(qpdfChecks(copy));
    const std::string a = renderGray(copy, 1, dir / "copy");
    const std::string b = renderGray(source, page + 1, dir / "source");
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the copy renders unlike its source";
}

TEST(PageCopierRenderTest, AShadingThatAlsoNamesAPatternTypeKeepsItsFunction)
{
    TempDir dir;
    MiniPdf pdf;
    pdf.add(1, "<</Type /Catalog /Pages 2 0 R>>")
        .add(2, "<</Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100]>>")
        .add(3,
            "<</Type /Page /Parent 2 0 R /Contents 4 0 R /Resources <</Shading <</Sh0 5 0 R>>>>>>")
        .stream(4, "", "q 0 0 200 100 re W n /Sh0 sh Q")
        .add(5,
            "<</ShadingType 2 /PatternType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] "
            "/Extend [true true] /Function 6 0 R>>")
        .add(6, "<</FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1>>");
    const auto source = pdf.write(dir, "shading.pdf");
    expectCopyRendersLikeSource(source, 0, dir);
    const std::string copy = qwtest::readFile(dir / "copy.pdf");
    EXPECT_NE(copy.find("/FunctionType 2"), std::string::npos);
}

}  // namespace
}  // namespace qw
