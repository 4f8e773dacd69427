#include "pdf/copy/PageCopier.h"
#include "pdf/copy/PageWriter.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using qwtest::TempDir;
using qwtest::copy::layerSet;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;

const PageCopier::Stop kNeverStop = [] { return false; };

TEST(PageWriterLayersTest, ACopyKeepsTheLayersItsPageUses)
{
    TempDir dir;
    const auto source = layerSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    const auto copy = dir / "copy.pdf";
    copier.write({ 0 }, copy, kNeverStop);
    const std::string pdf = qwtest::readFile(copy);

    // Layers 5 to 14 are L0 to L9 in the order the page's resources name them; 16 and 17 the two
    // layers reached only through the membership dictionary (15).
    EXPECT_EQ(objectBody(pdf, 1),
        "<</Pages 2 0 R\n/Type /Catalog\n"
        "/OCProperties <</OCGs [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R "
        "14 0 R 16 0 R 17 0 R]\n"
        "/D <</BaseState /ON\n/ListMode /VisiblePages\n/ON [5 0 R 7 0 R]\n"
        "/OFF [6 0 R 8 0 R 16 0 R]\n/Locked [9 0 R]\n/RBGroups [[5 0 R 6 0 R] [9 0 R 10 0 R]]\n"
        "/AS [<</Event /View\n/Category [/Zoom]\n/OCGs [5 0 R]\n>>]\n"
        "/Order [(Drawing) 5 0 R 6 0 R [(Group A) 7 0 R [(Nested) 8 0 R]] 16 0 R 17 0 R]\n"
        ">>\n>>\n>>");
    EXPECT_EQ(objectBody(pdf, 5),
        "<</Type /OCG\n/Name (L0)\n/Usage <</Print <</PrintState /ON\n>>\n>>\n>>");
    EXPECT_EQ(objectBody(pdf, 6), "<</Type /OCG\n/Name (L1)\n/Intent /View\n>>");
    EXPECT_EQ(objectBody(pdf, 15), "<</Type /OCMD\n/OCGs [16 0 R 17 0 R]\n/P /AllOn\n>>");
    EXPECT_EQ(objectBody(pdf, 16), "<</Type /OCG\n/Name (Layer 1)\n>>");
    EXPECT_EQ(objectBody(pdf, 17), "<</Type /OCG\n/Name (Layer 2)\n>>");

    // Hidden layers stay hidden.
    EXPECT_TRUE(qwtest::copy::renderPage(copy, 1, dir) == qwtest::copy::renderPage(source, 1, dir));
    EXPECT_TRUE(qpdfChecks(copy));
}

TEST(PageWriterLayersTest, OrderGroupsAndPagesWithoutLayers)
{
    TempDir dir;
    const auto source = layerSet().write(dir, "set.pdf");
    PageCopier copier(source, kNeverStop);
    {
        PageWriter writer(copier, { 1 }, true);
        writer.write(dir / "one.pdf");
        const auto& objects = writer.log().objects;
        auto ref = [&](int source) { return std::to_string(objects.at(source)) + " 0 R"; };
        const auto catalog = objectBody(qwtest::readFile(dir / "one.pdf"), 1).value();
        // A label whose layers all stayed behind opens the list still; a nested group keeps its
        // copied layers; a stray label later in a list goes; a group reached through a reference
        // is followed; radio groups left with one layer go.
        EXPECT_NE(catalog.find("/OFF [" + ref(110) + "]\n/Locked [" + ref(115)
                      + "]\n"
                        "/AS [<</Event /View\n/Category [/Zoom]\n/OCGs ["
                      + ref(110)
                      + "]\n>> "
                        "<</Event /Print\n/Category [/Print]\n/OCGs ["
                      + ref(111)
                      + "]\n>>]\n"
                        "/Order [(Drawing) [(Group A) [(Nested) "
                      + ref(110) + "]] [(Only page 1) " + ref(111) + " " + ref(112) + "] ["
                      + ref(113) + " " + ref(114) + "]]\n>>"),
            std::string::npos)
            << catalog;
        EXPECT_EQ(catalog.find("/ON "), std::string::npos);  // neither listed layer is copied
        EXPECT_EQ(catalog.find("RBGroups"), std::string::npos);
        EXPECT_TRUE(qpdfChecks(dir / "one.pdf"));
    }
    {
        PageWriter writer(copier, { 2 }, true);
        writer.write(dir / "two.pdf");
        EXPECT_EQ(qwtest::readFile(dir / "two.pdf").find("OCProperties"), std::string::npos);
    }
}

}  // namespace
}  // namespace qw
