// The updater's own dialogs, driven as the updater drives them.
#include "platform/updater/ReleaseNotes.h"
#include "platform/updater/StandardUpdaterController.h"
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdaterWindows.h"
#include "tests/support/net/TestHttpsServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace qw;

namespace {

// A plain update that the tests alter field by field. The notes hold tags and a script element, so
// a dialog that showed them raw would contain a '<'.
UpdateItem item()
{
    UpdateItem i;
    i.version = QStringLiteral("2.1");
    i.displayVersion = QStringLiteral("2.1");
    i.notes = QStringLiteral("<p>Faster <b>reading</b></p><script>x()</script>");
    i.downloadURL = QUrl(QStringLiteral("https://maker.example/get"));
    return i;
}

// Compares the whole visible text, ellipsis included. Null means that there is no such button,
// which one test expects for a critical update.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (auto* b : box->buttons()) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

}  // namespace

TEST(StandardUpdateDriver, FoundUpdateDialogAnswersOnce)
{
    StandardUpdateDriver driver;
    std::vector<UpdateChoice> replies;
    driver.showUpdateFound(item(), {}, [&](UpdateChoice c) { replies.push_back(c); });
    // The cast gives null both for no window and for one of another type, so it is asserted before
    // use.
    auto* box = qobject_cast<QMessageBox*>(driver.window());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(UpdaterWindows::isUpdaterWindow(box));
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->detailedText().contains(u'<')) << box->detailedText().toStdString();
    EXPECT_TRUE(box->detailedText().contains(QStringLiteral("Faster reading")));
    auto* skip = buttonTitled(box, QStringLiteral("Skip This Version"));
    ASSERT_NE(skip, nullptr);
    skip->click();
    EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::skip});
    // The updater dismisses after the answer was given. Taking the dialog down must not produce a
    // second reply, so the size stays at 1.
    driver.dismissUpdateInstallation();
    EXPECT_EQ(driver.window(), nullptr);
    EXPECT_EQ(replies.size(), 1u);

    // Both marks are set at once: the skip button must be gone, while "Learn More…" and "Remind Me
    // Later" are there.
    UpdateItem critical = item();
    critical.isCritical = true;
    critical.isInformationOnly = true;
    driver.showUpdateFound(critical, {}, [&](UpdateChoice c) { replies.push_back(c); });
    box = qobject_cast<QMessageBox*>(driver.window());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(buttonTitled(box, QStringLiteral("Skip This Version")), nullptr) << "a critical update can't be skipped";
    ASSERT_NE(buttonTitled(box, QStringLiteral("Learn More…")), nullptr);
    buttonTitled(box, QStringLiteral("Remind Me Later"))->click();
    // The vector still holds the skip from the first dialog, so only the last entry belongs to
    // this one.
    EXPECT_EQ(replies.back(), UpdateChoice::dismiss);
}

// Notes come from the network. Shown as plain text they name files but open none: Qt's rich-text
// reader would load a style sheet's @import, a background or an image from the disk, on the main
// thread (a FIFO there would hang the application). Nesting deep enough to stall Qt's style
// selector is plain text too.
TEST(StandardUpdateDriver, NotesAreShownAsPlainTextAndOpenNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString local = dir.filePath(QStringLiteral("local.css"));
    {
        // The block closes the file before the watch is added, so the test's own open and write
        // are not among the events.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("p { color: red } /* LOCALFILE */");
    }
    // IN_NONBLOCK lets the read at the end return at once when no event is queued; a blocking read
    // would hang just when the test should pass.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // IN_OPEN reports an open even if nothing is read afterwards, IN_ACCESS a read.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(local).constData(), IN_OPEN | IN_ACCESS), 0);

    const QString html = QStringLiteral("html");
    // A `format` of nullopt stands for a feed that names none; those rows still expect the markup
    // to be gone. The plain-text row keeps its tags and its &amp; as written and loses only the
    // outer blanks.
    struct Row {
        const char* name;
        QString notes;
        std::optional<QString> format;
        QString shown;
    } rows[] = {
        {"a style sheet importing a local file",
         QStringLiteral("<style>@import url(%1);</style><p>Fixes</p>").arg(local), std::nullopt,
         QStringLiteral("Fixes")},
        {"a local background image",
         QStringLiteral("<p style=\"background-image:url(%1)\">Faster</p>").arg(local), html,
         QStringLiteral("Faster")},
        {"a table background",
         QStringLiteral("<table background=%1><tr><td>Cell</td></tr></table>").arg(local), html,
         QStringLiteral("Cell")},
        {"an image", QStringLiteral("<img src=\"%1\">Text").arg(local), html, QStringLiteral("Text")},
        {"52,000 nested blocks", QStringLiteral("<div>").repeated(52000) + QStringLiteral("deep"),
         std::nullopt, QStringLiteral("deep")},
        {"plain text stays as written", QStringLiteral("  <b>kept</b> &amp; "),
         QStringLiteral("plain-text"), QStringLiteral("<b>kept</b> &amp;")},
    };
    StandardUpdateDriver driver;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateItem i = item();
        i.notes = r.notes;
        i.notesFormat = r.format;
        driver.showUpdateFound(i, {}, [](UpdateChoice) {});
        auto* box = qobject_cast<QMessageBox*>(driver.window());
        ASSERT_NE(box, nullptr);
        // Layout and painting wait for the event loop, so a file opened only then is still caught
        // by the watch.
        QApplication::processEvents();
        EXPECT_EQ(box->detailedText(), r.shown);
    }
    // Notes that arrive later take the same road.
    driver.showUpdateReleaseNotes(QStringLiteral("<style>@import url(%1);</style><li>Later</li>").arg(local).toUtf8());
    QApplication::processEvents();
    // This replaces the details of the dialog left open by the last row. A list item gets a bullet
    // in place of its tag.
    EXPECT_EQ(qobject_cast<QMessageBox*>(driver.window())->detailedText(), QStringLiteral("\u2022 Later"));
    driver.dismissUpdateInstallation();

    char events[4096];
    // With an empty queue the non-blocking read returns -1. A single event would make it return a
    // positive byte count.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a notes text opened the local file";
    close(watch);
}

