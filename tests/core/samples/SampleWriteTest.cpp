/*
 * Writes sample sets as PDF files and judges them from outside, through command-line PDF tools and
 * helpers that give back pages, words and document fields. Each test has its own temporary folder,
 * and writeSample uses one fixed file name in it, so a second write replaces the first and words
 * must be read before the next call. Word positions count from the top-left corner of the
 * displayed page; expected heights given from the bottom are therefore compared after subtracting
 * from the page height. The last tests cover what happens to the target and its folder when a
 * write replaces something or fails.
 */
#include "core/samples/SamplePlanSet.h"

#include "tests/support/RefereeTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <filesystem>
#include <sstream>

using namespace qw;

namespace {

namespace fs = std::filesystem;

// Without a list, write draws the layout's default sheets. An empty list is a different request:
// it gives a file without pages.
fs::path writeSample(const qwtest::TempDir& dir, TitleBlockLayout layout,
                     const std::optional<QList<SampleSheet>>& sheets = std::nullopt)
{
    const fs::path target = dir / "sample.pdf";
    SamplePlanSet::write(layout, sheets, target);
    return target;
}

void expectQpdfCheckPasses(const fs::path& path)
{
    // qpdf also returns a nonzero code for mere warnings, so 0 demands a file it has nothing to
    // say about. The failure is recorded without ending the calling test.
    const auto check = qwtest::run("qpdf", {"--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

void expectOnlyTheCreator(const fs::path& path)
{
    const auto info = qwtest::pdfInfoFields(path);
    // A missing field is read as an empty string, so it shows up as a mismatch and not as an
    // exception from at().
    EXPECT_EQ(info.count("Creator") ? info.at("Creator") : "", "QuirewellKit samples");
    for (const char* absent : {"Title", "Author", "Subject", "Keywords", "Producer"})
        EXPECT_EQ(info.count(absent), 0u) << absent;
}

QSet<QString> wordSet(const std::vector<qwtest::RefereeWord>& words)
{
    // Position and repetition are lost here, so the set only answers whether a word occurs on the
    // page. Texts of several words have to be split before they are looked up.
    QSet<QString> set;
    for (const auto& w : words)
        set.insert(QString::fromStdString(w.text));
    return set;
}

// The tallest word with this text: the sheet number in the title block, not a mention elsewhere.
const qwtest::RefereeWord* largest(const std::vector<qwtest::RefereeWord>& words,
                                   const QString& text)
{
    // The longer side of the word's box counts as its size, so text running up the page is
    // measured like level text. Of equal sizes the first stays. The result points into words,
    // which must outlive it, and is null when the text does not occur.
    const qwtest::RefereeWord* best = nullptr;
    for (const auto& w : words) {
        const double size = std::max(w.xMax - w.xMin, w.yMax - w.yMin);
        if (QString::fromStdString(w.text) == text
            && (!best || size > std::max(best->xMax - best->xMin, best->yMax - best->yMin)))
            best = &w;
    }
    return best;
}

// Runs once for each layout that draws real text. The scanned layout is left out because its pages
// hold only an image, so there are no words to find; it has its own test below.
class VectorLayoutTest : public ::testing::TestWithParam<TitleBlockLayout> {};

TEST_P(VectorLayoutTest, DefaultSetHasItsPagesTextAndNumbersInTheTitleBlock)
{
    const TitleBlockLayout layout = GetParam();
    const auto sheets = SamplePlanSet::sheets(layout);
    qwtest::TempDir dir;
    const fs::path file = writeSample(dir, layout);

    expectQpdfCheckPasses(file);
    expectOnlyTheCreator(file);
    const auto pages = qwtest::pdfPages(file);
    const auto words = qwtest::pdfWords(file);
    // Both counts end the test when wrong, since the loop uses the sheet's index for pages and
    // words alike.
    ASSERT_EQ(pages.size(), static_cast<size_t>(sheets.size()));
    ASSERT_EQ(words.size(), pages.size());

    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const SampleSheet& sheet = sheets[i];
        const auto& page = pages[static_cast<size_t>(i)];
        const auto& pageWords = words[static_cast<size_t>(i)];
        const std::string where = sheet.number.toStdString() + " on page " + std::to_string(i);
        // sheet.size is the size as displayed. A turned sheet is stored with its sides swapped and
        // a rotation of 90 that swaps them back: 2592 by 1728 is stored as 1728 by 2592.
        const QSizeF media = sheet.turned ? sheet.size.transposed() : sheet.size;
        EXPECT_EQ(page.width, media.width()) << where;
        EXPECT_EQ(page.height, media.height()) << where;
        EXPECT_EQ(page.rotation, sheet.turned ? 90 : 0) << where;

        // A blank sheet must hold this one sentence and nothing else. The title and number checks
        // are skipped, as it has neither.
        if (sheet.blank) {
            QStringList all;
            for (const auto& w : pageWords)
                all << QString::fromStdString(w.text);
            EXPECT_EQ(all.join(' '), "THIS PAGE INTENTIONALLY LEFT BLANK") << where;
            continue;
        }
        const QSet<QString> present = wordSet(pageWords);
        for (const QString& line : sheet.titleLines)
            for (const QString& word : line.split(' '))
                EXPECT_TRUE(present.contains(word)) << where << ": " << word.toStdString();

        // The same number may also be mentioned in the drawing, so the largest occurrence is taken
        // and its centre must fall inside the title block. Testing the centre tolerates a word box
        // that slightly overlaps the edge.
        const auto* number = largest(pageWords, sheet.number);
        ASSERT_NE(number, nullptr) << where;
        // Words come in displayed-page points from the top-left corner, as NormRect is measured.
        const NormRect box = SamplePlanSet::titleBlockRect(layout, sheet.size.width(),
                                                           sheet.size.height());
        // Uses the displayed size even for a turned sheet, because the words are measured on the
        // displayed page too.
        const QRectF inPoints = box.scaled(sheet.size);
        const QPointF centre((number->xMin + number->xMax) / 2, (number->yMin + number->yMax) / 2);
        EXPECT_TRUE(inPoints.contains(centre))
            << where << " at " << centre.x() << ", " << centre.y();
    }
}

// The layout's raw name becomes part of the test's name. Such names must be unique and made of
// letters, digits and underscores, which the raw names are.
INSTANTIATE_TEST_SUITE_P(Layouts, VectorLayoutTest,
                         ::testing::Values(TitleBlockLayout::bottomRightBox,
                                           TitleBlockLayout::rightStrip,
                                           TitleBlockLayout::bottomStrip,
                                           TitleBlockLayout::rotatedStrip),
                         [](const auto& info) { return toString(info.param).toStdString(); });

TEST(SampleWriteTest, BodyVariesWithThePageAndTheLayout)
{
    qwtest::TempDir dir;
    const auto box = qwtest::pdfWords(writeSample(dir, TitleBlockLayout::bottomRightBox));
    ASSERT_GE(box.size(), 3u);
    // Each page starts one name further along the same cycle of rooms and has one room more than
    // the page before. Page 2 reaches the end of the cycle and begins again with OFFICE.
    struct Case {
        size_t page;
        QStringList rooms;
    } cases[] = {
        {0, {"OFFICE", "STOR", "CORR"}},
        {1, {"STOR", "CORR", "READING", "STAFF"}},
        {2, {"CORR", "READING", "STAFF", "MEETING", "OFFICE"}},
    };
    for (const auto& c : cases) {
        const QSet<QString> present = wordSet(box[c.page]);
        for (const QString& room : c.rooms)
            EXPECT_TRUE(present.contains(room)) << c.page << room.toStdString();
        // The room count fixes the highest room number: three rooms on page 0 mean that 103 is
        // present and 104 is not. The absent number catches a room too many, which the name checks
        // would let through.
        EXPECT_TRUE(present.contains(QString::number(100 + c.rooms.size())));
        EXPECT_FALSE(present.contains(QString::number(101 + c.rooms.size()))) << c.page;
    }
    // The first sheet's number stands at its baseline origin in the box.
    const auto* number = largest(box[0], "G-001");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->xMin, 2397, 1.0);

    // The grid bubbles' letters span the plan P = (749.52, 410.4, 1043.28, 972), 4 pt left of
    // each bubble's centre, 27 pt above the plan's top edge.
    for (const auto& [letter, x] : {std::pair{"A", 749.52 - 4}, std::pair{"D", 1792.8 - 4}}) {
        // A single letter may occur elsewhere on the sheet, so its left edge must match as well. A
        // is expected at 745.52; D at 1788.8, which is the plan's right edge, 749.52 + 1043.28 =
        // 1792.8, less 4.
        const qwtest::RefereeWord* found = nullptr;
        for (const auto& w : box[0])
            if (w.text == letter && std::abs(w.xMin - x) < 0.05)
                found = &w;
        ASSERT_NE(found, nullptr) << letter;
        // The word's box reaches a descent below the baseline.
        EXPECT_NEAR(1728 - found->yMax, 410.4 + 972 + 27 - 3, 1.0) << letter;
    }

    // The bottom strip leaves no room for a plan: notes and the drawing title only.
    const auto strip = qwtest::pdfWords(writeSample(dir, TitleBlockLayout::bottomStrip));
    // This write replaced the box layout's file, which is harmless because its words are already
    // in memory.
    const QSet<QString> stripWords = wordSet(strip.at(0));
    for (const char* word : {"GENERAL", "NOTES", "WALL-MOUNTED", "1/4\""})
        EXPECT_TRUE(stripWords.contains(word)) << word;
    for (const char* word : {"OFFICE", "3/A-501", "A-502"})
        EXPECT_FALSE(stripWords.contains(word)) << word;
}

TEST(SampleWriteTest, SheetWithoutTitleHasNoDrawingTitleAndAnEmptyNumberDrawsNothing)
{
    qwtest::TempDir dir;
    // The first sheet has no title lines at all. The second has no number and an empty first title
    // line, which must still take up its space.
    const QList<SampleSheet> list = {
        {"X-9", {}, QSizeF(2592, 1728)},
        {"", {"", "SECOND LINE"}, QSizeF(1224, 792)},
    };
    const fs::path file = writeSample(dir, TitleBlockLayout::bottomRightBox, list);
    const auto pages = qwtest::pdfPages(file);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].width, 1224);
    const auto words = qwtest::pdfWords(file);
    const QSet<QString> first = wordSet(words.at(0));
    EXPECT_TRUE(first.contains("X-9"));
    EXPECT_TRUE(first.contains("GENERAL"));
    EXPECT_TRUE(first.contains("OFFICE"));
    EXPECT_FALSE(first.contains("1/4\""));

