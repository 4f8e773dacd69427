/*
 * Works out where a page is, how it is turned and what its drawing leaves open. PageRecord::read
 * takes boxes and rotation from the page dictionaries, compares them with the second parser's
 * reading and passes the agreed values to the constructor, which derives the displayed size and
 * the transform to user space. drawingNesting runs separately: it decodes the streams that
 * pageContents lists, walks them as one drawing, then follows the resources that drawing uses.
 * Malformed boxes and disagreements throw; an empty result from either means the page can't be
 * stamped or followed.
 */
#include "pdf/stamp/PageRecord.h"

#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "platform/qpdf/SecondPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace qw::parchway {

namespace {

// Created on first use and then shared by every call. Parsing with it keeps "1.5" readable when
// the process locale has a decimal comma.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

constexpr double kClose = 0.01;
constexpr int kMaxLookups = 31;

PDFError twoWays(int index)
{
    return PDFError::damaged("page " + std::to_string(index + 1) + " reads two ways");
}

Rect fromSecond(const SecondPage::Rect& r)
{
    return { r.x, r.y, r.width, r.height, false };
}

}  // namespace

Rect Rect::intersected(const Rect& o) const
{
    if (null || o.null)
        return nullRect();
    const double x0 = std::max(x, o.x);
    const double y0 = std::max(y, o.y);
    const double x1 = std::min(maxX(), o.maxX());
    const double y1 = std::min(maxY(), o.maxY());
    // Rectangles that only touch still give a real one: x from 0 to 10 against 10 to 20 has width
    // 0. Only a gap gives the null rectangle.
    if (x1 < x0 || y1 < y0)
        return nullRect();
    return { x0, y0, x1 - x0, y1 - y0, false };
}

double Affine::operator[](int i) const
{
    const double v[] = { a, b, c, d, tx, ty };
    return v[i];
}

Affine Affine::translated(double dx, double dy) const
{
    // The shift passes through the linear part: with a = d = 2, b = c = 0 and tx = 10,
    // translated(5, 0) gives tx = 20, not 15.
    Affine m = *this;
    m.tx += a * dx + c * dy;
    m.ty += b * dx + d * dy;
    return m;
}

