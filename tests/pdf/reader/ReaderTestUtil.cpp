#include "tests/pdf/reader/ReaderTestUtil.h"

#include <zlib.h>

#include <map>
#include <stdexcept>

namespace qwtest {

std::string deflateText(std::string_view data, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  level)
        != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string lzwEncode(std::string_view data, bool earlyChange)
{
    std::string out;
    unsigned long long acc = 0;
    int bits = 0;
    int width = 9;
    auto put = [&](int code) {
        acc = (acc << width) | static_cast<unsigned>(code);
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<char>((acc >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    };
    std::map<std::string, int> table;
    auto reset = [&]() {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table[std::string(1, static_cast<char>(i))] = i;
    };
    reset();
    int next = 258;
    put(256);
    std::string w;
    const int early = earlyChange ? 1 : 0;
    // The decoder widens after each code it reads, counting one table entry fewer than we do.
    auto widen = [&]() {
        if (width < 12 && next + early >= (1 << width))
            ++width;
    };
    for (char c : data) {
        std::string wc = w + c;
        if (table.count(wc)) {
            w = wc;
            continue;
        }
        put(table[w]);
        widen();
        table[wc] = next++;
        if (next >= 4000) {
            put(256);
            reset();
            next = 258;
            width = 9;
        }
        w = std::string(1, c);
    }
    if (!w.empty()) {
        put(table[w]);
        widen();
    }
    put(257);
    if (bits > 0)
        out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

} // namespace qwtest