    // The second title line keeps its own place below the empty first one (the box's text
    // column starts at x 694 on this page).
    const qwtest::RefereeWord* second = nullptr;
    // The position keeps the search to the title block's text column, since the drawing title may
    // repeat the same words in the body.
    for (const auto& w : words.at(1))
        if (w.text == "SECOND" && std::abs(w.xMin - 694) < 1)
            second = &w;
    ASSERT_NE(second, nullptr);
    const QSet<QString> secondWords = wordSet(words.at(1));
    EXPECT_TRUE(secondWords.contains("NO."));  // "SHEET NO." still drawn
    EXPECT_NEAR(792 - second->yMax, 36 + 54, 5.0);  // baseline at ty + 54, descent below it
    // Nothing where the number would stand: right of x 1020, below the label at y 132.
    for (const auto& w : words.at(1))
        EXPECT_FALSE(w.xMin > 1020 && w.yMin > 792 - 125) << w.text;
}

// A second title line keeps each layout's own step from the first.
TEST(SampleWriteTest, SecondTitleLineStepsByTheLayoutsSpacing)
{
    // In the rotated layout text runs up the page, so the next line lies to the right of the first
    // and not below it.
    struct Case {
        TitleBlockLayout layout;
        double right, down;  // from the first line to the second, in displayed points
    } cases[] = {
        {TitleBlockLayout::bottomRightBox, 0, 20},
        {TitleBlockLayout::rightStrip, 0, 17},
        {TitleBlockLayout::bottomStrip, 0, 24},
        {TitleBlockLayout::rotatedStrip, 20, 0},
    };
    qwtest::TempDir dir;
    const QList<SampleSheet> one = {{"A-1", {"FIRSTLINE", "SECONDLINE"}, QSizeF(2592, 1728)}};
    for (const auto& c : cases) {
        const std::string name = toString(c.layout).toStdString();
        const auto words = qwtest::pdfWords(writeSample(dir, c.layout, one));
        ASSERT_EQ(words.size(), 1u) << name;
        // The title block's lines, not the drawing title of the same words in the body.
        const QRectF box =
            SamplePlanSet::titleBlockRect(c.layout, 2592, 1728).scaled(one[0].size);
        // Takes the first word with this text whose centre lies in the title block. The pointer
        // refers to this round's words and must not be kept beyond it.
        auto inBox = [&](const char* text) -> const qwtest::RefereeWord* {
            for (const auto& w : words[0])
                if (w.text == text
                    && box.contains(QPointF((w.xMin + w.xMax) / 2, (w.yMin + w.yMax) / 2)))
                    return &w;
            return nullptr;
        };
        const auto* first = inBox("FIRSTLINE");
        const auto* second = inBox("SECONDLINE");
        ASSERT_TRUE(first && second) << name;
        // Left and bottom edges are compared because they do not depend on word length: level text
        // starts at its left edge, text running upwards at its bottom edge. The top edges of the
        // two rotated words would differ by more than the step, as one word is longer.
        EXPECT_NEAR(second->xMin - first->xMin, c.right, 0.05) << name;
        EXPECT_NEAR(second->yMax - first->yMax, c.down, 0.05) << name;
    }
}

