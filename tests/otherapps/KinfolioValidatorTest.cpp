/*
 * Checks how a JSON app feed is decoded and which rule refuses it. The helpers build a feed that
 * passes; a test then spoils one part and hands it to refusal, which encodes the feed, decodes it
 * again and returns the error, or nothing if it was accepted. Expected values are whole
 * KinfolioError objects, so a test fails if the right document is refused for the wrong reason.
 * Together the tests also fix the order of the checks: size before parsing, schema before entries,
 * name before url, and an earlier entry before a later one.
 */
#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioValidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace qw;

namespace {

using KinfolioHosts::appStoreHost;
using KinfolioHosts::makerHost;
using KinfolioHosts::shopHost;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }
// Joins host and path as they are, so a path must bring its own leading slash. It is read as
// UTF-8, which lets the link table pass a no-break space.
QString https(const QString& host, const char* path = "/mac/notes")
{
    return QStringLiteral("https://") + host + QString::fromUtf8(path);
}

// An entry that passes every rule as long as the id does. appId and localized stay unset, so a
// test that needs them must fill them in.
KinfolioEntry entry(const QString& id)
{
    KinfolioEntry e;
    e.id = id;
    e.name = QStringLiteral("Notes");
    e.detail = QStringLiteral("Short notes on the desk.");
    e.symbol = QStringLiteral("note.text");
    e.tint = QStringLiteral("teal");
    e.url = https(makerHost());
    return e;
}

// The ids run from app-0 to app-(n-1) and so never collide; the duplicate rule can't disturb a
// test about something else. The schema keeps its default, which the accepted cases rely on. With
// n = 0 the feed is empty.
KinfolioFeed feedOf(int n)
{
    KinfolioFeed feed;
    for (int i = 0; i < n; ++i)
        feed.apps.push_back(entry(QStringLiteral("app-%1").arg(i)));
    return feed;
}

// Decodes and reports the error, or nothing when the document is accepted.
std::optional<KinfolioError> refusal(const QByteArray& json, int maxApps = 200)
{
    // Only KinfolioError counts as a refusal. Any other exception leaves this function and fails
    // the test that called it.
    try {
        KinfolioValidator::decode(json, maxApps);
        return std::nullopt;
    } catch (const KinfolioError& e) {
        return e;
    }
}

// Goes through toJson, so a feed built in memory meets the parser as well as the rules. A value
// that JSON can't carry has to be given to validate directly.
std::optional<KinfolioError> refusal(const KinfolioFeed& feed, int maxApps = 200)
{
    return refusal(feed.toJson(), maxApps);
}

void expectAccepted(const std::optional<KinfolioError>& r)
{
    EXPECT_FALSE(r.has_value()) << (r ? r->text().toStdString() : std::string());
}

TEST(KinfolioValidator, DecodesWhatItEncodesAndIgnoresUnknownKeys)
{
    KinfolioFeed feed = feedOf(2);
    feed.apps[0].appId = QStringLiteral("com.example.Notes-2");
    // One override with only a name and one with nothing set: the comparison below fails if an
    // unset field comes back as an empty string, or if an empty override is dropped.
    feed.apps[0].localized = std::map<QString, KinfolioEntry::Localized>{
        {QStringLiteral("es"), {QStringLiteral("Notas"), std::nullopt}},
        {QStringLiteral("de"), {}},
    };
    EXPECT_EQ(KinfolioValidator::decode(feed.toJson(), 200), feed);

    const QString url = https(makerHost());
    // Unknown keys sit at all three levels: "extra" in the feed, "more" in the entry and "x" in
    // the override. The two nulls, bundleId and the override's name, must read as unset.
    const QByteArray withExtras = QStringLiteral(
        R"({"schema":1,"extra":[1],"apps":[{"id":"a","name":"A","detail":"D","symbol":"star",)"
        R"("tint":"red","url":"%1","bundleId":null,"localized":{"es":{"name":null,"x":2}},"more":{}}]})")
        .arg(url).toUtf8();
    const KinfolioFeed decoded = KinfolioValidator::decode(withExtras, 200);
    ASSERT_EQ(decoded.apps.size(), 1u);
    EXPECT_FALSE(decoded.apps[0].appId);
    ASSERT_TRUE(decoded.apps[0].localized);
    // The language itself must survive although its override holds nothing usable; at() throws if
    // the key was left out.
    EXPECT_EQ(decoded.apps[0].localized->at(QStringLiteral("es")), KinfolioEntry::Localized{});
}

