/*
 * Checks the record kept for each page, its stored JSON form and the pass that derives its review
 * flags. SheetAnalyzer::refreshFlags looks at the whole set at once, since duplicates and unusual
 * patterns show only by comparison, and replaces the flags each record had. The helpers build
 * small sets and run the pass on a copy, so a test can change one field and run it again. The JSON
 * tests compare exact bytes, because field order and names are part of the stored format.
 */
#include "core/reading/SheetRecord.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace qw;

namespace {

// The defaults give a record that raises no flag by itself: a title, a confidence of 0.9 and text
// from the page's own layer. A test then changes only the field it is about.
SheetRecord rec(int page, const QString& number, const QString& title = QStringLiteral("PLAN"),
    double confidence = 0.9, bool include = true)
{
    SheetRecord r(page, number, title, confidence, ReadSource::textLayer);
    r.include = include;
    return r;
}

// The page is the count of records made so far, so pages run from 0 and no two records share an
// id.
std::vector<SheetRecord> records(const QStringList& numbers)
{
    std::vector<SheetRecord> out;
    for (const QString& n : numbers)
        out.push_back(rec(static_cast<int>(out.size()), n));
    return out;
}

// Taken by value because the pass writes into the vector it is given. The caller's records keep
// their old flags, so the same record can be passed again after a change.
std::vector<SheetFlags> flagsAfterPass(std::vector<SheetRecord> rs)
{
    SheetAnalyzer::refreshFlags(rs);
    std::vector<SheetFlags> out;
    for (const SheetRecord& r : rs)
        out.push_back(r.flags);
    return out;
}

bool has(const SheetFlags& flags, SheetFlag flag)
{
    return flags.count(flag) == 1;
}

TEST(SheetFlag, NamesOrderAndRoundTrip)
{
    // The order of the enumerators shows in stored records, where flags are written in this order
    // and not in the order they were inserted.
    EXPECT_LT(SheetFlag::missingNumber, SheetFlag::duplicate);
    EXPECT_LT(SheetFlag::ocr, SheetFlag::ocrFixed);
    // Added last, so stored flags keep their order and names.
    EXPECT_LT(SheetFlag::ocrFixed, SheetFlag::notesUnread);
    EXPECT_EQ(kAllSheetFlags.back(), SheetFlag::notesUnread);
    EXPECT_EQ(toString(SheetFlag::ocrFixed), QStringLiteral("ocrFixed"));
    EXPECT_EQ(toString(SheetFlag::notesUnread), QStringLiteral("notesUnread"));
    // Going there and back for the whole list catches a flag that has a name in one direction
    // only, or two flags that share a name.
    for (SheetFlag flag : kAllSheetFlags)
        EXPECT_EQ(sheetFlagFromString(toString(flag)), flag);
    EXPECT_EQ(toString(SheetFlag::unusualPattern), QStringLiteral("unusualPattern"));
    // Names are matched with their case; the stored spelling is duplicate with a small d.
    EXPECT_FALSE(sheetFlagFromString(QStringLiteral("Duplicate")).has_value());
}

TEST(SheetRecord, NewRecordDefaultsAndEquality)
{
    // The source is OCR, yet the flags start out empty: building a record does not derive them,
    // the later pass does.
    const SheetRecord r(3, QStringLiteral("A-101"), QStringLiteral("PLAN"), 0.8, ReadSource::ocr,
        { QStringLiteral("A-102") });
    EXPECT_TRUE(r.include);
    EXPECT_FALSE(r.edited);
    EXPECT_TRUE(r.flags.empty());
    EXPECT_FALSE(r.ocrRead || r.bookmark || r.titleUnsure || r.numberUnsure);
    EXPECT_EQ(r.id(), 3);

    SheetRecord same = r;
    EXPECT_EQ(same, r);
    // Equal records must hash alike. The changed record below is not checked for a different hash,
    // because unequal values may share one.
    EXPECT_EQ(qHash(same), qHash(r));
    same.ocrTies.push_back(
        { QStringLiteral("R00M"), { QStringLiteral("ROOM"), QStringLiteral("DOOM") } });
    EXPECT_NE(same, r);

    SheetRecord nan = r;
    nan.confidence = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);  // a confidence that is not a number equals no record
}

