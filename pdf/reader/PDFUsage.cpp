/*
 * Walks a content stream token by token, holding name operands until an operator shows which
 * resource category they belong to, and files them in the PDFUsage the caller passed. Names before
 * an unknown operator go into the set that counts for every category, so doubt keeps a resource
 * rather than dropping it. Inline images need their own step, since their binary data can't be
 * read as tokens. When the scan returns false, scanNames can collect the name tokens of the same
 * bytes without parsing, and uses then answers from both sets.
 */
#include "pdf/reader/PDFUsage.h"

#include "pdf/reader/ContentSyntax.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFStrings.h"

namespace qw {

namespace cs = contentsyntax;

const std::vector<std::string>& PDFUsage::categories()
{
    static const std::vector<std::string> list
        = { "Font", "XObject", "ExtGState", "ColorSpace", "Pattern", "Shading", "Properties" };
    return list;
}

const std::set<std::string>& PDFUsage::defaultSpaces()
{
    static const std::set<std::string> set = { "DefaultGray", "DefaultRGB", "DefaultCMYK" };
    return set;
}

const std::set<std::string>& PDFUsage::spaceFamilies()
{
    static const std::set<std::string> set
        = { "DeviceGray", "DeviceRGB", "DeviceCMYK", "G", "RGB", "CMYK", "I", "Indexed", "Pattern",
              "CalGray", "CalRGB", "Lab", "ICCBased", "Separation", "DeviceN" };
    return set;
}

void PDFUsage::add(const std::string& category, const std::string& name)
{
    names[category].insert(name);
}

bool PDFUsage::uses(const std::string& category, const std::string& name) const
{
    // A name in the catch-all set is used whatever the category, so the category's own set needn't
    // be looked up.
    if (any.count(name))
        return true;
    const auto found = names.find(category);
    return found != names.end() && found->second.count(name);
}

namespace {

// One pass over one stream. Doubt has two grades: m_result turns false and the scan goes on, so
// later names are still recorded, while m_failed or a false return from run stops it there.
class Scanner {
public:
    Scanner(PDFUsage& usage, const PDFBytes& bytes)
        : m_usage(usage)
        , m_bytes(bytes)
        , m_cursor(bytes)
    {
        // One more than the limit, because run adds a name first and checks the count afterwards.
        m_names.reserve(PDFUsage::kMaxNames + 1);
    }

    bool run();

private:
    // The operator in a token: a number run into it (before or after) is dropped, and the scan
    // no longer counts as read without doubt.
    std::string_view operatorIn(std::string_view token);
    void applyOperator(std::string_view op, bool lastWasName);
    bool skipInlineImage();
    void addColorSpace(const std::string& name)
    {
        if (!PDFUsage::spaceFamilies().count(name))
            m_usage.add("ColorSpace", name);
    }

