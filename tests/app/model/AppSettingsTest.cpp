// The settings' one home: files written by earlier versions load unchanged, and what is written
// keeps their keys and value forms.
#include "ModelTestSupport.h"

#include "app/model/AppSettings.h"
#include "core/export/NamingPreset.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

const QDateTime kLastCheck(QDate(2026, 2, 27), QTime(8, 30, 15, 250), Qt::UTC);

RegionMemory someMemory()
{
    RegionMemory memory;
    memory.remember(TitleBlockRegion(NormRect(0.6, 0.7, 0.3, 0.2), 3024, 2160),
        QStringLiteral("Tower.pdf"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    return memory;
}

// Every key as the application has always written it: literal names, QSettings' own value forms.
void writeTodaysFile(const NamingOptions& naming)
{
    QSettings settings;
    settings.setValue("naming", naming.toJson());
    settings.setValue("presetID", QStringLiteral("set-order"));
    settings.setValue("writeCSV", false);
    settings.setValue("writeIndexPDF", false);
    settings.setValue("useOCR", false);
    settings.setValue("ocrCleanup", true);
    settings.setValue("regionMemory", someMemory().toJson());
    settings.setValue("settingsTab", QStringLiteral("privacy"));
    settings.setValue("updaterLastCheck", kLastCheck);
    settings.setValue("updaterSkippedVersions", QStringList { "1.2", "1.3" });
    settings.setValue("updaterAutomaticChecks", false);
    settings.setValue("updaterHasLaunchedBefore", true);
}

// The settings file as it is on disk.
QByteArray fileBytes()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(AppSettingsTest, AFileOfTodaysFormLoadsIntoTheSameValues)
{
    clearSettings();
    NamingOptions naming = NamingPreset::builtIn().at(2).options;
    naming.maxLength = 90;
    writeTodaysFile(naming);
    const QByteArray todaysFile = fileBytes();
    ASSERT_FALSE(todaysFile.isEmpty());

    AppSettings settings(AppSettings::systemStore());
    EXPECT_EQ(settings.naming(), naming);
    EXPECT_EQ(settings.presetID(), QStringLiteral("set-order"));
    EXPECT_FALSE(settings.writeCSV());
    EXPECT_FALSE(settings.writeIndexPDF());
    EXPECT_FALSE(settings.useOCR());
    EXPECT_TRUE(settings.ocrCleanup());
    EXPECT_EQ(settings.regionMemory(), someMemory());
    EXPECT_EQ(settings.settingsTab(), QStringLiteral("privacy"));
    EXPECT_EQ(settings.updaterLastCheck(), kLastCheck);
    EXPECT_EQ(settings.updaterSkippedVersions(), (QStringList { "1.2", "1.3" }));
    EXPECT_EQ(settings.updaterAutomaticChecks(), false);
    EXPECT_TRUE(settings.updaterHasLaunchedBefore());
    EXPECT_FALSE(settings.hasPendingChanges()) << "loading writes nothing";

    // Written back, every key keeps its value and its stored form: the file comes out the same.
    settings.markPreferences();
    settings.setRegionMemory(settings.regionMemory());
    settings.setSettingsTab(settings.settingsTab());
    settings.setUpdaterLastCheck(*settings.updaterLastCheck());
    settings.setUpdaterSkippedVersions(settings.updaterSkippedVersions());
    settings.setUpdaterAutomaticChecks(*settings.updaterAutomaticChecks());
    settings.setUpdaterHasLaunchedBefore(true);
    QSettings().remove("writeCSV");  // so that writing back really writes the file
    settings.save();
    EXPECT_EQ(fileBytes(), todaysFile);
}

TEST(AppSettingsTest, AnEmptyFileGivesTheDefaults)
{
    clearSettings();
    AppSettings settings(AppSettings::systemStore());
    EXPECT_EQ(settings.naming(), NamingOptions {});
    EXPECT_EQ(settings.presetID(), QStringLiteral("number-title"));
    EXPECT_TRUE(settings.writeCSV());
    EXPECT_TRUE(settings.writeIndexPDF());
    EXPECT_TRUE(settings.useOCR());
    EXPECT_FALSE(settings.ocrCleanup());
    EXPECT_TRUE(settings.regionMemory().entries.empty());
    EXPECT_EQ(settings.settingsTab(), QStringLiteral("reading"));
    EXPECT_EQ(settings.updaterLastCheck(), std::nullopt);
    EXPECT_TRUE(settings.updaterSkippedVersions().isEmpty());
    EXPECT_EQ(settings.updaterAutomaticChecks(), std::nullopt);
    EXPECT_FALSE(settings.updaterHasLaunchedBefore());
}

// Changes wait for the event loop and go out together; what is left goes when the settings go.
TEST(AppSettingsTest, ChangesAreWrittenTogether)
{
    clearSettings();
    {
        AppSettings settings(AppSettings::systemStore());
        settings.setWriteCSV(false);
        settings.setPresetID(std::nullopt);
        settings.saveSoon();
        settings.saveSoon();
        EXPECT_FALSE(QSettings().contains("writeCSV")) << "nothing before the loop turns";
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(settings.hasPendingChanges());
        EXPECT_EQ(QSettings().value("writeCSV"), QVariant(false));
        EXPECT_FALSE(QSettings().contains("presetID"));
        EXPECT_EQ(QSettings().allKeys(), QStringList { "writeCSV" }) << "only what changed";

        settings.setUseOCR(false);
    }
    EXPECT_EQ(QSettings().value("useOCR"), QVariant(false));
    QCoreApplication::sendPostedEvents();  // a queued save of settings that are gone is dropped
}
