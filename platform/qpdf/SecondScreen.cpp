/*
 * Empties streams that the page tree reaches when their images would decode to more than a sheet's
 * worth of pixels or to more than their dictionaries declare. screen() first notes which streams
 * are page contents, then takes the list from reachedStreams() and asks oversized() about each
 * image. That judges the declared size first and leaves the stored data to embeddedLarger(), which
 * reads sizes from JPEG, JPEG 2000 or JBIG2 headers without decoding pixels. An image that fails
 * becomes an empty form, and a stream that isn't an image but has an image filter loses its data;
 * both are counted.
 */
#include "platform/qpdf/SecondScreen.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qw::SecondScreen {

namespace {

// How much of an image's stored data is looked at: its headers lie near the start (further only
// after large metadata), a JBIG2 image's region headers anywhere.
constexpr std::size_t kHeaderBytes = 1 << 16;
constexpr std::size_t kFarHeaderBytes = 1 << 20;
constexpr std::size_t kJbig2Bytes = 64 << 20;

// Signals that the cap is reached, not that something failed: the bytes gathered so far remain in
// the sink and are what the callers use.
struct Enough : std::exception { };

// Keeps the first `cap` bytes of what it is given, then ends the reading.
class FirstBytes final : public Pipeline {
public:
    explicit FirstBytes(std::size_t cap)
        : Pipeline("first bytes", nullptr)
        , m_cap(cap)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        // bytes never grows past m_cap, so the subtraction can't wrap. With a cap of 10 and 8
        // bytes held, a write of 5 adds 2 and then throws.
        const std::size_t fits = std::min(len, m_cap - bytes.size());
        bytes.append(reinterpret_cast<const char*>(data), fits);
        if (bytes.size() >= m_cap)
            throw Enough();
    }
    void finish() override { }

    std::string bytes;

private:
    std::size_t m_cap;
};

std::string storedStart(QPDFObjectHandle stream, std::size_t cap)
{
    FirstBytes sink(cap);
    try {
        // No filter is undone, so the result starts with the image format's own headers when the
        // image filter is the only one.
        stream.pipeStreamData(&sink, 0, qpdf_dl_none);
    } catch (const Enough&) {
    }
    return sink.bytes;
}

// Names keep the order in which the filters are undone, so the last one is the format of the
// innermost data: [/FlateDecode /DCTDecode] ends in a JPEG.
std::vector<std::string> filters(QPDFObjectHandle dict)
{
    std::vector<std::string> names;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName())
        names.push_back(filter.getName());
    else if (filter.isArray())
        for (QPDFObjectHandle item : filter.aitems())
            if (item.isName())
                names.push_back(item.getName());
    return names;
}

bool imageFilter(const std::string& name)
{
    // The short names are for inline images, but a renderer takes them anywhere.
    static const std::set<std::string> image { "/JBIG2Decode", "/DCTDecode", "/JPXDecode",
        "/CCITTFaxDecode", "/DCT", "/CCF" };
    return image.contains(name);
}

struct Size {
    std::uint64_t width = 0, height = 0;
};

bool beyondSheet(Size s)
{
    return s.width > 0 && s.height > 0 && s.width * s.height > kMaxImagePixels;
}

// Each char goes through uint8_t first, because a signed char of 0xff would otherwise spread ones
// over the higher bytes. The caller must have checked that four bytes are there.
std::uint32_t be32(const std::string& d, std::size_t at)
{
    return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16
        | std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint32_t(std::uint8_t(d[at + 3]));
}

std::uint32_t be16(const std::string& d, std::size_t at)
{
    return std::uint32_t(std::uint8_t(d[at])) << 8 | std::uint32_t(std::uint8_t(d[at + 1]));
}

