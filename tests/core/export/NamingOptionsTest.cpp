/*
 * Pins down how naming options behave as a stored value: the fixed preset list, the JSON text
 * written and read back, the limits put on the length, and the text names of the enum cases. The
 * presets double as test data, since each one's options must come back equal after toJson and
 * fromJson. The tests share no changing state and can run in any order.
 */
#include "core/export/NamingOptions.h"
#include "core/export/NamingPreset.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

TEST(NamingPreset, BuiltInListIsFixed)
{
    const std::vector<NamingPreset>& presets = NamingPreset::builtIn();
    QStringList ids;
    for (const NamingPreset& p : presets)
        ids.append(p.id);
    // Order counts too: presets are picked by index below, such as 2 for underscores-caps and 5
    // for discipline-folders.
    EXPECT_EQ(ids,
        QStringList({ "number-title", "number-only", "underscores-caps", "no-punctuation",
            "set-order", "discipline-folders", "discipline-pdfs" }));
    // Compares addresses, not contents: each call must return the same list.
    EXPECT_EQ(&NamingPreset::builtIn(), &presets);
    // The first preset is also what a fresh NamingOptions holds.
    EXPECT_EQ(presets[0].options, NamingOptions());
    // Same pattern, other grouping: unequal.
    EXPECT_EQ(presets[0].options.templateText, presets[5].options.templateText);
    EXPECT_NE(presets[0], presets[5]);
    // Unequal values may share a hash in general; this pair must not, so a hash that ignores what
    // sets them apart fails here.
    EXPECT_NE(qHash(presets[0].options), qHash(presets[5].options));
}

TEST(NamingOptions, JsonKeyOrderAndRoundTrip)
{
    // Compared byte for byte, so key order and the absence of white space are part of the format.
    EXPECT_EQ(NamingPreset::builtIn()[2].options.toJson(),
        QByteArray(R"({"template":"{number}_{title}","spaces":"underscore","titleCase":"upper",)"
                   R"("numberPunctuation":true,"maxLength":64,"grouping":"none"})"));
    for (const NamingPreset& p : NamingPreset::builtIn())
        EXPECT_EQ(NamingOptions::fromJson(p.options.toJson()), p.options) << p.id.toStdString();
}

TEST(NamingOptions, JsonReadingFailsAsAWhole)
{
    // Each object has a single fault, such as a wrong letter case, a missing key or a wrong type,
    // so no other fault can explain the refusal.
    const char* bad[] = {
        R"({"template":"{number}","spaces":"Underscore","titleCase":"upper","numberPunctuation":true,"maxLength":64,"grouping":"none"})",
        R"({"template":"{number}","spaces":"keep","titleCase":"upper","numberPunctuation":true,"maxLength":64})",
        R"({"template":"{number}","spaces":"keep","titleCase":"upper","numberPunctuation":"true","maxLength":64,"grouping":"none"})",
        R"({"template":"{number}","spaces":"keep","titleCase":"upper","numberPunctuation":true,"maxLength":64.5,"grouping":"none"})",
        R"({"template":"{number}","spaces":"keep","titleCase":"upper","numberPunctuation":true,"maxLength":"64","grouping":"none"})",
        R"({"template":7,"spaces":"keep","titleCase":"upper","numberPunctuation":true,"maxLength":64,"grouping":"none"})",
        R"([1,2])",
    };
    for (const char* json : bad)
        EXPECT_FALSE(NamingOptions::fromJson(QByteArray(json)).has_value()) << json;
}

TEST(NamingOptions, StoredMaxLengthIsClamped)
{
    // Whole numbers outside 20 to 200 move to the nearer limit: 8 gives 20, 201 gives 200. The
    // last two exceed a 64-bit integer and must still end at 200.
    const struct {
        const char* stored;
        std::int64_t expected;
    } cases[] = {
        { "150", 150 },
        { "20", 20 },
        { "8", 20 },
        { "-9223372036854775808", 20 },
        { "0", 20 },
        { "201", 200 },
        { "1e300", 200 },
        { "99999999999999999999", 200 },
    };
    for (const auto& c : cases) {
        // maxLength comes last so the stored text can be appended unquoted, as a JSON number.
        const QByteArray json
            = QByteArray(R"({"template":"{number}","spaces":"keep","titleCase":"asRead",)"
                         R"("numberPunctuation":false,"grouping":"disciplinePDFs","maxLength":)")
            + c.stored + "}";
        const auto options = NamingOptions::fromJson(json);
        ASSERT_TRUE(options) << c.stored;
        EXPECT_EQ(options->maxLength, c.expected) << c.stored;
        EXPECT_EQ(options->grouping, NamingOptions::Grouping::disciplinePDFs);
    }
}

TEST(NamingOptions, CaseNames)
{
    for (auto s : NamingOptions::allSpaces)
        EXPECT_EQ(spacesFromString(toString(s)), s);
    for (auto t : NamingOptions::allTitleCases)
        EXPECT_EQ(titleCaseFromString(toString(t)), t);
    for (auto g : NamingOptions::allGroupings)
        EXPECT_EQ(groupingFromString(toString(g)), g);
    // The round trips above would still pass if both directions changed a spelling together; this
    // fixes the text itself.
    EXPECT_EQ(toString(NamingOptions::TitleCase::asRead), QStringLiteral("asRead"));
    EXPECT_FALSE(groupingFromString(QStringLiteral("disciplinepdfs")).has_value());
}

}  // namespace
