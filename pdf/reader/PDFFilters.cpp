/*
 * Unpacks stream data through its chain of filters and estimates how large the result could get.
 * decodeStream reads the filter names, refuses those the caller doesn't allow, decrypts if asked,
 * then feeds each decoder's output to the next, undoing a predictor after Flate or LZW. An empty
 * optional means the stream can't be decoded here, whereas damaged data and output past the cap
 * throw PDFError. streamMayExceed answers the size question from the packed length alone where it
 * can, and otherwise by inflating into a buffer it throws away.
 */
#include "pdf/reader/PDFFilters.h"

#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFError.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <optional>

namespace qw {

namespace {

// Most a decoder may produce per step beyond the cap before the cap test stops it.
constexpr std::int64_t kOutputSlack = 4096;

// Largest output per input byte of each first filter, for streamMayExceed. Flate tops out near
// 1032:1; a full 12-bit LZW table repeating its longest code gives 3,839 bytes per 1.5-byte code;
// RunLength gives 128 bytes from 2; an ASCII85 'z' gives 4 bytes from 1.
constexpr std::int64_t kFlateRatio = 1040;
// 3,839 / 1.5 is about 2,559.3, rounded up so that the estimate stays an upper bound.
constexpr std::int64_t kLzwRatio = 2560;
constexpr std::int64_t kRunLengthRatio = 64;
constexpr std::int64_t kAscii85Ratio = 4;

[[noreturn]] void fail(const char* phrase)
{
    throw PDFError::damaged(phrase);
}

// Past the caller's cap a valid stream is only too large for us.
[[noreturn]] void tooMuch()
{
    // Reported as a limit on one part, not as damage, so a caller that can do without this stream
    // may carry on.
    throw PDFError::partTooLarge("a stream that unpacks to far too much");
}

// Grows `out` to hold `needed` bytes, doubling but never reserving far past the cap.
void reserveFor(Bytes& out, std::size_t needed, std::int64_t cap)
{
    // Doubling keeps the number of copies low while the ceiling stops it overshooting. With a cap
    // of 1,000,000, a capacity of 600,000 and 700,000 needed, doubling asks for 1,200,000 and the
    // ceiling cuts that to 1,004,096. A need above the ceiling is still met in full.
    if (needed <= out.capacity())
        return;
    const auto ceiling = static_cast<std::size_t>(std::max<std::int64_t>(cap, 0) + kOutputSlack);
    std::size_t want = std::max(needed, out.capacity() * 2);
    want = std::min(want, std::max(needed, ceiling));
    out.reserve(want);
}

// a * b, saturating at INT64_MAX (both non-negative).
std::int64_t mulSat(std::int64_t a, std::int64_t b)
{
    // A wrapped product could turn small or negative and pass a size test that it should fail; the
    // saturated one fails it.
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::numeric_limits<std::int64_t>::max();
    return r;
}

enum class Decoder { none, flate, asciiHex, ascii85, runLength, lzw };

// Accepts the full and the short name of each filter, matching case exactly. The names here and in
// decodableFilters belong together: a name listed there but unknown here makes decodeStream return
// none.
Decoder decoderFor(std::string_view name)
{
    if (name == "FlateDecode" || name == "Fl")
        return Decoder::flate;
    if (name == "ASCIIHexDecode" || name == "AHx")
        return Decoder::asciiHex;
    if (name == "ASCII85Decode" || name == "A85")
        return Decoder::ascii85;
    if (name == "RunLengthDecode" || name == "RL")
        return Decoder::runLength;
    if (name == "LZWDecode" || name == "LZW")
        return Decoder::lzw;
    return Decoder::none;
}

using pdfchar::hexValue;

// Follows one array element through references: at most kMaxLookups lookups.
std::optional<PDFObj> followElement(
    const PDFObj& element, const StreamAccess& access, const char* missingPhrase)
{
    PDFObj value = element;
    for (int lookups = 0; value.isRef(); ++lookups) {
        // Tested before the lookup, so a chain of exactly kMaxLookups references still succeeds
        // and a loop ends in an error instead of running on.
        if (lookups == filters::kMaxLookups)
            fail("references in a circle");
        auto found = access.lookup(value.num(), value.gen());
        if (!found) {
            // The caller chooses what a missing object means: with a phrase it is damage, with
            // null the element just counts as absent.
            if (missingPhrase)
                fail(missingPhrase);
            return std::nullopt;
        }
        value = std::move(*found);
    }
    return value;
}

// Reads an integer parameter (resolved); none when absent or not an integer.
std::optional<std::int64_t> intParam(
    const PDFDict& parms, std::string_view key, const StreamAccess& access)
{
    const PDFObj* v = parms.find(key);
    if (!v)
        return std::nullopt;
    auto r = access.resolve(*v);
    return r ? r->integer() : std::nullopt;
}

}  // namespace

const FilterSet& decodableFilters()
{
    static const FilterSet names { "FlateDecode", "Fl", "ASCIIHexDecode", "AHx", "ASCII85Decode",
        "A85", "RunLengthDecode", "RL", "LZWDecode", "LZW" };
    return names;
}

namespace filters {

namespace {

// Some producers end a Flate stream with a sync flush (an empty stored block, 00 00 FF FF) and
// never write a final block. Data that stops exactly there holds everything: zlib sits between
// blocks with nothing pending. Data cut inside a block stops elsewhere and stays an error.
bool endsAtFlush(const z_stream& z, std::span<const std::uint8_t> in)
{
    static constexpr std::uint8_t kMarker[] = { 0x00, 0x00, 0xFF, 0xFF };
    // zlib sets bit 128 when it has just finished a block and bit 64 while it is in the last one.
    // A stream whose last block is complete but whose checksum is missing has bit 64 set, so it
    // isn't accepted here.
    const bool betweenBlocks = (z.data_type & 128) != 0 && (z.data_type & 64) == 0;
    return betweenBlocks && in.size() >= 4
        && std::equal(std::begin(kMarker), std::end(kMarker), in.end() - 4);
}

}  // namespace

// Inflates in steps of at most kFlateChunk output bytes. Each step offers input if zlib has used
// up the last piece, grows `out`, inflates into the new space and trims what wasn't filled. Input
// that ends early is an error unless it stops at a flush; empty input is an error too.
Bytes flateDecode(std::span<const std::uint8_t> in, std::int64_t cap)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        fail("a packed stream");
    // Frees zlib's state on every way out, including the exceptions thrown below and a failed
    // allocation.
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end { z };

