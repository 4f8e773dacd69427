// Reading generated sets unlike the usual ones the way the application does by default (the
// suggested box, then the set read in it), without recognition: each set carries one of the
// causes that threw the reader off.
#include "core/reading/BoxSuggestion.h"
#include "core/reading/SetReader.h"
#include "tests/support/TestSupport.h"

#include "TextPrinters.h"
#include "VariedSets.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

std::vector<SheetRecord> readAsNewUser(const QString& path)
{
    const auto suggested = SetReader::suggestRegion(path, 8, false);
    if (!suggested) {
        ADD_FAILURE() << "no box suggested";
        return {};
    }
    return SetReader::readSet(path, suggested->first, SetReader::Options(false, OCRMode::raw), {}, {});
}

struct Case {
    const char* name;
    varied::Set set;
};

}  // namespace

TEST(UnseenSets, NumbersAndTitlesFromTheSuggestedBox)
{
    using varied::Block;
    using varied::Ground;
    std::vector<varied::Sheet> mixed = varied::sheets(5);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i].half = i != 2;  // one full-size sheet among half-size prints
    const Case cases[] = {
        { "detail references in general notes",
            { "notes", Block::bottomStrip, true, false, Ground::white, false, varied::sheets(5) } },
        { "bottom strip, title cell away from the number",
            { "strip", Block::bottomStrip, false, false, Ground::white, false, varied::sheets(5) } },
        { "half-size prints", { "half", Block::rightStrip, false, false, Ground::white, false, mixed } },
    };
    qwtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = varied::write((dir / (c.set.name + ".pdf")).string(), c.set);
        const std::vector<SheetRecord> records = readAsNewUser(path);
        ASSERT_EQ(records.size(), c.set.sheets.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].number, c.set.sheets[i].number) << "page " << i;
            EXPECT_EQ(records[i].title, c.set.sheets[i].title) << "page " << i;
        }
    }
}
