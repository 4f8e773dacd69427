/*
 * Joins the content parts into one buffer and reads it once from front to back, tracking what
 * stays open and collecting resource names. The loop in run() gathers operands until an operator
 * arrives; applyOperator then checks their number, updates the counters and the caller's
 * DrawingUse, and drops them. BI hands over to skipInlineImage, which measures the image data by
 * its filter or its pixel size and falls back to a search for EI. All steps move the same cursor
 * position, and a false or empty result from any of them ends the walk without an answer.
 */
#include "pdf/reader/ContentWalk.h"

#include "pdf/reader/ContentSyntax.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFObj.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace qw {

namespace cs = contentsyntax;

// For content "Q q q", underflow is 1 and depth is 1, so three Q are written: two q stood before
// the content, one was used up and two were added. Depth is never below minus underflow, so a
// walk's result always yields at least one Q.
std::string ContentNesting::closingText() const
{
    std::string out;
    for (int i = 0; i < marked; ++i)
        out += "EMC\n";
    if (inText)
        out += "ET\n";
    for (int i = 0; i < underflow + depth + 1; ++i)
        out += "Q\n";
    return out;
}

// Colour spaces and shadings have no set of their own and show up only in counts, while fonts
// appear only in their set. Both must therefore be looked at.
bool DrawingUse::hasNames() const
{
    return !xobjects.empty() || !fonts.empty() || !patterns.empty() || !extGStates.empty()
        || !counts.empty();
}

void DrawingUse::countUse(const std::string& category, const std::string& name)
{
    ++counts[category][name];
}

namespace {

// Colour spaces a cs or CS operand can name without a resource.
bool isPlainColorSpace(const std::string& name)
{
    return name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK" || name == "Pattern";
}

// present tells an empty slot from an operand that is not a name. Values other than names are not
// kept, since no operator here needs them.
struct Operand {
    bool present = false;
    bool isName = false;
    std::string name;
};

class Walker {
public:
    Walker(PDFBytes bytes, std::vector<std::int64_t> joints, DrawingUse& use,
        const std::function<void()>& check)
        : m_bytes(std::move(bytes))
        , m_joints(std::move(joints))
        , m_use(use)
        , m_check(check)
        , m_cursor(m_bytes)
    {
    }

    std::optional<ContentNesting> run();

private:
    bool straddles(std::int64_t from, std::int64_t to) const;
    bool skipComment();
    bool applyOperator(std::string_view op);
    bool skipInlineImage();
    std::optional<std::int64_t> measureFiltered(const cs::InlineImage& image, std::int64_t start);
    std::optional<std::int64_t> flateEnd(std::int64_t start);
    std::optional<std::int64_t> lzwEnd(const cs::InlineImage& image, std::int64_t start) const;
    std::optional<std::int64_t> runLengthEnd(std::int64_t start) const;
    bool searchEnd(bool filtered, std::int64_t start);
    void pushOperand(Operand operand);
    void clearOperands();

    // Must stay declared before m_cursor, which is constructed from it.
    PDFBytes m_bytes;
    std::vector<std::int64_t> m_joints;  // ascending
    DrawingUse& m_use;
    const std::function<void()>& m_check;
    PDFCursor m_cursor;