TEST(SheetRecord, NeedsReviewAndDiscipline)
{
    SheetRecord r = rec(0, QStringLiteral("fp-101"));
    // These two flags only tell how the text was read, so they ask for no review. One flag that
    // casts doubt on a value is enough to change the answer.
    r.flags = { SheetFlag::ocr, SheetFlag::ocrFixed };
    EXPECT_FALSE(r.needsReview());
    r.flags.insert(SheetFlag::titleUnsure);
    EXPECT_TRUE(r.needsReview());
    EXPECT_EQ(r.discipline(), QStringLiteral("FP"));
    // A number without letters gives no value here, while SheetNumber::discipline gives an empty
    // string for the same input.
    EXPECT_FALSE(rec(0, QStringLiteral("101")).discipline().has_value());
}

TEST(SheetRecord, JsonKeepsFieldOrderAndRoundTrips)
{
    SheetRecord r(2, QStringLiteral("A-101"), QStringLiteral("FLOOR \"PLAN\""), 0.75,
        ReadSource::ocr, { QStringLiteral("A-1O1") });
    // Given in the reverse of their stored order, to show that the output follows the enum:
    // duplicate comes before ocrFixed.
    r.flags = { SheetFlag::ocrFixed, SheetFlag::duplicate };
    r.include = false;
    r.ocrRead = QStringLiteral("FL00R PLAN");
    r.ocrChanges = { { QStringLiteral("FL00R"), QStringLiteral("FLOOR"), OCRChange::Kind::snap } };
    r.ocrTies = { { QStringLiteral("R00M"), { QStringLiteral("ROOM") } } };
    r.titleUnsure = true;
    const QByteArray json = r.toJson();
    // Bytes are compared, not parsed values, so the order of the keys counts. A QJsonObject would
    // sort them by name, and page would no longer come first. The unset bookmark leaves no key,
    // while numberUnsure is written even when false.
    EXPECT_EQ(json,
        QByteArray(R"({"page":2,"number":"A-101","title":"FLOOR \"PLAN\"","confidence":0.75,)"
                   R"("source":"ocr","flags":["duplicate","ocrFixed"],"include":false,)"
                   R"("alternatives":["A-1O1"],"edited":false,"ocrRead":"FL00R PLAN",)"
                   R"("ocrChanges":[{"read":"FL00R","fixed":"FLOOR","kind":"snap"}],)"
                   R"("ocrTies":[{"read":"R00M","options":["ROOM"]}],"titleUnsure":true,)"
                   R"("numberUnsure":false})"));
    // Reading back must restore what the pass and the OCR step added as well, since equality
    // covers fields such as ocrTies.
    EXPECT_EQ(SheetRecord::fromJson(json), r);

    // Why a page could not be read: last, and only when there is a why.
    SheetRecord unread(4, QString(), QString(), 0, ReadSource::none);
    // Set after construction, as the constructor has no argument for it. The closing brace in the
    // expected ending proves that no key follows.
    unread.unread = PageUnread::unchecked;
    const QByteArray unreadJson = unread.toJson();
    EXPECT_TRUE(unreadJson.endsWith(R"("numberUnsure":false,"unread":"unchecked"})"));
    EXPECT_EQ(SheetRecord::fromJson(unreadJson), unread);
    // Every reason keeps its own name, so a stored limit never loads as damage.
    const std::pair<PageUnread, const char*> names[]
        = { { PageUnread::refused, "refused" }, { PageUnread::outOfTime, "outOfTime" },
              { PageUnread::outOfMemory, "outOfMemory" }, { PageUnread::crashed, "crashed" },
              { PageUnread::uncheckedOutOfTime, "uncheckedOutOfTime" },
              { PageUnread::uncheckedOutOfMemory, "uncheckedOutOfMemory" },
              { PageUnread::uncheckedCrashed, "uncheckedCrashed" },
              { PageUnread::recognitionCrashed, "recognitionCrashed" } };
    for (const auto& [why, name] : names) {
        unread.unread = why;
        const QByteArray json = unread.toJson();
        EXPECT_TRUE(json.endsWith(QByteArray(R"("unread":")") + name + R"("})")) << name;
        EXPECT_EQ(SheetRecord::fromJson(json), unread) << name;
    }

    // Looks that ended early: last, and only when there is one; a record without them loads as
    // it did.
    SheetRecord missed(
        5, QStringLiteral("A-101"), QStringLiteral("PLAN"), 0.9, ReadSource::textLayer);
    // The list keeps its order, and each entry stores both which look was cut short and why.
    missed.missedChecks = { { MissedCheck::Look::title, PageUnread::outOfTime },
        { MissedCheck::Look::crossCheck, PageUnread::crashed } };
    const QByteArray missedJson = missed.toJson();
    EXPECT_TRUE(missedJson.endsWith(R"("numberUnsure":false,"missedChecks":[)"
                                    R"({"look":"title","why":"outOfTime"},)"
                                    R"({"look":"crossCheck","why":"crashed"}]})"))
        << missedJson.toStdString();
    EXPECT_EQ(SheetRecord::fromJson(missedJson), missed);
    // An empty list writes no key at all, so a record without missed looks has the same bytes as
    // before the field existed.
    EXPECT_FALSE(r.toJson().contains("missedChecks"));

    // Notes read without: last, by the reason's own name; records stored before load without.
    SheetRecord notes = missed;
    // Starts from a record that already has missed checks, which fixes the order of the two
    // optional keys: notesUnread follows missedChecks.
    notes.notesUnread = NotesUnread::outOfMemory;
    const QByteArray notesJson = notes.toJson();
    EXPECT_TRUE(notesJson.endsWith(R"("why":"crashed"}],"notesUnread":"outOfMemory"})"))
        << notesJson.toStdString();
    EXPECT_EQ(SheetRecord::fromJson(notesJson), notes);
    // The two records differ in this one field, so the check shows that it survives loading and
    // takes part in equality.
    EXPECT_NE(SheetRecord::fromJson(notesJson), missed);
    for (NotesUnread why : { NotesUnread::unreadable, NotesUnread::tooLarge, NotesUnread::outOfTime,
             NotesUnread::outOfMemory, NotesUnread::crashed, NotesUnread::pagesDiffer })
        EXPECT_EQ(notesUnreadFromString(toString(why)), why) << toString(why).toStdString();
    EXPECT_FALSE(r.toJson().contains("notesUnread"));

    // JSON has no way to write a value that is not a number, so toJson throws instead of returning
    // bytes for it. A caller that stores records has to expect this.
    SheetRecord nan = r;
    nan.confidence = std::nan("");
    EXPECT_THROW(nan.toJson(), std::domain_error);
}

