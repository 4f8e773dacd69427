/*
 * Checks the arithmetic of NormRect, a rectangle in fractions of a page: clamping, set operations,
 * conversion from view coordinates and JSON. Results of fractional sums go through expectNear,
 * while values that must come out exactly are compared with EXPECT_EQ.
 */
#include "core/reading/NormRect.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qw;

namespace {

// The tolerance absorbs binary rounding, since sums such as 0.1 + 0.2 are not exact.
void expectNear(const NormRect& got, const NormRect& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    EXPECT_NEAR(got.width, want.width, 1e-12);
    EXPECT_NEAR(got.height, want.height, 1e-12);
}

TEST(NormRect, Clamped)
{
    // A side never falls below 0.01, so a start beyond the page stops at 0.99 to leave room for
    // it. In the first row y runs from 0.5 to 1.4 and is cut at 1, leaving a height of 0.5.
    struct Row {
        const char* name;
        NormRect in, out;
    } rows[] = {
        { "left of the page", { -0.2, 0.5, 0.1, 0.9 }, { 0, 0.5, 0.01, 0.5 } },
        { "beyond the corner", { 1.2, 1.2, 0.3, 0.3 }, { 0.99, 0.99, 0.01, 0.01 } },
        { "empty", { 0.2, 0.3, 0, 0 }, { 0.2, 0.3, 0.01, 0.01 } },
        { "inside stays", { 0.1, 0.2, 0.3, 0.4 }, { 0.1, 0.2, 0.3, 0.4 } },
        { "negative size", { 0.5, 0.5, -0.2, -0.2 }, { 0.5, 0.5, 0.01, 0.01 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectNear(row.in.clamped(), row.out);
    }
    // The margin goes on all four sides before clamping: -0.1 to 0.5 becomes 0 to 0.5.
    expectNear(NormRect(0.1, 0.1, 0.2, 0.2).expanded(0.2), { 0, 0, 0.5, 0.5 });
}

TEST(NormRect, SetOperations)
{
    // Rectangles that only share an edge do not intersect, yet contains() below counts the far
    // edge as inside.
    EXPECT_FALSE(NormRect(0, 0, 0.5, 0.5).intersection({ 0.5, 0, 0.5, 0.5 }));
    const auto common = NormRect(0, 0, 0.5, 0.5).intersection({ 0.25, 0.25, 0.5, 0.5 });
    ASSERT_TRUE(common);
    expectNear(*common, { 0.25, 0.25, 0.25, 0.25 });
    expectNear(NormRect(0.1, 0.2, 0.1, 0.1).united({ 0.5, 0.6, 0.1, 0.1 }), { 0.1, 0.2, 0.5, 0.5 });
    EXPECT_TRUE(NormRect(0.1, 0.1, 0.4, 0.4).contains({ 0.5, 0.5 }));
    EXPECT_FALSE(NormRect(0.1, 0.1, 0.4, 0.4).contains({ 0.5, 0.50001 }));
    EXPECT_EQ(NormRect(0.1, 0.1, -0.4, 0.5).area(), 0);
    EXPECT_EQ(NormRect(0.5, 0.25, 0.5, 0.5).scaled({ 200, 100 }), QRectF(100, 25, 100, 50));
}

TEST(NormRect, FromViewRectangle)
{
    // A negative width is normalized first: x runs from 10 to 50, giving 0.1 and 0.4 of 100.
    expectNear(NormRect(QRectF(50, 20, -40, 10), QSizeF(100, 200)), { 0.1, 0.1, 0.4, 0.05 });
    // An empty frame leaves the values undivided.
    expectNear(NormRect(QRectF(2, 3, 4, 5), QSizeF(0, 0)), { 2, 3, 4, 5 });
}

TEST(NormRect, Json)
{
    const NormRect r(0.1, 0.25, 0.5, 1);
    // The text is pinned byte for byte, including key order.
    EXPECT_EQ(r.toJson(), QByteArray(R"({"x":0.1,"y":0.25,"width":0.5,"height":1})"));
    EXPECT_EQ(NormRect::fromJson(QJsonDocument::fromJson(r.toJson()).object()), r);
    const auto extra = QJsonDocument::fromJson(R"({"x":1,"y":2,"width":3,"height":4,"z":5})");
    EXPECT_EQ(NormRect::fromJson(extra.object()), NormRect(1, 2, 3, 4));
    EXPECT_FALSE(
        NormRect::fromJson(QJsonDocument::fromJson(R"({"x":1,"y":2,"width":3})").object()));
    EXPECT_FALSE(NormRect::fromJson(
        QJsonDocument::fromJson(R"({"x":"1","y":2,"width":3,"height":4})").object()));
}

}  // namespace
