/*
 * Drives the naming panel as a user would, with key presses, clicks and combo box signals, then
 * checks the outcome both in the AppModel and in what the panel shows. Tests on the shared fixture
 * start from one model of seven sheets and a shown panel, and the rule they circle is that a
 * preset ID stands only while the naming options are untouched by hand. The remaining tests build
 * their own model first and the panel second, because they check how a panel takes up settings
 * that are already there. The last of them puts a recording store between the model and QSettings
 * to count writes.
 */
#include "app/screens/NamingPanel.h"

#include "app/model/AppModel.h"
#include "core/export/NamingPreset.h"
#include "ReviewTestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qw {
namespace {

// Holds a model filled with sheets from four disciplines (G, A, S and M) and a visible panel bound
// to it. The window has to be exposed before a test begins, since the tests send real key and
// mouse events to its controls.
class NamingPanelTest : public ::testing::Test {
protected:
    NamingPanelTest()
        : model(false)
    {
        std::vector<SheetRecord> records;
        const char* numbers[] = { "G-001", "A-101", "A-102", "A-103", "S-201", "S-202", "M-301" };
        for (int page = 0; page < 7; ++page)
            records.push_back(test::sheet(page, QString::fromLatin1(numbers[page]),
                QStringLiteral("Sheet %1").arg(page + 1)));
        test::review(model, records);
        panel = new NamingPanel(&model);
        panel->resize(360, 900);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    // The panel holds a pointer to the model, so it is deleted here, in the destructor body,
    // before the model member is destroyed.
    ~NamingPanelTest() override { delete panel; }

    // Lists the item data, which are the preset IDs, rather than the texts shown, so checks on it
    // don't depend on wording.
    QStringList presetItems() const
    {
        QStringList items;
        for (int i = 0; i < panel->presetPicker()->count(); ++i)
            items << panel->presetPicker()->itemData(i).toString();
        return items;
    }
    // Picks a preset the way a user does. QComboBox emits activated only for user interaction, so
    // setCurrentIndex alone would not send it and the signal is emitted by hand. The assertion on
    // a missing ID leaves only this helper; the calling test runs on.
    void choosePreset(const QString& id)
    {
        const int index = panel->presetPicker()->findData(id);
        ASSERT_GE(index, 0) << id.toStdString();
        panel->presetPicker()->setCurrentIndex(index);
        emit panel->presetPicker()->activated(index);
    }

    AppModel model;
    NamingPanel* panel;
};

// Qt's Linux bridge names a combo box by its current item: the label tied to each picker
// (labelled-by) says what it is for.
TEST_F(NamingPanelTest, EachPickerIsLabelledByItsPurpose)
{
    const struct {
        QWidget* control;
        const char* label;
    } cases[] = {
        { panel->presetPicker(), "File names" },
        { panel->titleCasePicker(), "Title letters" },
        { panel->spacesPicker(), "Spaces" },
        { panel->groupingPicker(), "Files" },
        { panel->lengthStepper(), "Longest name: 64 characters" },
    };
    // The stepper's label contains the current limit, so the limit is fixed at 64 to make the
    // expected text above come true.
    model.setNaming([] {
        NamingOptions o;
        o.maxLength = 64;
        return o;
    }());
    for (const auto& c : cases) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(iface, nullptr) << c.label;
        QStringList labels;
        for (const auto& [other, relation] : iface->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        // Comparing the whole list also fails when a control has a second label, not just when the
        // right one is absent.
        EXPECT_EQ(labels, QStringList { QString::fromUtf8(c.label) })
            << c.label << " got " << labels.join(u'|').toStdString();
    }
}

TEST_F(NamingPanelTest, EachPresetSetsItsOptions)
{
    // Each round begins with a hand edit, so the preset ID is empty and the "custom" item is
    // present. Without it, choosing the preset that is already current could pass without doing
    // anything.
    for (const NamingPreset& preset : NamingPreset::builtIn()) {
        SCOPED_TRACE(preset.id.toStdString());
        panel->patternField()->setFocus();
        QTest::keyClick(panel->patternField(), Qt::Key_End);
        QTest::keyClicks(panel->patternField(), QStringLiteral("x"));  // a hand edit first
        ASSERT_EQ(model.presetID(), std::nullopt);
        ASSERT_TRUE(presetItems().contains(QStringLiteral("custom")));

        choosePreset(preset.id);
        EXPECT_EQ(model.presetID(), preset.id);
        EXPECT_EQ(model.naming(), preset.options);
        // The "custom" item exists only while no preset ID is set, so choosing a preset has to
        // take it out of the list again.
        EXPECT_FALSE(presetItems().contains(QStringLiteral("custom")));
        EXPECT_EQ(panel->presetPicker()->currentData().toString(), preset.id);
        EXPECT_EQ(panel->presetPicker()->currentText(), NamingPanel::presetDisplayName(preset.id));
        EXPECT_EQ(panel->patternField()->text(), preset.options.templateText);
        EXPECT_EQ(panel->shownPreview(), NamingPanel::previewNames(model));
    }
    // With a preset chosen, the picker is back to its seven items; a leftover "custom" would make
    // eight.
    EXPECT_EQ(presetItems().size(), 7);
    EXPECT_EQ(NamingPanel::presetDisplayName(QStringLiteral("number-only")), QStringLiteral("Number only"));
    // An ID without a display name of its own is shown as it is.
    EXPECT_EQ(NamingPanel::presetDisplayName(QStringLiteral("mine")), QStringLiteral("mine"));

    choosePreset(QStringLiteral("number-only"));
    EXPECT_EQ(panel->patternField()->text(), QStringLiteral("{number}"));
    // Seven sheets are in the set but the preview stops at five names, so S-202 and M-301 don't
    // appear.
    EXPECT_EQ(panel->shownPreview(),
        QStringList({ "G-001.pdf", "A-101.pdf", "A-102.pdf", "A-103.pdf", "S-201.pdf" }))
        << "the first five, in page order";
}

TEST_F(NamingPanelTest, HandEditsMakeThePresetCustom)
{
    // One character more in the pattern.
    panel->patternField()->setFocus();
    QTest::keyClick(panel->patternField(), Qt::Key_End);
    // Backspace takes the closing brace off "{number} - {title}". The unfinished field is stored
    // just as it stands, so the model follows the text at each edit and doesn't wait for a
    // well-formed pattern.
    QTest::keyClick(panel->patternField(), Qt::Key_Backspace);
    EXPECT_EQ(model.naming().templateText, QStringLiteral("{number} - {title"));
    EXPECT_EQ(model.presetID(), std::nullopt);
    EXPECT_EQ(panel->presetPicker()->currentData().toString(), QStringLiteral("custom"));
    EXPECT_EQ(panel->presetPicker()->currentText(), QStringLiteral("Custom"));

    // Choosing "Custom" changes nothing.
    const NamingOptions before = model.naming();
    // The item can be found here because the edit above left the model without a preset ID.
    choosePreset(QStringLiteral("custom"));
    EXPECT_EQ(model.naming(), before);
    EXPECT_EQ(model.presetID(), std::nullopt);

    // Inserting a field appends it with nothing between.
    choosePreset(QStringLiteral("number-only"));
    QList<QAction*> fields = panel->insertButton()->menu()->actions();
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[1]->text(), QStringLiteral("Sheet title"));
    EXPECT_EQ(fields[5]->text(), QStringLiteral("Count (001, 002…)"));
    // The pattern is "{number}" at this point, so triggering the title entry must give
    // "{number}{title}". The model, the text field and the cleared preset are all checked, as the
    // edit doesn't come from the keyboard.
    fields[1]->trigger();
    EXPECT_EQ(model.naming().templateText, QStringLiteral("{number}{title}"));
    EXPECT_EQ(panel->patternField()->text(), QStringLiteral("{number}{title}"));
    EXPECT_EQ(model.presetID(), std::nullopt);

