// Helpers of the review-screen tests: records made by hand, a model holding them in the review,
// dialogs answered from a script, and a real set read into the review.
#pragma once

#include "app/model/AppDialogs.h"
#include "app/model/AppModel.h"
#include "core/reading/SheetRecord.h"
#include "ScreensTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QUrl>

#include <memory>
#include <vector>

namespace qw::test {

// Chooses the folder it was given, and says what it was asked.
struct FolderDialogs : AppDialogs {
    QUrl folder;
    int folderPanels = 0;
    bool confirm(const QString&, const QString&, const QString&) override { return false; }
    QUrl chooseOpenFile(const QString&) override { return {}; }
    QUrl chooseFolder(const QString&, const QString&) override
    {
        ++folderPanels;
        return folder;
    }
    void showAbout(const QString&) override { }
};

inline SheetRecord sheet(int page, const QString& number, const QString& title,
    double confidence = 0.95, ReadSource source = ReadSource::textLayer)
{
    return SheetRecord(page, number, title, confidence, source);
}

// Puts `records` into the model's review with their flags derived and file names planned.
inline void review(AppModel& model, std::vector<SheetRecord> records)
{
    SheetAnalyzer::refreshFlags(records);
    model.setRecords(records);
    model.refreshFileNames();
    model.setPhase(AppModel::Phase::review);
}

// Five sheets: two share A-101 (duplicates), one has no number, the rest read cleanly.
inline std::vector<SheetRecord> fiveSheets()
{
    return {
        sheet(0, QStringLiteral("G-001"), QStringLiteral("COVER SHEET")),
        sheet(1, QStringLiteral("A-101"), QStringLiteral("FIRST FLOOR PLAN")),
        sheet(2, QStringLiteral("A-101"), QStringLiteral("SECOND FLOOR PLAN")),
        sheet(3, QString(), QStringLiteral("DETAILS"), 0, ReadSource::none),
        sheet(4, QStringLiteral("S-201"), QStringLiteral("FOUNDATION PLAN")),
    };
}

// The title-block box of the real set qed-6.
inline TitleBlockRegion qedBox()
{
    return TitleBlockRegion(NormRect(0.022, 0.885, 0.957, 0.09), 2448, 1584);
}
inline TitleBlockRegion kegonsaBox()
{
    return TitleBlockRegion(NormRect(0.845, 0.033, 0.125, 0.918), 3024, 2160);
}

// Reads a real set with its box into the review, without text recognition.
inline bool readIntoReview(AppModel& model, const QString& name, const TitleBlockRegion& box)
{
    model.setUseOCR(false);
    const std::filesystem::path file = qwtest::planset(name.toStdString());
    if (file.empty())
        return false;
    model.open(QUrl::fromLocalFile(QString::fromStdString(file.string())), box, true);
    return waitForPhase(model, AppModel::Phase::review, 120000);
}

}  // namespace qw::test
