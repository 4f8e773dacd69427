/*
 * Checks the functions that decide which buttons, badge, route, window and notes text an update
 * offer gets, feeding them plain values with no window or application object. Most tests walk a
 * table of named rows with EXPECT macros, so a failing row prints its name and the rows after it
 * still run. The window tests start from one eligible candidate and change a field or two, while
 * the notes tests compare whole output strings.
 */
#include "updatebanner/UpdateBannerLogic.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace qw;

using namespace UpdateBannerLogic;
using A = UpdateBannerAction;
using S = UpdateBannerStage;

TEST(UpdateBannerLogic, ButtonsByStageAndNotes)
{
    // The vectors are compared element by element, so each row fixes the order of the buttons as
    // well as the set. Having notes adds whatsNew in front, and the installing stage drops skip.
    struct Row {
        const char* name;
        S stage;
        bool notes;
        std::vector<A> buttons;
    } rows[] = {
        {"notes, not downloaded", S::notDownloaded, true, {A::whatsNew, A::skip, A::later, A::install}},
        {"notes, downloaded", S::downloaded, true, {A::whatsNew, A::skip, A::later, A::install}},
        {"notes, installing", S::installing, true, {A::whatsNew, A::later, A::install}},
        {"no notes, not downloaded", S::notDownloaded, false, {A::skip, A::later, A::install}},
        {"no notes, downloaded", S::downloaded, false, {A::skip, A::later, A::install}},
        {"no notes, installing", S::installing, false, {A::later, A::install}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(actions(r.stage, r.notes), r.buttons) << r.name;
}

TEST(UpdateBannerLogic, BadgeRules)
{
    const QString one = QStringLiteral("1");
    // A nullopt in the last column means the badge must be left alone. An empty label counts as no
    // badge, while "12" or "3" belongs to someone else and must not be overwritten.
    struct Row {
        const char* name;
        std::optional<QString> current;
        std::optional<QString> set;
    } rows[] = {
        {"no badge", std::nullopt, one},
        {"empty badge", QString(), one},
        {"our own label", one, one},
        {"a foreign badge", QStringLiteral("12"), std::nullopt},
        {"a foreign badge 3", QStringLiteral("3"), std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(badgeLabel(r.current, one), r.set) << r.name;

    // Clearing needs both conditions: the label is still "1" and the caller says it is ours.
    // Without the second, a "1" set by someone else would vanish with the offer.
    struct Clear {
        const char* name;
        std::optional<QString> current;
        bool ours;
        bool clear;
    } clears[] = {
        {"ours and still 1", one, true, true},
        {"1 set by someone else", one, false, false},
        {"no badge", std::nullopt, true, false},
        {"changed since", QStringLiteral("2"), true, false},
        {"empty", QString(), true, false},
    };
    for (const auto& r : clears)
        EXPECT_EQ(shouldClearBadge(r.current, one, r.ours), r.clear) << r.name;
}

TEST(UpdateBannerLogic, Route)
{
    // Each row after the first flips exactly one input of the banner row, which shows that a
    // single one of them is enough to fall back to the standard route.
    struct Row {
        const char* name;
        bool user, critical, infoOnly, enabled, window;
        UpdateBannerRoute route;
    } rows[] = {
        {"scheduled, ordinary", false, false, false, true, true, UpdateBannerRoute::banner},
        {"user initiated", true, false, false, true, true, UpdateBannerRoute::standard},
        {"critical", false, true, false, true, true, UpdateBannerRoute::standard},
        {"information only", false, false, true, true, true, UpdateBannerRoute::standard},
        {"banner disabled", false, false, false, false, true, UpdateBannerRoute::standard},
        {"no window", false, false, false, true, false, UpdateBannerRoute::standard},
    };
    for (const auto& r : rows)
        EXPECT_EQ(route(r.user, r.critical, r.infoOnly, r.enabled, r.window), r.route) << r.name;
    EXPECT_EQ(placement(true), UpdateBannerPlacement::titlebarAccessory);
    EXPECT_EQ(placement(false), UpdateBannerPlacement::overlay);
}

namespace {
// Builds a candidate that passes isEligible as it stands. Fields not set here keep the struct's
// defaults, so a new default that disqualifies a window would break the "ordinary" row.
UpdateWindowCandidate window(qintptr id)
{
    UpdateWindowCandidate c;
    c.id = id;
    c.isVisible = true;
    c.canBecomeMain = true;
    c.width = 800;
    c.height = 600;
    return c;
}
}  // namespace

TEST(UpdateBannerLogic, Eligibility)
{
    // The lambdas capture nothing, so they convert to the plain function pointer. The size limits
    // are inclusive: 360 by 160 passes, while 359 wide or 159 high fails even with the other side
    // ample. Being main makes up for canBecomeMain being false, but being key does not rescue an
    // updater window.
    struct Row {
        const char* name;
        void (*change)(UpdateWindowCandidate&);
        bool eligible;
    } rows[] = {
        {"ordinary", [](UpdateWindowCandidate&) {}, true},
        {"hidden", [](UpdateWindowCandidate& c) { c.isVisible = false; }, false},
        {"minimized", [](UpdateWindowCandidate& c) { c.isMiniaturized = true; }, false},
        {"can't become main", [](UpdateWindowCandidate& c) { c.canBecomeMain = false; }, false},
        {"main though it can't become main",
         [](UpdateWindowCandidate& c) { c.canBecomeMain = false; c.isMain = true; }, true},
        {"above normal level", [](UpdateWindowCandidate& c) { c.isNormalLevel = false; }, false},
        {"sheet", [](UpdateWindowCandidate& c) { c.isSheet = true; }, false},
        {"panel", [](UpdateWindowCandidate& c) { c.isPanel = true; }, false},
        {"updater window", [](UpdateWindowCandidate& c) { c.isUpdaterWindow = true; c.isKey = true; }, false},
        {"359 wide", [](UpdateWindowCandidate& c) { c.width = 359; }, false},
        {"159 high", [](UpdateWindowCandidate& c) { c.height = 159; }, false},
        {"exactly 360 by 160", [](UpdateWindowCandidate& c) { c.width = 360; c.height = 160; }, true},
        {"no title bar", [](UpdateWindowCandidate& c) { c.hasTitleBar = false; }, true},
    };
    for (const auto& r : rows) {
        // A fresh candidate for each row keeps one row's change from leaking into the next.
        auto c = window(1);
        r.change(c);
        EXPECT_EQ(isEligible(c), r.eligible) << r.name;
    }
}

TEST(UpdateBannerLogic, PickPrefersKeyThenMainThenFront)
{
    // The numbers are ids, which pick returns; the list order stands for front to back.
    auto front = window(1), keyBehind = window(2), mainWin = window(3), small = window(4);
    mainWin.isMain = true;
    keyBehind.isKey = true;
    // At 100 wide this one is below the 360 minimum, so its key status must not win.
    small.width = 100;
    small.isKey = true;
    EXPECT_EQ(pick({mainWin, keyBehind}), 2) << "a key window behind a main one";
    EXPECT_EQ(pick({front, mainWin}), 3) << "main when no key window";
    // The small window is skipped and neither of the others is key or main, so the first in the
    // list, id 1, wins over id 5.
    EXPECT_EQ(pick({small, front, window(5)}), 1) << "the front eligible one; an ineligible key window doesn't count";
    EXPECT_EQ(pick({small}), std::nullopt);
    EXPECT_EQ(pick({}), std::nullopt);
}

TEST(UpdateBannerLogic, PlainNotes)
{
    // An absent format is treated as HTML, and the rows with "HTML" and "Html" show that case
    // doesn't matter. With "plain-text", tags and entities stay as written and just the outer
    // white space goes. For HTML, tags must be removed before entities are decoded, or an escaped
    // b tag would turn into a real one and disappear.
    const auto html = std::optional<QString>();
    struct Row {
        const char* name;
        std::optional<QString> description;
        std::optional<QString> format;
        QString expected;
    } rows[] = {
        {"release notes",
         QStringLiteral("<h2>Version 2.1</h2><p>Faster&nbsp;&nbsp;reading &amp; fewer <b>misreads</b>.</p>"
                        "<ul><li>New export</li><li>Fixes &#8211; many</li></ul><script>x()</script>"),
         html, QStringLiteral("Version 2.1\nFaster reading & fewer misreads.\n\u2022 New export\n\u2022 Fixes \u2013 many")},
        {"decoded entities are not tags", QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"), html,
         QStringLiteral("<b>bold</b>")},
        {"format HTML in capitals", QStringLiteral("<p>a</p><p>b</p>"), QStringLiteral("HTML"), QStringLiteral("a\nb")},
        {"format Html", QStringLiteral("x<br/>y"), QStringLiteral("Html"), QStringLiteral("x\ny")},
        {"plain text kept but trimmed", QStringLiteral("\n  one  &amp;\n\n\ttwo <b>  \n"),
         QStringLiteral("plain-text"), QStringLiteral("one  &amp;\n\n\ttwo <b>")},
        {"empty", QString(), QStringLiteral("html"), QString()},
        {"absent with a format", std::nullopt, QStringLiteral("plain-text"), QString()},
        {"only tags", QStringLiteral("<div><p></p><br><span></span></div>"), html, QString()},
        {"CDATA keeps its content", QStringLiteral("<![CDATA[<p>kept</p>]]>"), html, QStringLiteral("kept")},
        {"style block and case-insensitive script",
         QStringLiteral("a<STYLE type=x>p{}</style>b<Script>alert(1)</SCRIPT>c"), html, QStringLiteral("abc")},
        {"unclosed script stays as text", QStringLiteral("<script>x"), html, QStringLiteral("x")},
        {"no-break spaces and tabs collapse", QStringLiteral("a\u00A0\u00A0\tb  c"), html,
         QStringLiteral("a b c")},
        {"list item attributes", QStringLiteral("<ol><li class=\"x\">one<li>two</ol>"), html,
         QStringLiteral("\u2022 one\n\u2022 two")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(plainNotes(r.description, r.format), r.expected) << r.name;
}

TEST(UpdateBannerLogic, DecodeEntities)
{
    // An entity that can't be decoded comes back unchanged rather than vanishing. Numeric ones
    // must be valid code points: hex 41 is 65, giving A, while hex 110000 is one past the last
    // code point and stays. Decoding is a single pass, so an ampersand produced from one entity
    // never starts another.
    struct Row {
        const char* name;
        QString in;
        QString out;
    } rows[] = {
        {"hex and decimal", QStringLiteral("&#x41;&#66;"), QStringLiteral("AB")},
        {"surrogate stays", QStringLiteral("&#xD800;"), QStringLiteral("&#xD800;")},
        {"hex digit in decimal stays", QStringLiteral("&#1A;"), QStringLiteral("&#1A;")},
        {"capital X stays", QStringLiteral("&#X41;"), QStringLiteral("&#X41;")},
        {"beyond Unicode stays", QStringLiteral("&#x110000;"), QStringLiteral("&#x110000;")},
        {"overflowing number stays", QStringLiteral("&#99999999999999999999;"),
         QStringLiteral("&#99999999999999999999;")},
        {"astral character", QStringLiteral("&#x1F600;"), QString::fromUcs4(U"\U0001F600")},
        {"escaped twice decodes once", QStringLiteral("Fish &amp;amp; Chips"), QStringLiteral("Fish &amp; Chips")},
        {"&amp;lt; stays an entity", QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {"named", QStringLiteral("&quot;&apos;&#39;&lt;&gt;&nbsp;&ndash;&mdash;&hellip;&rsquo;&lsquo;&rdquo;&ldquo;"),
         QStringLiteral("\"''<> \u2013\u2014\u2026\u2019\u2018\u201D\u201C")},
        {"unknown name stays", QStringLiteral("&copy;"), QStringLiteral("&copy;")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(decodeEntities(r.in), r.out) << r.name;
}

// Hostile notes from a feed: large, deeply nested, full of unclosed blocks. They must come out
// as plain text without tags, in about linear time (the suite's time-out is the bound).
TEST(UpdateBannerLogic, HostileNotes)
{
    // Large enough that one recursive call per nesting level, or a rescan of the remaining text
    // per tag, would show up as a crash or a time-out.
    const int n = 50000;
    QString nested = QStringLiteral("<div>").repeated(n) + QStringLiteral("deep") + QStringLiteral("</div>").repeated(n);
    EXPECT_EQ(plainNotes(nested, std::nullopt), QStringLiteral("deep"));

    // No closing tag exists, so the openers are dropped as ordinary tags and their contents stay,
    // giving "ab" for each repeat. Searching to the end for a closing tag at each of the 100,000
    // openers would take quadratic time.
    const QString unclosed = QStringLiteral("<script>a<style>b").repeated(n);
    const QString out = plainNotes(unclosed, std::nullopt);
    EXPECT_FALSE(out.contains(u'<'));
    EXPECT_EQ(out, QStringLiteral("ab").repeated(n));

    const QString openers = QStringLiteral("<li").repeated(n);  // no '>' anywhere
    EXPECT_EQ(plainNotes(openers, std::nullopt), openers);

    // The value fits a signed 64-bit integer but lies far beyond the last code point, so a check
    // for overflow alone would not catch it. All 5,000 copies stay as written.
    const QString entities = QStringLiteral("&#x7FFFFFFFFFFFFFFF;").repeated(n / 10);
    EXPECT_EQ(plainNotes(entities, std::nullopt), entities);

    // The script block has to go as a whole: stripping tags alone would leave the word "bad" and
    // the code around it.
    const QString script = QStringLiteral("<p>ok</p><script>document.write('<p>bad</p>')</script>");
    EXPECT_EQ(plainNotes(script, std::nullopt), QStringLiteral("ok"));
}

TEST(UpdateBannerLogic, OnlyHttpsLinksOpen)
{
    EXPECT_TRUE(isOpenableLink(QUrl(QStringLiteral("https://maker.example/notes"))));
    // An http link to the same host is refused, and so is an https link whose host is empty.
    for (const char* link : {"http://maker.example/notes", "file:///etc/passwd", "javascript:alert(1)",
                             "ftp://maker.example/x", "https:///nohost", ""})
        EXPECT_FALSE(isOpenableLink(QUrl(QString::fromLatin1(link)))) << link;
}
