/*
 * Works the update bar as a user would, with clicks, shortcuts and resizing, and checks its
 * buttons, texts and notes popover. Each test puts an offer into the fixture's banner and builds a
 * BarWindow, which places a view on that banner in a real window. The view follows later changes
 * of the offer by itself. Choices come back through the banner's handler and links through its
 * link opener, so tests that press buttons or keys set these to recorders first.
 */
#include "BannerFixture.h"

#include "updatebanner/UpdateBannerView.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qw;

using Choice = UpdateBannerChoice;
using A = UpdateBannerAction;

namespace {

// The modifiers shared by the bar's shortcuts; a test adds the letter.
constexpr auto kMods = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// A window holding the bar over some content with focus, as a real window would.
struct BarWindow {
    // The window owns the bar, the layout and the content button, so all of them go when it does.
    // The banner is only referred to and must outlive this object.
    explicit BarWindow(UpdateBanner& banner, int width = 1000)
    {
        window = showWindow(width, 400);
        auto* layout = new QVBoxLayout(window.get());
        view = new UpdateBannerView(banner, window.get());
        layout->addWidget(view);
        auto* content = new QPushButton(QStringLiteral("content"), window.get());
        layout->addWidget(content);
        layout->addStretch(1);
        // Focus sits outside the bar, so the shortcut tests show that the keys work from elsewhere
        // in the window.
        content->setFocus();
        // Widgets added to a window already on screen are shown and laid out once events run;
        // until then sizes and the summary are not settled.
        QApplication::processEvents();
    }
    std::vector<QString> buttonTitles() const
    {
        std::vector<QString> titles;
        // Direct children only, which keeps out buttons nested deeper, such as those in the notes
        // popover. Titles come in child order, and the tests compare that order too.
        for (auto* b : view->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            titles.push_back(b->text());
        return titles;
    }
    std::unique_ptr<QWidget> window;
    UpdateBannerView* view;
};

}  // namespace

TEST_F(BannerTest, BarButtonsFollowTheOffer)
{
    const QUrl link(QStringLiteral("https://maker.example/notes"));
    struct Row {
        const char* name;
        UpdateBanner::Offer offer;
        std::vector<QString> titles;
    } rows[] = {
        {"notes", makeOffer(), {"What’s New", "Skip This Version", "Later", "Install"}},
        {"nothing to read", makeOffer(QStringLiteral("2.1"), QString()), {"Skip This Version", "Later", "Install"}},
        {"installing, nothing to read",
         makeOffer(QStringLiteral("2.1"), QString(), std::nullopt, UpdateBannerStage::installing),
         {"Later", "Restart to Update"}},
        {"only a link", makeOffer(QStringLiteral("2.1"), QString(), link), {"What’s New", "Skip This Version", "Later", "Install"}},
    };
    // Set before the bar exists, so the first row checks a bar that filled itself from a waiting
    // offer. Setting the equal offer again in the loop signals no change; the later rows test
    // updating.
    banner->setOffer(rows[0].offer);
    BarWindow bar(*banner);
    for (const auto& r : rows) {
        banner->setOffer(r.offer);
        EXPECT_EQ(bar.buttonTitles(), r.titles) << r.name;
    }
    EXPECT_EQ(bar.view->accessibleName(), QStringLiteral("Update available"));
    EXPECT_EQ(bar.view->objectName(), QStringLiteral("UpdateBanner"));
    EXPECT_GE(bar.view->height(), 30);

    banner->setOffer(std::nullopt);
    EXPECT_TRUE(bar.buttonTitles().empty());
}

TEST_F(BannerTest, BarTextsAndTooltips)
{
    banner->setOffer(makeOffer());
    BarWindow bar(*banner);
    // The summary is a headline and a detail joined by a space, hence no full stop before "You".
    EXPECT_EQ(bar.view->summaryText(), QStringLiteral("Quirewell 2.1 is available You have version 2.0."));
    auto* install = bar.view->button(A::install);
    ASSERT_NE(install, nullptr);
    // Built through QKeySequence because the native spelling of the keys differs between
    // platforms.
    EXPECT_EQ(install->toolTip(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_I).toString(QKeySequence::NativeText));
    EXPECT_EQ(install->accessibleDescription(), QStringLiteral("Downloads the update, then restarts Quirewell."));
    EXPECT_EQ(bar.view->button(A::skip)->accessibleDescription(),
              QStringLiteral("Won’t offer version 2.1 again. Later versions still show here."));
    EXPECT_EQ(bar.view->button(A::whatsNew)->accessibleDescription(),
              QStringLiteral("Shows what changed in version 2.1."));
    EXPECT_EQ(bar.view->button(A::later)->accessibleDescription(), QStringLiteral("Hides this until the next check."));
}

TEST_F(BannerTest, NarrowBarShortensItsSummary)
{
    banner->setOffer(makeOffer());
    BarWindow bar(*banner, 1200);
    EXPECT_EQ(bar.view->summaryText(), QStringLiteral("Quirewell 2.1 is available You have version 2.0."));
    std::vector<QString> seen;
    // Tries 43 widths, from 1200 down to 360, and notes the text only when it changes. The exact
    // switching widths depend on the font and are not checked, but the order is: a bar that went
    // back to a longer text would add a fourth entry.
    for (int width = 1200; width >= 360; width -= 20) {
        bar.window->resize(width, 400);
        QApplication::processEvents();
        if (seen.empty() || seen.back() != bar.view->summaryText())
            seen.push_back(bar.view->summaryText());
    }
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Quirewell 2.1 is available You have version 2.0."),
                                          QStringLiteral("Quirewell 2.1 is available"),
                                          QStringLiteral("Version 2.1")}));
}