// Notes far longer than a person reads are cut to what a window lays out at once, with a line
// saying where the rest is; runs no line can hold get break opportunities.
TEST(StandardUpdateDriver, DetailsShowWhatAWindowCanLayOut)
{
    const QString plain = QStringLiteral("plain-text");
    const QString rest = QStringLiteral("The rest of these notes is on the release page.");
    // 35 characters long, so the first row repeats it 260000 / 35 = 7428 times, which gives
    // 259,980 characters.
    const QString sentence = QStringLiteral("Faster reading and fewer misreads. ");
    struct Row {
        const char* name;
        QString notes;
        std::optional<QString> format;
        bool cut;
    } rows[] = {
        {"260,000 characters of plain text", sentence.repeated(260000 / sentence.size()), plain, true},
        {"one unbroken 262,000-letter word", QString(262000, u'a'), plain, true},
        {"the same word in HTML", QStringLiteral("<p>") + QString(262000, u'a') + QStringLiteral("</p>"),
         std::nullopt, true},
        {"10,000 short lines", QStringLiteral("a\n").repeated(10000), plain, true},
        {"short notes", sentence.repeated(10).trimmed(), plain, false},
        {"a long link", QStringLiteral("https://maker.example/") + QString(150, u'x'), plain, false},
    };
    StandardUpdateDriver driver;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateItem i = item();
        i.notes = r.notes;
        i.notesFormat = r.format;
        driver.showUpdateFound(i, {}, [](UpdateChoice) {});
        auto* box = qobject_cast<QMessageBox*>(driver.window());
        ASSERT_NE(box, nullptr);
        const QString shown = box->detailedText();
        // Checks both ways: cut notes end with a blank line and the closing sentence, and uncut
        // ones must not have it.
        EXPECT_EQ(shown.endsWith(QStringLiteral("\n\n") + rest), r.cut);
        // The extra 2 percent leaves room for the U+200B characters put into long runs; the 2 is
        // for the two line feeds before the closing sentence.
        EXPECT_LE(shown.size(), ReleaseNotes::kShownLength * 102 / 100 + rest.size() + 2);
        // No run of more than kLongestRun characters without a space or a break opportunity.
        qsizetype run = 0;
        qsizetype longest = 0;
        for (const QChar c : shown) {
            // A blank or U+200B sets the count back to 0 and any other character adds one, so "abc
            // de" gives a longest run of 3.
            run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, ReleaseNotes::kLongestRun);
        // What is shown is the notes' beginning, breaks aside.
        QString text = shown;
        // Takes the inserted break opportunities out again, since plainText() is compared without
        // them.
        text.remove(QChar(0x200B));
        if (r.cut)
            text.chop(rest.size() + 2);
        EXPECT_TRUE(ReleaseNotes::plainText(r.notes, r.format).startsWith(text));
        if (r.cut) {
            // A cut has to be explained by one of the two limits: at least 90 percent of
            // kShownLength, or kShownLines lines, which contain one line feed fewer than lines.
            // The 10,000 short lines can meet the second long before the first.
            EXPECT_TRUE(text.size() >= ReleaseNotes::kShownLength * 9 / 10
                || text.count(u'\n') == ReleaseNotes::kShownLines - 1)
                << "cut well before a limit";
        } else {
            // Sizes can be compared directly because the uncut rows are plain text without outer
            // blanks; the repeated sentence is trimmed for that reason.
            EXPECT_EQ(text.size(), r.notes.size());
        }
    }

    // A stack of combining marks keeps what a script may need.
    UpdateItem i = item();
    // One letter with 200,000 accents is a single character to a reader. Only kMostMarks of them
    // stay, and no closing sentence is added, since the whole string is compared.
    i.notes = QStringLiteral("a") + QString(200000, QChar(0x0301));
    i.notesFormat = plain;
    driver.showUpdateFound(i, {}, [](UpdateChoice) {});
    EXPECT_EQ(qobject_cast<QMessageBox*>(driver.window())->detailedText(),
              QStringLiteral("a") + QString(ReleaseNotes::kMostMarks, QChar(0x0301)));
    driver.dismissUpdateInstallation();
}