TEST(SampleWriteTest, ScannedSetHasOneGrayImagePerPageAndNoText)
{
    qwtest::TempDir dir;
    const fs::path file = writeSample(dir, TitleBlockLayout::scanned);
    expectQpdfCheckPasses(file);
    expectOnlyTheCreator(file);
    const auto pages = qwtest::pdfPages(file);
    ASSERT_EQ(pages.size(), 6u);
    // The last sheet is turned: 1224 by 792 as displayed, so the stored page is 792 wide.
    EXPECT_EQ(pages[5].rotation, 90);
    EXPECT_EQ(pages[5].width, 792);

    // pdffonts prints two header lines and then one line per font, so exactly two line ends mean
    // that the file has no fonts.
    const auto fonts = qwtest::run("pdffonts", {file.string()});
    ASSERT_EQ(fonts.exitCode, 0);
    EXPECT_EQ(std::count(fonts.out.begin(), fonts.out.end(), '\n'), 2) << fonts.out;  // header
    const auto text = qwtest::run("pdftotext", {file.string(), "-"});
    ASSERT_EQ(text.exitCode, 0);
    // pdftotext ends each page with a form feed, so white space is expected even from pages
    // without text.
    EXPECT_EQ(text.out.find_first_not_of(" \n\f"), std::string::npos) << text.out;

    const auto images = qwtest::run("pdfimages", {"-list", file.string()});
    ASSERT_EQ(images.exitCode, 0);
    std::istringstream rows(images.out);
    std::string row;
    std::getline(rows, row);  // column names
    std::getline(rows, row);  // rule
    int count = 0;
    // Each row is one image. Matching its page to the running count proves one image per page, in
    // order; a second image or a mask on a page would shift the count.
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string page, num, type, width, height, color, comp, bpc;
        fields >> page >> num >> type >> width >> height >> color >> comp >> bpc;
        ++count;
        EXPECT_EQ(page, std::to_string(count)) << row;
        // One component of 8 bits is plain gray. The turned page has the same 2550 by 1650 bitmap
        // as the others, so its image keeps the displayed orientation.
        EXPECT_EQ(type + " " + width + "x" + height + " " + color + " " + comp + " " + bpc,
                  "image 2550x1650 gray 1 8")
            << row;
    }
    EXPECT_EQ(count, 6) << images.out;
}