    int m_operands = 0;
    // Two operands are enough: the names that matter come last, or second to last for Tf and BDC.
    Operand m_last, m_beforeLast;
    // q minus Q so far; goes negative when Q leads.
    std::int64_t m_save = 0;
    std::int64_t m_underflow = 0;
    bool m_inText = false;
    std::int64_t m_marked = 0;
    int m_compat = 0;  // BX/EX depth
    // Summed over all Flate images of the walk, so many small images share one limit with a single
    // large one.
    std::int64_t m_inflated = 0;
    bool m_checkThrew = false;  // what the caller's check throws is passed on, never swallowed
};

// True when a joint lies in [from, to). Parts "(a" and "b)" join to "(a\nb)" with the joint at 2,
// and the string covering 0 to 5 straddles it. A token that ends right at the joint does not.
bool Walker::straddles(std::int64_t from, std::int64_t to) const
{
    const auto it = std::lower_bound(m_joints.begin(), m_joints.end(), from);
    return it != m_joints.end() && *it < to;
}

void Walker::pushOperand(Operand operand)
{
    ++m_operands;
    m_beforeLast = std::move(m_last);
    m_last = std::move(operand);
}

void Walker::clearOperands()
{
    m_operands = 0;
    m_last = {};
    m_beforeLast = {};
}

bool Walker::skipComment()
{
    std::int64_t& p = m_cursor.position;
    const std::int64_t n = m_bytes.count();
    // Stops on the line end without consuming it; the main loop then skips it as white space. As a
    // joint is itself an LF, a comment can't run past one.
    while (p < n && m_bytes[p] != '\n' && m_bytes[p] != '\r')
        ++p;
    // A comment that ends at a joint would swallow the next stream's start were the streams
    // joined without a line end, unless that stream starts with one.
    if (p < n && std::binary_search(m_joints.begin(), m_joints.end(), p)) {
        if (p + 1 >= n || (m_bytes[p + 1] != '\n' && m_bytes[p + 1] != '\r'))
            return false;
    }
    return true;
}

std::optional<ContentNesting> Walker::run()
{
    const std::int64_t n = m_bytes.count();
    // An alias of the cursor's position, so parseObject and skipInlineImage move this loop along
    // as well.
    std::int64_t& p = m_cursor.position;
    try {
        while (p < n) {
            const std::uint8_t c = m_bytes[p];
            if (pdfchar::isSpace(c)) {
                ++p;
                continue;
            }
            const std::int64_t start = p;
            if (c == '%') {
                if (!skipComment())
                    return std::nullopt;
                continue;
            }
            if (c == '(' || c == '<' || c == '[') {
                m_cursor.parseObject();
                pushOperand({ true, false, {} });
            } else if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
                return std::nullopt;
            } else if (c == '/') {
                const PDFObj name = m_cursor.parseObject();
                pushOperand({ true, true, name.name().value_or("") });
            } else {
                while (p < n && pdfchar::isRegular(m_bytes[p]))
                    ++p;
                const std::string_view token = m_bytes.view(start, p);
                // A token that starts like a number must be one: "12abc" ends the walk instead of
                // being split into an operand and an operator.
                if (cs::isNumberByte(static_cast<std::uint8_t>(token.front()))) {
                    if (!cs::isNumberToken(token))
                        return std::nullopt;
                    pushOperand({ true, false, {} });
                } else if (token.size() >= 4
                    && (token == "true" || token == "false" || token == "null")) {
                    pushOperand({ true, false, {} });
                } else if (!applyOperator(token)) {
                    return std::nullopt;
                }
            }
            // Measured after the operator has run, so for BI the range covers the whole image up
            // to its EI, and image data split over two parts is refused.
            if (straddles(start, p))
                return std::nullopt;
        }
    } catch (const PDFError& e) {
        // Parse errors become an empty result. A cancellation, or whatever the caller's check
        // threw, has to reach the caller.
        if (e.kind() == PDFError::Kind::cancelled || m_checkThrew)
            throw;
        return std::nullopt;
    }
    ContentNesting result;
    // The casts can't overflow, as applyOperator keeps these counters below kMaxNesting.
    result.underflow = static_cast<int>(m_underflow);
    result.depth = static_cast<int>(m_save);
    result.inText = m_inText;
    result.marked = static_cast<int>(m_marked);
    return result;
}

