// The lexer and object parser: a position in a PDFBytes with a nesting depth.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFObj.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

// Byte classes shared by every scanner of the reader.
namespace pdfchar {
// Byte classes, looked up inline: the lexers ask for every byte they read.
enum : std::uint8_t { kSpaceClass = 1, kDelimiterClass = 2 };
constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> t {};
    for (int c : { 0, 9, 10, 12, 13, 32 })
        t[static_cast<std::size_t>(c)] = kSpaceClass;
    for (char c : { '%', '(', ')', '/', '<', '>', '[', ']', '{', '}' })
        t[static_cast<unsigned char>(c)] = kDelimiterClass;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

// NUL TAB LF FF CR SPACE (not VT)
inline bool isSpace(std::uint8_t c) noexcept
{
    return kClasses[c] == kSpaceClass;
}
// % ( ) / < > [ ] { }
inline bool isDelimiter(std::uint8_t c) noexcept
{
    return kClasses[c] == kDelimiterClass;
}
inline bool isDigit(std::uint8_t c) noexcept
{
    return c >= '0' && c <= '9';
}
inline bool isRegular(std::uint8_t c) noexcept
{
    return !isSpace(c) && !isDelimiter(c);
}
// The value of a hexadecimal digit of either case, or -1.
inline int hexValue(std::uint8_t c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace pdfchar

// A value owned by one caller at a time. None of the operations reads past `bytes().count()`.
// Parse errors throw PDFError::damaged, nesting past kMaxDepth PDFError::partTooLarge; both leave
// the position wherever scanning stopped.
class PDFCursor {
public:
    // At most this many parseObject calls may be in progress: bounds recursion on hostile input.
    static constexpr int kMaxDepth = 119;
    // Integers of more digits are never offsets, object numbers or generations.
    static constexpr int kMaxDigits = 15;

    explicit PDFCursor(PDFBytes bytes, std::int64_t position = 0, int depth = 0);

    const PDFBytes& bytes() const noexcept { return m_bytes; }
    std::int64_t position = 0;  // offset of the next byte to read
    int depth = 0;  // parseObject calls in progress

    bool atEnd() const noexcept { return position >= m_count; }
    // The byte at the position (only when not at the end).
    std::uint8_t peek() const noexcept { return m_base[position]; }

    // Skips white space and comments.
    void skipSpace() noexcept;
    // Skips white space only (comments stay).
    void skipWhiteOnly() noexcept;
    // One value after white space and comments; the position ends just after it.
    PDFObj parseObject();
    // The dictionary whose "<<" starts at the position.
    PDFObj parseDictionary();
    // 1 to 15 digits at the position itself, followed by the end or a non-digit; none (position
    // unchanged) when there is no digit or a 16th follows.
    std::optional<std::int64_t> readInteger() noexcept;
    // Skips white space and comments, then steps past `keyword` when its bytes stand there.
    bool expect(std::string_view keyword) noexcept;

private:
    std::int64_t tokenEnd(std::int64_t from) const noexcept;
    bool tryReference(std::int64_t tokenFrom, std::int64_t tokenTo, PDFObj& out);
    // The kinds of object parseObject hands on, each starting at its opening byte; called only
    // from parseObject, whose depth count covers them.
    PDFObj parseLiteralString();
    PDFObj parseHexString();
    PDFObj parseArray();

    PDFBytes m_bytes;
    const std::uint8_t* m_base;
    std::int64_t m_count;
};

}  // namespace qw