std::optional<Affine> Affine::inverted() const
{
    const double det = a * d - b * c;
    // The second test also catches a NaN determinant, which doesn't equal 0.
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    Affine m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

PageRecord::PageRecord(int rot, Rect box, double unit)
    : crop(box)
    , rotation(rot)
    , userUnit(unit)
{
    const double u = userUnit;
    const double k = 1 / u;
    if (rotation == 90 || rotation == 270)
        visibleSize = { crop.height * u, crop.width * u };
    else
        visibleSize = { crop.width * u, crop.height * u };
    // Each case sends the displayed lower-left corner to the crop corner that lands there once the
    // page is turned clockwise. For a 600 by 800 crop at the origin, rotation 90 and unit 1,
    // visibleSize is 800 by 600, (0, 0) maps to (600, 0) and (800, 600) to (0, 800). The factor k
    // undoes userUnit.
    switch (rotation) {
    case 90:
        toPage = { 0, k, -k, 0, crop.maxX(), crop.y };
        break;
    case 180:
        toPage = { -k, 0, 0, -k, crop.maxX(), crop.maxY() };
        break;
    case 270:
        toPage = { 0, -k, k, 0, crop.x, crop.maxY() };
        break;
    default:
        toPage = { k, 0, 0, k, crop.x, crop.y };
        break;
    }
}

std::optional<double> readNumber(const PDFObj& value)
{
    if (!value.isRaw())
        return std::nullopt;
    const std::string_view t = value.token();
    if (t.empty() || t.size() >= kMaxNumberChars)
        return std::nullopt;
    // strtod_l skips leading white space, so a token that starts with it has to be refused
    // beforehand.
    const unsigned char first = static_cast<unsigned char>(t.front());
    if (first == ' ' || (first >= 9 && first <= 13))
        return std::nullopt;
    const std::string text(t);
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = strtod_l(text.c_str(), &end, cLocale());
    // The whole token must be used up, so "12pt" is refused; so is "1e999", which overflows to
    // infinity.
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Rect> readBox(const std::optional<PDFObj>& value, PDFSource& source)
{
    const auto v = source.resolve(value);
    if (!v || v->isNull() || !v->isArray())
        return std::nullopt;
    const auto& items = *v->asArray();
    if (items.size() != 4)
        throw PDFError::damaged("a page box");
    double n[4];
    for (int i = 0; i < 4; ++i) {
        const auto e = source.resolve(items[i]);
        const auto x = e ? readNumber(*e) : std::nullopt;
        if (!x)
            throw PDFError::damaged("a page box");
        n[i] = *x;
    }
    // The corners may come in either order: [612 792 0 0] gives origin (0, 0), width 612 and
    // height 792.
    return Rect { std::min(n[0], n[2]), std::min(n[1], n[3]), std::abs(n[2] - n[0]),
        std::abs(n[3] - n[1]), false };
}

bool rectsClose(const Rect& a, const Rect& b)
{
    if (a.null || b.null)
        return a.null == b.null;
    return std::abs(a.x - b.x) < kClose && std::abs(a.y - b.y) < kClose
        && std::abs(a.width - b.width) < kClose && std::abs(a.height - b.height) < kClose;
}

std::optional<PageRecord> PageRecord::read(const PDFDict& own, const PDFDict& inherited,
    PDFSource& source, const SecondObject& second, int index)
{
    const auto media = readBox(inherited.lookup("MediaBox"), source);
    if (!media)
        throw PDFError::damaged("a page without a size");
    // The media box stands in when CropBox is absent, null or not an array; a malformed array
    // throws instead.
    Rect crop = *media;
    if (const auto c = inherited.find("CropBox")) {
        if (const auto box = readBox(*c, source))
            crop = media->intersected(*box);
    }

    int rotation = 0;
    if (const auto r = source.resolve(inherited.lookup("Rotate"))) {
        // Both readings must exist and agree. The remainder keeps its sign, so -90 ends up as 270,
        // and 450 as 90.
        const auto whole = r->integer();
        const auto full = readNumber(*r);
        if (!whole || !full || *whole % 90 != 0 || *full != double(*whole))
            throw PDFError::damaged("a page turned by an odd angle");
        rotation = int(*whole % 360);
        if (rotation < 0)
            rotation += 360;
    }

    double unit = 1;
    if (const auto u = source.resolve(own.lookup("UserUnit"))) {
        if (const auto x = readNumber(*u); x && *x > 0)
            unit = *x;
    }

    if (!second.isDictionary())
        throw PDFError::damaged("a page the second PDF parser can't read");
    if (!rectsClose(fromSecond(SecondPage::box(second, SecondPage::Box::media)), *media))
        throw twoWays(index);
    int secondRotation = SecondPage::rotation(second) % 360;
    if (secondRotation < 0)
        secondRotation += 360;
    if (secondRotation != rotation)
        throw twoWays(index);

    // Comes after the media box and rotation checks, so even a tiny page must agree on those, but
    // its crop boxes are not compared.
    if (crop.null || crop.width < 1 || crop.height < 1)
        return std::nullopt;

    // The second parser clips its crop box to its media box already.
    const Rect secondCrop = fromSecond(SecondPage::box(second, SecondPage::Box::crop))
                                .intersected(fromSecond(SecondPage::box(second, SecondPage::Box::media)));
    if (!rectsClose(secondCrop, crop))
        throw twoWays(index);
    return PageRecord(rotation, crop, unit);
}

std::vector<PDFObj> pageContents(const PDFDict& own, PDFSource& source)
{
    const PDFObj* c = own.find("Contents");
    if (!c)
        return {};
    if (const auto* items = c->asArray())
        return *items;
    // Only a reference to an array is opened. Any other reference is kept as it is, because
    // drawingNesting needs the object number to fetch the stream.
    if (c->isRef()) {
        if (const auto v = source.resolve(*c); v && v->isArray())
            return *v->asArray();
        return { *c };
    }
    if (c->isRaw() && c->isNull())
        return {};
    return { *c };
}

std::optional<ContentNesting> drawingNesting(
    const PDFDict& own, const PDFDict& inherited, PDFSource& source, DrawingWalk* walker)
{
    std::vector<Bytes> parts;
    std::int64_t total = 0;
    for (const PDFObj& entry : pageContents(own, source)) {
        if (entry.isRaw() && entry.isNull())
            continue;
        // Content streams are indirect objects, so a direct entry can't be one. Null entries and
        // references to undefined objects are skipped instead, as they draw nothing.
        if (!entry.isRef())
            return std::nullopt;
        const auto found = source.lookupObject(entry.num(), entry.gen());
        if (!found)
            continue;
        if (!found->value.isDict() || !found->stream)
            return std::nullopt;
        std::optional<Bytes> data;
        try {
            data = source.streamData(*found->value.asDict(), found->stream->from,
                found->stream->to, kDrawingCap, decodableFilters(), entry.num(), entry.gen(),
                false);
        } catch (const PDFError& e) {
            // Cancellation must reach the caller; any other reader error only means that this
            // drawing can't be followed.
            if (e.kind() == PDFError::Kind::cancelled)
                throw;
            return std::nullopt;
        }
        if (!data)
            return std::nullopt;
        // The cap given to streamData is per stream, this one is for the page: two streams of
        // 70,000,000 bytes are refused here.
        total += std::int64_t(data->size());
        if (total > kDrawingCap)
            return std::nullopt;
        parts.push_back(std::move(*data));
    }

    DrawingUse use;
    // Must run before walkResources, which starts from what this call records in `use`.
    const auto nesting = walkContent(parts, use, [&source] { source.checkTime(); });
    if (!nesting)
        return std::nullopt;

    std::optional<DrawingWalk> local;
    DrawingWalk* walk = walker;
    if (!walk) {
        local.emplace(source);
        walk = &*local;
    }
    std::optional<PDFDict> resources;
    if (const auto r = source.resolve(inherited.lookup("Resources")); r && r->isDict())
        resources = *r->asDict();
    // Set anew for each page, since a shared walker still holds the counts of the page before.
    walk->budget = kDrawingBudget;
    walk->errors = 0;
    const bool followed = walk->walkResources(use, resources, 0, {});
    if (!followed || walk->errors >= kMaxDrawingErrors)
        return std::nullopt;
    return nesting;
}

std::vector<double> readNumbers(const std::vector<PDFObj>& elements, PDFSource& source)
{
    std::vector<double> out;
    for (const PDFObj& element : elements) {
        std::optional<PDFObj> v = element;
        int followed = 0;
        bool missing = false;
        while (v->isRef()) {
            // A chain of 31 references is followed; the 32nd throws, so a circle can't loop
            // forever.
            if (++followed > kMaxLookups)
                throw PDFError::damaged("references in a circle");
            const auto found = source.lookupObject(v->num(), v->gen());
            if (!found) {
                missing = true;
                break;
            }
            v = found->value;
        }
        if (missing)
            continue;
        // Skipped elements leave no gap: [1 /A 3] gives {1, 3}, so positions may differ from the
        // array's.
        if (const auto x = readNumber(*v))
            out.push_back(*x);
    }
    return out;
}

}  // namespace qw::parchway
