/*
 * Turns the raw bodies of name, literal string and hex string tokens into text or bytes, and
 * writes code points as UTF-8. The decoders work on a view without the token's delimiters and keep
 * no state between calls; the overloads taking a PDFBytes range only cut that view and pass it on.
 * A malformed escape is no error here: its characters are kept, so callers get a result for a
 * damaged body too.
 */
#include "pdf/reader/PDFStrings.h"

#include "pdf/reader/PDFCursor.h"

namespace qw {

namespace {

using pdfchar::hexValue;

}  // namespace

// The size of the code point picks one to four bytes: the lead byte takes the top bits, each later
// byte six more under the mark 0x80. For 0xE9 the second branch gives 0xC0 | 3 = 0xC3, then 0x80 |
// 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string decodeName(std::string_view body)
{
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        auto c = static_cast<unsigned char>(body[i]);
        // An escape counts only when two hex digits follow: A#42 gives AB, while the # in A#4 or
        // A#zz stays an ordinary character.
        if (c == '#' && i + 2 < body.size()) {
            const int h = hexValue(static_cast<unsigned char>(body[i + 1]));
            const int l = hexValue(static_cast<unsigned char>(body[i + 2]));
            if (h >= 0 && l >= 0) {
                c = static_cast<unsigned char>(h * 16 + l);
                i += 2;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string decodeName(const PDFBytes& bytes, std::int64_t from, std::int64_t to)
{
    return decodeName(bytes.view(from, to));
}

Bytes decodeLiteralString(std::string_view body)
{
    Bytes out;
    out.reserve(body.size());
    const std::size_t n = body.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        // A backslash as the very last byte has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= n) {
            out.push_back(c);
            continue;
        }
        const auto e = static_cast<unsigned char>(body[++i]);
        switch (e) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'b':
            out.push_back(8);
            break;
        case 'f':
            out.push_back(12);
            break;
        // An escaped line end joins two lines and adds no byte; CR LF counts as one line end.
        case '\n':
            break;
        case '\r':
            if (i + 1 < n && body[i + 1] == '\n')
                ++i;
            break;
        default:
            if (e >= '0' && e <= '7') {
                // Takes one to three octal digits: 101 gives 65, and 53 followed by x stops at 43.
                // Three digits can reach 511, so only the low byte is kept: 501 is 321, stored as
                // 65.
                unsigned value = e - '0';
                for (int k = 0; k < 2 && i + 1 < n && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
                    value = value * 8 + static_cast<unsigned>(body[++i] - '0');
                out.push_back(static_cast<std::uint8_t>(value & 0xFF));
            } else {
                out.push_back(e);
            }
        }
    }
    return out;
}

Bytes decodeLiteralString(const PDFBytes& bytes, std::int64_t from, std::int64_t to)
{
    return decodeLiteralString(bytes.view(from, to));
}

Bytes decodeHexString(std::string_view body)
{
    Bytes out;
    out.reserve(body.size() / 2 + 1);
    int high = -1;
    for (char ch : body) {
        const int v = hexValue(static_cast<unsigned char>(ch));
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // For the body 417 the pair 41 is already out, and the lone 7 becomes 0x70.
    if (high >= 0)
        out.push_back(static_cast<std::uint8_t>(high * 16));
    return out;
}

Bytes decodeHexString(const PDFBytes& bytes, std::int64_t from, std::int64_t to)
{
    return decodeHexString(bytes.view(from, to));
}

bool bytesEqual(std::span<const std::uint8_t> prefix, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (prefix[i] != bytes[i])
            return false;
    }
    return true;
}

}  // namespace qw
