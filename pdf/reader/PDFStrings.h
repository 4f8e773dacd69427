// Decoders of name and string tokens. PDF text strings are decoded by platform/qpdf's
// PDFTextString, which the second parser's worker shares.
#pragma once

#include "pdf/reader/PDFBytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qw {

// A name token's text from the bytes after its '/': "#xx" escapes decoded, the bytes read as ISO
// Latin-1 (returned as UTF-8). Never fails.
std::string decodeName(std::string_view body);
std::string decodeName(const PDFBytes& bytes, std::int64_t from, std::int64_t to);

// The bytes of a literal string's body (between its parentheses), escapes decoded.
Bytes decodeLiteralString(std::string_view body);
Bytes decodeLiteralString(const PDFBytes& bytes, std::int64_t from, std::int64_t to);

// The bytes of a hex string's body (between its angle brackets); non-hex bytes are skipped and an
// odd last digit is the high nibble of a final byte.
Bytes decodeHexString(std::string_view body);
Bytes decodeHexString(const PDFBytes& bytes, std::int64_t from, std::int64_t to);

// Whether `bytes` begins with all of `prefix`.
bool bytesEqual(std::span<const std::uint8_t> prefix, std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace qw
