// The model's fields: the notification rule, setter side effects, settings and small types.
#include "ModelTestSupport.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/i18n/AppCatalogue.h"
#include "app/model/AppModel.h"
#include "core/export/NamingPreset.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;

namespace {

// One row of the table below. assignSame gives the field the value it already has and assignOther
// a different one; assignSame is null for a field that signals on every assignment.
struct NotifyCase {
    const char* name;
    void (AppModel::*signal)();
    std::function<void(AppModel&)> assignSame;
    std::function<void(AppModel&)> assignOther;
};

}  // namespace

// Each row is run on a fresh model: an equal value must stay silent, and a different one must
// signal exactly once.
TEST(AppModelStateTest, SettersSignalOnlyWhenTheValueChanges)
{
    const TitleBlockRegion box(NormRect(0.7, 0.8, 0.2, 0.1), 2592, 1728);
    const NotifyCase cases[] = {
        { "phase", &AppModel::phaseChanged, [](AppModel& m) { m.setPhase(AppModel::Phase::empty); },
            [](AppModel& m) { m.setPhase(AppModel::Phase::review); } },
        { "pageSizes", &AppModel::pageSizesChanged,
            [](AppModel& m) { m.setPageSizes({ QSizeF(10, 20) }); },
            [](AppModel& m) { m.setPageSizes({ QSizeF(10, 20.5) }); } },
        { "region", &AppModel::regionChanged, [box](AppModel& m) { m.setRegion(box); },
            [box](AppModel& m) {
                TitleBlockRegion other = box;
                // Only the reference height differs here, so the comparison has to cover the page
                // size as well as the rectangle.
                other.referenceHeight += 1;
                m.setRegion(other);
            } },
        { "regionOrigin", &AppModel::regionOriginChanged,
            [](AppModel& m) { m.setRegionOrigin(AppModel::RegionOrigin::drawn); },
            [](AppModel& m) { m.setRegionOrigin(AppModel::RegionOrigin::suggested); } },
        { "regionPage", &AppModel::regionPageChanged, [](AppModel& m) { m.setRegionPage(0); },
            [](AppModel& m) { m.setRegionPage(3); } },
        { "selection", &AppModel::selectionChanged, [](AppModel& m) { m.setSelection({}); },
            [](AppModel& m) { m.setSelection({ 2 }); } },
        { "filter", &AppModel::filterChanged,
            [](AppModel& m) { m.setFilter(AppModel::Filter::all); },
            [](AppModel& m) { m.setFilter(AppModel::Filter::excluded); } },
        { "naming", &AppModel::namingChanged, [](AppModel& m) { m.setNaming(NamingOptions {}); },
            [](AppModel& m) {
                NamingOptions n;
                n.maxLength = 64;
                m.setNaming(n);
            } },
        { "presetID", &AppModel::presetIDChanged,
            [](AppModel& m) { m.setPresetID(QStringLiteral("number-title")); },
            [](AppModel& m) { m.setPresetID(std::nullopt); } },
        { "writeCSV", &AppModel::writeCSVChanged, [](AppModel& m) { m.setWriteCSV(true); },
            [](AppModel& m) { m.setWriteCSV(false); } },
        { "useOCR", &AppModel::useOCRChanged, [](AppModel& m) { m.setUseOCR(true); },
            [](AppModel& m) { m.setUseOCR(false); } },
        { "ocrCleanup", &AppModel::ocrCleanupChanged, [](AppModel& m) { m.setOcrCleanup(false); },
            [](AppModel& m) { m.setOcrCleanup(true); } },
        { "inspectorTab", &AppModel::inspectorTabChanged,
            [](AppModel& m) { m.setInspectorTab(QStringLiteral("sheet")); },
            [](AppModel& m) { m.setInspectorTab(QStringLiteral("naming")); } },
        { "progress", &AppModel::progressChanged, [](AppModel& m) { m.setProgress(0); },
            [](AppModel& m) { m.setProgress(0.25); } },
        { "errorMessage", &AppModel::errorMessageChanged,
            [](AppModel& m) { m.setErrorMessage(std::nullopt); },
            [](AppModel& m) { m.setErrorMessage(QStringLiteral("x")); } },
        // No equality: every assignment shows the completion sheet again.
        { "exportSummary", &AppModel::exportSummaryChanged, nullptr,
            [](AppModel& m) { m.setExportSummary(std::nullopt); } },
    };
    for (const NotifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel model(false);
        // The sizes and the box are set to what their assignSame rows assign. The other rows rely
        // on a new model's initial values. This comes before the spy, which would otherwise count
        // these signals.
        model.setPageSizes({ QSizeF(10, 20) });
        model.setRegion(box);
        QSignalSpy spy(&model, c.signal);
        if (c.assignSame) {
            c.assignSame(model);
            EXPECT_EQ(spy.count(), 0);
        }
        c.assignOther(model);
        EXPECT_EQ(spy.count(), 1);
        // The second time the value is already in place, so the count stays at 1. The export
        // summary has no such check and signals again, which makes 2.
        c.assignOther(model);
        EXPECT_EQ(spy.count(), c.assignSame ? 1 : 2);
    }
}