    PDFUsage& m_usage;
    const PDFBytes& m_bytes;
    PDFCursor m_cursor;
    std::vector<std::string> m_names;  // name operands since the last operator
    bool m_result = true;
    bool m_failed = false;  // an inline image that can't be skipped ends the scan
};

bool Scanner::run()
{
    // A reference into the cursor, so the bytes stepped over by hand here and the objects parsed
    // by the cursor move the same position.
    std::int64_t& position = m_cursor.position;
    const std::int64_t count = m_bytes.count();
    bool lastWasName = false;
    try {
        for (;;) {
            m_cursor.skipSpace();
            if (position >= count)
                return m_result;
            const std::uint8_t first = m_bytes[position];
            // Strings, arrays and dictionaries are parsed whole, so names inside them are not
            // taken for operands. Clearing lastWasName lets applyOperator see that the final
            // operand was not a name.
            if (first == '(' || first == '<' || first == '[') {
                m_cursor.parseObject();
                lastWasName = false;
            } else if (first == ')' || first == '>' || first == ']' || first == '{'
                || first == '}') {
                // A closing mark or brace with nothing open is stepped over by one byte; the names
                // held so far stay for the next operator.
                m_result = false;
                ++position;
                continue;
            } else if (first == '/') {
                const auto name = m_cursor.parseObject().name();
                if (!name)
                    return false;
                m_names.push_back(*name);
                lastWasName = true;
            } else {
                const std::int64_t start = position;
                while (position < count && pdfchar::isRegular(m_bytes[position]))
                    ++position;
                const std::string_view token = m_bytes.view(start, position);
                const bool wasName = lastWasName;
                lastWasName = false;
                // Numbers and the words true, false and null are operands: they leave m_names as
                // it is, but the last operand is no longer a name.
                if (cs::isNumberToken(token))
                    continue;
                const std::string_view op = operatorIn(token);
                if (op == "true" || op == "false" || op == "null")
                    continue;
                applyOperator(op, wasName);
                if (m_failed)
                    return false;
                m_names.clear();
                continue;
            }
            if (m_names.size() > PDFUsage::kMaxNames)
                return false;
        }
    } catch (const PDFError&) {
        return false;
    }
}

std::string_view Scanner::operatorIn(std::string_view token)
{
    if (cs::isNumberByte(static_cast<std::uint8_t>(token.front()))) {
        m_result = false;
        std::size_t lead = 0;
        while (lead < token.size() && cs::isNumberByte(static_cast<std::uint8_t>(token[lead])))
            ++lead;
        return token.substr(lead);
    }
    // Known operators are tested before any cutting, so one with a digit in its name, such as d0,
    // stays whole. In an unknown token the part before the first number byte is taken.
    if (!cs::operatorMinimum(token)) {
        for (std::size_t i = 1; i < token.size(); ++i) {
            if (cs::isNumberByte(static_cast<std::uint8_t>(token[i]))) {
                m_result = false;
                return token.substr(0, i);
            }
        }
    }
    return token;
}

void Scanner::applyOperator(std::string_view op, bool lastWasName)
{
    if (op == "BI") {
        m_failed = !skipInlineImage();
        return;
    }
    // An unknown operator gives no category, so the names before it count as used in all of them.
    if (!cs::operatorMinimum(op)) {
        m_usage.any.insert(m_names.begin(), m_names.end());
        return;
    }
    if (m_names.empty())
        return;
    const std::string& last = m_names.back();
    if (op == "Tf") {
        m_usage.add("Font", last);
    } else if (op == "Do") {
        m_usage.add("XObject", last);
    } else if (op == "gs") {
        m_usage.add("ExtGState", last);
    } else if (op == "cs" || op == "CS") {
        // Pattern is the one family name that is still recorded here; addColorSpace leaves it out.
        if (!PDFUsage::spaceFamilies().count(last) || last == "Pattern")
            m_usage.add("ColorSpace", last);
    } else if (op == "scn" || op == "SCN") {
        // A pattern name must be the final operand: /P1 scn records P1, while an scn that ends in
        // a number sets only colour components.
        if (lastWasName)
            m_usage.add("Pattern", last);
    } else if (op == "sh") {
        m_usage.add("Shading", last);
    } else if (op == "BDC" || op == "DP") {
        // With /OC /MC0 BDC the last name, MC0, is a Properties resource. With /Span and an inline
        // dictionary the last name is only the tag, and lastWasName is false, so nothing is
        // recorded.
        if (lastWasName)
            m_usage.add("Properties", last);
    }
}

// Called with the cursor just past BI; on success it stands just past EI. Colour space names are
// recorded before the size checks, so they stay even when the image is refused.
bool Scanner::skipInlineImage()
{
    cs::InlineImage image;
    if (!cs::readImageDictionary(m_cursor, image))
        return false;
    for (const PDFObj& value : image.colorSpaceValues) {
        if (const auto name = value.name()) {
            addColorSpace(*name);
        } else if (const auto* elements = value.asArray()) {
            for (const PDFObj& element : *elements)
                if (const auto name = element.name())
                    addColorSpace(*name);
        }
    }
    const std::int64_t n = m_bytes.count();
    std::int64_t p = m_cursor.position + 2;  // past ID
    // Exactly one white byte separates ID from the data; a second one would already be image data.
    if (p >= n || !pdfchar::isSpace(m_bytes[p]))
        return false;
    ++p;
    // Unlike the strict walk, the scan reads a bit depth that is not an integer as 0: refused.
    const std::int64_t bits = image.bitsNotInteger ? 0 : image.bitsPerComponent;
    if (image.width < 1 || image.width > cs::kMaxImageSide || image.height < 1
        || image.height > cs::kMaxImageSide || bits < 1 || bits > 16)
        return false;

    // Zero means the length can't be worked out, either because the data is filtered or because
    // the number of components isn't known; the end is then searched for.
    const int components = image.hasFilter ? 0 : cs::componentsOf(image);
    if (components > 0) {
        const std::int64_t length = cs::unfilteredLength(image, components);
        // Compared with the bytes left, so that p + length stays inside the stream.
        if (length > n - p)
            return false;
        const auto after = cs::endMarkAt(m_bytes, p + length);
        if (!after || !cs::looksLikeText(m_bytes, *after))
            return false;
        m_cursor.position = *after;
        return true;
    }
    int occurrences = 0;
    std::int64_t from = p;
    while (const auto at = m_bytes.find("EI", from)) {
        if (++occurrences > cs::kMaxEndSearch)
            return false;
        from = *at + 1;
        // Unfiltered data needs white space before EI; filtered data may run right up to it. Since
        // the letters EI can also turn up inside image data, what follows must look like text too.
        const bool before = image.hasFilter || (*at > 0 && pdfchar::isSpace(m_bytes[*at - 1]));
        if (before && cs::eiAt(m_bytes, *at) && cs::looksLikeText(m_bytes, *at + 2)) {
            m_cursor.position = *at + 2;
            return true;
        }
    }
    return false;
}

}  // namespace

// Names are added to what the struct already holds, so scanning several streams with one PDFUsage
// gathers their names together.
bool PDFUsage::scan(const PDFBytes& bytes)
{
    return Scanner(*this, bytes).run();
}

void PDFUsage::scanNames(const PDFBytes& bytes)
{
    const std::int64_t n = bytes.count();
    std::int64_t p = 0;
    while (p < n) {
        if (bytes[p] != '/' || p + 1 >= n) {
            ++p;
            continue;
        }
        const std::int64_t start = p + 1;
        std::int64_t end = start;
        while (end < n && pdfchar::isRegular(bytes[end]))
            ++end;
        const auto length = static_cast<std::size_t>(end - start);
        if (length >= 1 && length <= kMaxNameLength)
            any.insert(decodeName(bytes, start, end));
        // Stopping at the first byte that is not regular lets /A/B yield both A and B.
        p = end;
    }
}

}  // namespace qw