bool Walker::applyOperator(std::string_view op)
{
    const auto minimum = cs::operatorMinimum(op);
    if (!minimum) {
        // An unknown word with a digit, sign or point, such as "Q1", may be two tokens run
        // together, so the walk gives up. A purely alphabetic one is counted and skipped with its
        // operands.
        if (std::any_of(op.begin(), op.end(),
                [](char ch) { return cs::isNumberByte(static_cast<std::uint8_t>(ch)); }))
            return false;
        if (m_compat == 0)
            ++m_use.unknown;
        clearOperands();
        return true;
    }
    // Only a shortage fails; surplus operands are dropped. The -1 of sc, SC, scn and SCN skips the
    // test.
    if (*minimum > 0 && m_operands < *minimum)
        return false;

    // Points into m_last, so the operands may be cleared only after the branches below are done
    // with it.
    const std::string* name = m_last.present && m_last.isName ? &m_last.name : nullptr;
    bool ok = true;
    if (op == "q") {
        ++m_save;
    } else if (op == "Q") {
        --m_save;
        // Keeps the deepest point reached: "Q Q q" ends with m_save at -1 but an underflow of 2.
        m_underflow = std::max(m_underflow, -m_save);
    } else if (op == "BT") {
        // A BT inside an open text object fails, while a stray ET or EMC is tolerated.
        ok = !m_inText;
        m_inText = true;
    } else if (op == "ET") {
        m_inText = false;
    } else if (op == "BMC") {
        ok = name != nullptr;
        ++m_marked;
    } else if (op == "BDC") {
        // The tag comes before the property operand, so it is the second to last.
        ok = m_beforeLast.present && m_beforeLast.isName;
        ++m_marked;
    } else if (op == "EMC") {
        m_marked = std::max<std::int64_t>(0, m_marked - 1);
    } else if (op == "BX") {
        ++m_compat;
    } else if (op == "EX") {
        m_compat = std::max(0, m_compat - 1);
    } else if (op == "BI") {
        ok = skipInlineImage();
    } else if (op == "Do") {
        if (name) {
            m_use.xobjects.insert(*name);
            m_use.countUse("XObject", *name);
        }
    } else if (op == "Tf") {
        // The font name precedes the size. It is not passed to countUse, so fonts have no use
        // counts.
        if (m_beforeLast.present && m_beforeLast.isName)
            m_use.fonts.insert(m_beforeLast.name);
    } else if (op == "gs") {
        if (name) {
            m_use.extGStates.insert(*name);
            m_use.countUse("ExtGState", *name);
        }
    } else if (op == "cs" || op == "CS") {
        if (name && !isPlainColorSpace(*name))
            m_use.countUse("ColorSpace", *name);
    } else if (op == "scn" || op == "SCN") {
        // A name as last operand means a pattern; plain colour values leave name null and record
        // nothing.
        if (name) {
            m_use.patterns.insert(*name);
            m_use.countUse("Pattern", *name);
        }
    } else if (op == "sh") {
        if (name)
            m_use.countUse("Shading", *name);
    }
    clearOperands();
    if (!ok)
        return false;
    return m_save < contentwalk::kMaxNesting && m_underflow < contentwalk::kMaxNesting
        && m_marked < contentwalk::kMaxNesting;
}

bool Walker::skipInlineImage()
{
    cs::InlineImage image;
    if (!cs::readImageDictionary(m_cursor, image))
        return false;
    std::int64_t p = m_cursor.position + 2;  // past ID
    const std::int64_t n = m_bytes.count();
    if (p >= n || !pdfchar::isSpace(m_bytes[p]))
        return false;
    // Filtered data may follow a CR LF pair. Unfiltered pixels may themselves begin with the byte
    // 10, so there just one white-space byte is taken.
    if (image.hasFilter && m_bytes[p] == '\r' && p + 1 < n && m_bytes[p + 1] == '\n')
        p += 2;
    else
        p += 1;
    // Must precede unfilteredLength, which multiplies these values without an overflow check.
    // Missing or non-integer sides arrive as 0 and fail here.
    if (image.width < 1 || image.width > cs::kMaxImageSide || image.height < 1
        || image.height > cs::kMaxImageSide || image.bitsPerComponent < 1
        || image.bitsPerComponent > 16)
        return false;

    std::optional<std::int64_t> dataEnd;
    if (image.hasFilter) {
        static const char* const measured[] = { "AHx", "ASCIIHexDecode", "A85", "ASCII85Decode",
            "RL", "RunLengthDecode", "Fl", "FlateDecode", "LZW", "LZWDecode" };
        const bool isMeasured = std::any_of(std::begin(measured), std::end(measured),
            [&](const char* f) { return image.filter == f; });
        if (!isMeasured)
            return searchEnd(true, p);
        dataEnd = measureFiltered(image, p);
        if (!dataEnd)
            return false;
    } else {
        const int components = cs::componentsOf(image);
        // The row size can't be computed for an unknown colour space, so the end has to be
        // searched for.
        if (components == 0)
            return searchEnd(false, p);
        const std::int64_t length = cs::unfilteredLength(image, components);
        if (length > n - p)
            return false;
        dataEnd = p + length;
    }
    // A measured end counts only if EI follows, with at most white space between. Otherwise the
    // measurement and the content disagree and the walk ends.
    const auto after = cs::endMarkAt(m_bytes, *dataEnd);
    if (!after)
        return false;
    m_cursor.position = *after;
    return true;
}

