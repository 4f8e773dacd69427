/*
 * Turns the bytes of a PDF text string into UTF-8. The entry point looks at the leading bytes for
 * a mark and hands what follows it to a UTF-16 or a UTF-8 reader; without a mark, each byte goes
 * through a 256-entry table built at compile time. The UTF-16 and table paths encode every
 * character anew, while the UTF-8 path copies well-formed sequences as they stand and encodes only
 * replacements. Every path stops at the caller's limit of code points, and nothing is kept between
 * calls.
 */
#include "platform/qpdf/PDFTextString.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qw::PDFTextString {

namespace {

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
    // Fills 0x80 to 0xA0. The 0 at index 31 lands on 0x9F, which therefore reads as itself, and
    // the last entry puts the euro sign at 0xA0.
    for (int i = 0; i < 33; ++i)
        t[0x80 + i] = high[i];
    return t;
}
constexpr std::array<char32_t, 256> kDocEncoding = makeDocEncoding();

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate and doesn't check it; the callers see
// to that. 0x20AC takes the three-byte branch and gives E2 82 AC.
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

// Room for the text without trusting a long string: at most four bytes per code point given.
std::string reserved(std::size_t bytes, std::size_t maxCodePoints)
{
    std::string out;
    // The product is formed only when the limit is below the byte count, so kWhole is never
    // multiplied and can't overflow. 1000 bytes cut at 10 code points reserve 40.
    out.reserve(maxCodePoints < bytes ? std::min(bytes, maxCodePoints * 4) : bytes);
    return out;
}

std::string decodeUtf16(std::span<const std::uint8_t> b, bool bigEndian, std::size_t max)
{
    if (b.size() % 2 != 0)
        return {};
    std::string out = reserved(b.size(), max);
    std::size_t count = 0;
    for (std::size_t i = 0; i < b.size() && count < max; i += 2, ++count) {
        auto unit = [&](std::size_t at) -> char32_t {
            return bigEndian ? (char32_t(b[at]) << 8 | b[at + 1])
                             : (char32_t(b[at + 1]) << 8 | b[at]);
        };
        char32_t u = unit(i);
        // A high surrogate needs a low one right after it. D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. The extra step of i skips the second unit, so the pair counts once
        // against the limit.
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

// Each maximal ill-formed subpart becomes one U+FFFD, as Unicode recommends.
std::string utf8Repaired(std::string_view s, std::size_t max)
{
    std::string out = reserved(s.size(), max);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (std::size_t count = 0; i < n && count < max; ++count) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, F5 and above would pass U+10FFFF, and 80 to
        // BF can't start a sequence: all of these fall to the last branch, one replacement for
        // each byte.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            // Only the second byte has a narrowed range: after E0 or F0 it shuts out overlong
            // forms, after ED surrogates, after F4 values past U+10FFFF.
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
            appendUtf8(out, kReplacement);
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
            appendUtf8(out, kReplacement);
        // The byte that broke a sequence isn't consumed, so it is read afresh as a possible start:
        // E2 82 41 gives one U+FFFD and then "A". j is at least i + 1, so the loop moves on each
        // time.
        i = j;
    }
    return out;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> mark)
{
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

}  // namespace

std::string decode(std::span<const std::uint8_t> bytes, std::size_t maxCodePoints)
{
    static constexpr std::uint8_t kUtf16BE[] = { 0xFE, 0xFF };
    static constexpr std::uint8_t kUtf16LE[] = { 0xFF, 0xFE };
    static constexpr std::uint8_t kUtf8[] = { 0xEF, 0xBB, 0xBF };
    if (startsWith(bytes, kUtf16BE))
        return decodeUtf16(bytes.subspan(2), true, maxCodePoints);
    if (startsWith(bytes, kUtf16LE))
        return decodeUtf16(bytes.subspan(2), false, maxCodePoints);
    if (startsWith(bytes, kUtf8)) {
        const auto rest = bytes.subspan(3);
        return utf8Repaired(
            std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()),
            maxCodePoints);
    }
    // Here one byte is one code point, so the input can be cut before it is converted.
    const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), maxCodePoints));
    std::string out = reserved(kept.size(), maxCodePoints);
    for (std::uint8_t b : kept) {
        const char32_t mapped = kDocEncoding[b];
        appendUtf8(out, mapped ? mapped : char32_t(b));
    }
    return out;
}

}  // namespace qw::PDFTextString
