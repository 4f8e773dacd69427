/*
 * Builds immutable PDF values and reads them on demand: scalars stay as the bytes written, and
 * each accessor converts from token() when called. The factories fill the variant, whose index is
 * cast straight to Kind, so its alternatives and the enum must keep the same order. Arrays and
 * dictionaries sit behind shared pointers to const data, which makes copies cheap. To change a
 * nested dictionary, copy the PDFDict out, edit the copy and wrap it again with dict(). Comparison
 * and reference search recurse through direct values and never follow a reference.
 */
#include "pdf/reader/PDFObj.h"

#include "pdf/reader/PDFStrings.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace qw {

namespace {

// Numbers are read in the POSIX locale whatever the process's locale is.
locale_t posixLocale()
{
    // Built once, on first use, and kept for the life of the process. Under a locale with a
    // decimal comma, plain strtod would stop at the point in "1.5" and integer() would refuse the
    // token.
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// A number token this long is not a count or an offset anyone writes.
constexpr std::size_t kMaxNumberChars = 40;
// Integers must stay exact in a double and far from any overflow.
constexpr double kMaxMagnitude = 1e15;

}  // namespace

PDFObj PDFObj::raw(PDFBytes bytes, std::int64_t from, std::int64_t to)
{
    return PDFObj(Raw { std::move(bytes), from, to });
}

PDFObj PDFObj::rawText(std::string_view text)
{
    PDFBytes b = PDFBytes::fromBytes(text);
    // The count is read before the move: the braces below evaluate left to right, so b would
    // already be moved from.
    const std::int64_t n = b.count();
    return PDFObj(Raw { std::move(b), 0, n });
}

PDFObj PDFObj::ref(std::int64_t num, std::int64_t gen)
{
    return PDFObj(Ref { num, gen });
}

PDFObj PDFObj::array(std::vector<PDFObj> elements)
{
    return PDFObj(std::make_shared<const std::vector<PDFObj>>(std::move(elements)));
}

PDFObj PDFObj::dict(PDFDict dict)
{
    return PDFObj(std::make_shared<const PDFDict>(std::move(dict)));
}

std::string_view PDFObj::token() const
{
    if (const Raw* r = std::get_if<Raw>(&m_v))
        return r->bytes.view(r->from, r->to);
    return {};
}

const std::vector<PDFObj>* PDFObj::asArray() const noexcept
{
    if (const Array* a = std::get_if<Array>(&m_v))
        return a->get();
    return nullptr;
}

const PDFDict* PDFObj::asDict() const noexcept
{
    if (const Dict* d = std::get_if<Dict>(&m_v))
        return d->get();
    return nullptr;
}

std::optional<std::string> PDFObj::name() const
{
    const std::string_view t = token();
    if (t.empty() || t[0] != '/')
        return std::nullopt;
    return decodeName(t.substr(1));
}

bool PDFObj::isName(std::string_view text) const
{
    const std::string_view t = token();
    if (t.empty() || t[0] != '/')
        return false;
    // Most names are plain ASCII without escapes: compare them directly. Other bytes are read as
    // ISO Latin-1 by decodeName, so they must go through it.
    const std::string_view body = t.substr(1);
    // A '#' starts an escape, so a name written /A#42 has to be decoded before it can match "AB".
    const bool plain = std::all_of(body.begin(), body.end(),
        [](char c) { return c != '#' && static_cast<unsigned char>(c) < 0x80; });
    if (plain)
        return body == text;
    return decodeName(body) == text;
}

std::optional<std::int64_t> PDFObj::integer() const
{
    if (!isRaw())
        return std::nullopt;
    const std::string_view t = token();
    // At most 39 characters pass, which leaves room in buf for the terminating zero.
    if (t.empty() || t.size() >= kMaxNumberChars)
        return std::nullopt;
    char buf[kMaxNumberChars];
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        // Non-ASCII text is never a number; a leading blank is refused (strtod would skip it).
        if (c >= 0x80 || c == 0)
            return std::nullopt;
        buf[i] = static_cast<char>(c);
    }
    buf[t.size()] = '\0';
    if (std::isspace(static_cast<unsigned char>(buf[0])))
        return std::nullopt;
    char* end = nullptr;
    const double v = strtod_l(buf, &end, posixLocale());
    // The whole token must be consumed: "12abc" stops after 12 and gives none, as does a token
    // with no number at its start. Infinity fails the magnitude test.
    if (end != buf + t.size() || std::isnan(v) || std::fabs(v) >= kMaxMagnitude)
        return std::nullopt;
    // The bound above keeps the cast in range; "-7.9" gives -7.
    return static_cast<std::int64_t>(std::trunc(v));
}

bool PDFObj::isNull() const noexcept
{
    return isRaw() && token() == "null";
}

std::optional<Bytes> PDFObj::stringBytes() const
{
    const std::string_view t = token();
    // Both delimiters must be present, or size - 2 below would wrap around. The last byte is
    // dropped without being looked at.
    if (t.size() < 2)
        return std::nullopt;
    if (t[0] == '(')
        return decodeLiteralString(t.substr(1, t.size() - 2));
    if (t[0] == '<')
        return decodeHexString(t.substr(1, t.size() - 2));
    return std::nullopt;
}

bool PDFObj::isSame(const PDFObj& other) const
{
    // Must come first: the accessors below throw or give null for a value of another kind.
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::raw:
        return token() == other.token();
    case Kind::ref:
        return num() == other.num() && gen() == other.gen();
    case Kind::array: {
        const auto& a = *asArray();
        const auto& b = *other.asArray();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].isSame(b[i]))
                return false;
        }
        return true;
    }
    case Kind::dict: {
        const auto& a = asDict()->entries;
        const auto& b = other.asDict()->entries;
        if (a.size() != b.size())
            return false;
        // Entries are compared by position, so the same entries in another order differ. Key
        // spelling is ignored: /A#42 equals /AB.
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].key != b[i].key || !a[i].value.isSame(b[i].value))
                return false;
        }
        return true;
    }
    }
    return false;
}

bool PDFObj::containsReference() const
{
    switch (kind()) {
    case Kind::raw:
        return false;
    case Kind::ref:
        return true;
    case Kind::array:
        for (const auto& e : *asArray()) {
            if (e.containsReference())
                return true;
        }
        return false;
    case Kind::dict:
        for (const auto& e : asDict()->entries) {
            if (e.value.containsReference())
                return true;
        }
        return false;
    }
    return false;
}

std::optional<PDFObj> PDFDict::lookup(std::string_view key) const
{
    if (const PDFObj* v = find(key))
        return *v;
    return std::nullopt;
}

const PDFObj* PDFDict::find(std::string_view key) const noexcept
{
    for (const auto& e : entries) {
        if (e.key == key)
            return &e.value;
    }
    return nullptr;
}

void PDFDict::set(std::string_view key, std::optional<PDFObj> value)
{
    // Only the first match is touched. With two entries for a key, removing one uncovers the
    // second to find().
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->key != key)
            continue;
        if (value)
            it->value = std::move(*value);
        else
            entries.erase(it);
        // Leaving at once is required, since erase has invalidated the iterator.
        return;
    }
    if (value)
        append(key, std::move(*value));
}

void PDFDict::append(std::string_view key, PDFObj value)
{
    std::string token = "/";
    token.append(key);
    entries.push_back({ std::string(key), PDFObj::rawText(token), std::move(value) });
}

PDFDict::Entry PDFDict::remove(std::size_t index)
{
    // at() throws on a bad index before anything changes. Later entries then move down by one.
    Entry e = std::move(entries.at(index));
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return e;
}

}  // namespace qw