TEST(KinfolioValidator, SizeCapIsTestedBeforeParsing)
{
    QByteArray doc = feedOf(1).toJson();
    doc.chop(1);  // drop the final "}" to pad with spaces inside the object
    // Pads to exactly the cap: the chopped document, the spaces and one brace. With a cap of 100
    // and 70 bytes left after the chop, 29 spaces and the brace make 100.
    QByteArray exact = doc + QByteArray(KinfolioValidator::maxBytes - doc.size() - 1, ' ') + '}';
    ASSERT_EQ(exact.size(), KinfolioValidator::maxBytes);
    expectAccepted(refusal(exact));
    // One more space before the brace keeps the JSON valid, so the size alone can cause the
    // refusal.
    exact.insert(exact.size() - 1, ' ');
    EXPECT_EQ(refusal(exact), KinfolioError::tooLarge());
    // Garbage past the cap is never parsed: tooLarge, not notJSON.
    EXPECT_EQ(refusal(QByteArray(KinfolioValidator::maxBytes + 1, '!')), KinfolioError::tooLarge());
}

TEST(KinfolioValidator, RefusesDocumentsThatAreNoFeed)
{
    const QString url = https(makerHost());
    // Builds a document whose single entry lacks a name; `fields` supplies it along with whatever
    // the row is about. Both values go into one arg call, which fills the places in a single pass,
    // so a percent sign in the url would not be taken for a place.
    const auto withEntry = [&](const char* fields) {
        return QStringLiteral(R"({"schema":1,"apps":[{"id":"a","detail":"D","symbol":"s",)"
                              R"("tint":"red","url":"%1",%2}]})")
            .arg(url, QLatin1String(fields))
            .toUtf8();
    };
    // Broken syntax, a wrong type and a missing required field all give the same notJSON. Null is
    // accepted for bundleId, for localized and for a name inside an override, but not for the
    // entry's own name or for a whole override.
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"not JSON", "{schema:1"},
        {"top level is an array", "[]"},
        {"schema as a string", R"({"schema":"1","apps":[]})"},
        {"schema with a fraction", R"({"schema":1.5,"apps":[]})"},
        {"schema missing", R"({"apps":[]})"},
        {"apps not an array", R"({"schema":1,"apps":{}})"},
        {"entry not an object", R"({"schema":1,"apps":[1]})"},
        {"name null", withEntry(R"("name":null)")},
        {"name missing", withEntry(R"("other":"x")")},
        {"name a number", withEntry(R"("name":3)")},
        {"bundleId a number", withEntry(R"("name":"A","bundleId":3)")},
        {"localized an array", withEntry(R"("name":"A","localized":[])")},
        {"override null", withEntry(R"("name":"A","localized":{"es":null})")},
        {"override name a number", withEntry(R"("name":"A","localized":{"es":{"name":1}})")},
        {"invalid UTF-8", QByteArray(R"({"schema":1,"apps":[{"id":")") + "\xff" + "\"}]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.json), KinfolioError::notJSON());
    }
    // The same entry with a string name is accepted: the rows above fail on what they change.
    expectAccepted(refusal(withEntry(R"("name":"A","bundleId":null,"localized":null)")));
}

TEST(KinfolioValidator, SchemaAndEntryCount)
{
    KinfolioFeed feed = feedOf(1);
    feed.schema = 2;
    feed.apps[0].name.clear();  // a schema error comes first, whatever the entries hold
    EXPECT_EQ(refusal(feed), KinfolioError::schema(2));

    EXPECT_EQ(refusal(feedOf(0)), KinfolioError::count(0));
    // A limit of zero or below acts as a limit of one: a single entry passes and two are refused
    // with their count.
    for (int maxApps : {0, -5}) {
        expectAccepted(refusal(feedOf(1), maxApps));
        EXPECT_EQ(refusal(feedOf(2), maxApps), KinfolioError::count(2));
    }
    // 61 entries lie between the two limits: one too many for maxAppsV1, which 60 still meets, and
    // within maxAppsV2.
    const KinfolioFeed sixtyOne = feedOf(61);
    EXPECT_EQ(refusal(sixtyOne, KinfolioValidator::maxAppsV1), KinfolioError::count(61));
    expectAccepted(refusal(sixtyOne, KinfolioValidator::maxAppsV2));
    expectAccepted(refusal(feedOf(60), KinfolioValidator::maxAppsV1));
}