    Bytes out;
    std::size_t offered = 0;
    for (;;) {
        if (z.avail_in == 0 && offered < in.size()) {
            // avail_in is an unsigned int, so input larger than that has to be offered in pieces.
            const std::size_t piece = std::min<std::size_t>(in.size() - offered, UINT_MAX);
            z.next_in = const_cast<Bytef*>(in.data() + offered);
            z.avail_in = static_cast<uInt>(piece);
            offered += piece;
        }
        // Never ask for more than one byte past the cap: a bomb stops there.
        const auto room = static_cast<std::size_t>(
            std::min<std::int64_t>(kFlateChunk, cap + 1 - static_cast<std::int64_t>(out.size())));
        // After the cap test of the previous round `out` holds at most `cap` bytes, so the room is
        // at least 1. With a cap of 10 and 10 bytes written, one byte of room remains: a stream
        // that ends there is returned, and an 11th byte is too much.
        const std::size_t before = out.size();
        reserveFor(out, before + room, cap + 1);
        out.resize(before + room);
        z.next_out = out.data() + before;
        z.avail_out = static_cast<uInt>(room);
        const int ret = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = room - z.avail_out;
        out.resize(before + produced);
        // Comes before the end-of-stream test, because the byte past the cap may arrive in the
        // same call that ends the stream.
        if (static_cast<std::int64_t>(out.size()) > cap)
            tooMuch();
        if (ret == Z_STREAM_END)
            return out;
        const bool inputDone = z.avail_in == 0 && offered == in.size();
        // Unfilled room shows that zlib has no output waiting. Z_BUF_ERROR is accepted because
        // zlib returns it when a call makes no progress, as happens on the round after the last
        // input was consumed.
        if (inputDone && z.avail_out > 0 && (ret == Z_OK || ret == Z_BUF_ERROR)
            && endsAtFlush(z, in))
            return out;
        if (ret != Z_OK)
            fail("a packed stream is cut off");
        // Z_OK with no output and no input left would otherwise repeat. When something was
        // produced, one more round is made, since more output may be waiting.
        if (produced == 0 && inputDone)
            fail("a packed stream is cut off");
    }
}

// Takes no cap, as the output is at most half the input, rounded up.
Bytes asciiHexDecode(std::span<const std::uint8_t> in)
{
    Bytes out;
    out.reserve(in.size() / 2 + 1);
    int high = -1;
    for (std::uint8_t c : in) {
        if (pdfchar::isSpace(c))
            continue;
        if (c == '>')
            break;
        const int v = hexValue(c);
        if (v < 0)
            fail("a packed stream");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // An odd last digit counts as the high half, with 0 as the low one: "7>" gives 0x70.
    if (high >= 0)
        out.push_back(static_cast<std::uint8_t>(high << 4));
    return out;
}

// Turns five base-85 digits into four bytes, most significant first. The cap is tested after each
// group, so the output passes it by at most four bytes before this throws.
Bytes ascii85Decode(std::span<const std::uint8_t> in, std::int64_t cap)
{
    Bytes out;
    std::uint32_t digits[5];
    int n = 0;
    auto put = [&](std::uint32_t value, int count) {
        reserveFor(out, out.size() + 4, cap);
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (24 - 8 * i)));
        if (static_cast<std::int64_t>(out.size()) > cap)
            tooMuch();
    };
    auto groupValue = [&]() {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; ++i)
            v = v * 85u + digits[i];  // wraps modulo 2^32 on purpose
        return v;
    };
    for (std::uint8_t c : in) {
        if (pdfchar::isSpace(c))
            continue;
        if (c == '~')
            break;
        if (c == 'z') {
            // The short form for four zero bytes may stand only between groups, not inside one.
            if (n != 0)
                fail("a packed stream");
            put(0, 4);
            continue;
        }
        if (c < '!' || c > 'u')
            fail("a packed stream");
        digits[n++] = c - '!';
        if (n == 5) {
            put(groupValue(), 4);
            n = 0;
        }
    }
    // A last group of n digits gives n - 1 bytes, and a single leftover digit gives none. Filling
    // up with 84, the largest digit, makes up for what the encoder cut off. Digits 24 and 63
    // become 1,292,118,999, whose top byte is 0x4D; filled with zeros they would be 1,291,504,875
    // and give 0x4C.
    if (n >= 2) {
        const int kept = n - 1;
        for (; n < 5; ++n)
            digits[n] = 84;
        put(groupValue(), kept);
    }
    return out;
}