TEST(SheetRecord, JsonReadingDefaultsAndFailures)
{
    // These five keys are the required ones. The unknown key is ignored, a whole number is
    // accepted as confidence, and what is absent takes the value a new record has, such as include
    // being true.
    const auto minimal = SheetRecord::fromJson(QByteArray(
        R"({"page":0,"number":"","title":"T","confidence":1,"source":"none","extra":5})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, SheetRecord(0, QString(), QStringLiteral("T"), 1, ReadSource::none));

    struct Case {
        const char* name;
        const char* json;
    };
    // Each text has a single mistake, so a row fails for the reason in its name. Reading is
    // strict: page 0.5 is not cut to 0, 1 is not taken as true, and an unknown name rejects the
    // whole record instead of being dropped. The result is then empty; nothing is thrown.
    const Case failures[] = {
        { "missing page", R"({"number":"","title":"","confidence":1,"source":"none"})" },
        { "missing confidence", R"({"page":0,"number":"","title":"","source":"none"})" },
        { "fractional page",
            R"({"page":0.5,"number":"","title":"","confidence":1,"source":"none"})" },
        { "unknown source", R"({"page":0,"number":"","title":"","confidence":1,"source":"OCR"})" },
        { "unknown flag",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none","flags":["odd"]})" },
        { "include not bool",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none","include":1})" },
        { "unknown unread reason",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none","unread":"odd"})" },
        { "unknown notes reason",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none",)"
            R"("notesUnread":"odd"})" },
        { "unknown missed look",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none",)"
            R"("missedChecks":[{"look":"odd","why":"crashed"}]})" },
        { "missed check lacks why",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none",)"
            R"("missedChecks":[{"look":"number"}]})" },
        { "change lacks kind",
            R"({"page":0,"number":"","title":"","confidence":1,"source":"none",)"
            R"("ocrChanges":[{"read":"a","fixed":"b"}]})" },
    };
    for (const Case& c : failures)
        EXPECT_FALSE(SheetRecord::fromJson(QByteArray(c.json)).has_value()) << c.name;
}

TEST(SheetAnalyzer, DigitRunLength)
{
    // Only the first run counts, so the 1 after the point adds nothing to the 3 of 101. Without
    // digits the length is 0.
    EXPECT_EQ(SheetAnalyzer::digitRunLength(QStringLiteral("A-101.1")), 3);
    EXPECT_EQ(SheetAnalyzer::digitRunLength(QStringLiteral("A")), 0);
    EXPECT_EQ(SheetAnalyzer::digitRunLength(QStringLiteral("A١٠١")), 3);  // Arabic-Indic digits
    EXPECT_EQ(SheetAnalyzer::digitRunLength(QString()), 0);
}

TEST(SheetAnalyzer, EmptySetStaysEmpty)
{
    // The pattern rule works with shares of the set, and here the set has no records to divide by.
    std::vector<SheetRecord> none;
    SheetAnalyzer::refreshFlags(none);
    EXPECT_TRUE(none.empty());
}

TEST(SheetAnalyzer, DuplicatesIgnoreCaseAndExcludedSheets)
{
    // Both records get the flag, not only the later one, as the pass cannot know which of them is
    // right.
    auto flags = flagsAfterPass(records({ QStringLiteral("a101"), QStringLiteral("A101") }));
    EXPECT_TRUE(has(flags[0], SheetFlag::duplicate));
    EXPECT_TRUE(has(flags[1], SheetFlag::duplicate));

    std::vector<SheetRecord> rs = records({ QStringLiteral("a101"), QStringLiteral("A101") });
    // Leaving one of the pair out clears the flag on both, since the sheet that stays no longer
    // clashes with anything.
    rs[1].include = false;
    flags = flagsAfterPass(rs);
    EXPECT_FALSE(has(flags[0], SheetFlag::duplicate));
    EXPECT_FALSE(has(flags[1], SheetFlag::duplicate));
}

// Which records of a set get unusualPattern.
TEST(SheetAnalyzer, UnusualPatternRules)
{
    struct Case {
        const char* name;
        QStringList numbers;
        std::vector<bool> flagged;
    };
    // A shape is unusual when its share of the set is under 0.2: one of five is exactly 0.2 and
    // passes, one of six is about 0.17 and is flagged. A rare shape is let off when it and the
    // common one both begin with digits. The second rule compares digit runs: A1 has the same
    // shape as A101 but one digit against three, which counts only from five records on.
    const Case cases[] = {
        { "share 0.25 of four", { "A1", "A2", "A3", "A1.1" }, { false, false, false, false } },
        { "share 0.2 of five", { "A1", "A2", "A3", "A4", "A1.1" },
            { false, false, false, false, false } },
        { "share 1/6", { "A1", "A2", "A3", "A4", "A5", "A1.1" },
            { false, false, false, false, false, true } },
        { "both begin with 9", { "1", "2", "3", "4", "5", "1.1" },
            { false, false, false, false, false, false } },
        { "short digit run of five", { "A101", "A102", "A103", "A104", "A1" },
            { false, false, false, false, true } },
        { "digit run off with four", { "A101", "A102", "A103", "A1" },
            { false, false, false, false } },
    };
    for (const Case& c : cases) {
        const auto flags = flagsAfterPass(records(c.numbers));
        for (std::size_t i = 0; i < flags.size(); ++i)
            EXPECT_EQ(has(flags[i], SheetFlag::unusualPattern), c.flagged[i])
                << c.name << " record " << i;
    }
}

TEST(SheetAnalyzer, ShapeRuleLooksAtExcludedSheets)
{
    // The last number begins with a digit where the other five begin with a letter, and its share
    // is 1/6. It is flagged although it is left out, unlike in the duplicate rule, where a sheet
    // left out does not count.
    std::vector<SheetRecord> rs = records({ "A1", "A2", "A3", "A4", "A5", QStringLiteral("1-A") });
    rs[5].include = false;
    rs[5].edited = true;  // the shape part holds for edited records too
    EXPECT_TRUE(has(flagsAfterPass(rs)[5], SheetFlag::unusualPattern));
}

TEST(SheetAnalyzer, ConfidenceAndMissingFields)
{
    // The limit is 0.6 and lies on the good side: 0.6 passes and 0.59 is flagged. The third record
    // has far less confidence but no number, so it is reported as missing only, not as doubtful
    // too.
    std::vector<SheetRecord> rs = { rec(0, "A1", "PLAN", 0.6), rec(1, "A2", "PLAN", 0.59),
        rec(2, "", "PLAN", 0.1), rec(3, "A3", "", 0.9) };
    rs[3].titleUnsure = true;
    const auto flags = flagsAfterPass(rs);
    EXPECT_EQ(flags[0], SheetFlags {});
    EXPECT_EQ(flags[1], SheetFlags { SheetFlag::lowConfidence });
    EXPECT_EQ(flags[2], SheetFlags { SheetFlag::missingNumber });
    EXPECT_EQ(flags[3], SheetFlags { SheetFlag::missingTitle });  // no titleUnsure without a title
}

// A look that ended early leaves what it would have checked flagged, until the user has looked.
TEST(SheetAnalyzer, MissedChecksAskForALook)
{
    using Look = MissedCheck::Look;
    struct Case {
        const char* name;
        Look look;
        const char* number;
        const char* title;
        SheetFlags flags;
    };
    // A cut-off look at the number, or the second reading of it, casts doubt on the number; one at
    // the title casts doubt on the title. Where the value is empty, the missing flag stands in for
    // the doubt, so one gap is not reported twice.
    const Case cases[] = {
        { "number", Look::number, "A1", "PLAN", { SheetFlag::lowConfidence } },
        { "second reading", Look::crossCheck, "A1", "PLAN", { SheetFlag::lowConfidence } },
        { "title", Look::title, "A1", "PLAN", { SheetFlag::titleUnsure } },
        { "number, none found", Look::number, "", "PLAN", { SheetFlag::missingNumber } },
        { "title, none found", Look::title, "A1", "", { SheetFlag::missingTitle } },
    };
    for (const Case& c : cases) {
        // At 0.95 the confidence raises nothing itself, so a lowConfidence flag can only come from
        // the missed check.
        SheetRecord r = rec(0, c.number, c.title, 0.95);
        r.missedChecks = { { c.look, PageUnread::crashed } };
        EXPECT_EQ(flagsAfterPass({ r })[0], c.flags) << c.name;
        // The missed check stays in the record; the edit alone silences the doubt.
        r.edited = true;
        EXPECT_FALSE(flagsAfterPass({ r })[0].count(SheetFlag::lowConfidence)) << c.name;
        EXPECT_FALSE(flagsAfterPass({ r })[0].count(SheetFlag::titleUnsure)) << c.name;
    }
}

// A page read without its notes asks for a look, with or without a number, until it is edited
// or confirmed; the pass gives the flag back whenever the reason is still there.
TEST(SheetAnalyzer, ReadWithoutNotesAsksForALook)
{
    SheetRecord r = rec(0, "A1", "PLAN", 0.95);
    // Shows that the record is quiet at first, so the flag that follows must come from
    // notesUnread.
    EXPECT_EQ(flagsAfterPass({ r })[0], SheetFlags {});
    r.notesUnread = NotesUnread::outOfTime;
    EXPECT_EQ(flagsAfterPass({ r })[0], SheetFlags { SheetFlag::notesUnread });
    // needsReview looks at the flags stored in the record and does not run the pass, so the result
    // has to be copied in first.
    r.flags = flagsAfterPass({ r })[0];
    EXPECT_TRUE(r.needsReview());
    // The confidence is 0, yet lowConfidence is not expected, because there is no number it could
    // apply to. The notes flag still comes on top of the two missing ones.
    SheetRecord empty = rec(1, "", "", 0);
    empty.notesUnread = NotesUnread::crashed;
    EXPECT_EQ(flagsAfterPass({ empty })[0],
        (SheetFlags { SheetFlag::missingNumber, SheetFlag::missingTitle, SheetFlag::notesUnread }));
    r.edited = true;
    EXPECT_EQ(flagsAfterPass({ r })[0], SheetFlags {});
    // An edit hides the flag but does not erase the reason, so taking the edit back brings it up
    // again.
    r.edited = false;
    EXPECT_EQ(flagsAfterPass({ r })[0], SheetFlags { SheetFlag::notesUnread });
}

TEST(SheetAnalyzer, EditedRecordKeepsOnlyStructuralFlags)
{
    // Sets up as many causes of doubt as one record can hold: low confidence, unsure readings, a
    // bookmark with another number, an OCR tie and corrected text.
    SheetRecord r = rec(0, "A1", "PLAN", 0.1);
    r.source = ReadSource::ocr;
    r.numberUnsure = true;
    r.titleUnsure = true;
    r.bookmark = QStringLiteral("A-2 PLAN");
    r.ocrTies = { { QStringLiteral("R00M"), { QStringLiteral("ROOM"), QStringLiteral("DOOM") } } };
    r.ocrRead = QStringLiteral("PL4N");
    r.flags = { SheetFlag::duplicate };  // stale flags are replaced

    auto flags = flagsAfterPass({ r });
    // The old duplicate flag is gone, since the record is alone in its set and the pass starts
    // from nothing.
    EXPECT_EQ(flags[0],
        (SheetFlags { SheetFlag::lowConfidence, SheetFlag::titleUnsure, SheetFlag::bookmark,
            SheetFlag::ocrUnsure, SheetFlag::ocr, SheetFlag::ocrFixed }));
    r.edited = true;
    flags = flagsAfterPass({ r });
    // The edit settles the doubts about the values, but the page was still read by OCR, and that
    // fact stays.
    EXPECT_EQ(flags[0], SheetFlags { SheetFlag::ocr });
}

}  // namespace