std::optional<std::int64_t> Walker::measureFiltered(
    const cs::InlineImage& image, std::int64_t start)
{
    const std::string& f = image.filter;
    if (f == "AHx" || f == "ASCIIHexDecode") {
        const auto at = m_bytes.find(">", start);
        return at ? std::optional<std::int64_t>(*at + 1) : std::nullopt;
    }
    if (f == "A85" || f == "ASCII85Decode") {
        const auto at = m_bytes.find("~>", start);
        return at ? std::optional<std::int64_t>(*at + 2) : std::nullopt;
    }
    if (f == "RL" || f == "RunLengthDecode")
        return runLengthEnd(start);
    if (f == "Fl" || f == "FlateDecode")
        return flateEnd(start);
    // The caller passes only the filters it lists as measured, so LZW is what remains.
    return lzwEnd(image, start);
}

std::optional<std::int64_t> Walker::runLengthEnd(std::int64_t p) const
{
    const std::int64_t n = m_bytes.count();
    while (p < n) {
        const std::uint8_t length = m_bytes[p];
        if (length == 128)
            return p + 1;
        // A length byte below 128 is followed by length + 1 literal bytes: 4 means 5 literals, a
        // step of 6. Above 128 a single repeated byte follows, a step of 2.
        p += length < 128 ? 2 + length : 2;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Walker::flateEnd(std::int64_t start)
{
    static constexpr std::size_t kChunk = 64 * 1024;
    std::array<Bytef, kChunk> sink;  // overwritten, never kept
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    // Frees zlib's state on every way out, including an exception thrown by m_check.
    struct End {
        z_stream& zs;
        ~End() { inflateEnd(&zs); }
    } end { zs };

    const std::int64_t available = m_bytes.count() - start;
    zs.next_in = const_cast<Bytef*>(m_bytes.base() + start);
    // avail_in is a 32-bit count, so the input offered is capped. A stream that needs more runs
    // dry and gives no end.
    zs.avail_in = static_cast<uInt>(std::min<std::int64_t>(available, 0x7FFFFFFF));
    for (;;) {
        zs.next_out = sink.data();
        zs.avail_out = static_cast<uInt>(sink.size());
        const uLong inBefore = zs.total_in;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::int64_t produced = static_cast<std::int64_t>(kChunk - zs.avail_out);
        m_inflated += produced;
        // total_in is the number of compressed bytes consumed, trailer included, which places the
        // end exactly. It is tested before the output limit, so a stream finishing in this round
        // is accepted.
        if (rc == Z_STREAM_END)
            return start + static_cast<std::int64_t>(zs.total_in);
        if (rc != Z_OK)
            return std::nullopt;
        if (produced == 0 && zs.total_in == inBefore)
            return std::nullopt;  // no progress
        if (m_inflated > contentwalk::kMaxInflated)
            return std::nullopt;
        if (m_check) {
            // Set before the call and cleared after it, so it stays true only when the check
            // throws; run() then knows to pass the error on.
            m_checkThrew = true;
            m_check();
            m_checkThrew = false;
        }
    }
}

std::optional<std::int64_t> Walker::lzwEnd(const cs::InlineImage& image, std::int64_t start) const
{
    std::int64_t early = 1;
    if (image.decodeParms) {
        if (const PDFDict* parms = image.decodeParms->asDict()) {
            if (const PDFObj* value = parms->find("EarlyChange")) {
                if (const auto v = value->integer())
                    early = *v;
            }
        }
    }
    // EarlyChange is 1 when absent. Values above 1 are refused, and anything below 1 counts as 0.
    if (early > 1)
        return std::nullopt;
    early = early == 1 ? 1 : 0;

    const std::int64_t n = m_bytes.count();
    // Only code widths matter for finding the end, so no table is kept, just the number of the
    // next entry. Codes 256 and 257 are reserved, hence the start at 258.
    std::int64_t bit = start * 8;
    int next = 258;
    bool first = true;
    for (;;) {
        // With early at 1, codes grow to 10 bits once next is 511; with 0, once it is 512. A wrong
        // switch would misread all later codes.
        const int width = next + early >= 2048 ? 12
            : next + early >= 1024             ? 11
            : next + early >= 512              ? 10
                                               : 9;
        if (bit + width > n * 8)
            return std::nullopt;
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code = (code << 1) | ((m_bytes[bit / 8] >> (7 - bit % 8)) & 1);
        if (code == 256) {
            next = 258;
            first = true;
            continue;
        }
        // Rounds up to a whole byte: an end code that finishes at bit 83 gives offset 11.
        if (code == 257)
            return (bit + 7) / 8;
        // The first code after a clear adds no entry, as there is no previous string to extend.
        // The table is full at 4096.
        if (!first && next < 4096)
            ++next;
        first = false;
    }
}

bool Walker::searchEnd(bool filtered, std::int64_t start)
{
    int occurrences = 0;
    std::optional<std::int64_t> candidate;
    std::int64_t from = start;
    while (const auto at = m_bytes.find("EI", from)) {
        if (++occurrences > cs::kMaxEndSearch)
            return false;
        from = *at + 1;
        // Unfiltered data needs white space before EI, which rules out some chance matches among
        // the pixels; filtered data may run right up to it.
        const bool spaceBefore = *at > 0 && pdfchar::isSpace(m_bytes[*at - 1]);
        if ((filtered || spaceBefore) && cs::eiAt(m_bytes, *at)
            && cs::looksLikeText(m_bytes, *at + 2)) {
            // The search goes on to the end of the content after a first hit, because only a
            // single plausible EI is accepted.
            if (candidate)
                return false;  // two ends are possible: unclear
            candidate = *at;
        }
    }
    if (!candidate)
        return false;
    m_cursor.position = *candidate + 2;
    return true;
}

}  // namespace

std::optional<ContentNesting> walkContent(
    std::span<const Bytes> parts, DrawingUse& use, const std::function<void()>& check)
{
    Bytes joined;
    std::vector<std::int64_t> joints;
    // One LF goes between neighbouring parts. The test for no parts keeps the unsigned subtraction
    // from wrapping.
    std::size_t total = parts.empty() ? 0 : parts.size() - 1;
    for (const Bytes& part : parts)
        total += part.size();
    joined.reserve(total);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            // Recorded before the LF is added, so a joint is the offset of that LF: parts of 5 and
            // 3 bytes give joint 5 and 9 bytes in all. The offsets come out ascending, as the
            // binary searches require.
            joints.push_back(static_cast<std::int64_t>(joined.size()));
            joined.push_back('\n');
        }
        joined.insert(joined.end(), parts[i].begin(), parts[i].end());
    }
    Walker walker(PDFBytes::fromBytes(std::move(joined)), std::move(joints), use, check);
    return walker.run();
}

}  // namespace qw