// A length byte below 128 copies the next n + 1 bytes, one above 128 repeats the next byte 257 - n
// times, and 128 ends the data. So 2 copies three bytes and 254 repeats one byte three times. Data
// that ends without a 128 is accepted, but a run cut short is not.
Bytes runLengthDecode(std::span<const std::uint8_t> in, std::int64_t cap)
{
    Bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t n = in[i++];
        if (n == 128)
            break;
        if (n > 128) {
            if (i >= in.size())
                fail("a packed stream");
            const std::size_t count = 257 - n;
            reserveFor(out, out.size() + count, cap);
            out.insert(out.end(), count, in[i++]);
        } else {
            const std::size_t count = std::size_t(n) + 1;
            if (in.size() - i < count)
                fail("a packed stream");
            reserveFor(out, out.size() + count, cap);
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                in.begin() + static_cast<std::ptrdiff_t>(i + count));
            i += count;
        }
        if (static_cast<std::int64_t>(out.size()) > cap)
            tooMuch();
    }
    return out;
}

namespace {

constexpr int kLzwTableSize = 4096;
constexpr int kLzwClear = 256;
constexpr int kLzwEnd = 257;
constexpr int kLzwFirstFree = 258;

// A code's string, held as its prefix code and last byte.
struct LzwEntry {
    std::uint16_t prefix;
    // Sixteen bits are enough: even a chain through all the free codes of a 4,096-entry table
    // stays under 4,096 bytes.
    std::uint16_t length;
    std::uint8_t last;
    std::uint8_t first;
};

// Codes of a given width, most significant bit first.
class LzwCodes {
public:
    explicit LzwCodes(std::span<const std::uint8_t> in)
        : m_in(in)
    {
    }

