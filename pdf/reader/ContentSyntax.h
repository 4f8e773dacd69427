// Private to the reader: pieces of content-stream syntax shared by the strict content walk and the
// lenient resource-usage scan.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFObj.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw::contentsyntax {

// An inline image's pixel size is at most this in either direction (20 bits).
inline constexpr std::int64_t kMaxImageSide = 0xFFFFF;
// At most this many "EI" occurrences are examined when an image's end must be searched.
inline constexpr int kMaxEndSearch = 100'001;
// How many bytes after EI are looked at to judge whether content (text) follows.
inline constexpr int kTextLookahead = 32;

// The minimum operand count of a content-stream operator; -1 for an operator taking any number;
// none when the token is not one of the 71 operators. Thread-safe.
std::optional<int> operatorMinimum(std::string_view token) noexcept;

bool isNumberByte(std::uint8_t c) noexcept;  // digit, + - .
// Every byte a digit, + - or ., and at least one digit unless the token is one byte long.
bool isNumberToken(std::string_view token) noexcept;

// Whether the up to kTextLookahead bytes from `at` are all white space other than NUL or printable
// ASCII.
bool looksLikeText(const PDFBytes& bytes, std::int64_t at) noexcept;
// Whether EI stands at `at` followed by the end, white space or a delimiter.
bool eiAt(const PDFBytes& bytes, std::int64_t at) noexcept;
// After optional white space from `at`, EI as eiAt accepts it; returns the offset after EI.
std::optional<std::int64_t> endMarkAt(const PDFBytes& bytes, std::int64_t at) noexcept;

// What an inline image's dictionary says, keys in abbreviated or full form.
struct InlineImage {
    std::int64_t width = 0;  // 0 when not an integer
    std::int64_t height = 0;
    std::int64_t bitsPerComponent = 1;  // 1 when absent or not an integer
    bool bitsNotInteger = false;  // given, but not as an integer
    bool hasFilter = false;  // any filter value except an empty array
    std::string filter;  // the filter's name; empty when the value names none
    std::optional<PDFObj> decodeParms;
    bool imageMask = false;
    std::optional<PDFObj> colorSpace;  // the last value given
    std::vector<PDFObj> colorSpaceValues;  // every value given, in order
};

// Reads key/value pairs from the cursor (just after BI) until ID stands at the position. False for
// a key that is not a name, a parse error or the end of the bytes; parse errors are swallowed.
bool readImageDictionary(PDFCursor& cursor, InlineImage& image);

// 1, 3 or 4 components for an image mask and the device/abbreviated colour spaces (an array judged
// by its first element); 0 when unknown.
int componentsOf(const InlineImage& image);

// Height × whole bytes per row; the caller has checked the size limits.
std::int64_t unfilteredLength(const InlineImage& image, int components) noexcept;

}  // namespace qw::contentsyntax
