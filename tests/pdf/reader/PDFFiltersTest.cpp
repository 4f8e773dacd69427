/*
 * Checks the stream decoders one by one, then the chain that picks them from a dictionary, then
 * the estimates of how far a stream may expand. decode() parses a dictionary text, gets object
 * access from a FakeFile and runs decodeStream, which has three outcomes: data, no value when a
 * filter isn't allowed or has no decoder, or a PDFError whose phrase the tests compare. Size caps
 * run through the whole file, usually tested at the exact size and one byte beyond. The last tests
 * tie the estimates to real decoding, so that a stream isn't judged smaller than it turns out to
 * be.
 */
#include "pdf/reader/PDFFilters.h"

#include "pdf/reader/PDFCursor.h"
#include "tests/pdf/reader/ReaderTestUtil.h"

#include <gtest/gtest.h>

#include <map>

using namespace qw;
using namespace qw::filters;
using qwtest::bytesOf;
using qwtest::deflateText;
using qwtest::lzwEncode;
using qwtest::phraseOf;
using qwtest::textOf;

namespace {

std::span<const std::uint8_t> span(const std::string& s)
{
    // A view that doesn't own its bytes: the string must outlive it, and a temporary lasts just to
    // the end of the full expression. A literal passed here becomes a string that stops at its
    // first zero byte, so test data containing zeros is built with an explicit length.
    return { reinterpret_cast<const std::uint8_t*>(s.data()), s.size() };
}

PDFDict dictOf(std::string_view text)
{
    PDFCursor c(PDFBytes::fromBytes(text));
    // Copies the dictionary out before the parsed object goes away. The text must hold a
    // dictionary, since the result of asDict() is dereferenced unchecked.
    return *c.parseObject().asDict();
}

// A file of numbered objects for the chain's reference following.
struct FakeFile {
    std::map<std::int64_t, PDFObj> objects;
    // Both callbacks capture this, so the FakeFile must stay in place and outlive the
    // StreamAccess. They look objects up when called, so objects put in later are seen too.
    StreamAccess access()
    {
        StreamAccess a;
        // Takes a single step and ignores the generation; the object found may itself be a
        // reference.
        a.lookup = [this](std::int64_t num, std::int64_t) -> std::optional<PDFObj> {
            auto it = objects.find(num);
            if (it == objects.end())
                return std::nullopt;
            return it->second;
        };
        a.resolve = [this](const std::optional<PDFObj>& v) -> std::optional<PDFObj> {
            std::optional<PDFObj> cur = v;
            // i counts the lookups made so far. A chain may take 31 of them if the last yields
            // something other than a reference; if a reference is still left then, it throws.
            for (int i = 0; cur && cur->isRef(); ++i) {
                if (i == 31)
                    throw PDFError::damaged("references in a circle");
                auto it = objects.find(cur->num());
                // A missing object empties cur, which ends the loop and gives no value.
                cur = it == objects.end() ? std::nullopt : std::optional<PDFObj>(it->second);
            }
            // Null counts as absent, so callers have one case to handle instead of two.
            if (cur && cur->isNull())
                return std::nullopt;
            return cur;
        };
        return a;
    }
    void put(std::int64_t num, std::string_view value)
    {
        PDFCursor c(PDFBytes::fromBytes(value));
        // Putting the same number again replaces the earlier object.
        objects.insert_or_assign(num, c.parseObject());
    }
};

std::optional<std::string> decode(std::string_view dict, const std::string& data,
    std::int64_t cap = 1 << 20, const FilterSet& allowed = decodableFilters(),
    FakeFile* file = nullptr)
{
    // Stands in when the caller has no objects; it must be a local of this function because the
    // callbacks from access() point into it during decodeStream.
    FakeFile none;
    FakeFile& f = file ? *file : none;
    auto out = decodeStream(dictOf(dict), span(data), cap, allowed, f.access());
    if (!out)
        return std::nullopt;
    return textOf(*out);
}

TEST(Filters, Flate)
{
    const std::string text = "Hello, plan set! " + std::string(1000, 'x');
    const std::string packed = deflateText(text);
    EXPECT_EQ(textOf(flateDecode(span(packed), 1 << 20)), text);
    EXPECT_EQ(textOf(flateDecode(span(packed + "junk after the end"), 1 << 20)), text);
    // The text is 17 + 1000 = 1017 bytes. A cap of 1017 lets it through and 1016 refuses it, so
    // the cap is inclusive.
    EXPECT_EQ(textOf(flateDecode(span(packed), static_cast<std::int64_t>(text.size()))), text);
    EXPECT_EQ(
        phraseOf([&] { flateDecode(span(packed), static_cast<std::int64_t>(text.size()) - 1); }),
        "a stream that unpacks to far too much");
    // Six bytes are more than zlib's four-byte checksum, so the cut reaches into the compressed
    // data itself.
    const std::string cut = packed.substr(0, packed.size() - 6);
    EXPECT_EQ(phraseOf([&] { flateDecode(span(cut), 1 << 20); }), "a packed stream is cut off");
    EXPECT_EQ(phraseOf([&] { flateDecode(span(std::string("not zlib at all")), 1 << 20); }),
        "a packed stream is cut off");
    // Empty input is refused as well; it doesn't decode to empty output.
    EXPECT_EQ(
        phraseOf([&] { decode("<</Filter/FlateDecode>>", ""); }), "a packed stream is cut off");
}

TEST(Filters, FlateEndingInASyncFlushIsComplete)
{
    const std::string text = "q 1 0 0 1 0 0 cm /Tx BMC (Yes) Tj EMC Q " + std::string(500, 'y');
    const std::string flushed = qwtest::syncFlushedText(text);
    // The cuts below rely on this ending. A sync flush closes with an empty stored block, 00 00 FF
    // FF, so dropping 1 or 3 bytes lands inside it and dropping 6 removes two bytes before it.
    ASSERT_EQ(flushed.substr(flushed.size() - 4), std::string("\x00\x00\xff\xff", 4));
    EXPECT_EQ(textOf(flateDecode(span(flushed), 1 << 20)), text);
    EXPECT_EQ(decode("<</Filter/FlateDecode>>", flushed), text);
    EXPECT_EQ(phraseOf([&] { flateDecode(span(flushed), 100); }),
        "a stream that unpacks to far too much");
    // Cut inside the flush marker or inside the block before it: still cut off.
    for (std::size_t cut : { std::size_t(1), std::size_t(3), std::size_t(6) })
        EXPECT_EQ(
            phraseOf([&] { flateDecode(span(flushed.substr(0, flushed.size() - cut)), 1 << 20); }),
            "a packed stream is cut off")
            << cut;
    // Bytes after the marker start a block that never ends.
    EXPECT_EQ(phraseOf([&] { flateDecode(span(flushed + "\n"), 1 << 20); }),
        "a packed stream is cut off");
    // Only the two header bytes: no block at all.
    EXPECT_EQ(phraseOf([&] { flateDecode(span(flushed.substr(0, 2)), 1 << 20); }),
        "a packed stream is cut off");
}

TEST(Filters, FlateBombStopsAtTheCap)
{
    const std::string bomb = deflateText(std::string(50'000'000, '\0'));
    // Deflate packs a long run to roughly a thousandth, so the input length says little about the
    // output; the decoder has to watch the cap while it inflates.
    EXPECT_LT(bomb.size(), 100'000u);
    EXPECT_EQ(phraseOf([&] { flateDecode(span(bomb), 1'000'000); }),
        "a stream that unpacks to far too much");
}

TEST(Filters, AsciiHex)
{
    EXPECT_EQ(textOf(asciiHexDecode(span("4 1"))), "A");
    // An odd last digit is completed with 0: the lone 4 becomes 0x40, which is @. The end mark >
    // is optional, and what follows it is ignored.
    EXPECT_EQ(textOf(asciiHexDecode(span("414>"))), "A@");
    EXPECT_EQ(textOf(asciiHexDecode(span("41>42"))), "A");
    EXPECT_EQ(textOf(asciiHexDecode(span(""))), "");
    EXPECT_EQ(phraseOf([&] { asciiHexDecode(span("4G")); }), "a packed stream");
}

TEST(Filters, Ascii85)
{
    // "Man " is 9jqo^ in ASCII85.
    EXPECT_EQ(textOf(ascii85Decode(span("9jqo^"), 100)), "Man ");
    // A short last group of n digits gives n - 1 bytes: four digits give the three of "Man".
    EXPECT_EQ(textOf(ascii85Decode(span("9jqo~>"), 100)), "Man");
    // White space may fall inside a group, z stands for four zero bytes, and everything after ~>
    // is ignored.
    EXPECT_EQ(textOf(ascii85Decode(span("9 j\nqo^ z~> garbage"), 100)),
        std::string("Man ") + std::string(4, '\0'));
    EXPECT_EQ(textOf(ascii85Decode(span("9"), 100)), "");  // a single leftover digit is dropped
    EXPECT_EQ(textOf(ascii85Decode(span("s8W-!"), 100)), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(ascii85Decode(span("uuuuu"), 100).size(), 4u);  // above 2^32: wraps, no error
    // z is valid between groups only; here two digits are already pending. In the next check v
    // lies just above u, the highest digit.
    EXPECT_EQ(phraseOf([&] { ascii85Decode(span("9jz"), 100); }), "a packed stream");
    EXPECT_EQ(phraseOf([&] { ascii85Decode(span("9jqo^v"), 100); }), "a packed stream");
    // Output is capped like every other decoder's.
    EXPECT_EQ(ascii85Decode(span("zzzz"), 16).size(), 16u);
    EXPECT_EQ(phraseOf([&] { ascii85Decode(span("zzzzz"), 16); }),
        "a stream that unpacks to far too much");
}

TEST(Filters, RunLength)
{
    // A length byte above 128 repeats the next byte 257 minus that many times: 257 - 255 = 2. The
    // literal is split because the A would otherwise be read as part of the hex escape.
    EXPECT_EQ(textOf(runLengthDecode(span("\xFF"
                                          "A"),
                  100)),
        "AA");
    // A length byte below 128 copies one byte more than its value, so 2 copies "abc". 0x80 ends
    // the data, which leaves "zz" unread.
    EXPECT_EQ(textOf(runLengthDecode(span(std::string("\x02"
                                                      "abc\x80"
                                                      "zz",
                                         7)),
                  100)),
        "abc");
    EXPECT_EQ(textOf(runLengthDecode(span(std::string("\x00"
                                                      "q",
                                         2)),
                  100)),
        "q");
    // A repeat without its byte, and below it a copy of 6 bytes with just 2 present, are errors
    // and don't yield a partial result.
    EXPECT_EQ(phraseOf([&] { runLengthDecode(span("\xFF"), 100); }), "a packed stream");
    EXPECT_EQ(phraseOf([&] {
        runLengthDecode(span("\x05"
                             "ab"),
            100);
    }),
        "a packed stream");
    // 0x81 is 129 and repeats 257 - 129 = 128 times, the longest run there is; it fits a cap of
    // 128 and fails one of 127.
    EXPECT_EQ(runLengthDecode(span("\x81"
                                   "a"),
                  128)
                  .size(),
        128u);
    EXPECT_EQ(phraseOf([&] {
        runLengthDecode(span("\x81"
                             "a"),
            127);
    }),
        "a stream that unpacks to far too much");
}

TEST(Filters, Lzw)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "TOBEORNOT" + std::to_string(i % 97);
    EXPECT_EQ(textOf(lzwDecode(span(lzwEncode(text)), 1, 1 << 22)), text);
    // The encoder's flag and the decoder's second argument must go together, as they settle when
    // codes grow a bit wider; a mismatch would shift every code after the first widening.
    EXPECT_EQ(textOf(lzwDecode(span(lzwEncode(text, false)), 0, 1 << 22)), text);
    EXPECT_EQ(phraseOf([&] { lzwDecode(span(lzwEncode(text)), 1, 1000); }),
        "a stream that unpacks to far too much");
    // Clear (256) then 300 as 9-bit codes: 100000000 100101100.
    EXPECT_EQ(phraseOf([&] { lzwDecode(span(std::string("\x80\x4B\x00", 3)), 1, 100); }),
        "a packed stream");
    // Running out of bits ends the data without an error.
    EXPECT_EQ(textOf(lzwDecode(span(lzwEncode("ABABABA").substr(0, 3)), 1, 100)).substr(0, 1), "A");
}

TEST(Filters, PngPredictors)
{
    // Two rows of 4 bytes, each with type 2 (up).
    const std::string rows = std::string("\x02\x01\x02\x03\x04\x02\x01\x01\x01\x01", 10);
    const std::string stream = deflateText(rows);
    // Four columns make rows of four bytes, each after its type byte. The second row adds 1 to
    // each byte above it: 01 02 03 04 becomes 02 03 04 05.
    EXPECT_EQ(decode("<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4>>>>", stream),
        std::string("\x01\x02\x03\x04\x02\x03\x04\x05", 8));
    EXPECT_EQ(phraseOf([&] { decode("<</Filter/Fl/DecodeParms<</Predictor 2>>>>", stream); }),
        "an unknown predictor");
    EXPECT_EQ(
        phraseOf([&] { decode("<</Filter/Fl/DecodeParms<</Predictor 12/Columns 0>>>>", stream); }),
        "an unknown predictor");
    EXPECT_EQ(
        phraseOf([&] { decode("<</Filter/Fl/DecodeParms<</Predictor 12/Colors 64>>>>", stream); }),
        "an unknown predictor");
    // /Predictor 1 means none.
    EXPECT_EQ(decode("<</Filter/Fl/DecodeParms<</Predictor 1/Columns 4>>>>", stream), rows);

    struct Case {
        const char* name;
        std::string in;
        // rowBytes leaves out the type byte that precedes each row; bpp is the distance back to
        // the byte on the left.
        std::int64_t rowBytes, bpp;
        std::string out;
    };
    // Average, second row: 1 + (0 + 4) / 2 = 3, then 1 + (3 + 8) / 2 = 6, rounding down. Paeth,
    // second row: the byte above is nearest both times, giving 1 + 0x0A = 0x0B and 2 + 0x14 =
    // 0x16. In the short last row the absent byte counts as 0, so 0 + 2 = 2 and the output row is
    // still full.
    const Case cases[] = {
        { "none", std::string("\x00\x05\x06", 3), 2, 1, "\x05\x06" },
        { "sub", std::string("\x01\x05\x06", 3), 2, 1, "\x05\x0B" },
        { "sub, 2 bytes per pixel", std::string("\x01\x05\x06\x01\x01", 5), 4, 2,
            "\x05\x06\x06\x07" },
        { "average", std::string("\x00\x04\x08\x03\x01\x01", 6), 2, 1,
            std::string("\x04\x08\x03\x06", 4) },
        { "paeth", std::string("\x00\x0A\x14\x04\x01\x02", 6), 2, 1,
            std::string("\x0B\x16", 2).insert(0, "\x0A\x14") },
        { "short last row", std::string("\x00\x01\x02\x02\x07", 5), 2, 1,
            std::string("\x01\x02\x08\x02", 4) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(undoPredictor(span(c.in), c.rowBytes, c.bpp, 100)), c.out);
    }
    // Row types run from 0 to 4, so 5 is refused.
    EXPECT_EQ(
        phraseOf([&] { undoPredictor(span("\x05\x01"), 1, 1, 100); }), "an unknown predictor");
}

TEST(Filters, PredictorRowsAreCappedBeforeAllocating)
{
    // One decoded byte would otherwise become a 126 MB row.
    const std::string one = deflateText(std::string(1, '\0'));
    // The row would take 999,999 * 63 * 16 / 8 = 125,999,874 bytes against a cap of 64,000,000.
    // The single inflated byte passes the cap, so the row size needs a check of its own.
    EXPECT_EQ(phraseOf([&] {
        decode("<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 999999"
               "/Colors 63/BitsPerComponent 16>>>>",
            one, 64'000'000);
    }),
        "a stream that unpacks to far too much");
}

TEST(Filters, FilterChainsAndTheirNames)
{
    const std::string hexOfFlate = [] {
        const std::string packed = deflateText("chained");
        std::string hex;
        char buf[3];
        // Has to be unsigned: a negative char would be widened to eight hex digits and cut off by
        // the three-byte buffer.
        for (unsigned char c : packed) {
            snprintf(buf, sizeof buf, "%02X", c);
            hex += buf;
        }
        return hex + ">";
    }();
    // Filters apply in array order, so the hex digits are undone first and the result is then
    // inflated.
    EXPECT_EQ(decode("<</Filter[/AHx/Fl]>>", hexOfFlate), "chained");
    EXPECT_EQ(decode("<<>>", "as is"), "as is");

    // Names outside the caller's set give no data, whatever the data.
    const FilterSet flateOnly { "FlateDecode", "Fl" };
    EXPECT_EQ(
        decode("<</Filter[/FlateDecode/ASCII85Decode]>>", "???", 100, flateOnly), std::nullopt);
    EXPECT_EQ(decode("<</Filter/DCTDecode>>", "jpeg", 100), std::nullopt);
    EXPECT_EQ(decode("<</Filter/AHx>>", "41", 100, FilterSet {}), std::nullopt);
    // A name the caller accepts but nobody decodes also gives no data.
    EXPECT_EQ(
        decode("<</Filter/DCTDecode>>", "jpeg", 100, FilterSet { "DCTDecode" }), std::nullopt);

    std::string fifteen = "<</Filter[", sixteen, packed = "deep";
    // Adds one filter name and one layer of compression per round, so all 15 filters have work to
    // do.
    for (int i = 0; i < 15; ++i) {
        fifteen += "/Fl";
        packed = deflateText(packed);
    }
    // Must come before fifteen gets its closing brackets, since it extends the still open list.
    sixteen = fifteen + "/Fl]>>";
    fifteen += "]>>";
    EXPECT_EQ(decode(fifteen, packed), "deep");
    // "41" would fail to inflate with another phrase, so this one shows that the number of filters
    // is checked first.
    EXPECT_EQ(phraseOf([&] { decode(sixteen, "41"); }), "a stream's filters");
    EXPECT_EQ(phraseOf([&] { decode("<</Filter 3>>", "41"); }), "a stream's filters");
    EXPECT_EQ(phraseOf([&] { decode("<</Filter[/AHx null]>>", "41"); }), "a stream's filters");
    // asciiHexDecode takes no cap, so the limit is enforced outside it and under a different
    // phrase. Four digits make two bytes, over the cap of 1.
    EXPECT_EQ(phraseOf([&] { decode("<</Filter/AHx>>", "4142", 1); }), "a stream that's too big");
}

TEST(Filters, FollowsReferencesInFiltersAndParameters)
{
    FakeFile file;
    file.put(1, "/AHx");
    file.put(2, "1 0 R");
    file.put(3, "[2 0 R]");
    file.put(4, "<</Predictor 12/Columns 5 0 R>>");
    file.put(5, "2");
    // References occur at every level here: object 3 is an array whose entry leads through 2 to
    // the name in 1, and the column count in 4 is itself a reference to 5.
    EXPECT_EQ(decode("<</Filter 3 0 R>>", "41", 100, decodableFilters(), &file), "A");
    // Object 9 doesn't exist. A filter that can't be found is an error, whereas missing
    // parameters, tested below, are simply left out.
    EXPECT_EQ(phraseOf([&] { decode("<</Filter[9 0 R]>>", "41", 100, decodableFilters(), &file); }),
        "a stream's filters");

    const std::string rows = deflateText(std::string("\x02\x01\x02\x02\x01\x01", 6));
    EXPECT_EQ(decode("<</Filter/Fl/DecodeParms[4 0 R]>>", rows, 100, decodableFilters(), &file),
        std::string("\x01\x02\x02\x03", 4));
    EXPECT_EQ(decode("<</Filter/Fl/DP 4 0 R>>", rows, 100, decodableFilters(), &file),
        std::string("\x01\x02\x02\x03", 4));
    // A missing or null parameters entry means no parameters.
    EXPECT_EQ(decode("<</Filter/Fl/DecodeParms[9 0 R]>>", rows, 100, decodableFilters(), &file),
        std::string("\x02\x01\x02\x02\x01\x01", 6));

    // 31 lookups that still end in a reference are a circle.
    for (int i = 10; i < 41; ++i)
        file.put(i, std::to_string(i + 1) + " 0 R");
    // Starting at 11 takes 31 lookups, 11 to 41, and reaches the name. Starting at 10 needs a 32nd
    // and throws.
    file.put(41, "/AHx");
    EXPECT_EQ(decode("<</Filter[11 0 R]>>", "41", 100, decodableFilters(), &file), "A");
    EXPECT_EQ(
        phraseOf([&] { decode("<</Filter[10 0 R]>>", "41", 100, decodableFilters(), &file); }),
        "references in a circle");
    // For parameters too, a circle is an error and isn't taken for a missing entry.
    EXPECT_EQ(phraseOf([&] {
        decode("<</Filter/Fl/DecodeParms[10 0 R]>>", rows, 100, decodableFilters(), &file);
    }),
        "references in a circle");
}

TEST(Filters, DecryptsBeforeDecoding)
{
    FakeFile file;
    StreamAccess a = file.access();
    a.decrypt = [](std::span<const std::uint8_t> raw) {
        Bytes b(raw.begin(), raw.end());
        for (auto& c : b)
            c ^= 0x20;
        return b;
    };
    const std::string xored = "\x14\x11";  // "41" xor 0x20
    auto out = decodeStream(dictOf("<</Filter/AHx>>"), span(xored), 100, decodableFilters(), a);
    ASSERT_TRUE(out);
    EXPECT_EQ(textOf(*out), "A");
}

TEST(Filters, MayExceedJudgesByTheFirstFilter)
{
    const std::string bomb = deflateText(std::string(2'000'000, 'a'));
    const std::string small = deflateText(std::string(1000, 'a'));
    auto may = [](std::string_view dict, const std::string& data, std::int64_t limit) {
        return streamMayExceed(dictOf(dict), reinterpret_cast<const std::uint8_t*>(data.data()),
            static_cast<std::int64_t>(data.size()), limit);
    };
    struct Case {
        const char* name;
        std::string dict;
        // A reference, so the strings must be declared before the table and outlive it.
        const std::string& data;
        std::int64_t limit;
        bool may;
    };
    const std::string tenBytes(10, 'x');
    // The answer is true when the output may reach the limit, not just pass it. For ten bytes the
    // bounds are 10 * 64 = 640 for run length, 10 * 2560 = 25,600 for LZW and 10 * 4 = 40 for
    // ASCII85. A bare reference is judged as Flate, but an array that begins with one is judged as
    // if its data didn't grow.
    const Case cases[] = {
        { "flate reaching the limit", "<</Filter/FlateDecode>>", bomb, 2'000'000, true },
        { "flate one below", "<</Filter/FlateDecode>>", bomb, 2'000'001, false },
        { "flate ruled out by the ratio", "<</Filter/Fl>>", small, 1'000'000, false },
        { "reference judged as flate", "<</Filter 5 0 R>>", bomb, 1'500'000, true },
        { "array beginning with a reference", "<</Filter[5 0 R]>>", tenBytes, 10, true },
        { "array beginning with a reference, below", "<</Filter[5 0 R]>>", tenBytes, 11, false },
        { "no filter: the limit itself", "<<>>", tenBytes, 10, true },
        { "no filter", "<<>>", tenBytes, 11, false },
        { "run length", "<</Filter/RL>>", tenBytes, 640, true },
        { "run length below", "<</Filter/RL>>", tenBytes, 641, false },
        { "LZW expands past 1400", "<</Filter[/LZW/Fl]>>", tenBytes, 25'600, true },
        { "LZW below", "<</Filter/LZWDecode>>", tenBytes, 25'601, false },
        { "ASCII85 z", "<</Filter/A85>>", tenBytes, 40, true },
        { "ASCII85 below", "<</Filter/ASCII85Decode>>", tenBytes, 41, false },
        { "ASCIIHex", "<</Filter/AHx>>", tenBytes, 11, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(may(c.dict, c.data, c.limit), c.may);
    }
}

// The copier lets a lone Flate stream's decoding under a cap stand for the trial inflation to the
// same limit: a decoding that succeeds with n bytes must mean a trial that reaches the limit
// exactly when n does, and one that fails for its size a trial that reaches it.
TEST(Filters, DecodingUnderACapAgreesWithTheTrial)
{
    std::string text;
    for (int i = 0; text.size() < 300'000; ++i)
        text += "BT /F" + std::to_string(i % 7) + " 12 Tf (" + std::to_string(i) + ") Tj ET\n";
    const std::string ended = deflateText(text);
    // Three ways a stream can end: properly, with bytes after the end, and at a sync flush without
    // a final block.
    const std::string streams[] = { ended, ended + "junk after the end",
        qwtest::syncFlushedText(text) };
    const auto n = static_cast<std::int64_t>(text.size());
    for (const std::string& packed : streams) {
        // The limits lie on both sides of the true size n and right on it, where an off-by-one
        // between the two functions would show.
        for (const std::int64_t limit : { n - 1, n, n + 1, n / 2, 2 * n }) {
            SCOPED_TRACE(std::to_string(packed.size()) + " bytes, limit " + std::to_string(limit));
            const auto* data = reinterpret_cast<const std::uint8_t*>(packed.data());
            const auto length = static_cast<std::int64_t>(packed.size());
            // If the ratio alone ruled the stream out, the trial below would not be what decides,
            // and comparing it would prove nothing.
            ASSERT_FALSE(streamMayExceedByRatio(dictOf("<</Filter/FlateDecode>>"), length, limit));
            const bool trial = trialInflate(data, length, limit) >= limit;
            try {
                const Bytes decoded = flateDecode(span(packed), limit);
                // With a limit of n, decoding succeeds with n bytes and the trial reaches the
                // limit, so both sides are true; with n + 1 both are false.
                EXPECT_EQ(static_cast<std::int64_t>(decoded.size()) >= limit, trial);
            } catch (const PDFError& e) {
                EXPECT_EQ(e.phrase(), "a stream that unpacks to far too much");
                // A decoding refused for its size has more than limit bytes, so the trial must
                // have reached the limit.
                EXPECT_TRUE(trial);
            }
        }
    }
}

TEST(Filters, MayExceedNeverUnderstatesRealExpansion)
{
    // The worst LZW input: fill the table with ever longer runs of one byte, then repeat its
    // longest code (3,839 bytes from 12 bits).
    std::string lzw;
    {
        // acc collects codes with the highest bit first; just its lowest bits positions are still
        // to be written, and older ones above them are masked off.
        unsigned long long acc = 0;
        int bits = 0, width = 9, next = 258;
        auto put = [&](int code) {
            acc = (acc << width) | static_cast<unsigned>(code);
            bits += width;
            while (bits >= 8) {
                lzw.push_back(static_cast<char>((acc >> (bits - 8)) & 0xFF));
                bits -= 8;
            }
        };
        put(256);
        put('a');
        while (next < 4096) {
            // Sends the very code the decoder is about to define, which means the previous run
            // plus one more byte. So 258 stands for 2 bytes, 259 for 3, and 4095 for 4095 - 256 =
            // 3839.
            put(next++);
            // Widens one code early, matching the 1 passed to lzwDecode: once next is 511, codes
            // take 10 bits. The width stops at 12.
            if (width < 12 && next + 1 >= (1 << width))
                ++width;
        }
        for (int i = 0; i < 2000; ++i)
            put(4095);
        put(257);
        // Moves the leftover bits to the top of a last byte and fills it with zeros.
        if (bits > 0)
            lzw.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    }
    // The runs of 1 to 3839 bytes add up to 7,370,880 and the repeats to 2000 * 3839 = 7,678,000,
    // together 15,048,880, which stays under the cap of 16,777,216.
    const Bytes lzwOut = lzwDecode(span(lzw), 1, 1 << 24);
    EXPECT_GT(lzwOut.size(), lzw.size() * 1400);  // more than the ratio once assumed
    const std::string z(100, 'z');
    const Bytes a85Out = ascii85Decode(span(z), 1 << 20);
    auto may = [](std::string_view dict, const std::string& data, std::int64_t limit) {
        return streamMayExceed(dictOf(dict), reinterpret_cast<const std::uint8_t*>(data.data()),
            static_cast<std::int64_t>(data.size()), limit);
    };
    // The limit is the size really produced, so false here would mean the estimate is too low. For
    // the 100 z below it is 400 bytes.
    EXPECT_TRUE(may("<</Filter/LZW>>", lzw, static_cast<std::int64_t>(lzwOut.size())));
    EXPECT_TRUE(may("<</Filter/A85>>", z, static_cast<std::int64_t>(a85Out.size())));
}

}  // namespace