    // None when fewer than `width` bits are left.
    std::optional<int> next(int width)
    {
        while (m_bitCount < width && m_pos < m_in.size()) {
            // Bits already used are shifted out at the top and masked off below, so the buffer
            // needs no clearing. For 0x80 0x0B at width 9 the buffer holds 16 bits, the code is
            // 0x800B >> 7 = 256, and 7 bits stay for the next call.
            m_bitBuffer = (m_bitBuffer << 8) | m_in[m_pos++];
            m_bitCount += 8;
        }
        if (m_bitCount < width)
            return std::nullopt;
        const int code
            = static_cast<int>((m_bitBuffer >> (m_bitCount - width)) & ((1u << width) - 1));
        m_bitCount -= width;
        return code;
    }

private:
    std::span<const std::uint8_t> m_in;
    std::uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    std::size_t m_pos = 0;
};

// Appends the string of `code`, written from its last byte back through its prefixes.
void appendLzwString(const std::vector<LzwEntry>& table, int code, Bytes& out, std::int64_t cap)
{
    const std::size_t len = table[code].length;
    const std::size_t at = out.size();
    reserveFor(out, at + len, cap);
    out.resize(at + len);
    int walk = code;
    // The stored length tells where the string begins, so it can be written backwards in place
    // without a temporary. The walk ends at a single-byte code, whose length is 1.
    for (std::size_t k = len; k-- > 0;) {
        out[at + k] = table[walk].last;
        walk = table[walk].prefix;
    }
}

}  // namespace

// Rebuilds the encoder's table while reading: each code after the first since a clear defines one
// new entry, and `next` and `width` must move in step with the encoder or all later codes are
// misread. Codes 256 and 257 are handled before any table lookup, so their entries are never used.
Bytes lzwDecode(std::span<const std::uint8_t> in, std::int64_t earlyChange, std::int64_t cap)
{
    std::vector<LzwEntry> table(kLzwTableSize);
    for (int i = 0; i < 256; ++i)
        table[i] = { 0, 1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i) };

    Bytes out;
    LzwCodes codes(in);
    int next = kLzwFirstFree;
    int width = 9;
    int prev = -1;
    while (const std::optional<int> read = codes.next(width)) {
        const int code = *read;
        if (code == kLzwClear) {
            next = kLzwFirstFree;
            width = 9;
            prev = -1;
            continue;
        }
        if (code == kLzwEnd)
            break;
        // True at the start as well as after a clear, so data that doesn't open with a clear code
        // is read too. No strings are defined yet, so only a single byte can follow.
        if (prev < 0) {
            if (code > 255)
                fail("a packed stream");
            out.push_back(static_cast<std::uint8_t>(code));
        } else {
            // A code may be at most the one about to be defined. After 65 with `next` at 258, code
            // 258 is such a case: its string is the previous one plus that string's own first
            // byte, so the output is 65, 65, 65.
            if (code > next || (code == next && next == kLzwTableSize))
                fail("a packed stream");
            // A full table stays in use without new entries until a clear code arrives.
            if (next < kLzwTableSize) {
                // The previous string and the first byte of this one (of the previous one when
                // this code is the one being defined).
                const LzwEntry& previous = table[prev];
                const std::uint8_t tail = code == next ? previous.first : table[code].first;
                table[next] = { static_cast<std::uint16_t>(prev),
                    static_cast<std::uint16_t>(previous.length + 1), tail, previous.first };
                ++next;
            }
            appendLzwString(table, code, out, cap);
        }
        prev = code;
        if (static_cast<std::int64_t>(out.size()) > cap)
            tooMuch();
        // With an early change of 1 the width becomes 10 once `next` reaches 511, with 0 only at
        // 512. Twelve bits is the most, as they cover the whole table.
        if (width < 12 && next + earlyChange >= (std::int64_t(1) << width))
            ++width;
    }
    return out;
}