    // Pickers, switch and stepper all write their option and clear the preset.
    choosePreset(QStringLiteral("number-title"));
    QComboBox* titleCase = panel->titleCasePicker();
    titleCase->setCurrentIndex(1);
    emit titleCase->activated(1);
    EXPECT_EQ(model.naming().titleCase, NamingOptions::TitleCase::upper);
    EXPECT_EQ(model.presetID(), std::nullopt);
    // Choosing the preset again before each control restores its ID. Otherwise the ID would still
    // be empty from the previous step and the check that this control clears it would prove
    // nothing.
    choosePreset(QStringLiteral("number-title"));
    panel->punctuationSwitch()->click();
    EXPECT_FALSE(model.naming().numberPunctuation);
    EXPECT_EQ(model.presetID(), std::nullopt);

    // The stepper: 100 up one step is 105; it stops at 200 and at 20.
    choosePreset(QStringLiteral("number-title"));
    Stepper* length = panel->lengthStepper();
    length->upButton()->click();
    EXPECT_EQ(model.naming().maxLength, 105);
    EXPECT_EQ(panel->lengthLabel()->text(), QStringLiteral("Longest name: 105 characters"));
    EXPECT_EQ(model.presetID(), std::nullopt);
    // At five a step, 19 clicks lead from 105 to 200. The remaining clicks land on a disabled
    // button, which ignores them, so the value must stay at the limit.
    for (int i = 0; i < 30; ++i)
        length->upButton()->click();
    EXPECT_EQ(model.naming().maxLength, 200);
    EXPECT_FALSE(length->upButton()->isEnabled());
    // From 200 down to 20 is 180, or 36 steps of five, so 50 clicks are enough to run into the
    // lower limit.
    for (int i = 0; i < 50; ++i)
        length->downButton()->click();
    EXPECT_EQ(model.naming().maxLength, 20);
    EXPECT_FALSE(length->downButton()->isEnabled());

