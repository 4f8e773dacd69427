/*
 * Checks how RegionMemory turns file names into keys, stores one title-block box per key, offers
 * recent boxes and goes to JSON and back. A name's key is what ties the revisions of one set
 * together, so remembering, looking up and leaving out a set all depend on it. Helpers supply
 * fixed UTC dates and boxes that differ only in their left edge, which lets a test tell entries
 * apart by one number.
 */
#include "core/reading/RegionMemory.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// Counts from 2001-01-01 UTC, the origin of the old stored dates too. The LL factor keeps the
// product in 64 bits.
QDateTime at(int seconds)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + seconds * 1000LL, Qt::UTC);
}

TitleBlockRegion box(double x)
{
    return TitleBlockRegion(NormRect(x, 0.8, 0.1, 0.1), 2592, 1728);
}

TEST(RegionMemory, Keys)
{
    // Case, separators, dates, revision marks, copy numbers and words such as "final" drop out,
    // but numbers that belong to the name stay: "Fire Station 7 ASI-4" keeps its 7. A name that is
    // only a date leaves an empty key.
    const std::pair<const char*, const char*> rows[] = {
        { "Harbor_View_Residence_Permit_Set_2024-03-15_REV2.pdf",
            "harbor view residence permit set" },
        { "Clinic Expansion - FINAL (3).pdf", "clinic expansion" },
        { "Oak St Duplex ver2 03.15.24.pdf", "oak st duplex" },
        { "A-101_Floor Plans_Rev 3 (2).pdf", "a 101 floor plans" },
        { "Fire Station 7 ASI-4.pdf", "fire station 7" },
        { "Permit set.PDF", "permit set" },
        { "2024-03-15.pdf", "" },
        { "Plans 20240315 draft.pdf", "plans" },
    };
    for (auto [name, key] : rows)
        EXPECT_EQ(RegionMemory::key(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
}

TEST(RegionMemory, RememberReplacesAndKeepsForty)
{
    RegionMemory memory;
    // Both Tower files have the key "tower", so the third call replaces the first entry and moves
    // it to the front: two entries, not three.
    memory.remember(box(0.1), "Tower_REV1.pdf", at(1));
    memory.remember(box(0.2), "Other.pdf", at(2));
    memory.remember(box(0.3), "Tower_REV2.pdf", at(3));
    ASSERT_EQ(memory.entries.size(), 2u);
    EXPECT_EQ(memory.entries[0].key, "tower");
    EXPECT_EQ(memory.entries[0].setName, "Tower_REV2");
    EXPECT_EQ(memory.entries[0].date, at(3));
    // The lookup goes through the key as well, so a file name never stored still finds its set.
    EXPECT_EQ(memory.region("tower final.pdf"), box(0.3));
    EXPECT_FALSE(memory.region("Unknown.pdf"));

    // With Tower and Other this makes 42 different keys, and the new dates, 10 to 49, are later
    // than both of theirs.
    for (int i = 0; i < 40; ++i)
        memory.remember(box(0.5), QStringLiteral("Set %1.pdf").arg(i), at(10 + i));
    EXPECT_EQ(memory.entries.size(), RegionMemory::capacity);
    EXPECT_FALSE(memory.region("Tower.pdf")) << "the oldest set was pushed out";
}

TEST(RegionMemory, RecentRegions)
{
    RegionMemory memory;
    memory.remember(box(0.100), "One.pdf", at(1));
    memory.remember(box(0.105), "Two.pdf", at(2));  // nearly the same box as One
    memory.remember(box(0.300), "Three.pdf", at(3));
    memory.remember(box(0.500), "Four.pdf", at(4));
    auto names = [](const std::vector<RegionMemory::Entry>& entries) {
        QStringList out;
        for (const auto& e : entries)
            out << e.setName;
        return out;
    };
    EXPECT_EQ(
        names(memory.recentRegions(std::nullopt, 6)), QStringList({ "Four", "Three", "Two" }));
    // The set to leave out is matched by key: "four_final.pdf" becomes "four".
    EXPECT_EQ(names(memory.recentRegions(QStringLiteral("four_final.pdf"), 6)),
        QStringList({ "Three", "Two" }));
    EXPECT_EQ(names(memory.recentRegions(std::nullopt, 1)), QStringList({ "Four" }));
    // A limit of 0 means no limit; the three are Four, Three and Two, with One merged into the
    // newer Two.
    EXPECT_EQ(memory.recentRegions(std::nullopt, 0).size(), 3u);
}

TEST(RegionMemory, Json)
{
    RegionMemory memory;
    memory.remember(box(0.1), "One.pdf", QDateTime::fromMSecsSinceEpoch(1700000000500LL, Qt::UTC));
    const QByteArray json = memory.toJson();
    EXPECT_TRUE(json.startsWith(R"({"entries":[{"key":"one","setName":"One","region":{"rect":)"));
    EXPECT_TRUE(json.contains(R"("date":"2023-11-14T22:13:20.500Z")")) << json.toStdString();
    EXPECT_EQ(RegionMemory::fromJson(json), memory);

    // Input that can't be read gives no memory at all, which differs from an empty one.
    EXPECT_FALSE(RegionMemory::fromJson(QByteArray("{}")));
    EXPECT_FALSE(RegionMemory::fromJson(QByteArray("not json")));
    QByteArray noDate = json;
    noDate.replace(R"(,"date":"2023-11-14T22:13:20.500Z")", "");
    EXPECT_FALSE(RegionMemory::fromJson(noDate));
    // An unknown field is skipped, while the missing date above makes the read fail.
    QByteArray extra = json;
    extra.replace(R"("key":"one")", R"("key":"one","colour":"red")");
    EXPECT_EQ(RegionMemory::fromJson(extra), memory);
}

// Entries stored before dates were ISO text hold seconds since 2001-01-01; they still read to the
// same moment, and are written back in the new form.
TEST(RegionMemory, DatesInEveryStoredForm)
{
    // 1700000000.5 seconds after 1970, less the 978307200 up to 2001, is the 721692800.5 of the
    // first case.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1700000000500LL, Qt::UTC);
    // The placeholder has no quotes around it, so a case can put in a bare number or a quoted
    // text.
    const QByteArray entry = R"({"entries":[{"key":"one","setName":"One","region":)"
        + box(0.1).toJson() + R"(,"date":%1}]})";
    struct Case {
        const char* name;
        QByteArray date;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "seconds since 2001", "721692800.5", moment },
        { "ISO text in UTC", R"("2023-11-14T22:13:20.500Z")", moment },
        { "ISO text with an offset", R"("2023-11-15T00:13:20.500+02:00")", moment },
        { "ISO text without milliseconds", R"("2023-11-14T22:13:20Z")", moment.addMSecs(-500) },
        { "ISO text without a zone", R"("2023-11-14T22:13:20.500")", std::nullopt },
        { "text that is no date", R"("yesterday")", std::nullopt },
        { "seconds beyond any date", "1e300", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray json = entry;
        json.replace("%1", c.date);
        const auto memory = RegionMemory::fromJson(json);
        ASSERT_EQ(memory.has_value(), c.expected.has_value()) << json.toStdString();
        if (!memory)
            continue;
        EXPECT_EQ(memory->entries.at(0).date, *c.expected);
        // QDateTime's equality compares moments, so a date kept with its +02:00 offset would pass
        // the line above; this one requires UTC itself.
        EXPECT_EQ(memory->entries.at(0).date.timeSpec(), Qt::UTC);
        const QByteArray again = memory->toJson();
        // The quote after the colon shows that the date is written as text even when a number was
        // read.
        EXPECT_TRUE(again.contains(R"("date":")")) << again.toStdString();
        EXPECT_EQ(RegionMemory::fromJson(again), memory);
    }
}

}  // namespace
