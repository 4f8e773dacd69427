/*
 * Checks the key tables by their number of keys and by picked members, then the functions that
 * classify a dictionary. knownKeys chooses the table for a dictionary's kind, or none, and
 * isStructural answers yes or no. Both get dictionaries that dictOf parses from PDF text, so cases
 * are written as they would stand in a file. The case tables are run with EXPECT, so one failing
 * case doesn't hide the rest.
 */
#include "pdf/copy/PDFKeyTables.h"

#include "pdf/reader/PDFCursor.h"

#include <gtest/gtest.h>

#include <string>

namespace qw::pdfkeys {
namespace {

// Expects the text of one dictionary, as the result is dereferenced directly. It returns by value
// because the cursor ends with the call.
PDFDict dictOf(const std::string& text)
{
    PDFCursor cursor(PDFBytes::fromBytes(text));
    return *cursor.parseObject().asDict();
}

// A key set holds a repeated word once, so these sizes count distinct keys. Adding a key to a
// table or dropping one means changing its number here.
TEST(PDFKeyTablesTest, TablesHaveTheirSizes)
{
    const struct {
        const char* name;
        const KeySet& table;
        std::size_t size;
    } cases[] = {
        { "streamKeys", streamKeys(), 4 },
        { "formKeys", formKeys(), 13 },
        { "imageKeys", imageKeys(), 21 },
        { "patternKeys", patternKeys(), 15 },
        { "shadingKeys", shadingKeys(), 19 },
        { "functionKeys", functionKeys(), 17 },
        { "otherStreamKeys", otherStreamKeys(), 19 },
        { "fontKeys", fontKeys(), 21 },
        { "fontDescriptorKeys", fontDescriptorKeys(), 26 },
        { "extGStateKeys", extGStateKeys(), 29 },
        { "layerKeys", layerKeys(), 4 },
        { "layerRuleKeys", layerRuleKeys(), 4 },
        { "anyKindKeys", anyKindKeys(), 249 },
        { "neverCopiedKeys", neverCopiedKeys(), 11 },
        { "mapKeys", mapKeys(), 4 },
        { "pageKeys", pageKeys(), 16 },
        { "annotationKeys", annotationKeys(), 61 },
        { "annotationDropKeys", annotationDropKeys(), 35 },
        { "fieldKeys", fieldKeys(), 16 },
        { "usageKeys", usageKeys(), 6 },
        { "viewerKeys", viewerKeys(), 8 },
        { "catalogKeys", catalogKeys(), 13 },
        { "annotationSubtypes", annotationSubtypes(), 28 },
        { "structuralTypes", structuralTypes(), 26 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table.size(), c.size) << c.name;
}

// A size stays right when one key is swapped for another, so single keys are checked by name,
// absent ones included: ExData has to be in annotationDropKeys and not in annotationKeys.
TEST(PDFKeyTablesTest, MembershipsThatTheRulesRelyOn)
{
    const struct {
        const char* table;
        const KeySet& set;
        const char* key;
        bool member;
    } cases[] = {
        { "formKeys", formKeys(), "DL", true },
        { "formKeys", formKeys(), "Length", true },
        { "imageKeys", imageKeys(), "SMask", true },
        { "otherStreamKeys", otherStreamKeys(), "Alternate", true },
        { "fontKeys", fontKeys(), "Length", false },
        { "anyKindKeys", anyKindKeys(), "LLE", true },
        { "anyKindKeys", anyKindKeys(), "Metadata", false },
        { "anyKindKeys", anyKindKeys(), "Parent", false },
        { "annotationKeys", annotationKeys(), "ExData", false },
        { "annotationKeys", annotationKeys(), "Cap", true },
        { "annotationDropKeys", annotationDropKeys(), "ExData", true },
        { "annotationDropKeys", annotationDropKeys(), "Parent", false },
        { "annotationDropKeys", annotationDropKeys(), "LastModified", true },
        { "annotationDropKeys", annotationDropKeys(), "Unix", true },
        { "neverCopiedKeys", neverCopiedKeys(), "Parent", true },
        { "structuralTypes", structuralTypes(), "F", true },
        { "annotationSubtypes", annotationSubtypes(), "3D", true },
        { "pageKeys", pageKeys(), "Thumb", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.set.contains(c.key), c.member) << c.table << " " << c.key;
    // The two tables must share no key, or the answer for it could depend on which one is asked
    // first.
    for (const auto& key : neverCopiedKeys())
        EXPECT_FALSE(anyKindKeys().contains(key)) << key;
}

// The kind depends on several keys and on being a stream: /Subtype /Image picks imageKeys for a
// stream and nothing for a plain dictionary. /HalftoneType outweighs /PatternType and gives no
// table, while /PatternType with /ShadingType gives the table for both. An indirect /Type isn't
// followed, so it names no kind.
TEST(PDFKeyTablesTest, KnownKeysFollowsTheDictionaryKind)
{
    const struct {
        const char* name;
        bool isStream;
        const char* dict;
        const KeySet* table;
    } cases[] = {
        { "form stream", true, "<</Subtype /Form /BBox [0 0 1 1]>>", &formKeys() },
        { "PostScript with a box is a form", true, "<</Subtype /PS /BBox [0 0 1 1]>>",
            &formKeys() },
        { "ICC profile", true, "<</N 3 /Alternate /DeviceRGB>>", &otherStreamKeys() },
        { "image", true, "<</Subtype /Image /Width 1>>", &imageKeys() },
        { "pattern", false, "<</Type /Pattern /PatternType 2 /Shading 5 0 R>>", &patternKeys() },
        { "shading that also names a pattern type keeps both kinds' keys", false,
            "<</PatternType 2 /ShadingType 2 /Function 5 0 R>>", &patternOrShadingKeys() },
        { "shading", false, "<</ShadingType 2>>", &shadingKeys() },
        { "sampled function", true, "<</FunctionType 0>>", &functionKeys() },
        { "font", false, "<</Type /Font>>", &fontKeys() },
        { "font with indirect type", false, "<</Type 4 0 R /BaseFont /X>>", nullptr },
        { "subtype alone names no kind", false, "<</Subtype /Image>>", nullptr },
        { "halftone", false, "<</HalftoneType 5 /PatternType 1>>", nullptr },
        { "layer rule", false, "<</Type /OCMD>>", &layerRuleKeys() },
        { "graphics state", false, "<</Type /ExtGState>>", &extGStateKeys() },
    };
    // This compares addresses, so the very table has to come back; an equal set elsewhere would
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(knownKeys(c.isStream, dictOf(c.dict)), c.table) << c.name;
}

// Keys count in combination: /Subtype /Link needs a /Rect, /FT needs a /T, and /Contents with
// /Parent isn't enough until /Resources joins them. A /GoTo action is structural with /P but not
// with /D.
TEST(PDFKeyTablesTest, StructuralTest)
{
    const struct {
        const char* dict;
        bool structural;
    } cases[] = {
        { "<</Type /Annot>>", true },
        { "<</Subtype /Link /Rect [0 0 1 1]>>", true },
        { "<</Subtype /Link>>", false },
        { "<</Contents 4 0 R /Parent 2 0 R>>", false },
        { "<</Contents 4 0 R /Parent 2 0 R /Resources <<>>>>", true },
        { "<</Contents 4 0 R /MediaBox [0 0 1 1]>>", true },
        { "<</S /GoTo /P 5 0 R>>", true },
        { "<</S /GoTo /D [1 0 R /Fit]>>", false },
        { "<</S /URI /JS (x)>>", true },
        { "<</S /JavaScript>>", true },
        { "<</EF <<>>>>", true },
        { "<</FT /Tx /T (a)>>", true },
        { "<</FT /Tx>>", false },
        { "<</Title (a) /Parent 3 0 R>>", true },
        { "<</ByteRange [0 1 2 3] /Contents <00>>>", true },
        { "<</Type /Font /Subtype /Type1>>", false },
        { "<</Type 7 0 R>>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isStructural(dictOf(c.dict)), c.structural) << c.dict;
}

TEST(PDFKeyTablesTest, KeySetSplitsAtWhiteSpace)
{
    // A run of blanks and line breaks is one separator, and those at the ends add no key, so these
    // four words give three keys, A being there twice.
    EXPECT_EQ(keySet("  A B\nA  C \n"), (KeySet { "A", "B", "C" }));
    // Empty text gives an empty set, not a set holding one empty key.
    EXPECT_TRUE(keySet("").empty());
}

}  // namespace
}  // namespace qw::pdfkeys