TEST_F(BannerTest, EachShortcutTriggersItsAction)
{
    struct Row {
        Qt::Key key;
        Choice choice;
    } rows[] = {{Qt::Key_I, Choice::install}, {Qt::Key_L, Choice::later}, {Qt::Key_S, Choice::skip}};
    for (const auto& r : rows) {
        std::vector<Choice> got;
        // The choice made in the previous round cleared the offer, so each round needs a new one.
        banner->setOffer(makeOffer());
        banner->setHandler([&](Choice c) { got.push_back(c); });
        BarWindow bar(*banner);
        QTest::keyClick(bar.window.get(), r.key, kMods);
        EXPECT_EQ(got, std::vector<Choice>{r.choice}) << QKeySequence(r.key).toString().toStdString();
    }

    // Skip has no shortcut while installing: the offer stays.
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QString(), std::nullopt, UpdateBannerStage::installing));
    int calls = 0;
    banner->setHandler([&](Choice) { ++calls; });
    BarWindow bar(*banner);
    // At this stage the bar has only Later and Restart to Update, so the key must find nothing to
    // trigger.
    QTest::keyClick(bar.window.get(), Qt::Key_S, kMods);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(banner->offer().has_value());
}

TEST_F(BannerTest, WhatsNewShowsNotesAsPlainText)
{
    std::vector<QUrl> opened;
    banner->setLinkOpener([&](const QUrl& u) { opened.push_back(u); });
    const QUrl link(QStringLiteral("https://maker.example/notes"));
    // Tags and an ampersand in the notes show whether anything interprets them. A QLabel left to
    // guess the format would render this as rich text.
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QStringLiteral("<b>not bold</b> & more"), link));
    std::vector<Choice> got;
    banner->setHandler([&](Choice c) { got.push_back(c); });
    BarWindow bar(*banner);

    QTest::keyClick(bar.window.get(), Qt::Key_N, kMods);
    // Asserted because the popover is used right after.
    ASSERT_TRUE(bar.view->showNotes());
    QFrame* popover = bar.view->notesPopover();
    auto* text = popover->findChild<QLabel*>(QStringLiteral("UpdateBannerNotesText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), QStringLiteral("<b>not bold</b> & more"));
    const auto labels = popover->findChildren<QLabel*>();
    // The heading is looked up by its text among all labels of the popover.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == QStringLiteral("What’s New in Quirewell 2.1");
    }));
    auto* open = popover->findChild<QPushButton*>(QStringLiteral("OpenReleaseNotes"));
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(opened, std::vector<QUrl>{link});
    EXPECT_TRUE(bar.view->showNotes()) << "the popover stays open";

    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(bar.view->showNotes());
    EXPECT_TRUE(got.empty()) << "Escape only closes";

    bar.view->showWhatsNew();
    ASSERT_TRUE(bar.view->showNotes());
    // Return in the popover stands for Install: it closes the popover and reports the choice once.
    QTest::keyClick(bar.view->notesPopover(), Qt::Key_Return);
    EXPECT_FALSE(bar.view->showNotes());
    EXPECT_EQ(got, std::vector<Choice>{Choice::install});
}

// Notes far longer than a person reads are cut as the updater's dialog cuts them.
TEST_F(BannerTest, WhatsNewCutsHugeNotes)
{
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QString(262000, u'a'), std::nullopt));
    BarWindow bar(*banner);
    bar.view->showWhatsNew();
    ASSERT_TRUE(bar.view->showNotes());
    auto* text = bar.view->notesPopover()->findChild<QLabel*>(QStringLiteral("UpdateBannerNotesText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("\n\nThe rest of these notes is on the release page.")));
    // The closing line takes 49 characters with its two line breaks, so at most 10450 of the
    // 262000 letters may remain.
    EXPECT_LT(text->text().size(), 10500);
    bar.view->notesPopover()->close();
}

TEST_F(BannerTest, WhatsNewWithOnlyALinkOpensTheBrowser)
{
    std::vector<QUrl> opened;
    banner->setLinkOpener([&](const QUrl& u) { opened.push_back(u); });
    const QUrl link(QStringLiteral("https://maker.example/notes"));
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QString(), link));
    BarWindow bar(*banner);
    // With no notes to show, the button skips the popover and goes straight to the link.
    bar.view->button(A::whatsNew)->click();
    EXPECT_FALSE(bar.view->showNotes());
    EXPECT_EQ(opened, std::vector<QUrl>{link});

    // Notes without a link: the popover has no link button.
    banner->setOffer(makeOffer());
    bar.view->showWhatsNew();
    ASSERT_TRUE(bar.view->showNotes());
    EXPECT_EQ(bar.view->notesPopover()->findChild<QPushButton*>(QStringLiteral("OpenReleaseNotes")), nullptr);
    bar.view->notesPopover()->close();
}

TEST_F(BannerTest, OnlyHttpsNotesLinksAreOpened)
{
    std::vector<QUrl> opened;
    banner->setLinkOpener([&](const QUrl& u) { opened.push_back(u); });
    // Empty notes send What's New straight to the link, as in the test above, so only the link's
    // scheme can keep the opener from being called.
    banner->setOffer(makeOffer(QStringLiteral("2.1"), QString(), QUrl(QStringLiteral("file:///etc/passwd"))));
    BarWindow bar(*banner);
    bar.view->showWhatsNew();
    EXPECT_TRUE(opened.empty());
}
