/*
 * Checks how FileNamer builds a file name from a sheet record, and each step on its own: cleaning
 * the text, title case, the discipline lookup and the numbering of duplicates. The name() table
 * shows the steps working together, and the later tables pin down the rules of each one. Length is
 * limited both in visible characters and in UTF-8 bytes, and cuts must not split a character. Only
 * unique() carries state between calls, in the set of taken names that the caller passes in.
 */
#include "core/export/FileNamer.h"

#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qw;

namespace {

using Spaces = NamingOptions::Spaces;
using TitleCase = NamingOptions::TitleCase;

// Builds the long inputs for the cutting tests; a count of zero gives an empty string.
QString repeated(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Ten flags; each is one character of two code points.
const QString kFlags = repeated(QStringLiteral("🇫🇷🇩🇪"), 5);

TEST(FileNamer, Name)
{
    // The context isn't const because the end of this test raises its page count.
    FileNamer::Context ctx { QStringLiteral("Tower B"), 40,
        { { "A", "Architectural" }, { "FP", "Fire Protection" } } };
    // Empty values leave gaps that are closed afterwards: "{set} - {code} - {title}" without a
    // code gives "Tower B - PLAN", with one separator. When number and title are both empty, the
    // page stands in for them and goes in front of what remains, so page 6 with seq 1 gives "Page
    // 007 001". Braces that come from a value or an unknown placeholder are dropped and their word
    // stays, which is why a title of "{seq}" ends as plain "seq". Padding is a minimum, so seq
    // 1000 keeps its four digits.
    const struct {
        const char* name;
        QString number, title;
        int page;
        std::int64_t seq;
        QString pattern;
        Spaces spaces;
        TitleCase titleCase;
        bool punctuation;
        std::int64_t maxLength;
        QString expected;
    } cases[] = {
        { "number and title", "A-101", "FLOOR PLAN", 0, 1, "{number} - {title}", Spaces::keep,
            TitleCase::asRead, true, 100, "A-101 - FLOOR PLAN" },
        { "empty title leaves no separator", "A-101", "", 0, 1, "{number} - {title}", Spaces::keep,
            TitleCase::asRead, true, 100, "A-101" },
        { "unknown placeholder keeps its word", "A-101", "PLAN", 0, 1,
            "{number} - {code2} - {title}", Spaces::keep, TitleCase::asRead, true, 100,
            "A-101 - code2 - PLAN" },
        { "empty value between separators", "101", "PLAN", 0, 1, "{set} - {code} - {title}",
            Spaces::keep, TitleCase::asRead, true, 100, "Tower B - PLAN" },
        { "underscores and caps", "S-201", "Foundation plan", 0, 1, "{number}_{title}",
            Spaces::underscore, TitleCase::upper, true, 64, "S-201_FOUNDATION_PLAN" },
        { "hyphens", "A-101", "Floor Plan", 0, 1, "{number} - {title}", Spaces::hyphen,
            TitleCase::asRead, true, 100, "A-101-Floor-Plan" },
        { "separators and wildcards", "A-1", "A/B: C*D?", 0, 1, "{title}", Spaces::keep,
            TitleCase::asRead, true, 100, "A-B- CD" },
        { "no number, no title", "", "", 0, 1, "{number} - {title}", Spaces::keep,
            TitleCase::asRead, true, 100, "Page 001" },
        { "no number, no title, underscores", "", "", 0, 1, "{number} - {title}",
            Spaces::underscore, TitleCase::asRead, true, 100, "Page_001" },
        { "fallback keeps the rest", "", "", 6, 1, "{seq} {number} {title}", Spaces::keep,
            TitleCase::asRead, true, 100, "Page 007 001" },
        { "placeholders match with case", "A-1", "PLAN", 0, 1, "{Number} {title}", Spaces::keep,
            TitleCase::asRead, true, 100, "Number PLAN" },
        { "values are not expanded again", "A-1", "{seq}", 0, 2, "{title} {seq}", Spaces::keep,
            TitleCase::asRead, true, 100, "seq 002" },
        { "number without punctuation", "A-101.1", "PLAN", 0, 1, "{number}", Spaces::keep,
            TitleCase::asRead, false, 100, "A1011" },
        { "code, discipline, set, page", "fp-2", "x", 6, 1000,
            "{code} {discipline} {set} {page} {seq}", Spaces::keep, TitleCase::asRead, true, 100,
            "FP Fire Protection Tower B 007 1000" },
        { "title case", "A-1", "PLAN OF THE HVAC ROOM", 0, 1, "{title}", Spaces::keep,
            TitleCase::title, true, 100, "Plan of the HVAC Room" },
        { "runs of underscores", "A-1", "X", 0, 1, "{number}__{title}", Spaces::keep,
            TitleCase::asRead, true, 100, "A-1_X" },
        { "flags cut whole at 8", "A-1", kFlags, 0, 1, "{title}", Spaces::keep, TitleCase::asRead,
            true, 8, repeated(QStringLiteral("🇫🇷🇩🇪"), 4) },
    };
    for (const auto& c : cases) {
        NamingOptions options;
        options.templateText = c.pattern;
        options.spaces = c.spaces;
        options.titleCase = c.titleCase;
        options.numberPunctuation = c.punctuation;
        options.maxLength = c.maxLength;
        const SheetRecord record(c.page, c.number, c.title, 1, ReadSource::textLayer);
        EXPECT_EQ(FileNamer::name(record, c.seq, options, ctx), c.expected) << c.name;
    }

    // The page width follows the page count.
    ctx.pageCount = 1200;
    // With 1200 pages the number is four digits wide, so page 6 becomes "0007"; with 40 pages the
    // rows above expect three digits.
    NamingOptions pageOnly;
    pageOnly.templateText = QStringLiteral("{page}");
    EXPECT_EQ(FileNamer::name(SheetRecord(6, "A-1", "X", 1, ReadSource::none), 1, pageOnly, ctx),
        QStringLiteral("0007"));
}

TEST(FileNamer, Sanitize)
{
    // The reserved check ignores case and looks at the part before the dot, so "Com1.final" is
    // caught, but the underscore goes at the very end. Trimming also follows the cut: a maximum of
    // 3 acts as 8, the first eight characters are "ABCDEFG-", and the loose hyphen then goes,
    // which leaves seven. In the accent row the slash and the mark form one visible character, yet
    // the slash must still be replaced.
    const struct {
        const char* name;
        QString text;
        std::int64_t maxLength;
        QString expected;
    } cases[] = {
        { "composes to NFC", QStringLiteral("Cafe\u0301"), 100, QStringLiteral("Caf\u00E9") },
        { "reserved name", "con", 100, "con_" },
        { "reserved before a dot", "Com1.final", 100, "Com1.final_" },
        { "COM10 is free", "COM10", 100, "COM10" },
        { "LPT0 is free", "lpt0", 100, "lpt0" },
        { "separators become hyphens", "a\\b|c:d/e", 100, "a-b-c-d-e" },
        { "wildcards vanish", "<a*b?\"c>", 100, "abc" },
        { "double hyphens collapse", "a -- b---c", 100, "a - b-c" },
        { "white space collapses", QStringLiteral(" a\u00A0\u2003b\n\tc "), 100, "a b c" },
        { "edges trimmed", "._- name -_.", 100, "name" },
        { "controls become spaces", QStringLiteral("a\u0007b"), 100, "a b" },
        { "format characters go, letters stay",
            QStringLiteral("\u0646\u06CC\u0645\u200C\u0637\u0628\u0642\u0647"), 100,
            QStringLiteral("\u0646\u06CC\u0645\u0637\u0628\u0642\u0647") },
        { "bidi override goes", QStringLiteral("a\u202Efdp.exe"), 100, "afdp.exe" },
        { "a slash with an accent is still a separator", QStringLiteral("a/\u0301b"), 100,
            QStringLiteral("a-\u0301b") },
        { "maximum length acts as 8", "ABCDEFG-IJKLMNOPQRST", 3, "ABCDEFG" },
        { "nothing usable", "*?<>", 100, "" },
        { "flags cut whole", kFlags, 8, repeated(QStringLiteral("🇫🇷🇩🇪"), 4) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNamer::sanitize(c.text, c.maxLength), c.expected) << c.name;
}

TEST(FileNamer, SanitizeCutsToWholeCharactersWithin240Bytes)
{
    // The expected counts are 240 divided by the bytes of one character: 240 / 2 = 120, 240 / 3 =
    // 80 and 240 / 8 = 30. The decomposed letter takes three bytes as given and two once composed,
    // so 120 also proves that composing comes before the cut.
    const struct {
        const char* name;
        QString piece;  // one character
        qsizetype expectedCharacters;
    } cases[] = {
        { "two bytes", QStringLiteral("\u00E9"), 120 },
        { "decomposed e acute, composed first", QStringLiteral("e\u0301"), 120 },
        { "three bytes", QStringLiteral("\u4E2D"), 80 },
        { "flags of eight bytes", QStringLiteral("🇫🇷"), 30 },
    };
    for (const auto& c : cases) {
        // With 300 characters and a maximum of 4096, only the byte limit can shorten the text.
        const QString out = FileNamer::sanitize(repeated(c.piece, 300), 4096);
        EXPECT_EQ(UnicodeText::characterCount(out), c.expectedCharacters) << c.name;
        EXPECT_LE(UnicodeText::utf8Size(out), FileNamer::kMaxNameBytes) << c.name;
        // The result must still be in composed form after the cut.
        EXPECT_EQ(out, UnicodeText::nfc(out)) << c.name;
    }
    // A cut that ends in a space is trimmed again: 48 groups of 5 bytes fill 240 bytes.
    const QString out = FileNamer::sanitize(repeated(QStringLiteral("\u00E9\u00E9 "), 100), 4096);
    // Each group is two letters of two bytes and a space, three characters in all. The last of the
    // 48 spaces is trimmed, which leaves 143.
    EXPECT_EQ(UnicodeText::characterCount(out), 48 * 3 - 1);
}

TEST(FileNamer, TitleCase)
{
    // Small words stay in lower case except at the start, and known acronyms and words with a
    // digit go to capitals, hence "2ND" and "LEVEL2". Only spaces part words here: a run of them
    // shrinks to one, while a tab stays inside its word, so the "plan" after it isn't capitalised.
    // The sharp s becomes two letters, so the text can grow.
    const struct {
        QString in;
        TitleCase titleCase;
        QString out;
    } cases[] = {
        { "PLAN OF THE HVAC ROOM", TitleCase::title, "Plan of the HVAC Room" },
        { "THE   ROOF PLAN", TitleCase::title, "The Roof Plan" },
        { "LEVEL 2 PLAN", TitleCase::title, "Level 2 Plan" },
        { "2nd floor level2 ff&e", TitleCase::title, "2ND Floor LEVEL2 FF&E" },
        { "a plan of n and s", TitleCase::title, "A Plan of N and S" },
        { QStringLiteral("stra\u00DFe plan"), TitleCase::upper, "STRASSE PLAN" },
        { QStringLiteral("\u00E9tage\tplan"), TitleCase::title,
            QStringLiteral("\u00C9tage\tplan") },
        { "As Read", TitleCase::asRead, "As Read" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNamer::applyTitleCase(c.in, c.titleCase), c.out) << c.in.toStdString();
}

TEST(FileNamer, DisciplineName)
{
    // Two keys are special: "?" names codes that aren't in the map, and the empty key names sheets
    // without a code. "FP" has no entry here and takes that of its first letter, "Fire".
    const QHash<QString, QString> names
        = { { "A", "Architectural" }, { "F", "Fire" }, { "?", "Misc" }, { "", "No Number" } };
    // An empty display name counts as none, so { "A", "" } gives "Other" and { "", "" } gives
    // "Unnumbered".
    const struct {
        QString code;
        QHash<QString, QString> names;
        QString out;
    } cases[] = {
        { "", {}, "Unnumbered" },
        { "Q", {}, "Other" },
        { "Q", { { "?", "Misc" } }, "Misc" },
        { "Q", { { "A", "Arch" } }, "Other" },
        { "A", names, "Architectural" },
        { "FP", names, "Fire" },
        { "", names, "No Number" },
        { "A", { { "A", "" } }, "Other" },
        { "", { { "", "" } }, "Unnumbered" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNamer::disciplineName(c.code, c.names), c.out) << c.code.toStdString();
}

TEST(FileNamer, Unique)
{
    // The set grows with each call, so every result depends on the names before it.
    QSet<QString> taken;
    QStringList got;
    for (const char* n : { "A-101", "A-101", "a-101", "B", "A-101 (2)" })
        got.append(FileNamer::unique(QString::fromUtf8(n), taken, 100));
    // The last input is itself a taken name. Its "(2)" isn't read as a counter but kept as part of
    // the stem, so a second suffix follows.
    EXPECT_EQ(got, QStringList({ "A-101", "A-101 (2)", "a-101 (3)", "B", "A-101 (2) (2)" }));
    // Names are stored in lower case, so a set filled by hand must hold them that way too.
    EXPECT_TRUE(taken.contains(QStringLiteral("a-101 (3)")));

    // The suffix " (2)" takes four characters, so a maximum of 10 leaves six for the stem. A
    // maximum of 2 leaves none, but one character is kept, and the result is then longer than the
    // maximum. The two extreme values guard the subtraction against overflow.
    const struct {
        const char* name;
        std::int64_t maxLength;
        QString expected;
    } cut[] = {
        { "stem cut for the suffix", 10, "ABCDEF (2)" },
        { "stem of at least one character", 2, "A (2)" },
        { "lowest maximum", std::numeric_limits<std::int64_t>::min(), "A (2)" },
        { "highest maximum", std::numeric_limits<std::int64_t>::max(), "ABCDEFGHIJ (2)" },
    };
    for (const auto& c : cut) {
        // Each row needs its own set: two rows expect "A (2)", and with a shared set the second
        // would get the next number.
        QSet<QString> t = { QStringLiteral("abcdefghij") };
        EXPECT_EQ(FileNamer::unique(QStringLiteral("ABCDEFGHIJ"), t, c.maxLength), c.expected)
            << c.name;
    }
    // A stem cut before a space loses the space.
    QSet<QString> t = { QStringLiteral("abcde fghij") };
    // Six characters remain for the stem, "ABCDE" and a space; keeping that space would put two
    // before the bracket.
    EXPECT_EQ(FileNamer::unique(QStringLiteral("ABCDE FGHIJ"), t, 10), QStringLiteral("ABCDE (2)"));
}

TEST(FileNamer, FixedLists)
{
    EXPECT_EQ(FileNamer::fields(),
        QStringList(
            { "{number}", "{title}", "{discipline}", "{code}", "{page}", "{seq}", "{set}" }));
    // These lists are checked by size only, so adding or removing an entry means changing the
    // number here as well.
    EXPECT_EQ(FileNamer::smallWords().size(), 13);
    EXPECT_EQ(FileNamer::acronyms().size(), 25);
    EXPECT_EQ(FileNamer::reservedNames().size(), 22);
}

}  // namespace
