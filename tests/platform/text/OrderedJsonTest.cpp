/*
 * Drives the writer through nested calls and checks its output, as exact bytes where order matters
 * and through Qt's parser where only the values do. Each begin needs its matching end before
 * take() collects the text.
 */
#include "platform/text/OrderedJson.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace qw;

namespace {

TEST(OrderedJsonWriter, KeepsKeyOrderAndNesting)
{
    OrderedJsonWriter w;
    w.beginObject();
    w.key(u"z");
    w.value(std::int64_t { -9007199254740993 });  // beyond a double's exact integers
    w.key(u"a");
    w.beginArray();
    w.value(true);
    w.valueNull();
    w.beginObject();
    w.endObject();
    w.value(QStringList { QStringLiteral("x") });
    w.endArray();
    w.key(u"m");
    w.value(0.1);
    w.endObject();
    // Compared as bytes because QJsonObject sorts its keys: parsed back, z, a, m would become a,
    // m, z.
    EXPECT_EQ(w.take(), QByteArray(R"({"z":-9007199254740993,"a":[true,null,{},["x"]],"m":0.1})"));
}

TEST(OrderedJsonWriter, StringsReadBackExactly)
{
    const QString text = QStringLiteral("quote \" backslash \\ tab\t nl\n bell\x07 é 🏗");
    OrderedJsonWriter w;
    w.beginArray();
    w.value(text);
    w.value(1e-7);
    w.value(123456789.125);
    w.endArray();
    // Text that fails to parse gives an empty array, so the size check must stop the test before
    // the indexing.
    const QJsonArray back = QJsonDocument::fromJson(w.take()).array();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].toString(), text);
    EXPECT_EQ(back[1].toDouble(), 1e-7);
    EXPECT_EQ(back[2].toDouble(), 123456789.125);
}

TEST(OrderedJsonWriter, RefusesNumbersThatAreNotFinite)
{
    for (double d :
        { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        OrderedJsonWriter w;
        // JSON has no notation for infinity or NaN.
        EXPECT_THROW(w.value(d), std::domain_error);
    }
}

}  // namespace