TEST(AppModelStateTest, SideEffectsOfSetters)
{
    clearSettings();
    AppModel model(true);
    QSettings settings;

    // naming refreshes the file names and saves even when the value is equal, once the event
    // loop turns.
    model.setRecords({ SheetRecord(0, QStringLiteral("A101"), QStringLiteral("PLAN"), 1,
        ReadSource::textLayer) });
    // Setting the records alone doesn't fill in the file names, so the name checked below comes
    // from setNaming().
    ASSERT_TRUE(model.fileNames().isEmpty());
    // A new persisting model has already written this key. Taking it away first makes its return
    // proof of a fresh save.
    settings.remove(QStringLiteral("naming"));
    model.setNaming(model.naming());
    EXPECT_EQ(model.fileNames().value(0), QStringLiteral("A101 - PLAN.pdf"));
    // The save is posted, not done within the setter, so the posted events have to be delivered
    // before the settings are looked at.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(settings.contains(QStringLiteral("naming")));

    // The switches and the preset save on every assignment.
    for (const auto& [key, assign] : std::vector<std::pair<QString, std::function<void()>>> {
             { QStringLiteral("writeCSV"), [&] { model.setWriteCSV(true); } },
             { QStringLiteral("writeIndexPDF"), [&] { model.setWriteIndexPDF(true); } },
             { QStringLiteral("useOCR"), [&] { model.setUseOCR(true); } },
             { QStringLiteral("ocrCleanup"), [&] { model.setOcrCleanup(false); } },
             { QStringLiteral("presetID"), [&] { model.setPresetID(QStringLiteral("number-title")); } },
         }) {
        SCOPED_TRACE(key.toStdString());
        settings.remove(key);
        // The values assigned are the ones a first launch starts with, so nothing changes and no
        // signal is due, yet the key must come back.
        assign();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(settings.contains(key));
    }

    // The phase refreshes the preview only on entering the box step; without a set nothing is
    // pending either way.
    model.setPhase(AppModel::Phase::region);
    // The preview has no page to draw without an open set, so entering the box step leaves nothing
    // waiting.
    EXPECT_FALSE(model.previewPending());
}

// The constructor alone does the writing here: no setter is called and the event loop isn't turned
// before the settings are read.
TEST(AppModelStateTest, FirstLaunchWritesEveryPreferenceButTheMemory)
{
    clearSettings();
    AppModel model(true);
    EXPECT_EQ(model.naming(), NamingOptions {});
    EXPECT_EQ(model.presetID(), QStringLiteral("number-title"));
    EXPECT_EQ(model.phase(), AppModel::Phase::empty);
    EXPECT_EQ(model.regionOrigin(), AppModel::RegionOrigin::drawn);
    EXPECT_EQ(model.inspectorTab(), QStringLiteral("sheet"));
    const QSettings settings;
    // The naming options are stored as JSON in one value, so they are parsed back before they are
    // compared.
    EXPECT_EQ(NamingOptions::fromJson(settings.value("naming").toByteArray()), NamingOptions {});
    EXPECT_EQ(settings.value("presetID").toString(), QStringLiteral("number-title"));
    EXPECT_EQ(settings.value("writeCSV").toBool(), true);
    EXPECT_EQ(settings.value("writeIndexPDF").toBool(), true);
    EXPECT_EQ(settings.value("useOCR").toBool(), true);
    EXPECT_EQ(settings.value("ocrCleanup").toBool(), false);
    // The boxes are not written with the preferences. They go out through saveRegionMemory(),
    // which this test doesn't call.
    EXPECT_FALSE(settings.contains("regionMemory"));
}

