// Small helpers shared by the reader's tests: byte conversions, zlib and LZW encoders.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFError.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>
#include <string_view>

namespace qwtest {

inline qw::Bytes bytesOf(std::string_view s)
{
    return qw::Bytes(s.begin(), s.end());
}
inline std::string textOf(const qw::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// zlib-wrapped deflate of `data` at the given level.
std::string deflateText(std::string_view data, int level = 9);
// zlib data ending in a sync flush (00 00 FF FF) with no final block, as some editors write.
std::string syncFlushedText(std::string_view data);

// LZW with 9-to-12-bit codes, MSB first, EarlyChange 1, clear at start and end-of-data at end.
std::string lzwEncode(std::string_view data, bool earlyChange = true);

// A small PDF writer for fixtures: object i + 1 holds bodies[i] (a value, or a stream made with
// streamBody); a classic cross-reference table follows, then a trailer with /Size, /Root 1 0 R
// and `trailerExtra`. Offsets are exact, so tests can damage the text afterwards.
std::string buildPdf(const std::vector<std::string>& bodies, const std::string& trailerExtra = "",
    const std::string& header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
// "<<dictEntries/Length n>>stream\n" + data + "\nendstream".
std::string streamBody(const std::string& dictEntries, const std::string& data);
// A one-page document: catalog, page list, page, content stream "0 0 m 10 10 l S".
std::vector<std::string> onePage();
// The offset of "N 0 obj" in a built file.
std::size_t objectOffset(const std::string& pdf, int num);

// A file whose cross-reference data is a stream: objects 1..n are `plain`, object n + 1 is an
// object stream holding `packed`, object n + 2 the cross-reference stream.
struct PackedFile {
    std::vector<std::string> plain;
    std::vector<std::pair<int, std::string>> packed;  // (object number, value)
    std::string objStmDict;  // replaces the generated "/Type/ObjStm/N k/First f" when set
    std::string objStmData;  // replaces the generated (uncompressed) object stream data when set
    std::string objStmLength;  // replaces the object stream's real /Length when set
    std::string objStmFilter = "/FlateDecode";  // any other: the data is written as given
    std::string xrefDict;  // added to the cross-reference stream's dictionary
    std::vector<int> widths = { 1, 4, 2 };
    std::string index;  // an /Index array, written as given, when set
    // Entries to write instead of the generated ones: number -> (type, field 2, field 3).
    std::vector<std::pair<int, std::array<long long, 3>>> entries;
};
std::string buildPacked(const PackedFile& f);

// Runs `f` and returns the PDFError it throws; fails the test when it throws nothing.
template <typename F> qw::PDFError errorOf(F&& f)
{
    try {
        f();
    } catch (const qw::PDFError& e) {
        return e;
    }
    ADD_FAILURE() << "expected a PDFError";
    return qw::PDFError::damaged("<nothing thrown>");
}

// The damaged phrase `f` throws, or the kind's name for other kinds.
template <typename F> std::string phraseOf(F&& f)
{
    return errorOf(std::forward<F>(f)).phrase();
}

}  // namespace qwtest