// Whether JBIG2 segments (embedded form, no file header) declare a page, a region or a pattern
// collection larger than `image`. Unknown page heights (striped pages) are not judged.
bool jbig2Larger(const std::string& d, Size image)
{
    // With an unknown height only the width is compared, and the area is taken as if the height
    // were 1.
    auto larger = [&](std::uint64_t w, std::uint64_t h, bool heightKnown) {
        return w > image.width || (heightKnown && h > image.height)
            || beyondSheet({ w, heightKnown ? h : 1 });
    };
    std::size_t at = 0;
    while (at + 6 <= d.size()) {
        const std::uint32_t number = be32(d, at);
        const std::uint8_t flags = std::uint8_t(d[at + 4]);
        const int type = flags & 0x3f;
        at += 5;
        // The top three bits hold the count of referred segments. The value 7 announces the long
        // form: a 29-bit count in four bytes, then one flag bit per referred segment plus one,
        // rounded up to bytes. A count of 10 gives (10 + 8) / 8 = 2 flag bytes.
        std::uint64_t referred = std::uint8_t(d[at]) >> 5;
        if (referred == 7) {
            if (at + 4 > d.size())
                return false;
            referred = be32(d, at) & 0x1fffffff;
            at += 4 + (referred + 8) / 8;
        } else {
            at += 1;
        }
        // The size of each reference depends on this segment's own number: segment 300 with 3
        // references skips 3 * 2 = 6 bytes.
        at += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
        at += (flags & 0x40) ? 4 : 1;
        // The skips above may land past the end; nothing is read until this check.
        if (at + 4 > d.size())
            return false;
        const std::uint32_t length = be32(d, at);
        at += 4;
        const bool region = type == 4 || type == 6 || type == 7 || type == 20 || type == 22
            || type == 23 || type == 36 || type == 38 || type == 39 || type == 40 || type == 42
            || type == 43;
        // Page information (type 48) and region segments both start with width and height, so one
        // test serves both. Only a page may give its height as unknown, with all bits set.
        if ((type == 48 || region) && at + 8 <= d.size()
            && larger(be32(d, at), be32(d, at + 4), type != 48 || be32(d, at + 4) != 0xffffffff))
            return true;
        if (type == 16 && at + 7 <= d.size()) {
            // A pattern dictionary's patterns side by side in one bitmap.
            const std::uint64_t w = std::uint8_t(d[at + 1]), h = std::uint8_t(d[at + 2]);
            // The field holds the highest pattern index, hence the 1 added: 8 by 8 patterns up to
            // index 15 make a bitmap 128 wide and 8 high.
            const std::uint64_t count = std::uint64_t(be32(d, at + 3)) + 1;
            if (beyondSheet({ w * count, h }))
                return true;
        }
        if (length == 0xffffffff)  // a region of unknown length: nothing after it can be found
            return false;
        at += length;
    }
    return false;
}

// The picture size in a JPEG's frame header.
std::optional<Size> jpegSize(const std::string& d)
{
    // Starts after the two-byte start-of-image marker, then steps from one marker segment to the
    // next.
    std::size_t at = 2;
    while (at + 4 <= d.size()) {
        if (std::uint8_t(d[at]) != 0xff)
            return std::nullopt;
        const std::uint8_t marker = std::uint8_t(d[at + 1]);
        // Extra 0xff bytes may pad the space before a marker, so move on by one byte and look
        // again.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        // These markers stand alone; reading a length after them would misplace every later step.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) {
            at += 2;
            continue;
        }
        // The range holds the frame headers except for three codes: 0xc4 defines Huffman tables,
        // 0xc8 is reserved and 0xcc sets arithmetic coding.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
            && marker != 0xcc) {
            if (at + 9 > d.size())
                return std::nullopt;
            // Marker, length and precision take five bytes; the height comes next and the width
            // after it.
            return Size { be16(d, at + 7), be16(d, at + 5) };
        }
        // Compressed scan data follows, which can't be stepped through by segment lengths.
        if (marker == 0xda)
            return std::nullopt;
        // The stored length counts its own two bytes but not the marker's: a length of 16 moves on
        // by 18.
        at += 2 + be16(d, at + 2);
    }
    return std::nullopt;
}

// The picture size in a JPEG 2000 codestream's size marker.
std::optional<Size> jpeg2000Size(const std::string& d)
{
    // The start-of-codestream marker directly followed by the size marker is searched for, since a
    // JP2 file puts boxes before the codestream.
    const std::size_t at = d.find(std::string("\xff\x4f\xff\x51", 4));
    if (at == std::string::npos || at + 24 > d.size())
        return std::nullopt;
    const std::uint32_t x = be32(d, at + 8), y = be32(d, at + 12);
    const std::uint32_t x0 = be32(d, at + 16), y0 = be32(d, at + 20);
    if (x < x0 || y < y0)
        return std::nullopt;
    // The size marker gives the far edge and the offset on a reference grid: an edge at 1100 with
    // an offset of 100 is 1000 pixels.
    return Size { x - x0, y - y0 };
}

bool embeddedLarger(QPDFObjectHandle image, const std::vector<std::string>& chain, Size declared)
{
    // The chain must not be empty; oversized() calls this only after finding an image filter in
    // it.
    const std::string& last = chain.back();
    if (last == "/JBIG2Decode") {
        if (chain.size() > 1)  // the stored data can't be read without decoding it
            return true;
        QPDFObjectHandle globals = image.getKey("/DecodeParms");
        if (globals.isArray() && globals.getArrayNItems() > 0)
            globals = globals.getArrayItem(0);
        globals = globals.isDictionary() ? globals.getKey("/JBIG2Globals") : globals;
        // Shared segments live in a stream of their own, which may be compressed, so unlike the
        // image's data it is decoded before its segments are read.
        if (globals.isStream()) {
            FirstBytes sink(kJbig2Bytes);
            try {
                globals.pipeStreamData(&sink, 0, qpdf_dl_generalized);
            } catch (const Enough&) {
            }
            if (jbig2Larger(sink.bytes, declared))
                return true;
        }
        return jbig2Larger(storedStart(image, kJbig2Bytes), declared);
    }
    if (chain.size() > 1)
        return false;
    const auto sizeInside = [&](std::size_t cap) -> std::optional<Size> {
        if (last == "/DCTDecode" || last == "/DCT")
            return jpegSize(storedStart(image, cap));
        if (last == "/JPXDecode")
            return jpeg2000Size(storedStart(image, cap));
        return std::nullopt;
    };
    // The longer read is made only when the short one yields no size.
    std::optional<Size> inside = sizeInside(kHeaderBytes);
    if (!inside)
        inside = sizeInside(kFarHeaderBytes);
    return inside && (inside->width > declared.width || inside->height > declared.height);
}