Bytes undoPredictor(std::span<const std::uint8_t> in, std::int64_t rowBytes,
    std::int64_t bytesPerPixel, std::int64_t cap)
{
    const auto len = static_cast<std::int64_t>(in.size());
    // Each row has a tag byte before its data, and a partial last row counts as a full one. With 4
    // bytes per row and 12 bytes of input this is 16 / 5 = 3 rows. It also means that each row's
    // tag byte lies inside the input.
    const std::int64_t rows = (len + rowBytes) / (rowBytes + 1);
    // Checked before the allocation, whose size follows from the input and the row length.
    if (mulSat(rows, rowBytes) > cap)
        tooMuch();
    Bytes out(static_cast<std::size_t>(rows * rowBytes));
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t src = r * (rowBytes + 1);
        const std::uint8_t type = in[static_cast<std::size_t>(src)];
        if (type > 4)
            fail("an unknown predictor");
        std::uint8_t* row = out.data() + r * rowBytes;
        const std::uint8_t* above = r > 0 ? row - rowBytes : nullptr;
        for (std::int64_t i = 0; i < rowBytes; ++i) {
            const std::int64_t at = src + 1 + i;
            // Data missing from a short last row is read as 0, and the predictor is still added to
            // it.
            const int x = at < len ? in[static_cast<std::size_t>(at)] : 0;
            // Neighbours are taken from rows already restored, not from the input: left, above,
            // and above left. Outside the image they count as 0.
            const int a = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
            int pred = 0;
            switch (type) {
            case 0:
                pred = 0;
                break;
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                pred = (a + b) / 2;
                break;
            case 4: {
                // Picks the neighbour closest to a + b - c, with ties going to left, then above.
                // For a = 10, b = 20 and c = 15 the estimate is 15, the distances are 5, 5 and 0,
                // and c is chosen. The order of the ties must match the encoder's.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            }
            // The sum wraps modulo 256, as the encoder's difference did: 250 + 10 gives 4.
            row[i] = static_cast<std::uint8_t>(x + pred);
        }
    }
    return out;
}

}  // namespace filters

