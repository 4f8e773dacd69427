#include "platform/qpdf/SecondFormless.h"

#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

using Kind = SecondFormless::Result::Kind;

SecondFormless::Result examine(const std::string& pdf, bool formKnown = false)
{
    return SecondFormless::fromData(pdf.data(), pdf.size(), formKnown);
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(SecondFormless, TakesFormsAndAnnotationKidsAway)
{
    struct Case {
        const char* name;
        std::string pdf;
        bool formKnown;
        Kind kind;
    };
    const std::string ordinary = qwtest::hostile::pathBombPdf(1);
    std::string damaged = ordinary;
    damaged.replace(damaged.rfind("startxref\n") + 10, 1, "9");
    const Case cases[] = {
        { "form of shared kids, damaged", qwtest::hostile::sharedKidsPdf(30), false,
            Kind::rewritten },
        { "kids under the widget", qwtest::hostile::sharedKidsPdf(30, true), false,
            Kind::rewritten },
        { "a small form", qwtest::hostile::syncFlushedFormPdf(), false, Kind::rewritten },
        { "ordinary", ordinary, false, Kind::untouched },
        { "ordinary, form reported by the caller", ordinary, true, Kind::rewritten },
        { "ordinary, repaired", damaged, false, Kind::rewritten },
        { "not a PDF", "%PDF-1.7\nnothing here\n", false, Kind::unreadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SecondFormless::Result result = examine(c.pdf, c.formKnown);
        EXPECT_EQ(result.kind, c.kind);
        if (result.kind != Kind::rewritten) {
            EXPECT_TRUE(result.bytes.empty());
            continue;
        }
        // Nothing is left to take away (no form, no annotation with kids), and the copy needs no
        // repair.
        EXPECT_EQ(examine(result.bytes).kind, Kind::untouched);
        EXPECT_EQ(count(result.bytes, "/AcroForm"), 0u);
        // The widgets themselves stay: they draw from their appearance streams.
        EXPECT_EQ(count(result.bytes, "/Subtype /Widget") > 0, count(c.pdf, "/Subtype /Widget") > 0);
    }
}

TEST(SecondFormless, RealPlanSetsAreHandedOverAsTheyStand)
{
    for (const char* name : { "qed-6.pdf", "kegonsa-15-rot.pdf" }) {
        SCOPED_TRACE(name);
        const SecondFormless::Result result
            = SecondFormless::fromFile(qwtest::planset(name).string(), false);
        EXPECT_EQ(result.kind, Kind::untouched);
    }
}

}  // namespace
}  // namespace qw