// Feed text shown on one line stays on one line, whatever line-breaking or control character
// the feed puts in it.
TEST(StandardUpdateDriver, VersionsShowOnOneLine)
{
    // The XML reader resolves the character references, so these characters do reach the attribute
    // values. The raw line feed in the last entry is turned into a space by XML's own attribute
    // rules.
    const char* breaks[] = {"&#10;", "&#13;", "&#13;&#10;", "&#x2028;", "&#x2029;", "&#x85;",
                            "&#9;", "&#x9B;", "&#x202E;&#10;", "\n"};
    StandardUpdateDriver driver;
    for (const char* b : breaks) {
        SCOPED_TRACE(b);
        // The same characters go into both attributes, so the dialog text and the parsed version
        // are tested by one feed.
        const QByteArray xml = QByteArray("<updates><release version=\"2.0") + b
            + "1\" displayVersion=\"2.0" + b + "Required by your administrator\">"
              "<download>https://maker.example/get</download></release></updates>";
        const UpdateFeed::Result feed = UpdateFeed::parse(xml);
        ASSERT_EQ(feed.error, QString());
        ASSERT_EQ(feed.items.size(), 1u);
        driver.showUpdateFound(feed.items.front(), {}, [](UpdateChoice) {});
        auto* box = qobject_cast<QMessageBox*>(driver.window());
        ASSERT_NE(box, nullptr);
        const QString text = box->text();
        // Whatever stood there shows as one space: CR LF gives "2.0 Required" with a single space,
        // not two.
        EXPECT_TRUE(text.endsWith(QStringLiteral(
            ": 2.0 Required by your administrator.")))
            << text.toStdString();
        // isPrint() turns down only the "other" categories, such as controls and format
        // characters. U+2028 and U+2029 are separators and would pass, so they are compared by
        // value.
        for (const QChar c : text)
            EXPECT_TRUE(c.isPrint() && c != QChar(0x2028) && c != QChar(0x2029)) << int(c.unicode());
        EXPECT_EQ(feed.items.front().version, QStringLiteral("2.0 1"));
    }
    driver.dismissUpdateInstallation();
}

TEST(StandardUpdateDriver, MessagesAreAcknowledgedWhenClosed)
{
    StandardUpdateDriver driver;
    int acks = 0;
    driver.showUpdateNotFound(QStringLiteral("Version 1.0 is the newest version available."), [&] { ++acks; });
    auto* box = qobject_cast<QMessageBox*>(driver.window());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("You’re up to date"));
    // Clicking OK closes the dialog and runs the acknowledgement within the click, so no event
    // loop is needed before the count.
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(acks, 1);

    // A dialog the updater replaces with the next one needs no answer any more.
    driver.showUpdaterError(QStringLiteral("bad"), [&] { ++acks; });
    driver.showUserInitiatedUpdateCheck([] {});
    // Runs queued events first, so an acknowledgement sent late by the replaced error dialog would
    // show in the count.
    QApplication::processEvents();
    EXPECT_EQ(acks, 1);
    driver.dismissUpdateInstallation();
    EXPECT_EQ(driver.window(), nullptr);
}

TEST(StandardUpdaterController, UserCheckShowsTheFoundUpdate)
{
    // Starts from empty settings, so nothing stored by an earlier case in this process reaches the
    // controller.
    QSettings().clear();
    TestHttpsServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        r.body = "<updates><release version=\"2.1\"><download>https://maker.example/get</download></release></updates>";
        return r;
    });
    ASSERT_TRUE(server.start());
    Updater::Config config;
    config.feedURL = server.url(QStringLiteral("/feed.xml"));
    config.currentVersion = QStringLiteral("2.0");
    // The feed comes from the local test server but its download link leads to maker.example, so
    // that host has to be listed or the release would be left out.
    config.linkHosts = {QStringLiteral("maker.example")};
    config.extraTrustedCertificatesPem = TestHttpsServer::certificatePem();
    StandardUpdaterController controller(false, config);
    EXPECT_EQ(controller.startUpdater(), std::nullopt);
    controller.checkForUpdates();
    // The answer arrives through the event loop, so the test runs it for up to 10 seconds until
    // the driver's window is a message box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<QMessageBox*>(controller.driver().window()); }, 10000));
    auto* box = qobject_cast<QMessageBox*>(controller.driver().window());
    EXPECT_TRUE(box->text().contains(QStringLiteral("2.1")));
    buttonTitled(box, QStringLiteral("Remind Me Later"))->click();
    // The session ends within the click itself; no events are processed in between.
    EXPECT_FALSE(controller.updater().sessionInProgress());
}