    // The index switches leave the preset alone.
    choosePreset(QStringLiteral("number-title"));
    // Whether a CSV is written is kept in the model apart from the naming options, so changing it
    // is no hand edit of the preset.
    panel->csvSwitch()->click();
    EXPECT_FALSE(model.writeCSV());
    EXPECT_EQ(model.presetID(), QStringLiteral("number-title"));
}

TEST_F(NamingPanelTest, PreviewAndExportButtonFollowTheSet)
{
    QComboBox* files = panel->groupingPicker();
    // The picker stores the enum value as an int in its item data, hence the cast; searching by
    // data keeps the test free of the item order.
    const int perDiscipline = files->findData(static_cast<int>(NamingOptions::Grouping::disciplinePDFs));
    files->setCurrentIndex(perDiscipline);
    emit files->activated(perDiscipline);
    QStringList names = panel->shownPreview();
    // The seven sheets fall into four disciplines, G, A, S and M, which makes four files.
    EXPECT_EQ(names.size(), 4) << names.join(QLatin1Char('|')).toStdString();
    // removeDuplicates returns how many entries it took out, so zero means the four names differ.
    EXPECT_EQ(names.removeDuplicates(), 0);
    // The button counts sheets, not files: it says 7 although four files would be made.
    EXPECT_EQ(panel->exportButton()->text(), QStringLiteral("Export 7 Sheets…"));
    EXPECT_TRUE(panel->exportButton()->isEnabled());

    // Selecting all seven sheets and then excluding the selection leaves nothing to export, which
    // must empty the preview and disable the button.
    model.setSelection({ 0, 1, 2, 3, 4, 5, 6 });
    model.setIncludeSelected(false);
    EXPECT_TRUE(panel->shownPreview().isEmpty());
    EXPECT_EQ(panel->exportButton()->text(), QStringLiteral("Export 0 Sheets…"));
    EXPECT_FALSE(panel->exportButton()->isEnabled());
}

// A preset ID that is set but unknown differs from having none: the picker shows no current item
// instead of "Custom", and building the panel must leave the saved options unchanged.
TEST(NamingPanelSavedTest, AnUnknownSavedPresetMatchesNoItem)
{
    AppModel model(false);
    model.setPresetID(QStringLiteral("from-a-newer-version"));
    NamingOptions saved;
    saved.templateText = QStringLiteral("{page} {title}");
    model.setNaming(saved);
    NamingPanel panel(&model);
    EXPECT_EQ(panel.presetPicker()->count(), 7) << "no Custom item either";
    EXPECT_EQ(panel.presetPicker()->currentIndex(), -1);
    EXPECT_EQ(model.naming(), saved);
    EXPECT_EQ(panel.patternField()->text(), QStringLiteral("{page} {title}"));
}


// The settings of a model, written through to QSettings, each write recorded with its keys.
class CountingStore final : public AppSettings::Store {
public:
    bool contains(const QString& key) const override { return m_real->contains(key); }
    QVariant value(const QString& key) const override { return m_real->value(key); }
    // Adds one entry per call, however many changes the call carries, so the length of the list is
    // the number of writes. The keys are sorted so that comparisons don't depend on the order of
    // the changes.
    void write(const std::vector<Change>& changes) override
    {
        QStringList keys;
        for (const Change& change : changes)
            keys << change.first;
        keys.sort();
        writes << keys;
        m_real->write(changes);
    }

    QList<QStringList> writes;

private:
    std::shared_ptr<AppSettings::Store> m_real = AppSettings::systemStore();
};

// Each keystroke in the pattern sets the naming and the preset: the settings are written once per
// keystroke, as the event loop turns after it.
TEST(NamingPanelSavedTest, TypingInThePatternWritesOncePerKeystroke)
{
    // Starts from empty settings, so that the model comes up with its defaults; the clear at the
    // end keeps the typed pattern from reaching later tests.
    QSettings().clear();
    auto store = std::make_shared<CountingStore>();
    AppModel model(store);
    store->writes.clear();  // the start writes the preferences back once
    ASSERT_EQ(model.presetID(), QStringLiteral("number-title"));
    NamingPanel panel(&model);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.patternField()->setFocus();
    QTest::keyClick(panel.patternField(), Qt::Key_End);

    const QString typed = QStringLiteral(" rev");
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClick(panel.patternField(), typed.at(i).toLatin1());
        // The write is put off until the event loop turns. Without this call the loop would run on
        // to the next key with the write still pending, and the count would fall short.
        QCoreApplication::sendPostedEvents();  // the event loop turning before the next key
        EXPECT_EQ(store->writes.size(), i + 1) << "after keystroke " << i + 1;
    }
    // Each of them one write of both keys the edit sets.
    for (const QStringList& keys : std::as_const(store->writes))
        EXPECT_EQ(keys, (QStringList { "naming", "presetID" }));

    const QSettings settings;
    EXPECT_EQ(NamingOptions::fromJson(settings.value("naming").toByteArray())->templateText,
        QStringLiteral("{number} - {title} rev"));
    // A cleared preset is stored by having no such key, even though "presetID" is listed among the
    // keys of each write.
    EXPECT_FALSE(settings.contains("presetID"));
    QSettings().clear();
}

}  // namespace
}  // namespace qw