TEST(KinfolioValidator, EachEntryRuleHasItsMessage)
{
    using Change = std::function<void(KinfolioEntry&)>;
    // The expected message holds only the first 60 of these 61 characters, so an overlong id is
    // cut before it is quoted.
    const QString longId(61, u'a');
    const struct {
        const char* name;
        Change change;
        QString message;  // empty: accepted
    } cases[] = {
        {"id of 60", [](KinfolioEntry& e) { e.id = QString(60, u'a'); }, {}},
        {"id of 61", [&](KinfolioEntry& e) { e.id = longId; }, "id " + longId.left(60)},
        {"id starting with -", [](KinfolioEntry& e) { e.id = "-x"; }, "id -x"},
        {"id with upper case", [](KinfolioEntry& e) { e.id = "Ab"; }, "id Ab"},
        {"id with a space", [](KinfolioEntry& e) { e.id = "a b"; }, "id a b"},
        {"id with underscore", [](KinfolioEntry& e) { e.id = "a_b"; }, "id a_b"},
        {"id empty", [](KinfolioEntry& e) { e.id = ""; }, "id "},
        {"bundleId good", [](KinfolioEntry& e) { e.appId = "com.Example.app-1"; }, {}},
        {"bundleId empty", [](KinfolioEntry& e) { e.appId = ""; }, "bundleId of x"},
        {"bundleId underscore", [](KinfolioEntry& e) { e.appId = "a_b"; }, "bundleId of x"},
        {"bundleId of 101", [](KinfolioEntry& e) { e.appId = QString(101, u'a'); },
         "bundleId of x"},
        {"name of 40", [](KinfolioEntry& e) { e.name = QString(40, u'n'); }, {}},
        {"name of 41", [](KinfolioEntry& e) { e.name = QString(41, u'n'); }, "name of x"},
        {"name of 40 flags and emoji",
         [](KinfolioEntry& e) {
             // Length is counted in characters as a reader sees them. 38 letters, one flag made of
             // two code points and one thumb with a skin tone make 40, although the string holds
             // 38 + 4 + 4 = 46 UTF-16 units.
             e.name = QString(38, u'n') + u("\U0001F1EA\U0001F1F8") + u("\U0001F44D\U0001F3FD");
         },
         {}},
        {"name only spaces", [](KinfolioEntry& e) { e.name = "   "; }, "name of x"},
        {"name only no-break spaces", [](KinfolioEntry& e) { e.name = u("\u00A0\u3000"); },
         "name of x"},
        {"name with a tab", [](KinfolioEntry& e) { e.name = "a\tb"; }, "name of x"},
        {"name with a line feed", [](KinfolioEntry& e) { e.name = "a\nb"; }, "name of x"},
        {"name with zero-width space", [](KinfolioEntry& e) { e.name = u("a\u200Bb"); },
         "name of x"},
        {"name with line separator", [](KinfolioEntry& e) { e.name = u("a\u2028b"); },
         "name of x"},
        {"name with private use", [](KinfolioEntry& e) { e.name = u("a\uE000"); }, "name of x"},
        {"name with unassigned", [](KinfolioEntry& e) { e.name = QString(QChar(0x0378)); },
         "name of x"},
        {"name with a Unicode 15 emoji", [](KinfolioEntry& e) { e.name = u("\U0001FAE8"); }, {}},
        {"detail of 120", [](KinfolioEntry& e) { e.detail = QString(120, u'd'); }, {}},
        {"detail of 121", [](KinfolioEntry& e) { e.detail = QString(121, u'd'); },
         "detail of x"},
        {"symbol with dots", [](KinfolioEntry& e) { e.symbol = "square.and.pencil2"; }, {}},
        {"symbol with upper case", [](KinfolioEntry& e) { e.symbol = "Star"; }, "symbol of x"},
        {"symbol with dash", [](KinfolioEntry& e) { e.symbol = "a-b"; }, "symbol of x"},
        {"tint gray", [](KinfolioEntry& e) { e.tint = "gray"; }, {}},
        {"tint capitalised", [](KinfolioEntry& e) { e.tint = "Red"; }, "tint of x"},
        {"tint unknown", [](KinfolioEntry& e) { e.tint = "grey"; }, "tint of x"},
        {"bad url", [](KinfolioEntry& e) { e.url = "http://x"; }, "url of x"},
        {"bad name before bad url",
         [](KinfolioEntry& e) {
             // Both fields are wrong, and the message must name the one checked first.
             e.name = " ";
             e.url = "ftp://x";
         },
         "name of x"},
        {"empty override", [](KinfolioEntry& e) { e.localized = {{{"es", {}}}}; }, {}},
        {"override upper case", [](KinfolioEntry& e) { e.localized = {{{"ES", {}}}}; },
         "language of x"},
        {"override three letters", [](KinfolioEntry& e) { e.localized = {{{"spa", {}}}}; },
         "language of x"},
        {"override name a space",
         [](KinfolioEntry& e) { e.localized = {{{"es", {QString(" "), std::nullopt}}}}; },
         "es name of x"},
        {"override detail too long",
         [](KinfolioEntry& e) { e.localized = {{{"es", {std::nullopt, QString(121, u'd')}}}}; },
         "es detail of x"},
        {"override good",
         [](KinfolioEntry& e) { e.localized = {{{"es", {QString("Notas"), QString("Breve")}}}}; },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh feed for each row, so that no change carries over to the next.
        KinfolioFeed feed = feedOf(1);
        // Set before the change, so that messages end in "of x" while the rows about ids can still
        // overwrite it.
        feed.apps[0].id = QStringLiteral("x");
        c.change(feed.apps[0]);
        const auto r = refusal(feed);
        // An empty message can stand for acceptance because even the refusal of an empty id has
        // words, "id ".
        if (c.message.isEmpty())
            expectAccepted(r);
        else
            EXPECT_EQ(r, KinfolioError::invalid(c.message))
                << (r ? r->text().toStdString() : "accepted");
    }
}

TEST(KinfolioValidator, LoneSurrogateIsUnsafe)
{
    // A record can hold one even though no JSON text decodes to it.
    KinfolioFeed feed = feedOf(1);
    feed.apps[0].name = QStringLiteral("a") + QChar(0xDC00);
    // The limit of 1 fits the single entry, so the count can't be what throws.
    EXPECT_THROW(KinfolioValidator::validate(feed, 1), KinfolioError);
    EXPECT_TRUE(KinfolioValidator::hasUnsafeScalar(feed.apps[0].name));
}

TEST(KinfolioValidator, DuplicateIdsAndTheFirstFailingEntry)
{
    KinfolioFeed feed = feedOf(3);
    feed.apps[2].id = feed.apps[0].id;
    EXPECT_EQ(refusal(feed), KinfolioError::invalid("duplicate id app-0"));
    // Starts afresh, since the repeated id would still be in the old feed.
    feed = feedOf(3);
    // Two entries break the same rule; the error must name app-1, the earlier one.
    feed.apps[1].tint = "RED";
    feed.apps[2].tint = "BLUE";
    EXPECT_EQ(refusal(feed), KinfolioError::invalid("tint of app-1"));
}

TEST(KinfolioValidator, LinkRule)
{
    const QString maker = makerHost();
    const QString shop = shopHost();
    const struct {
        QString link;
        bool allowed;
    } cases[] = {
        {https(maker), true},
        {https(maker.toUpper()), true},
        {https("www." + maker), true},
        {https(appStoreHost(), "/app/notes/id1"), true},
        {https(shop), true},
        {https("store." + shop), true},
        {QStringLiteral("https://") + maker, true},
        {https(maker, "/a?b=1"), false},
        {https(maker, "/a#top"), false},
        {https(maker, "/a?"), false},
        {QStringLiteral("https://") + maker + ":443/a", false},
        {QStringLiteral("https://") + maker + ":/a", false},
        {QStringLiteral("https://user@") + maker + "/a", false},
        {QStringLiteral("https://user:pw@") + maker + "/a", false},
        {QStringLiteral("https://@") + maker + "/a", false},
        {QStringLiteral("http://") + maker + "/a", false},
        {QStringLiteral("HTTPS://") + maker + "/a", false},
        {QStringLiteral("ftp://") + maker + "/a", false},
        {QStringLiteral("https:") + maker + "/a", false},
        {QStringLiteral("https:///a"), false},
        {QStringLiteral("//") + maker + "/a", false},
        {https("evil.example"), false},
        {https(maker + ".evil.example"), false},
        {https("www2." + maker), false},
        {https("sub." + maker), false},
        {https(shop + "s.example"), false},
        {https(shop + "x"), false},
        {https("." + shop), false},
        {https(maker, "/a b"), false},
        {https(maker, "/a\tb"), false},
        {https(maker, "/a\u00A0b"), false},
        {https(maker, "/a%zz"), false},
        {https(maker, "/") + QString(200 - 9 - maker.size(), u'a'), true},
        {https(maker, "/") + QString(201 - 9 - maker.size(), u'a'), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(KinfolioValidator::isAllowedLink(c.link), c.allowed);
    }
}

}  // namespace
