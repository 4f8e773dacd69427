#include "pdf/reader/PDFStrings.h"

#include "pdf/reader/PDFCursor.h"

#include <array>

namespace qw {

namespace {

using pdfchar::hexValue;

// PDFDocEncoding where it differs from ISO Latin-1; 0 means "same as Latin-1" (undefined codes
// keep their Latin-1 reading so that no byte is lost).
constexpr std::array<char32_t, 256> makeDocEncoding()
{
    std::array<char32_t, 256> t {};
    const char32_t low[8] = { 0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC };
    for (int i = 0; i < 8; ++i)
        t[0x18 + i] = low[i];
    const char32_t high[33] = { 0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
        0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122,
        0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161,
        0x017E, 0, 0x20AC };
    for (int i = 0; i < 33; ++i)
        t[0x80 + i] = high[i];
    return t;
}
constexpr std::array<char32_t, 256> kDocEncoding = makeDocEncoding();

std::string decodeUtf16(std::span<const std::uint8_t> b, bool bigEndian)
{
    if (b.size() % 2 != 0)
        return {};
    std::string out;
    out.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); i += 2) {
        auto unit = [&](std::size_t at) -> char32_t {
            return bigEndian ? (char32_t(b[at]) << 8 | b[at + 1])
                             : (char32_t(b[at + 1]) << 8 | b[at]);
        };
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= b.size())
                return {};
            const char32_t lo = unit(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF)
                return {};
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return {};
        }
        appendUtf8(out, u);
    }
    return out;
}

}  // namespace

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

std::string utf8Repaired(std::string_view s)
{
    // Each maximal ill-formed subpart becomes one U+FFFD, as Unicode recommends.
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            appendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const unsigned char d = p[j];
            const unsigned char l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
            if (d < l || d > h)
                break;
            ++j;
            ++got;
        }
        if (got == need)
            out.append(s.substr(i, j - i));
        else
            appendUtf8(out, 0xFFFD);
        i = j;
    }
    return out;
}

std::string decodeName(std::string_view body)
{
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        auto c = static_cast<unsigned char>(body[i]);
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
        case '\n':
            break;
        case '\r':
            if (i + 1 < n && body[i + 1] == '\n')
                ++i;
            break;
        default:
            if (e >= '0' && e <= '7') {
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

std::string decodeTextString(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t kUtf16BE[] = { 0xFE, 0xFF };
    static constexpr std::uint8_t kUtf16LE[] = { 0xFF, 0xFE };
    static constexpr std::uint8_t kUtf8[] = { 0xEF, 0xBB, 0xBF };
    if (bytesEqual(kUtf16BE, bytes))
        return decodeUtf16(bytes.subspan(2), true);
    if (bytesEqual(kUtf16LE, bytes))
        return decodeUtf16(bytes.subspan(2), false);
    if (bytesEqual(kUtf8, bytes)) {
        const auto rest = bytes.subspan(3);
        return utf8Repaired(
            std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    }
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        const char32_t mapped = kDocEncoding[b];
        appendUtf8(out, mapped ? mapped : char32_t(b));
    }
    return out;
}

}  // namespace qw