namespace {

// The stream's filter names, in order.
std::vector<std::string> filterNames(const PDFDict& dict, const StreamAccess& access)
{
    std::vector<std::string> names;
    const PDFObj* filterEntry = dict.find("Filter");
    std::optional<PDFObj> filter = filterEntry ? access.resolve(*filterEntry) : std::nullopt;
    // An absent filter, or one that resolves to nothing, means the data isn't packed. Any other
    // value that is neither a name nor an array is damage.
    if (!filter)
        return names;
    if (auto name = filter->name()) {
        names.push_back(std::move(*name));
    } else if (const auto* list = filter->asArray()) {
        if (list->size() > filters::kMaxFilters)
            fail("a stream's filters");
        for (const PDFObj& element : *list) {
            auto value = followElement(element, access, "a stream's filters");
            auto name = value ? value->name() : std::nullopt;
            if (!name)
                fail("a stream's filters");
            names.push_back(std::move(*name));
        }
    } else {
        fail("a stream's filters");
    }
    return names;
}

// The decode parameters, one entry per filter (none where there is no dictionary).
std::vector<std::optional<PDFDict>> decodeParms(const PDFDict& dict, const StreamAccess& access)
{
    std::vector<std::optional<PDFDict>> parms;
    const PDFObj* parmsEntry = dict.find("DecodeParms");
    if (!parmsEntry)
        parmsEntry = dict.find("DP");
    std::optional<PDFObj> parmsValue = parmsEntry ? access.resolve(*parmsEntry) : std::nullopt;
    if (!parmsValue)
        return parms;
    if (const auto* list = parmsValue->asArray()) {
        for (const PDFObj& element : *list) {
            // A missing or unusable element still adds an empty entry, so that the entries after
            // it stay matched with their filters by position.
            auto value = followElement(element, access, nullptr);
            if (value && value->asDict())
                parms.emplace_back(*value->asDict());
            else
                parms.emplace_back(std::nullopt);
        }
    } else if (const auto* single = parmsValue->asDict()) {
        // A single dictionary belongs to the first filter; later ones get no parameters.
        parms.emplace_back(*single);
    }
    return parms;
}

// One filter's decoding of `data` (skipped for empty decrypted data).
Bytes runDecoder(Decoder decoder, std::span<const std::uint8_t> data, bool fromFile,
    const PDFDict* parms, std::int64_t cap, const StreamAccess& access)
{
    // Also covers a filter whose predecessor produced nothing. Empty data straight from the file
    // does reach the decoder, where Flate reports it as cut off.
    if (!fromFile && data.empty())
        return {};
    switch (decoder) {
    case Decoder::flate:
        return filters::flateDecode(data, cap);
    case Decoder::asciiHex:
        return filters::asciiHexDecode(data);
    case Decoder::ascii85:
        return filters::ascii85Decode(data, cap);
    case Decoder::runLength:
        return filters::runLengthDecode(data, cap);
    case Decoder::lzw: {
        const auto early = parms ? intParam(*parms, "EarlyChange", access) : std::nullopt;
        return filters::lzwDecode(data, early.value_or(1), cap);
    }
    case Decoder::none:
        break;
    }
    return {};
}

// A flate or LZW filter's PNG predictor, when its parameters ask for one.
Bytes undoPredictorOf(
    Bytes decoded, const PDFDict& parms, std::int64_t cap, const StreamAccess& access)
{
    const auto predictor = intParam(parms, "Predictor", access);
    // Absent, 0 and 1 mean no prediction. Values from 10 up are all treated alike, because each
    // row's tag byte names its own method; 2 to 9 are refused.
    if (!predictor || *predictor < 2)
        return decoded;
    if (*predictor < 10)
        fail("an unknown predictor");
    const std::int64_t columns = intParam(parms, "Columns", access).value_or(1);
    const std::int64_t colors = intParam(parms, "Colors", access).value_or(1);
    const std::int64_t bpc = intParam(parms, "BitsPerComponent", access).value_or(8);
    // These bounds keep the row length at 1 or more and its computation far from overflow.
    if (columns < 1 || columns > 999999 || colors < 1 || colors > 63 || bpc < 1 || bpc > 16)
        fail("an unknown predictor");
    // Rows are rounded up to whole bytes: 10 columns of one 1-bit colour take (10 + 7) / 8 = 2
    // bytes. Pixels under 9 bits use a distance of 1 byte to the left neighbour, and three 8-bit
    // colours use 3.
    const std::int64_t rowBytes = (colors * columns * bpc + 7) / 8;
    const std::int64_t bpp = colors * bpc < 9 ? 1 : (colors * bpc) / 8;
    return filters::undoPredictor(decoded, rowBytes, bpp, cap);
}

}  // namespace

std::optional<Bytes> decodeStream(const PDFDict& dict, std::span<const std::uint8_t> raw,
    std::int64_t cap, const FilterSet& allowed, const StreamAccess& access)
{
    const std::vector<std::string> names = filterNames(dict, access);
    // Only filters the caller accepts.
    for (const auto& name : names) {
        // All names are tested before anything is decrypted or unpacked, so a chain with one
        // unwanted filter costs no decoding.
        if (!allowed.contains(name))
            return std::nullopt;
    }
    // The raw length is tested before any work.
    if (static_cast<std::int64_t>(raw.size()) > cap)
        throw PDFError::partTooLarge("a stream that's too big");
    Bytes current;
    bool fromFile = true;
    // Decryption comes before the filters, since the packed data is what was encrypted. From here
    // on `current` holds the input instead of the file's bytes.
    if (access.decrypt) {
        current = access.decrypt(raw);
        fromFile = false;
    }
    if (names.empty())
        return fromFile ? Bytes(raw.begin(), raw.end()) : current;

    const std::vector<std::optional<PDFDict>> parms = decodeParms(dict, access);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // This may view `current`, so the decoder writes to a buffer of its own, and `current` is
        // replaced only when that buffer is finished.
        const std::span<const std::uint8_t> data
            = fromFile ? raw : std::span<const std::uint8_t>(current);
        const PDFDict* filterParms = i < parms.size() && parms[i] ? &*parms[i] : nullptr;
        const Decoder decoder = decoderFor(names[i]);
        if (decoder == Decoder::none)
            return std::nullopt;
        Bytes decoded = runDecoder(decoder, data, fromFile, filterParms, cap, access);
        if ((decoder == Decoder::flate || decoder == Decoder::lzw) && filterParms)
            decoded = undoPredictorOf(std::move(decoded), *filterParms, cap, access);
        current = std::move(decoded);
        fromFile = false;
    }
    return current;
}

