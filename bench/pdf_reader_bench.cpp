// Throughput of the strict PDF reader: lexing and parsing objects, decoding Flate and LZW streams
// (beside zlib's own inflate of the same data).
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFFilters.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <map>
#include <string>

namespace {

// A body of typical page-tree, font and resource objects, `count` of them.
std::string objectBody(int count)
{
    std::string s;
    for (int i = 1; i <= count; ++i) {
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

void BM_ParseObjects(benchmark::State& state)
{
    const std::string text = objectBody(static_cast<int>(state.range(0)));
    const qw::PDFBytes bytes = qw::PDFBytes::fromBytes(text);
    for (auto _ : state) {
        qw::PDFCursor c(bytes);
        std::int64_t n = 0;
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
    unsigned x = 12345;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += std::to_string(x % 2592) + " " + std::to_string((x >> 11) % 1728) + " m "
            + std::to_string((x >> 3) % 2592) + " " + std::to_string((x >> 7) % 1728) + " l S\n";
    }
    s.resize(size);
    return s;
}

std::string deflated(const std::string& in)
{
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
        reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()), 6);
    out.resize(size);
    return out;
}

std::string lzwEncoded(const std::string& data)
{
    std::string out;
    unsigned long long acc = 0;
    int bits = 0, width = 9, next = 258;
    auto put = [&](int code) {
        acc = (acc << width) | static_cast<unsigned>(code);
        bits += width;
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
        put(table[w]);
        if (width < 12 && next + 1 >= (1 << width))
            ++width;
        table[wc] = next++;
        if (next >= 4000) {
            put(256);
            reset();
            width = 9;
        }
        w = std::string(1, c);
    }
    if (!w.empty())
        put(table[w]);
    if (width < 12 && next + 1 >= (1 << width))
        ++width;
    put(257);
    if (bits > 0)
        out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

constexpr std::size_t kStreamSize = 16 << 20;

std::span<const std::uint8_t> span(const std::string& s)
{
    return { reinterpret_cast<const std::uint8_t*>(s.data()), s.size() };
}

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
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamSize));
}
BENCHMARK(BM_ZlibInflateReference)->Unit(benchmark::kMillisecond);

void BM_LzwDecode(benchmark::State& state)
{
    const std::string packed = lzwEncoded(drawingText(kStreamSize / 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(qw::filters::lzwDecode(span(packed), 1, 64'000'000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kStreamSize / 4)));
}
BENCHMARK(BM_LzwDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
