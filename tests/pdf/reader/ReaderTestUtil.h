// Small helpers shared by the reader's tests: byte conversions, zlib and LZW encoders.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFError.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qwtest {

inline qw::Bytes bytesOf(std::string_view s) { return qw::Bytes(s.begin(), s.end()); }
inline std::string textOf(const qw::Bytes& b) { return std::string(b.begin(), b.end()); }

// zlib-wrapped deflate of `data` at the given level.
std::string deflateText(std::string_view data, int level = 9);

// LZW with 9-to-12-bit codes, MSB first, EarlyChange 1, clear at start and end-of-data at end.
std::string lzwEncode(std::string_view data, bool earlyChange = true);

// Runs `f` and returns the PDFError it throws; fails the test when it throws nothing.
template <typename F>
qw::PDFError errorOf(F&& f)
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
template <typename F>
std::string phraseOf(F&& f)
{
    return errorOf(std::forward<F>(f)).phrase();
}

} // namespace qwtest
