// The settings window through the real model: each switch reaches the model and the stored
// settings, "Forget All" empties the remembered boxes, and the chosen tab comes back.
#include "ShellTestSupport.h"

#include "app/model/AppModel.h"
#include "app/shell/AppLanguage.h"
#include "app/shell/ReadingTab.h"
#include "app/shell/SettingsView.h"

#include <QCheckBox>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace qw;

namespace {

const TitleBlockRegion kBox(NormRect(0.75, 0.75, 0.23, 0.23), 2592, 1728);

class SettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

// A click on the box itself: a check box spans the form's width but takes clicks only on its box
// and label.
void toggle(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The model saves once the event loop turns.
bool stored(const char* key)
{
    QCoreApplication::sendPostedEvents();
    return QSettings().value(QLatin1String(key)).toBool();
}

}  // namespace

TEST_F(SettingsViewTest, SwitchesReachTheModelAndTheSettings)
{
    AppModel model(true);
    ReadingTab tab(&model);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    ASSERT_TRUE(tab.ocrSwitch()->isChecked());
    ASSERT_FALSE(tab.cleanupSwitch()->isChecked());

    toggle(tab.cleanupSwitch());
    EXPECT_TRUE(model.ocrCleanup());
    EXPECT_TRUE(stored("ocrCleanup"));

    // Recognition off: the clean-up switch is greyed out but keeps its value.
    toggle(tab.ocrSwitch());
    EXPECT_FALSE(model.useOCR());
    EXPECT_FALSE(stored("useOCR"));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("useOCR")));
    EXPECT_FALSE(tab.cleanupSwitch()->isEnabled());
    EXPECT_TRUE(tab.cleanupSwitch()->isChecked());
    EXPECT_TRUE(model.ocrCleanup());

    // A change made elsewhere shows in the tab.
    model.setUseOCR(true);
    EXPECT_TRUE(tab.ocrSwitch()->isChecked());
    EXPECT_TRUE(tab.cleanupSwitch()->isEnabled());
    EXPECT_TRUE(stored("useOCR"));
}

TEST_F(SettingsViewTest, ForgetAllAsksAndEmptiesTheRememberedBoxes)
{
    AppModel model(true);
    RegionMemory memory;
    memory.remember(kBox, QStringLiteral("Hillside Clinic.pdf"), QDateTime::currentDateTimeUtc());
    model.setMemory(memory);
    model.saveRegionMemory();
    ReadingTab tab(&model);
    tab.show();

    {
        // Cancel changes nothing.
        test::AlertAnswerer cancel(QStringLiteral("Cancel"));
        QTest::mouseClick(tab.forgetButton(), Qt::LeftButton);
        EXPECT_EQ(cancel.answered(), 1);
        EXPECT_EQ(cancel.lastText(), QStringLiteral("Forget every saved title-block box?"));
    }
    EXPECT_EQ(model.memory().entries.size(), 1u);
    EXPECT_FALSE(tab.confirmForget());

    test::AlertAnswerer forget(QStringLiteral("Forget All"));
    QTest::mouseClick(tab.forgetButton(), Qt::LeftButton);
    EXPECT_EQ(forget.answered(), 1);
    EXPECT_TRUE(model.memory().entries.empty());
    const auto saved
        = RegionMemory::fromJson(QSettings().value(QStringLiteral("regionMemory")).toByteArray());
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->entries.empty());
    // A new model (a relaunch) finds nothing remembered.
    AppModel again(true);
    EXPECT_TRUE(again.memory().entries.empty());

    // With nothing saved the button still asks.
    QTest::mouseClick(tab.forgetButton(), Qt::LeftButton);
    EXPECT_EQ(forget.answered(), 2);
}

TEST_F(SettingsViewTest, TheChosenTabIsRemembered)
{
    AppModel model(true);
    QWidget* window = SettingsView::showWindow(&model);
    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tab(), QStringLiteral("reading"));
    EXPECT_EQ(view->tabs()->count(), 3);

    view->tabs()->setCurrentIndex(1);
    EXPECT_EQ(QSettings().value(QStringLiteral("settingsTab")).toString(), QStringLiteral("privacy"));
    window->close();
    view->setTab(QStringLiteral("reading"));  // as if changed while hidden: the stored one wins
    model.settings().setSettingsTab(QStringLiteral("privacy"));
    model.settings().save();
    EXPECT_EQ(SettingsView::showWindow(&model), window);
    EXPECT_EQ(view->tab(), QStringLiteral("privacy"));

    // After a relaunch, and with a value that is no tab.
    {
        AppModel relaunched(true);
        EXPECT_EQ(SettingsView(&relaunched).tab(), QStringLiteral("privacy"));
    }
    QSettings().setValue(QStringLiteral("settingsTab"), QStringLiteral("advanced"));
    AppModel relaunched(true);
    EXPECT_EQ(SettingsView(&relaunched).tab(), QStringLiteral("reading"));

    delete window;

    // The window reads its model, so it goes with it.
    auto owner = std::make_unique<AppModel>(false);
    QPointer<QWidget> next = SettingsView::showWindow(owner.get());
    ASSERT_TRUE(next);
    owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(next);
}

TEST_F(SettingsViewTest, SpanishTabsComeFromTheApplicationsTables)
{
    const QList<QTranslator*> tables = AppLanguage::install(*qApp, QStringLiteral("es"));
    AppModel model(false);
    SettingsView view(&model);
    EXPECT_EQ(view.tabs()->tabText(0), QStringLiteral("Lectura"));
    EXPECT_EQ(view.tabs()->tabText(1), QStringLiteral("Privacidad"));
    EXPECT_EQ(view.tabs()->tabText(2), QStringLiteral("Más aplicaciones"));
    for (QTranslator* table : tables) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
    for (QTranslator* table : AppLanguage::install(*qApp, QStringLiteral("en"))) {
        QCoreApplication::removeTranslator(table);
        delete table;
    }
}
