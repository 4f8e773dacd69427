// The title blocks of the real plan sets, read from their text layer in the box of their truth
// file, parse to the printed number and title.
#include "core/reading/ReadingFrame.h"
#include "core/reading/TitleBlockParser.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/core/reading/TextPrinters.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qw;

namespace {

// The parameter is the base name of a plan set; the PDF and its truth file are both found from it.
class PlansetTitleBlocks : public ::testing::TestWithParam<const char*> { };

TEST_P(PlansetTitleBlocks, ParseToTheirTruth)
{
    const std::string name = GetParam();
    QFile truthFile(QString::fromStdString(qwtest::planset(name + ".truth.json").string()));
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly));
    const QJsonArray pages = QJsonDocument::fromJson(truthFile.readAll())["pages"].toArray();
    const auto document = qw::poppler::Document::open(
        QString::fromStdString(qwtest::planset(name + ".pdf").string()));
    // Must stop the test on a mismatch, because the truth is looked up again below by page index.
    // For that lookup the file has to list the pages in order from 0.
    ASSERT_EQ(document->pageCount(), pages.size());

    QList<RegionText> texts;
    for (const QJsonValue& value : pages) {
        const QJsonObject truth = value.toObject();
        const int index = truth["page"].toInt();
        const QJsonArray b = truth["box"].toArray();
        // The truth box is good to about 0.01 of the page.
        const NormRect box
            = NormRect(b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble())
                  .expanded(0.01);
        const auto page = document->page(index);
        ASSERT_TRUE(page);
        // Lines inside the box and lines near it are handed on separately, and the scaled box
        // gives the frame in the page's display units.
        const PageReader::RegionLines read = PageReader::regionLines(*page, box);
        texts.append(ReadingFrame::make(
            index, read.inside, ReadSource::textLayer, read.near, box.scaled(page->displaySize())));
    }

    // The set's boilerplate: lines on at least half of the pages (and on three at least).
    QHash<QString, int> pagesWithLine;
    for (const RegionText& text : texts) {
        // A set, so a line printed twice on one page still counts as one page.
        QSet<QString> seen;
        for (const TextLine& line : text.lines)
            seen.insert(TitleBlockParser::collapsedUpper(line.text));
        for (const QString& line : seen)
            ++pagesWithLine[line];
    }
    // Half is rounded up: 15 pages need 8 and 6 need 3. With two pages the floor of three cannot
    // be reached, so nothing counts as boilerplate.
    const int needed = std::max<int>(3, (texts.size() + 1) / 2);
    QSet<QString> boilerplate;
    for (auto it = pagesWithLine.cbegin(); it != pagesWithLine.cend(); ++it)
        if (it.value() >= needed)
            boilerplate.insert(it.key());

    for (const RegionText& text : texts) {
        const QJsonObject truth = pages[text.page].toObject();
        // The number has to come out right from the single page, without help from the set. The
        // title is checked only after the boilerplate is known, since a firm's name in large type
        // can pass for one.
        const TitleBlockParser::Result alone = TitleBlockParser::parse(text, SetEvidence());
        EXPECT_EQ(alone.number, truth["number"].toString()) << name << " page " << text.page;
        const TitleBlockParser::Result result
            = TitleBlockParser::parseWithBoilerplate(text, boilerplate);
        EXPECT_EQ(result.number, truth["number"].toString()) << name << " page " << text.page;
        EXPECT_EQ(result.title, truth["title"].toString()) << name << " page " << text.page;
        EXPECT_GE(result.numberScore, 0.8) << name << " page " << text.page;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plansets, PlansetTitleBlocks, ::testing::Values("qed-6", "kegonsa-15-rot"));

}  // namespace
