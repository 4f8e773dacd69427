/*
 * Answers small questions about raw content-stream bytes: how many operands an operator needs,
 * whether a token is a number, and where an inline image's dictionary and data stop. Nothing is
 * kept between calls except one operator table, built on first use and only read afterwards. For
 * an inline image the order matters: readImageDictionary comes first, then the caller's range
 * checks, then componentsOf and unfilteredLength, whose arithmetic relies on those checks. eiAt
 * and endMarkAt then confirm that EI stands where the data is thought to end.
 */
#include "pdf/reader/ContentSyntax.h"

#include "pdf/reader/PDFError.h"

#include <unordered_map>

namespace qw::contentsyntax {

namespace {

// Shifts each byte in from the right, so "BT" becomes 0x4254 and "b*" becomes 0x622A. The key
// holds four bytes; a longer token would lose its first ones and could collide with another.
constexpr std::uint32_t packOperator(std::string_view token) noexcept
{
    std::uint32_t key = 0;
    for (char c : token)
        key = (key << 8) | static_cast<std::uint8_t>(c);
    return key;
}

const std::unordered_map<std::uint32_t, int>& operatorTable()
{
    // The initializer runs once even when threads race to it, so later calls share the finished
    // map without a lock.
    static const std::unordered_map<std::uint32_t, int> table = [] {
        std::unordered_map<std::uint32_t, int> t;
        // ID and EI are left out, so looking up either finds nothing; BI is the one image operator
        // listed.
        const struct {
            int minimum;
            std::initializer_list<std::string_view> names;
        } groups[] = {
            { 0,
                { "b", "B", "b*", "B*", "BI", "BT", "BX", "EMC", "ET", "EX", "f", "F", "f*", "h",
                    "n", "q", "Q", "s", "S", "T*", "W", "W*" } },
            { 1,
                { "BMC", "CS", "cs", "Do", "G", "g", "gs", "i", "j", "J", "M", "MP", "ri", "sh",
                    "Tc", "Tj", "TJ", "TL", "Tr", "Ts", "Tw", "Tz", "w", "'" } },
            { 2, { "BDC", "d", "d0", "DP", "l", "m", "Td", "TD", "Tf" } },
            { 3, { "RG", "rg", "\"" } },
            { 4, { "K", "k", "re", "v", "y" } },
            { 6, { "c", "cm", "d1", "Tm" } },
            { -1, { "SC", "sc", "SCN", "scn" } },
        };
        for (const auto& g : groups)
            for (std::string_view name : g.names)
                t.emplace(packOperator(name), g.minimum);
        return t;
    }();
    return table;
}

}  // namespace

std::optional<int> operatorMinimum(std::string_view token) noexcept
{
    if (token.empty() || token.size() > 3)
        return std::nullopt;
    const auto& table = operatorTable();
    const auto found = table.find(packOperator(token));
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

bool isNumberByte(std::uint8_t c) noexcept
{
    return pdfchar::isDigit(c) || c == '+' || c == '-' || c == '.';
}

bool isNumberToken(std::string_view token) noexcept
{
    // "+-" fails for want of a digit, a lone "-" passes by its length, and "1-2" passes because
    // the places of signs and points are not checked.
    bool digit = false;
    for (char c : token) {
        if (!isNumberByte(static_cast<std::uint8_t>(c)))
            return false;
        digit = digit || pdfchar::isDigit(static_cast<std::uint8_t>(c));
    }
    return !token.empty() && (digit || token.size() == 1);
}

bool looksLikeText(const PDFBytes& bytes, std::int64_t at) noexcept
{
    // The window shrinks near the end of the bytes. An empty window gives true, so an EI that
    // closes the content still qualifies.
    const std::int64_t end = std::min(bytes.count(), at + kTextLookahead);
    for (std::int64_t i = at; i < end; ++i) {
        const std::uint8_t c = bytes[i];
        const bool printable = c >= 32 && c <= 126;
        if (!printable && (c == 0 || !pdfchar::isSpace(c)))
            return false;
    }
    return true;
}

bool eiAt(const PDFBytes& bytes, std::int64_t at) noexcept
{
    if (!bytes.matches("EI", at))
        return false;
    const std::int64_t after = at + 2;
    // The end test comes first, so the byte after EI is read only when there is one.
    return after >= bytes.count() || !pdfchar::isRegular(bytes[after]);
}

std::optional<std::int64_t> endMarkAt(const PDFBytes& bytes, std::int64_t at) noexcept
{
    while (at < bytes.count() && pdfchar::isSpace(bytes[at]))
        ++at;
    if (!eiAt(bytes, at))
        return std::nullopt;
    return at + 2;
}

bool readImageDictionary(PDFCursor& cursor, InlineImage& image)
{
    const PDFBytes& bytes = cursor.bytes();
    try {
        for (;;) {
            cursor.skipSpace();
            if (cursor.atEnd())
                return false;
            // Tested before a key is parsed, since ID stands where a key would. The cursor stays
            // on the I; the caller steps over both letters.
            if (bytes.matches("ID", cursor.position))
                return true;
            const PDFObj key = cursor.parseObject();
            const auto name = key.name();
            if (!name)
                return false;
            PDFObj value = cursor.parseObject();
            const std::string& k = *name;
            if (k == "W" || k == "Width") {
                image.width = value.integer().value_or(0);
            } else if (k == "H" || k == "Height") {
                image.height = value.integer().value_or(0);
            } else if (k == "BPC" || k == "BitsPerComponent") {
                const auto bits = value.integer();
                image.bitsPerComponent = bits.value_or(1);
                image.bitsNotInteger = !bits;
            } else if (k == "F" || k == "Filter") {
                // A repeated key replaces the earlier filter. Of an array just the first element
                // counts: it is the outermost encoding, and so the one whose end mark closes the
                // data.
                image.filter.clear();
                if (const auto* elements = value.asArray()) {
                    image.hasFilter = !elements->empty();
                    if (!elements->empty())
                        image.filter = elements->front().name().value_or("");
                } else {
                    image.hasFilter = true;
                    image.filter = value.name().value_or("");
                }
            } else if (k == "DP" || k == "DecodeParms") {
                if (const auto* elements = value.asArray())
                    image.decodeParms = elements->empty()
                        ? std::nullopt
                        : std::optional<PDFObj>(elements->front());
                else
                    image.decodeParms = value;
            } else if (k == "IM" || k == "ImageMask") {
                // Any value but the bare word true turns the mask off, even after an earlier true.
                image.imageMask = value.isRaw() && value.token() == "true";
            } else if (k == "CS" || k == "ColorSpace") {
                image.colorSpace = value;
                image.colorSpaceValues.push_back(value);
            }
        }
    } catch (const PDFError&) {
        return false;
    }
}

int componentsOf(const InlineImage& image)
{
    if (image.imageMask)
        return 1;
    if (!image.colorSpace)
        return 0;
    std::optional<std::string> name = image.colorSpace->name();
    // [/Indexed /DeviceRGB ...] is judged by Indexed and gives 1, since each pixel is one index
    // and not three samples.
    if (const auto* elements = image.colorSpace->asArray(); elements && !elements->empty())
        name = elements->front().name();
    if (!name)
        return 0;
    if (*name == "G" || *name == "DeviceGray" || *name == "I" || *name == "Indexed")
        return 1;
    if (*name == "RGB" || *name == "DeviceRGB")
        return 3;
    if (*name == "CMYK" || *name == "DeviceCMYK")
        return 4;
    return 0;
}

std::int64_t unfilteredLength(const InlineImage& image, int components) noexcept
{
    // Rows are padded to whole bytes: width 10 with one 1-bit component takes (10 + 7) / 8 = 2
    // bytes, so three rows take 6. With sides up to kMaxImageSide, 4 components and 16 bits, the
    // result stays below 2^43.
    const std::int64_t bits = image.imageMask ? 1 : image.bitsPerComponent;
    return image.height * ((image.width * components * bits + 7) / 8);
}

}  // namespace qw::contentsyntax