// Looks at the first filter and the packed length without touching the data. True and false are
// final answers; none means that only a trial can tell.
std::optional<bool> streamMayExceedByRatio(
    const PDFDict& dict, std::int64_t length, std::int64_t limit)
{
    std::optional<std::string> first;
    bool asFlate = false;
    if (const PDFObj* f = dict.find("Filter")) {
        if (f->isRef()) {
            // The filter's name would need a lookup, so the stream is treated as Flate, the case
            // that leaves the decision to a trial.
            asFlate = true;
        } else if (auto n = f->name()) {
            first = std::move(n);
        } else if (const auto* arr = f->asArray(); arr && !arr->empty()) {
            first = arr->front().name();
        }
    }
    const Decoder decoder = first ? decoderFor(*first) : Decoder::none;
    if (asFlate || decoder == Decoder::flate) {
        // Too short to reach the limit even at the best ratio. For a limit of 1,000,000, 900 bytes
        // give at most 936,000 and settle it, while 1,000 bytes could give 1,040,000 and need the
        // trial.
        if (mulSat(length, kFlateRatio) < limit)
            return false;
        return std::nullopt;
    }
    switch (decoder) {
    case Decoder::lzw:
        return mulSat(length, kLzwRatio) >= limit;
    case Decoder::runLength:
        return mulSat(length, kRunLengthRatio) >= limit;
    case Decoder::ascii85:
        return mulSat(length, kAscii85Ratio) >= limit;
    default:
        // Unfiltered data keeps its length and hexadecimal data shrinks, so the packed length is
        // bound enough.
        return length >= limit;
    }
}

std::int64_t trialInflate(const std::uint8_t* data, std::int64_t length, std::int64_t limit)
{
    // Counting the output in a reused buffer. The buffer comes first: nothing may throw while
    // the inflater is set up.
    std::vector<std::uint8_t> buffer(filters::kTrialChunk);
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return 0;
    std::int64_t produced = 0;
    std::int64_t offered = 0;
    // Stops once the limit is reached, so a huge stream costs little more than the limit. The
    // result may pass it by up to one buffer.
    while (produced < limit) {
        if (z.avail_in == 0 && offered < length) {
            const std::int64_t piece = std::min<std::int64_t>(length - offered, UINT_MAX);
            z.next_in = const_cast<Bytef*>(data + offered);
            z.avail_in = static_cast<uInt>(piece);
            offered += piece;
        }
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int ret = inflate(&z, Z_NO_FLUSH);
        const std::int64_t got = static_cast<std::int64_t>(buffer.size()) - z.avail_out;
        produced += got;
        // Damaged or cut-off data isn't an error here: what came out before the fault is the
        // answer.
        if (ret != Z_OK || (got == 0 && z.avail_in == 0 && offered >= length))
            break;
    }
    inflateEnd(&z);
    return produced;
}

bool streamMayExceed(
    const PDFDict& dict, const std::uint8_t* data, std::int64_t length, std::int64_t limit)
{
    if (auto settled = streamMayExceedByRatio(dict, length, limit))
        return *settled;
    // A stream that isn't Flate after all fails at once in the inflater, and what little it
    // produced is compared with the limit.
    return trialInflate(data, length, limit) >= limit;
}

}  // namespace qw