TEST(SampleWriteTest, EmptyListGivesAValidFileWithoutPages)
{
    qwtest::TempDir dir;
    const fs::path file = writeSample(dir, TitleBlockLayout::bottomRightBox, QList<SampleSheet>{});
    expectQpdfCheckPasses(file);
    EXPECT_EQ(qwtest::run("qpdf", {"--show-npages", file.string()}).out, "0\n");
    // qpdf marks Unicode strings with "u:" in its JSON, which is why the expected value carries
    // that prefix.
    const auto json = qwtest::run("qpdf", {"--json", "--json-key=qpdf", file.string()}).out;
    EXPECT_NE(json.find("\"/Creator\": \"u:QuirewellKit samples\""), std::string::npos) << json;
    EXPECT_EQ(json.find("/Title"), std::string::npos) << json;
}

TEST(SampleWriteTest, ReplacesTheTargetWithoutWritingThroughALink)
{
    qwtest::TempDir dir;
    const fs::path victim = dir / "victim.txt";
    qwtest::writeFile(victim, "keep me");
    const fs::path target = dir / "sample.pdf";
    // Opening the target for writing would follow the link and overwrite the victim. The file must
    // take the place of the link itself, leaving a regular file under that name.
    fs::create_symlink(victim, target);

    const QList<SampleSheet> one = {{"A-1", {"ONE"}, QSizeF(612, 792)}};
    SamplePlanSet::write(TitleBlockLayout::bottomRightBox, one, target);
    EXPECT_EQ(qwtest::readFile(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(qwtest::pdfPages(target).size(), 1u);

    // A second write replaces the first file whole; nothing else is left in the folder.
    SamplePlanSet::write(TitleBlockLayout::bottomRightBox, QList<SampleSheet>{one[0], one[0]},
                         target);
    EXPECT_EQ(qwtest::pdfPages(target).size(), 2u);
    // The two entries are victim.txt and sample.pdf; a temporary file left behind would make a
    // third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(SampleWriteTest, FailuresLeaveTheTargetAlone)
{
    qwtest::TempDir dir;
    const fs::path target = dir / "sample.pdf";
    qwtest::writeFile(target, "old");
    // A sheet of zero width cannot be drawn. The error must come before the old file is touched.
    const QList<SampleSheet> bad = {{"A-1", {"ONE"}, QSizeF(0, 792)}};
    EXPECT_THROW(SamplePlanSet::write(TitleBlockLayout::bottomRightBox, bad, target),
                 SamplePlanSet::WriteError);
    EXPECT_EQ(qwtest::readFile(target), "old");

    // A missing folder is reported with another exception type than a bad sheet, so a caller that
    // wants to catch both must handle both.
    const fs::path missingFolder = dir / "no such folder" / "sample.pdf";
    EXPECT_THROW(
        SamplePlanSet::write(TitleBlockLayout::bottomRightBox, std::nullopt, missingFolder),
        fs::filesystem_error);
    // Only the old sample.pdf remains: neither failure left a partial file, and the missing folder
    // was not created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
