// The reader on real plan sets and on damaged bytes: it opens what it should and refuses the rest
// with a PDFError, never with a crash or an unbounded read.
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"
#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace qw;
using namespace qwtest;

namespace {

// Reads everything a caller would: the page list, every object, every stream.
std::size_t readAll(PDFSource& src)
{
    std::size_t decoded = 0;
    src.pages();
    for (const auto& [num, place] : src.places) {
        if (place.kind != PDFSource::Place::Kind::offset
            && place.kind != PDFSource::Place::Kind::packed)
            continue;
        // For an offset place, b is the generation; for a packed one it is the index inside the
        // object stream. Packed objects have generation 0, so passing b for them would turn the
        // second object of a stream (index 1) into a request for generation 1, which the reader
        // refuses.
        const auto found
            = src.lookupObject(num, place.kind == PDFSource::Place::Kind::offset ? place.b : 0);
        if (found && found->stream) {
            // The 16,000,000-byte limit applies to one stream at a time, so the total for a file
            // may exceed it. A stream that yields no data adds zero.
            const auto data = src.streamData(*found->value.asDict(), found->stream->from,
                found->stream->to, 16'000'000, decodableFilters(), num,
                place.kind == PDFSource::Place::Kind::offset ? place.b : 0, false);
            decoded += data ? data->size() : 0;
        }
    }
    return decoded;
}

TEST(PDFSourceRealSets, OpensThePlanSets)
{
    const std::pair<const char*, std::size_t> sets[]
        = { { "qed-6.pdf", 6 }, { "kegonsa-15-rot.pdf", 15 } };
    for (const auto& [name, pageCount] : sets) {
        SCOPED_TRACE(name);
        PDFSource src(
            PDFBytes::fromFile(planset(name)), [] { return false; }, false);
        const auto pages = src.pages();
        EXPECT_EQ(pages.size(), pageCount);
        // Every object reads; the first page's drawing decodes (images are left alone: slow
        // under the sanitizers and no different in kind).
        for (const auto& [num, place] : src.places) {
            if (place.kind == PDFSource::Place::Kind::offset) {
                EXPECT_NO_THROW(src.lookupObject(num, place.b)) << num;
            } else if (place.kind == PDFSource::Place::Kind::packed) {
                EXPECT_NO_THROW(src.lookupObject(num, 0)) << num;
            }
        }
        const auto contents = src.resolve(pages[0].own.lookup("Contents"));
        ASSERT_TRUE(contents);
        // /Contents may be one stream or an array of them. For a single stream the unresolved
        // entry is kept, because the loop below needs its object and generation numbers, which the
        // resolved value doesn't carry.
        std::vector<PDFObj> parts = contents->isArray()
            ? *contents->asArray()
            : std::vector<PDFObj> { *pages[0].own.lookup("Contents") };
        std::size_t decoded = 0;
        for (const PDFObj& part : parts) {
            ASSERT_TRUE(part.isRef());
            const auto found = src.lookupObject(part.num(), part.gen());
            ASSERT_TRUE(found && found->stream);
            const auto data = src.streamData(*found->value.asDict(), found->stream->from,
                found->stream->to, 64'000'000, decodableFilters(), part.num(), part.gen(), false);
            ASSERT_TRUE(data);
            decoded += data->size();
        }
        EXPECT_GT(decoded, 1000u);
    }
}

TEST(PDFSourceRobustness, DamagedBytesGiveErrorsNotCrashes)
{
    PackedFile f;
    // Object 3 exercises the predictor: two rows of one filter byte and three columns. Filter 2
    // adds the row above, so 1 2 3 stays as it is and 1 1 1 becomes 2 3 4.
    f.plain = { "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[6 0 R]/Count 1>>",
        streamBody("/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 3>>",
            deflateText(std::string("\x02\x01\x02\x03\x02\x01\x01\x01", 8))) };
    f.packed = { { 6, "<</Type/Page/Parent 2 0 R/Contents 3 0 R/Resources<</F 7 0 R>>>>" },
        { 7, "[(a\\)b) <41> /N#20 1.5 -2 null true]" } };
    const std::string packed = buildPacked(f);
    const std::string classic = buildPdf(onePage(), "/ID[<01><02>]");

    // A fixed seed, and plain remainders instead of a library distribution, give the same damaged
    // files on every run, so a failure can be repeated.
    std::mt19937 rng(20261216);
    int opened = 0, refused = 0;
    for (const std::string* base : { &packed, &classic }) {
        for (int round = 0; round < 400; ++round) {
            std::string text = *base;
            const int edits = 1 + static_cast<int>(rng() % 3);
            for (int e = 0; e < edits; ++e) {
                // The position is drawn again for each edit because erasing and inserting change
                // the length.
                const std::size_t at = rng() % text.size();
                switch (rng() % 3) {
                case 0:
                    text[at] = static_cast<char>(rng() % 256);
                    break;
                case 1:
                    // Removing 1 to 4 bytes shifts what follows, so recorded offsets no longer
                    // match; near the end, erase stops at the last byte.
                    text.erase(at, 1 + rng() % 4);
                    break;
                default:
                    // Inserts one of 12 characters that matter to PDF syntax, which upsets the
                    // parser more often than a random byte would.
                    text.insert(at, 1, "0 ()<>[]/R%\n"[rng() % 12]);
                    break;
                }
            }
            try {
                PDFSource src(
                    PDFBytes::fromData(bytesOf(text)), [] { return false; }, true);
                // Counted before reading, so a file that opens and then fails in readAll adds to
                // both counters; their sum can exceed the 800 rounds.
                ++opened;
                readAll(src);
            } catch (const PDFError& err) {
                // PDFError is the one type caught here: another exception would escape and fail
                // the test.
                ++refused;
                EXPECT_FALSE(err.phrase().empty());
            }
        }
    }
    // Both outcomes occur; the point is that every run ends in one of them.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
