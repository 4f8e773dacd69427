// The stamping engine's own page record: where a page is and how it is turned, and the small
// readers stamping shares (page boxes, the /Contents list, number arrays, what a drawing leaves
// open). Kept apart from the title-block reader's page geometry on purpose: the two answer
// different questions and must not drift together.
#pragma once

#include "pdf/reader/ContentWalk.h"
#include "pdf/reader/DrawingWalk.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSource.h"
#include "platform/qpdf/SecondObject.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qw::parchway {

// A rectangle in points: origin and non-negative size. The null rectangle (no intersection) has
// `null` set and is never equal to a real one.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool null = false;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    static Rect nullRect() { return { 0, 0, 0, 0, true }; }
    Rect intersected(const Rect& other) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// (a b c d tx ty): x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    double operator[](int i) const;
    // This transform after a translation by (dx, dy) in its own input space.
    Affine translated(double dx, double dy) const;
    std::optional<Affine> inverted() const;
    friend bool operator==(const Affine&, const Affine&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct PageRecord {
    Rect crop;  // the crop box within the media box, default user space, points
    int rotation = 0;  // 0, 90, 180 or 270
    double userUnit = 1;
    Size visibleSize;  // the displayed page, points times userUnit
    Affine toPage;  // displayed page (origin lower-left) -> default user space

    PageRecord() = default;
    PageRecord(int rotation, Rect crop, double userUnit);

    // The record of one page, compared with what the second parser reads of the same page
    // (`second`, absent when it has no such page). None when the crop box is null or under one
    // point wide or high: such a page exists but can't carry a stamp. Throws PDFError::damaged.
    static std::optional<PageRecord> read(const PDFDict& own, const PDFDict& inherited,
        PDFSource& source, const SecondObject& second, int index);

    friend bool operator==(const PageRecord&, const PageRecord&) = default;
};

// The decoded drawing of a page is refused beyond this many bytes.
inline constexpr std::int64_t kDrawingCap = 128'000'000;
// Streams one page's resources may lead the walk into.
inline constexpr std::int64_t kDrawingBudget = 20'000;
// Problems a page's drawing may hold and still be followed.
inline constexpr std::int64_t kMaxDrawingErrors = 90;
// A number token this long is not a coordinate anyone writes.
inline constexpr std::size_t kMaxNumberChars = 40;

// A raw token read as a finite number in the C locale, as a whole; none for anything else.
std::optional<double> readNumber(const PDFObj& value);
// A page box: none when absent, null or not an array; damaged "a page box" when malformed.
std::optional<Rect> readBox(const std::optional<PDFObj>& value, PDFSource& source);
bool rectsClose(const Rect& a, const Rect& b);
// The /Contents entries of a page dictionary as listed (a reference to an array is opened).
std::vector<PDFObj> pageContents(const PDFDict& own, PDFSource& source);
// What the page's drawing leaves open; none when it can't be followed. Throws DrawingWalk::TooMuch
// and the reader's errors. `walker` is shared across pages when given.
std::optional<ContentNesting> drawingNesting(
    const PDFDict& own, const PDFDict& inherited, PDFSource& source, DrawingWalk* walker);
// The numbers among an array's elements; others are skipped.
std::vector<double> readNumbers(const std::vector<PDFObj>& elements, PDFSource& source);

}  // namespace qw::parchway