TEST(AppModelStateTest, SettingsSurviveARestart)
{
    clearSettings();
    const NamingPreset& preset = NamingPreset::builtIn().at(2);
    RegionMemory memory;
    // The time is fixed and in whole seconds, so the memory can be compared exactly after its trip
    // through the settings.
    memory.remember(TitleBlockRegion(NormRect(0.6, 0.7, 0.3, 0.2), 3024, 2160),
        QStringLiteral("Tower.pdf"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    {
        // The first model is gone before the second one loads, as in a real restart. The event
        // loop isn't turned in between, so saves still waiting must not be lost when the model
        // goes.
        AppModel model(true);
        model.setNaming(preset.options);
        model.setPresetID(preset.id);
        model.setWriteCSV(false);
        model.setUseOCR(false);
        model.setOcrCleanup(true);
        model.setMemory(memory);
        model.saveRegionMemory();
    }
    AppModel model(true);
    EXPECT_EQ(model.naming(), preset.options);
    EXPECT_EQ(model.presetID(), preset.id);
    EXPECT_FALSE(model.writeCSV());
    // This switch wasn't touched by the first model and must keep its initial value beside the
    // changed ones.
    EXPECT_TRUE(model.writeIndexPDF());
    EXPECT_FALSE(model.useOCR());
    EXPECT_TRUE(model.ocrCleanup());
    EXPECT_EQ(model.memory(), memory);
    const QSettings settings;
    EXPECT_EQ(settings.value("writeCSV").toBool(), false);
    EXPECT_EQ(settings.value("presetID").toString(), preset.id);
}

// The preset is chosen from what is stored: a known ID is kept, nothing at all gives the default
// "number-title", and naming options without an ID, or an ID that isn't known, leave the preset
// unset.
TEST(AppModelStateTest, HandMadeNamingComesBackAsCustom)
{
    NamingOptions custom;
    custom.templateText = QStringLiteral("{seq} {title}");
    const struct {
        const char* name;
        // No value here means the key isn't written at all, which differs from storing an ID that
        // isn't known.
        std::optional<QString> storedPreset;
        bool storeNaming;
        std::optional<QString> expected;
    } cases[] = {
        { "options without a preset", std::nullopt, true, std::nullopt },
        { "an unknown preset", QStringLiteral("no-such-preset"), true, std::nullopt },
        { "an unknown preset alone", QStringLiteral("no-such-preset"), false, std::nullopt },
        { "a built-in preset", QStringLiteral("set-order"), true, QStringLiteral("set-order") },
        { "nothing stored", std::nullopt, false, QStringLiteral("number-title") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettings();
        {
            // The block closes the settings object, which writes its values out before the model
            // loads them.
            QSettings settings;
            if (c.storeNaming)
                settings.setValue("naming", custom.toJson());
            if (c.storedPreset)
                settings.setValue("presetID", *c.storedPreset);
        }
        AppModel model(true);
        EXPECT_EQ(model.presetID(), c.expected);
        // An unset preset is stored as a missing key. An unknown ID is therefore removed on
        // loading and doesn't come back at the next start.
        EXPECT_EQ(QSettings().contains("presetID"), c.expected.has_value());
    }
}

TEST(AppModelStateTest, UnreadableSettingsKeepTheirInitialValues)
{
    clearSettings();
    {
        QSettings settings;
        // The naming value is refused as a whole: its template isn't kept beside the part that
        // can't be read.
        settings.setValue("naming", QByteArray(R"({"template":"{number}","spaces":"keep"})"));
        settings.setValue("writeCSV", QStringLiteral("banana"));
        // The text "false" does count as a stored switch, since settings kept as text give their
        // values back as strings.
        settings.setValue("useOCR", QStringLiteral("false"));
        // Qt turns any string but an empty one, "0" or "false" into true. This switch starts as
        // false, so it shows that "banana" is refused and not simply converted.
        settings.setValue("ocrCleanup", QStringLiteral("banana"));
        settings.setValue("regionMemory", QByteArray("{not json"));
    }
    AppModel model(true);
    EXPECT_EQ(model.naming(), NamingOptions {});
    EXPECT_TRUE(model.writeCSV());
    EXPECT_FALSE(model.useOCR());
    EXPECT_FALSE(model.ocrCleanup());
    EXPECT_TRUE(model.memory().entries.empty());
    // Loading wrote the initial options back over the broken ones.
    EXPECT_EQ(NamingOptions::fromJson(QSettings().value("naming").toByteArray()), NamingOptions {});
}

// A length of 5000 is brought down to the stored maximum; the options around it aren't thrown away
// as unreadable ones are.
TEST(AppModelStateTest, StoredMaximumLengthIsClamped)
{
    clearSettings();
    NamingOptions wild;
    wild.maxLength = 5000;
    QSettings().setValue("naming", wild.toJson());
    AppModel model(true);
    EXPECT_EQ(model.naming().maxLength, NamingOptions::kMaxStoredMaxLength);
}

TEST(AppModelStateTest, WithoutPersistenceNothingIsReadOrWritten)
{
    clearSettings();
    // The stored value is the opposite of the initial one, so a model that read it would show
    // false below.
    QSettings().setValue("writeCSV", false);
    AppModel model(false);
    EXPECT_TRUE(model.writeCSV());
    model.setUseOCR(false);
    model.setNaming(NamingOptions {});
    model.saveRegionMemory();
    const QSettings settings;
    // The only key left is the one the test wrote itself, so neither the constructor, the setters
    // nor saveRegionMemory() added anything.
    EXPECT_EQ(settings.allKeys(), QStringList { QStringLiteral("writeCSV") });
}

TEST(AppModelStateTest, FilterRawValuesAndCancelFlag)
{
    // Every filter must survive the way to its raw text and back. The lookup is exact: "All" and
    // an empty string give no filter.
    for (AppModel::Filter f : AppModel::kAllFilters)
        EXPECT_EQ(AppModel::filterFromRaw(AppModel::rawValue(f)), f);
    EXPECT_EQ(AppModel::filterFromRaw(QStringLiteral("All")), std::nullopt);
    EXPECT_EQ(AppModel::filterFromRaw(QString()), std::nullopt);

    CancelFlag flag;
    EXPECT_FALSE(flag.isCancelled());
    flag.cancel();
    // Cancelling twice is allowed and the flag stays set; a second call must not turn it back.
    flag.cancel();
    EXPECT_TRUE(flag.isCancelled());
}

TEST(AppModelStateTest, DisplayNameAndAbout)
{
    // The translated name stands before the plain one here, so the parser has to match the key
    // "Name" exactly and not stop at "Name[es]".
    EXPECT_EQ(desktopEntryName("[Desktop Entry]\nType=Application\nName[es]=Otro\nName=Plan "
                               "Splitter\n"),
        QStringLiteral("Plan Splitter"));
    // A name in another group doesn't count. The desktop entry's own group has none, so the result
    // is empty.
    EXPECT_EQ(desktopEntryName("[Other]\nName=Wrong\n[Desktop Entry]\nExec=x\n"), QString());
    // The test program has no desktop entry.
    EXPECT_EQ(appDisplayName(), QStringLiteral("Quirewell"));

    AppModel model(false);
    ScriptedDialogs dialogs;
    model.setDialogs(&dialogs);
    model.showAbout();
    EXPECT_EQ(dialogs.credits,
        QStringLiteral("Splits a plan set into named sheets, on this computer. Check every name "
                       "before you submit: Quirewell reads title blocks; it doesn’t check plans "
                       "against any code or rule."));
}

TEST(AppModelStateTest, SpanishTableIsBuiltIn)
{
    QTranslator spanish;
    // The test stops here if the table can't be loaded, because the texts below would only come
    // back in English.
    ASSERT_TRUE(spanish.load(qw::AppCatalogue::path(QStringLiteral("es"))));
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(AppModel::openErrorText(nullptr), QStringLiteral("Este archivo no se pudo leer como PDF."));
    EXPECT_EQ(AppModel::indexLabels().csvName, QStringLiteral("Índice de hojas.csv"));
    // The translator is installed for the whole program, so it is taken out again before other
    // tests run. The English text coming back shows that the message is looked up at each call.
    QCoreApplication::removeTranslator(&spanish);
    EXPECT_EQ(AppModel::openErrorText(nullptr), QStringLiteral("This file couldn’t be read as a PDF."));
}
