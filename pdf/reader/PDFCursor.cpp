/*
 * Turns bytes into PDF objects by recursive descent. parseObject skips space, looks at one byte
 * and hands on to the parser for that kind; arrays and dictionaries call it again for what they
 * contain. Names, numbers, strings and keywords become raw objects that record their byte range,
 * undecoded, while references are recognised here by looking ahead. The position is the state all
 * these steps share, and each parser leaves it just past what it consumed.
 */
#include "pdf/reader/PDFCursor.h"

#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFStrings.h"

#include <array>
#include <cstring>
#include <unordered_set>

namespace qw {

using pdfchar::isDigit;
using pdfchar::isRegular;
using pdfchar::isSpace;

namespace {

// Restores the cursor's depth on every exit from parseObject.
struct DepthGuard {
    int& depth;
    int saved;
    explicit DepthGuard(int& d)
        : depth(d)
        , saved(d)
    {
    }
    // Puts back the saved value rather than subtracting one, so the depth is right after an
    // exception too.
    ~DepthGuard() { depth = saved; }
};

}  // namespace

PDFCursor::PDFCursor(PDFBytes bytes, std::int64_t position, int depth)
    : position(position)
    , depth(depth)
    , m_bytes(std::move(bytes))
    , m_base(m_bytes.base())
    , m_count(m_bytes.count())
{
}

void PDFCursor::skipSpace() noexcept
{
    while (position < m_count) {
        const std::uint8_t c = m_base[position];
        if (isSpace(c)) {
            ++position;
        } else if (c == '%') {
            // Stops on the line end, which the outer loop then skips as white space. A comment
            // that runs to the end of the data is fine.
            while (position < m_count && m_base[position] != '\n' && m_base[position] != '\r')
                ++position;
        } else {
            return;
        }
    }
}

void PDFCursor::skipWhiteOnly() noexcept
{
    while (position < m_count && isSpace(m_base[position]))
        ++position;
}

std::optional<std::int64_t> PDFCursor::readInteger() noexcept
{
    std::int64_t at = position;
    std::int64_t value = 0;
    int digits = 0;
    while (at < m_count && isDigit(m_base[at])) {
        // Tested before the digit is added, so the value stays at or below 999,999,999,999,999 and
        // can't overflow. The position moves only on success.
        if (digits == kMaxDigits)
            return std::nullopt;
        value = value * 10 + (m_base[at] - '0');
        ++digits;
        ++at;
    }
    if (digits == 0)
        return std::nullopt;
    position = at;
    return value;
}

bool PDFCursor::expect(std::string_view keyword) noexcept
{
    // This skip isn't undone when the keyword is missing: the position then stands at the next
    // token.
    skipSpace();
    if (!m_bytes.matches(keyword, position))
        return false;
    position += static_cast<std::int64_t>(keyword.size());
    return true;
}

std::int64_t PDFCursor::tokenEnd(std::int64_t from) const noexcept
{
    while (from < m_count && isRegular(m_base[from]))
        ++from;
    return from;
}

// Looks ahead for "num gen R" once a number token has been read. On failure the position is put
// back, so the caller can return the number alone: in "[12 0 5]" the 12, the 0 and the 5 each
// become a raw value.
bool PDFCursor::tryReference(std::int64_t tokenFrom, std::int64_t tokenTo, PDFObj& out)
{
    // The whole token is 1 to 15 digits (the object number).
    const std::int64_t len = tokenTo - tokenFrom;
    if (len < 1 || len > kMaxDigits)
        return false;
    std::int64_t num = 0;
    for (std::int64_t i = tokenFrom; i < tokenTo; ++i) {
        if (!isDigit(m_base[i]))
            return false;
        num = num * 10 + (m_base[i] - '0');
    }
    const std::int64_t saved = position;
    position = tokenTo;
    skipSpace();
    if (atEnd()) {
        position = saved;
        return false;
    }
    // The generation: 1 to 15 digits, followed by some byte that is not a digit.
    std::int64_t at = position;
    std::int64_t gen = 0;
    // Reads up to 16 digits, one more than allowed, so that an overlong generation is noticed
    // below. Sixteen digits still fit in 64 bits.
    while (at < m_count && isDigit(m_base[at]) && at - position < kMaxDigits + 1) {
        gen = gen * 10 + (m_base[at] - '0');
        ++at;
    }
    const std::int64_t genDigits = at - position;
    if (genDigits < 1 || genDigits > kMaxDigits || at >= m_count || isDigit(m_base[at])) {
        position = saved;
        return false;
    }
    position = at;
    skipSpace();
    // The R must stand alone. In "1 0 0 RG" the token at "0 0 RG" is no reference, because G is a
    // regular character.
    if (atEnd() || m_base[position] != 'R'
        || (position + 1 < m_count && isRegular(m_base[position + 1]))) {
        position = saved;
        return false;
    }
    position += 1;
    out = PDFObj::ref(num, gen);
    return true;
}

PDFObj PDFCursor::parseObject()
{
    skipSpace();
    if (atEnd())
        throw PDFError::damaged("the file ends inside an object");
    // Made before the increment, so it saves the caller's depth and restores it even when the
    // limit below throws.
    DepthGuard guard(depth);
    if (++depth > kMaxDepth)
        throw PDFError::partTooLarge("objects nested too deep");

    const std::uint8_t first = m_base[position];
    switch (first) {
    case ')':
    case '>':
    case ']':
    case '{':
    case '}':
        throw PDFError::damaged("an unexpected character");
    case '(':
        return parseLiteralString();
    case '/': {
        const std::int64_t start = position;
        // The slash is a delimiter, so the scan starts after it. A lone slash gives a one-byte
        // token, the empty name.
        position = tokenEnd(position + 1);
        return PDFObj::raw(m_bytes, start, position);
    }
    case '<':
        if (position + 1 < m_count && m_base[position + 1] == '<')
            return parseDictionary();
        return parseHexString();
    case '[':
        return parseArray();
    default: {
        const std::int64_t start = position;
        const std::int64_t end = tokenEnd(position);
        // The position must be at the token's end before tryReference runs, as that is what it
        // restores on failure. White space and delimiters were dealt with above, so the token has
        // at least one byte and the cursor advances.
        position = end;
        if (isDigit(first)) {
            PDFObj ref = PDFObj::ref(0, 0);
            if (tryReference(start, end, ref))
                return ref;
        }
        return PDFObj::raw(m_bytes, start, end);
    }
    }
}

PDFObj PDFCursor::parseLiteralString()
{
    const std::int64_t start = position;
    int nest = 0;
    std::int64_t at = position;
    while (at < m_count) {
        const std::uint8_t byte = m_base[at];
        if (byte == '\\') {
            // A backslash hides the next byte, so an escaped parenthesis doesn't change the
            // nesting. This may step one past the end, which the loop test catches. In "(a(b)\))"
            // the string ends at the last parenthesis.
            at += 2;
            continue;
        }
        if (byte == '(') {
            ++nest;
        } else if (byte == ')') {
            if (--nest == 0) {
                position = at + 1;
                return PDFObj::raw(m_bytes, start, position);
            }
        }
        ++at;
    }
    position = m_count;
    throw PDFError::damaged("an unfinished string");
}

PDFObj PDFCursor::parseHexString()
{
    const std::int64_t start = position;
    if (position + 1 >= m_count)
        throw PDFError::damaged("an unfinished string");
    // Only the closing bracket is looked for. The digits between aren't checked here, and the raw
    // object includes both brackets.
    const void* close
        = std::memchr(m_base + position + 1, '>', static_cast<std::size_t>(m_count - position - 1));
    if (!close) {
        position = m_count;
        throw PDFError::damaged("an unfinished string");
    }
    position = static_cast<const std::uint8_t*>(close) - m_base + 1;
    return PDFObj::raw(m_bytes, start, position);
}

PDFObj PDFCursor::parseArray()
{
    ++position;
    std::vector<PDFObj> elements;
    for (;;) {
        skipSpace();
        if (atEnd())
            throw PDFError::damaged("an unfinished array");
        if (m_base[position] == ']') {
            ++position;
            return PDFObj::array(std::move(elements));
        }
        // An element may be of any kind, so "[1 0 R 7]" gives two elements, a reference and a
        // number. A stray closing character makes this call throw.
        elements.push_back(parseObject());
    }
}

PDFObj PDFCursor::parseDictionary()
{
    position += 2;
    skipSpace();
    PDFDict dict;
    // Keys seen so far; small dictionaries are searched linearly instead.
    constexpr std::size_t kLinearKeys = 16;
    std::unordered_set<std::string> seen;
    while (position < m_count) {
        const std::uint8_t c = m_base[position];
        if (c != '/') {
            if (c == '>' && position + 1 < m_count && m_base[position + 1] == '>') {
                position += 2;
                return PDFObj::dict(std::move(dict));
            }
            throw PDFError::damaged("a dictionary key that isn't a name");
        }
        PDFObj key = parseObject();
        skipSpace();
        // Caught here so that the error names the missing value; parseObject would report only an
        // unexpected character.
        if (m_bytes.matches(">>", position))
            throw PDFError::damaged("a dictionary key without a value");
        PDFObj value = parseObject();
        // The name is decoded without its slash, and duplicates are judged by the decoded form,
        // not by the bytes as written.
        std::string name = decodeName(m_bytes, key.from() + 1, key.to());

        const PDFObj* held = nullptr;
        if (dict.entries.size() < kLinearKeys) {
            held = dict.find(name);
        } else {
            // Filled once, when the 17th key arrives, with the 16 already stored. From then on a
            // failed insert means the key is a duplicate, and only then is the linear search
            // needed.
            if (seen.empty()) {
                for (const auto& e : dict.entries)
                    seen.insert(e.key);
            }
            if (!seen.insert(name).second)
                held = dict.find(name);
        }
        if (!held) {
            // A repeated key with the same value is accepted and the first entry kept: "/A 1 /A 1"
            // gives one entry, "/A 1 /A 2" is an error because either value could be meant.
            dict.entries.push_back({ std::move(name), std::move(key), std::move(value) });
        } else if (!held->isSame(value)) {
            throw PDFError::damaged("a dictionary has " + name + " twice");
        }
        skipSpace();
    }
    throw PDFError::damaged("an unfinished dictionary");
}

}  // namespace qw
