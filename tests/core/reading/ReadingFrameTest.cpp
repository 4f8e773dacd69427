/*
 * Checks how recognised or embedded text lines are brought into one upright frame, ordered for
 * reading and stored. The direction holding the most characters decides how the frame is turned,
 * and each line's box is then moved to the region's corner and rotated with it. Ordering compares
 * two lines at a time, by row and then from left to right. The last test covers the records
 * themselves: equality, hashing, names and JSON.
 */
#include "core/reading/ReadingFrame.h"

#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

using PageReader::LayerLine;

LayerLine layer(const char* text, QRectF box, TextDirection direction)
{
    return { QString::fromUtf8(text), box, direction, 1.0 };
}

TEST(ReadingFrame, DominantDirection)
{
    const QString forty(40, QLatin1Char('A'));
    const QString thirtyNine(39, QLatin1Char('B'));
    struct Row {
        const char* name;
        std::vector<LayerLine> lines;
        TextDirection want;
    } rows[] = {
        { "no lines", {}, TextDirection::horizontal },
        { "more upward characters",
            { { forty, { 0, 0, 5, 200 }, TextDirection::up, 1 },
                { thirtyNine, { 10, 0, 200, 5 }, TextDirection::horizontal, 1 } },
            TextDirection::up },
        { "a tie keeps horizontal",
            { { forty, { 0, 0, 5, 200 }, TextDirection::up, 1 },
                { forty, { 10, 0, 200, 5 }, TextDirection::horizontal, 1 } },
            TextDirection::horizontal },
        { "downward", { layer("ABC", { 0, 0, 5, 30 }, TextDirection::down) }, TextDirection::down },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadingFrame::dominantDirection(row.lines), row.want) << row.name;
}

TEST(ReadingFrame, LinesTurnIntoTheFrame)
{
    const QRectF box(100, 200, 50, 400);  // W 50, H 400
    const LayerLine line = layer("AB-12", { 110, 300, 8, 60 }, TextDirection::up);
    struct Row {
        TextDirection dominant;
        QRectF want;
        QSizeF frame;
    } rows[] = {
        { TextDirection::horizontal, { 10, 100, 8, 60 }, { 50, 400 } },
        { TextDirection::up, { 400 - (100 + 60), 10, 60, 8 }, { 400, 50 } },
        { TextDirection::down, { 100, 50 - (10 + 8), 60, 8 }, { 400, 50 } },
    };
    for (const Row& row : rows) {
        // A second, longer line in the wanted direction decides the frame.
        const LayerLine decider = layer("DECIDING LINE TEXT", { 120, 250, 10, 200 }, row.dominant);
        const RegionText text
            = ReadingFrame::make(2, { line, decider }, ReadSource::textLayer, { line }, box);
        EXPECT_EQ(text.frame, row.frame);
        ASSERT_EQ(text.near.size(), 1);
        EXPECT_TRUE(sameRect(text.near[0].rect, row.want)) << int(row.dominant);
        EXPECT_EQ(text.near[0].size, 8) << "an upward line's size is its width on the page";
        // Only the box is turned; the direction still tells how the line ran on the page.
        EXPECT_EQ(text.near[0].direction, TextDirection::up);
    }
}

TEST(ReadingFrame, ReadingOrder)
{
    auto line = [](const char* t, double x, double y, double h = 10) {
        return TextLine(QString::fromUtf8(t), QRectF(x, y, 40, h), h, TextDirection::horizontal, 1);
    };
    // Centres 3 apart with heights 10: same row, so left to right even though B sits higher.
    EXPECT_TRUE(PageReader::readingOrder(line("A", 0, 3), line("B", 50, 0)));
    EXPECT_FALSE(PageReader::readingOrder(line("B", 50, 0), line("A", 0, 3)));
    // Centres 5 apart: different rows.
    EXPECT_TRUE(PageReader::readingOrder(line("B", 50, 0), line("A", 0, 5)));

    // Lines straddling rows: the relation is not transitive; the sort still keeps every line.
    std::vector<TextLine> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(line(std::to_string(i).c_str(), (i * 37) % 200, i * 3.0, 8 + i % 5));
    UnicodeText::stableSort(lines, PageReader::readingOrder);
    EXPECT_EQ(lines.size(), 40u);
    // The texts are the numbers 0 to 39, so 40 different ones prove that no line was lost and
    // another repeated, which the size alone could hide.
    QStringList seen;
    for (const auto& l : lines)
        seen << l.text;
    seen.sort();
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 40);
}

TEST(TextRecords, EqualityAndJson)
{
    // A width of -5 from x 10 covers the same area as 5 from x 5, so both equality and hash must
    // treat the two as one.
    TextLine a(QStringLiteral("A-101"), QRectF(10, 0, -5, 5), 5, TextDirection::up, 1);
    TextLine b(QStringLiteral("A-101"), QRectF(5, 0, 5, 5), 5, TextDirection::up, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.read = QString();
    EXPECT_NE(a, b) << "an empty reading differs from none";

    for (auto [name, dir] : { std::pair { "horizontal", TextDirection::horizontal },
             { "up", TextDirection::up }, { "down", TextDirection::down } }) {
        EXPECT_EQ(toString(dir), name);
        EXPECT_EQ(textDirectionFromString(name), dir);
    }
    // Names must match exactly: neither another case nor the beginning of a name is accepted.
    EXPECT_FALSE(textDirectionFromString("Up"));
    EXPECT_EQ(readSourceFromString("textLayer"), ReadSource::textLayer);
    EXPECT_FALSE(readSourceFromString("text"));

    const OCRChange change { "PIAN", "PLAN", OCRChange::Kind::snap };
    EXPECT_EQ(OCRChange::fromJson(change.toJson()), change);
    // A record with a missing field is refused as a whole instead of being filled with a default;
    // the tie below lacks its options in the same way.
    QJsonObject noKind = change.toJson();
    noKind.remove("kind");
    EXPECT_FALSE(OCRChange::fromJson(noKind));
    const OCRTie tie { "B0X", { "BOX", "BOB" } };
    EXPECT_EQ(OCRTie::fromJson(tie.toJson()), tie);
    EXPECT_FALSE(OCRTie::fromJson(QJsonObject { { "read", "X" } }));
}

}  // namespace
