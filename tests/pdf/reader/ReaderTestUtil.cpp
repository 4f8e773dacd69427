/*
 * Builds PDF files and compressed data in memory for the reader's tests. Object bodies are joined
 * into a file while their byte offsets are noted, and the offsets then go into a text
 * cross-reference table or a packed cross-reference stream. Numbers follow a body's position in
 * its list, so references inside the bodies must match that order. Failed compression and a search
 * for an absent object throw std::runtime_error.
 */
#include "tests/pdf/reader/ReaderTestUtil.h"

#include "tests/support/HostilePdfs.h"

#include <zlib.h>

#include <map>
#include <stdexcept>

namespace qwtest {

std::string deflateText(std::string_view data, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), level)
        != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string syncFlushedText(std::string_view data)
{
    return hostile::syncFlushed(data);
}

std::string lzwEncode(std::string_view data, bool earlyChange)
{
    std::string out;
    // Pending bits sit at the low end of `acc`. At most 7 wait when a code of up to 12 bits
    // arrives, so 19 matter at once and older ones may shift out of the top.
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
        // Runs before the new entry is added, so `next` still equals the decoder's count. With
        // EarlyChange, `next` at 511 gives 511 + 1 >= 512 and the following code has 10 bits;
        // without it that happens at 512.
        widen();
        table[wc] = next++;
        // Starts over short of 4096, where 12-bit codes end. The clear code still goes out at the
        // old width; only then does `width` drop to 9.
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
    // Pads the last byte with zero bits on the right. Empty input gives just the codes 256 and
    // 257, 18 bits: bytes 80 40, then the remaining bits 01 as 40.
    if (bits > 0)
        out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

std::string streamBody(const std::string& dictEntries, const std::string& data)
{
    return "<<" + dictEntries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data
        + "\nendstream";
}

std::vector<std::string> onePage()
{
    return {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>",
        streamBody("", "0 0 m 10 10 l S"),
    };
}

std::string buildPdf(const std::vector<std::string>& bodies, const std::string& trailerExtra,
    const std::string& header)
{
    std::string out = header;
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
    char line[32];
    for (std::size_t at : offsets) {
        // Each entry must be exactly 20 bytes, since readers may find entry n by multiplying: 10
        // digits, 5 digits, the letter, two spaces and CR LF.
        snprintf(line, sizeof line, "%010zu 00000 n\r\n", at);
        out += line;
    }
    out += "trailer\n<</Size " + std::to_string(bodies.size() + 1) + "/Root 1 0 R" + trailerExtra
        + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string buildPacked(const PackedFile& f)
{
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, std::array<long long, 3>> entries;
    entries[0] = { 0, 0, 65535 };
    const int n = static_cast<int>(f.plain.size());
    for (int i = 0; i < n; ++i) {
        entries[i + 1] = { 1, static_cast<long long>(out.size()), 0 };
        out += std::to_string(i + 1) + " 0 obj\n" + f.plain[static_cast<std::size_t>(i)]
            + "\nendobj\n";
    }
    // The object stream.
    std::string head, body;
    for (std::size_t i = 0; i < f.packed.size(); ++i) {
        // Each pair is an object number and its value's offset from /First, which is the length of
        // `head`. Values 7 and (a) numbered 10 and 11 give "10 0 11 2 " and /First 10.
        head += std::to_string(f.packed[i].first) + " " + std::to_string(body.size()) + " ";
        body += f.packed[i].second + "\n";
        entries[f.packed[i].first] = { 2, n + 1, static_cast<long long>(i) };
    }
    const std::string data = f.objStmData.empty() ? head + body : f.objStmData;
    const std::string dict = f.objStmDict.empty() ? "/Type/ObjStm/N "
            + std::to_string(f.packed.size()) + "/First " + std::to_string(head.size())
                                                  : f.objStmDict;
    entries[n + 1] = { 1, static_cast<long long>(out.size()), 0 };
    const std::string packedData = f.objStmFilter == "/FlateDecode" ? deflateText(data) : data;
    const std::string filter = "/Filter" + f.objStmFilter;
    out += std::to_string(n + 1) + " 0 obj\n"
        + (f.objStmLength.empty() ? streamBody(dict + filter, packedData)
                                  : "<<" + dict + filter + "/Length " + f.objStmLength
                    + ">>stream\n" + packedData + "\nendstream")
        + "\nendobj\n";
    // The cross-reference stream.
    const std::size_t xrefAt = out.size();
    entries[n + 2] = { 1, static_cast<long long>(xrefAt), 0 };
    // Applied last, so a test's entry replaces a generated one, even that of object 0 or of this
    // stream. A higher number enlarges `size`, and the numbers skipped become rows of zeros.
    for (const auto& [num, e] : f.entries)
        entries[num] = e;
    const int size = entries.rbegin()->first + 1;
    std::string table;
    for (int num = 0; num < size; ++num) {
        auto it = entries.find(num);
        const std::array<long long, 3> e
            = it == entries.end() ? std::array<long long, 3> { 0, 0, 0 } : it->second;
        for (int k = 0; k < 3; ++k) {
            // High byte first: with widths 1, 4, 2 an offset of 1000 becomes 00 00 03 E8. A value
            // too big for its width loses its high bytes, and a width of 0 writes nothing.
            for (int b = f.widths[static_cast<std::size_t>(k)] - 1; b >= 0; --b)
                table.push_back(
                    static_cast<char>((e[static_cast<std::size_t>(k)] >> (8 * b)) & 0xFF));
        }
    }
    std::string w = "[";
    for (int x : f.widths)
        w += std::to_string(x) + " ";
    w += "]";
    out += std::to_string(n + 2) + " 0 obj\n"
        + streamBody("/Type/XRef/Size " + std::to_string(size) + "/W" + w
                + "/Root 1 0 R/Filter/FlateDecode" + (f.index.empty() ? "" : "/Index" + f.index)
                + f.xrefDict,
            deflateText(table))
        + "\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return out;
}

std::size_t objectOffset(const std::string& pdf, int num)
{
    // The leading newline keeps 1 from matching inside "11 0 obj", and the + 1 below skips it
    // again. The first match in the file counts.
    const std::string head = "\n" + std::to_string(num) + " 0 obj";
    const std::size_t at = pdf.find(head);
    if (at == std::string::npos)
        throw std::runtime_error("no object " + std::to_string(num));
    return at + 1;
}

}  // namespace qwtest