std::uint64_t dimension(QPDFObjectHandle dict, const char* key)
{
    // Anything but a positive integer counts as 0, which oversized() takes as an image that isn't
    // drawn.
    QPDFObjectHandle value = dict.getKey(key);
    return value.isInteger() && value.getIntValue() > 0 ? std::uint64_t(value.getIntValue()) : 0;
}

// Whether drawing the image would decode more than a sheet's worth, or what its data declares.
bool oversized(QPDFObjectHandle image, const std::vector<std::string>& chain)
{
    QPDFObjectHandle dict = image.getDict();
    const Size declared { dimension(dict, "/Width"), dimension(dict, "/Height") };
    if (beyondSheet(declared))
        return true;
    if (declared.width == 0 || declared.height == 0)
        return false;  // not drawn at all
    return std::any_of(chain.begin(), chain.end(), imageFilter)
        && embeddedLarger(image, chain, declared);
}

void empty(QPDFObjectHandle stream)
{
    stream.replaceStreamData(
        std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

// Every stream the page tree reaches, each once: the pages' contents, resources and
// annotations, inherited attributes, and whatever those refer to. Objects nothing there refers
// to are never parsed.
std::vector<QPDFObjectHandle> reachedStreams(QPDF& q)
{
    std::vector<QPDFObjectHandle> streams;
    std::set<QPDFObjGen> seen;
    // An explicit stack replaces recursion, so deeply nested objects can't exhaust the call stack.
    std::vector<QPDFObjectHandle> pending { q.getRoot().getKey("/Pages") };
    while (!pending.empty()) {
        QPDFObjectHandle object = std::move(pending.back());
        pending.pop_back();
        // Loops can only run through indirect objects, so remembering those is enough to end the
        // walk; direct objects are passed on unrecorded.
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            continue;
        if (object.isStream()) {
            streams.push_back(object);
            // Going on with the stream's dictionary lets the code below reach what it refers to,
            // such as a form's resources.
            object = object.getDict();
        }
        if (object.isArray()) {
            for (QPDFObjectHandle item : object.aitems())
                pending.push_back(item);
        } else if (object.isDictionary()) {
            for (auto& [key, value] : object.ditems())
                pending.push_back(value);
        }
    }
    return streams;
}

}  // namespace

int screen(QPDF& q)
{
    // Page contents are run as drawing instructions whatever their dictionary says, so a /Width or
    // an image /Subtype there must not get them treated as images.
    std::set<QPDFObjGen> contents;
    for (QPDFObjectHandle page : q.getAllPages()) {
        QPDFObjectHandle c = page.getKey("/Contents");
        if (c.isStream())
            contents.insert(c.getObjGen());
        else if (c.isArray())
            for (QPDFObjectHandle item : c.aitems())
                contents.insert(item.getObjGen());
    }
    int leftOut = 0;
    for (QPDFObjectHandle object : reachedStreams(q)) {
        QPDFObjectHandle dict = object.getDict();
        const std::vector<std::string> chain = filters(dict);
        const bool image = !contents.contains(object.getObjGen())
            && (dict.getKey("/Subtype").isNameAndEquals("/Image") || dict.hasKey("/Width"));
        if (image) {
            if (!oversized(object, chain))
                continue;
            // The object keeps its identity, so resources that name it still find something to
            // draw: a form with an empty box and no content.
            object.replaceDict(QPDFObjectHandle::parse(
                "<< /Type /XObject /Subtype /Form /BBox [0 0 0 0] /Resources << >> >>"));
            empty(object);
            ++leftOut;
        } else if (std::any_of(chain.begin(), chain.end(), imageFilter)) {
            // An image filter on a stream that isn't an image leaves no declared size to compare
            // with, so the stream is emptied without looking inside.
            dict.removeKey("/Filter");
            dict.removeKey("/DecodeParms");
            empty(object);
            ++leftOut;
        }
    }
    return leftOut;
}

}  // namespace qw::SecondScreen
