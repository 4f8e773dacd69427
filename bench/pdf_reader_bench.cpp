// Throughput of the strict PDF reader: lexing and parsing objects, decoding Flate and LZW streams
// (beside zlib's own inflate of the same data), and opening a large generated plan set, walking
// its page tree and reading every object (beside libqpdf opening it and listing its pages).
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFFilters.h"
#include "pdf/reader/PDFSource.h"
#include "tests/support/TestSupport.h"

#include <benchmark/benchmark.h>
// qpdf 11 asks its users to say they use std::shared_ptr in place of its PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <zlib.h>

#include <map>
#include <memory>
#include <string>

using namespace qw;

namespace {

// A body of typical page-tree, font and resource objects, `count` of them.
std::string objectBody(int count)
{
    std::string s;
    for (int i = 1; i <= count; ++i) {
        // Each object mixes nested dictionaries, names, references, arrays, integers, a real, a
        // hex string and a string with escaped brackets, so the parser takes many of its branches.
        // The reference i + 7 changes with the number, so the bodies are not byte-for-byte
        // repeats.
        s += std::to_string(i)
            + " 0 obj\n<< /Type /Page /Parent 3 0 R /MediaBox [0 0 2592 1728]"
              " /Resources << /Font << /F1 "
            + std::to_string(i + 7)
            + " 0 R /F2 8 0 R >>"
              " /XObject << /Im0 9 0 R >> /ProcSet [/PDF /Text /ImageC] >>"
              " /Contents [10 0 R 11 0 R] /Rotate 90 /UserUnit 1.0"
              " /Title (Sheet A-"
            + std::to_string(i) + " \\(first floor\\)) /ID <0123456789ABCDEF> >>\nendobj\n";
    }
    return s;
}

// Parses whole numbered objects one after another. The text is built before the loop, so only
// cursor work is timed, and the rate is in bytes of source text.
void BM_ParseObjects(benchmark::State& state)
{
    const std::string text = objectBody(static_cast<int>(state.range(0)));
    const qw::PDFBytes bytes = qw::PDFBytes::fromBytes(text);
    for (auto _ : state) {
        qw::PDFCursor c(bytes);
        std::int64_t n = 0;
        // The text starts on a digit and the skipSpace at the end of each pass moves over the
        // newline after endobj, so each pass begins on the next object number and the last one
        // leaves the cursor at the end.
        while (!c.atEnd()) {
            c.readInteger();
            c.skipSpace();
            c.readInteger();
            c.expect("obj");
            benchmark::DoNotOptimize(c.parseObject());
            c.expect("endobj");
            c.skipSpace();
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.count());
}
BENCHMARK(BM_ParseObjects)->Arg(20000);

// Steps over the same text without building the outer dictionaries, which sets the cost of reading
// tokens apart from the cost of nesting in BM_ParseObjects.
void BM_Tokenize(benchmark::State& state)
{
    const std::string text = objectBody(static_cast<int>(state.range(0)));
    const qw::PDFBytes bytes = qw::PDFBytes::fromBytes(text);
    for (auto _ : state) {
        // Every token at the top level, dictionaries and arrays opened as plain tokens.
        qw::PDFCursor c(bytes);
        std::int64_t tokens = 0;
        for (;;) {
            c.skipSpace();
            if (c.atEnd())
                break;
            const std::uint8_t b = c.peek();
            if (b == '<' || b == '>' || b == '[' || b == ']') {
                ++c.position;
                // One '<' is ambiguous until the next byte is seen. For <0123456789ABCDEF> the
                // next byte is a digit, so the cursor steps back and parseObject reads the hex
                // string from its opening bracket; for << the branch below takes the second
                // bracket, and the pair counts as one token.
                if (b == '<' && !c.atEnd() && c.peek() != '<') {
                    --c.position;
                    benchmark::DoNotOptimize(c.parseObject());
                } else if (!c.atEnd() && (c.peek() == '<' || c.peek() == '>')) {
                    ++c.position;
                }
            } else {
                benchmark::DoNotOptimize(c.parseObject());
            }
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.count());
}
BENCHMARK(BM_Tokenize)->Arg(20000);

// Content-stream-like text that compresses as real drawings do.
std::string drawingText(std::size_t size)
{
    std::string s;
    // The fixed seed makes every run produce the same bytes, so timings can be compared between
    // runs.
    unsigned x = 12345;
    while (s.size() < size) {
        // Unsigned arithmetic wraps modulo 2 to the 32nd, which this generator relies on; a signed
        // type would overflow with undefined behaviour.
        x = x * 1103515245u + 12345u;
        s += std::to_string(x % 2592) + " " + std::to_string((x >> 11) % 1728) + " m "
            + std::to_string((x >> 3) % 2592) + " " + std::to_string((x >> 7) % 1728) + " l S\n";
    }
    // The last line usually overshoots, so the text is cut to exactly the size asked for; the byte
    // rates below count on that size.
    s.resize(size);
    return s;
}

std::string deflated(const std::string& in)
{
    // compress2 takes the buffer's capacity in size and writes back the length used. compressBound
    // gives the worst case, and the resize afterwards drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
        reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()), 6);
    out.resize(size);
    return out;
}

// Writes LZW as PDF's LZWDecode filter reads it: codes packed high bit first, a clear code 256
// first, 257 at the end, new entries from 258. For "ABAB" the codes are 256, 65, 66, 258, 257,
// because AB became entry 258 when the first B was met.
std::string lzwEncoded(const std::string& data)
{
    std::string out;
    unsigned long long acc = 0;
    int bits = 0, width = 9, next = 258;
    auto put = [&](int code) {
        acc = (acc << width) | static_cast<unsigned>(code);
        bits += width;
        // Fewer than 8 bits are left over from the previous call, so at most 19 are pending with a
        // 12-bit code. Bits already written may stay higher up in acc; the mask ignores them.
        while (bits >= 8) {
            out.push_back(static_cast<char>((acc >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    };
    std::map<std::string, int> table;
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table[std::string(1, static_cast<char>(i))] = i;
        next = 258;
    };
    reset();
    put(256);
    std::string w;
    for (char c : data) {
        std::string wc = w + c;
        if (table.count(wc)) {
            w = std::move(wc);
            continue;
        }
        // w is a key of the table here: single bytes are put in by reset, and longer strings
        // become w only after count has found them.
        put(table[w]);
        // The width grows one code early, the PDF default. With next at 511 the code just written
        // had 9 bits and the following one gets 10, although 511 itself would still fit in 9. A
        // decoder adds its entries one code later than this loop, so moving the check past the
        // insertion would put the two out of step.
        if (width < 12 && next + 1 >= (1 << width))
            ++width;
        table[wc] = next++;
        // Clearing at 4000 keeps codes below 4096, the limit of 12 bits. The clear code goes out
        // at the old width; only then does the width fall back to 9.
        if (next >= 4000) {
            put(256);
            reset();
            width = 9;
        }
        w = std::string(1, c);
    }
    if (!w.empty())
        put(table[w]);
    // A decoder also adds an entry after the last data code, so the end code may need the wider
    // size.
    if (width < 12 && next + 1 >= (1 << width))
        ++width;
    put(257);
    // The remaining bits are moved to the top of a final byte and padded with zeros.
    if (bits > 0)
        out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

constexpr std::size_t kStreamSize = 16 << 20;

// A view, not a copy: the string has to outlive it, so it is not for temporaries.
std::span<const std::uint8_t> span(const std::string& s)
{
    return { reinterpret_cast<const std::uint8_t*>(s.data()), s.size() };
}

// The rate counts decoded bytes, not packed ones, which makes it comparable with the zlib
// reference below.
void BM_FlateDecode(benchmark::State& state)
{
    const std::string packed = deflated(drawingText(kStreamSize));
    for (auto _ : state)
        benchmark::DoNotOptimize(qw::filters::flateDecode(span(packed), 64'000'000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamSize));
}
BENCHMARK(BM_FlateDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateReference(benchmark::State& state)
{
    const std::string packed = deflated(drawingText(kStreamSize));
    std::string out(kStreamSize, '\0');
    for (auto _ : state) {
        // uncompress overwrites size with the decoded length, so the capacity is set again on each
        // pass. The output buffer is reused, so its allocation is not timed.
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamSize));
}
BENCHMARK(BM_ZlibInflateReference)->Unit(benchmark::kMillisecond);

// Uses a quarter of the Flate size, 4 MiB of plain text, and its byte rate is scaled to match.
void BM_LzwDecode(benchmark::State& state)
{
    const std::string packed = lzwEncoded(drawingText(kStreamSize / 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(qw::filters::lzwDecode(span(packed), 1, 64'000'000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kStreamSize / 4)));
}
BENCHMARK(BM_LzwDecode)->Unit(benchmark::kMillisecond);

// A plan set of 4,000 pages with shared resources, written by us and packed into object streams
// by qpdf; made once per run.
constexpr int kPages = 4000;

// Built on the first call and kept in statics. Callers ask for it before their timing loops, so
// the generation is not measured.
const std::filesystem::path& largeSet()
{
    static qwtest::TempDir dir;
    static const std::filesystem::path path = [] {
        std::string out = "%PDF-1.7\n";
        std::vector<std::size_t> offsets;
        auto add = [&](const std::string& body) {
            // The offset is taken before the object is appended, and the new length of the list is
            // the object's number. Numbers therefore follow the order of the add calls, and the
            // references written below are right only while that order holds.
            offsets.push_back(out.size());
            out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        };
        // 1 catalog, 2 root of the tree, 3 font, then 40 inner nodes of 100 pages each.
        std::string kids;
        for (int i = 0; i < kPages / 100; ++i)
            kids += std::to_string(4 + i) + " 0 R ";
        add("<</Type/Catalog/Pages 2 0 R>>");
        // Font resources and page size stand only on the root, so pages have to inherit them
        // through two levels.
        add("<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPages)
            + "/Resources<</Font<</F1 3 0 R>>>>/MediaBox[0 0 2592 1728]>>");
        add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
        // Inner nodes are objects 4 to 43, so pages start at 44 and alternate with their contents:
        // page p is 44 + 2p and its stream 45 + 2p. Page 250 is object 544, its stream 545, and
        // its parent is 4 + 250 / 100 = 6.
        const int firstPage = 4 + kPages / 100;
        for (int i = 0; i < kPages / 100; ++i) {
            std::string leafs;
            for (int j = 0; j < 100; ++j)
                leafs += std::to_string(firstPage + 2 * (i * 100 + j)) + " 0 R ";
            add("<</Type/Pages/Parent 2 0 R/Kids[" + leafs + "]/Count 100>>");
        }
        for (int p = 0; p < kPages; ++p) {
            const std::string content = deflated(drawingText(2000) + "BT /F1 24 Tf 2300 60 Td (A-"
                + std::to_string(p) + ") Tj ET\n");
            add("<</Type/Page/Parent " + std::to_string(4 + p / 100) + " 0 R/Contents "
                + std::to_string(firstPage + 2 * p + 1) + " 0 R/Rotate 90>>");
            add("<</Length " + std::to_string(content.size()) + "/Filter/FlateDecode>>stream\n"
                + content + "\nendstream");
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f\r\n";
        char line[32];
        for (std::size_t at : offsets) {
            // A cross-reference entry must be exactly 20 bytes, line ending included: ten digits,
            // a space, five digits, a space, the letter and CR LF.
            snprintf(line, sizeof line, "%010zu 00000 n\r\n", at);
            out += line;
        }
        out += "trailer\n<</Size " + std::to_string(offsets.size() + 1)
            + "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        qwtest::writeFile(dir / "plain.pdf", out);
        qwtest::run("qpdf",
            { "--object-streams=generate", (dir / "plain.pdf").string(),
                (dir / "large.pdf").string() });
        return dir / "large.pdf";
    }();
    return path;
}

std::unique_ptr<qw::PDFSource> openLarge(const qw::PDFBytes& bytes)
{
    return std::make_unique<qw::PDFSource>(
        bytes, [] { return false; }, false);
}

// Loading the bytes stays outside the loop; destroying each source falls inside it and is part of
// the time.
void BM_OpenLargeSet(benchmark::State& state)
{
    const qw::PDFBytes bytes = qw::PDFBytes::fromFile(largeSet());
    for (auto _ : state)
        benchmark::DoNotOptimize(openLarge(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.count());
}
BENCHMARK(BM_OpenLargeSet)->Unit(benchmark::kMillisecond);

void BM_OpenAndWalkPageTree(benchmark::State& state)
{
    const qw::PDFBytes bytes = qw::PDFBytes::fromFile(largeSet());
    for (auto _ : state) {
        auto src = openLarge(bytes);
        // Checks the result, so a walk that loses or repeats pages reports an error.
        if (src->pages().size() != kPages)
            state.SkipWithError("wrong page count");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPages);
}
BENCHMARK(BM_OpenAndWalkPageTree)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadEveryObject(benchmark::State& state)
{
    const qw::PDFBytes bytes = qw::PDFBytes::fromFile(largeSet());
    std::int64_t objects = 0;
    for (auto _ : state) {
        auto src = openLarge(bytes);
        // Reset on each pass, so it ends as the count for one pass, which is then multiplied by
        // the iterations.
        objects = 0;
        for (const auto& [num, place] : src->places) {
            using Kind = qw::PDFSource::Place::Kind;
            // Places of other kinds are neither looked up nor counted.
            if (place.kind == Kind::offset || place.kind == Kind::packed) {
                benchmark::DoNotOptimize(
                    src->lookupObject(num, place.kind == Kind::offset ? place.b : 0));
                ++objects;
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * objects);
}
BENCHMARK(BM_OpenAndReadEveryObject)->Unit(benchmark::kMillisecond);

void BM_QpdfOpenAndListPages(benchmark::State& state)
{
    const std::string path = largeSet().string();
    for (auto _ : state) {
        // A new QPDF on each pass keeps parsed objects from carrying over. Here opening the file
        // is inside the timing, unlike in the benchmarks of our reader.
        QPDF q;
        q.setSuppressWarnings(true);
        q.processFile(path.c_str());
        if (q.getAllPages().size() != kPages)
            state.SkipWithError("wrong page count");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPages);
}
BENCHMARK(BM_QpdfOpenAndListPages)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
