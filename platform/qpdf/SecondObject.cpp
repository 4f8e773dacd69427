/*
 * Answers questions about single PDF values by asking the qpdf object behind a shared handle, and
 * reads stream data through small pipelines that end the parser's decoding chain. Accessors first
 * ask kind(), which settles whether there is a live value and of which type, and touch the parser
 * only when the kind fits. Containers hand out their elements as new handles, so a caller walks a
 * document one value at a time. For streams, one path decodes into a caller's sink under a byte
 * cap, and another compares the stored bytes of two streams without decoding either.
 */
#include "platform/qpdf/SecondObject.h"

#include "platform/qpdf/SecondHandle.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

namespace qw {

// Every accessor catches everything: the parser loads lazily and reports damage by throwing from
// whichever access first reaches it. Such a value reads as absent.

SecondObject::SecondObject() = default;

SecondObject::SecondObject(std::shared_ptr<Handle> handle)
    : m_h(std::move(handle))
{
}

// The gate for the other accessors: any result but absent proves that m_h is set and the parser
// object is initialised, so they use m_h->object without a check of their own. Asking for the type
// makes the parser resolve a reference, so damage in the referenced object surfaces here and reads
// as absent.
SecondObject::Kind SecondObject::kind() const noexcept
{
    if (!m_h)
        return Kind::absent;
    try {
        auto& o = m_h->object;
        if (!o.isInitialized() || o.isDestroyed())
            return Kind::absent;
        switch (o.getTypeCode()) {
        case ::ot_null:
            return Kind::null;
        case ::ot_boolean:
            return Kind::boolean;
        case ::ot_integer:
            return Kind::integer;
        case ::ot_real:
            return Kind::real;
        case ::ot_name:
            return Kind::name;
        case ::ot_string:
            return Kind::string;
        case ::ot_array:
            return Kind::array;
        case ::ot_dictionary:
            return Kind::dictionary;
        case ::ot_stream:
            return Kind::stream;
        case ::ot_uninitialized:
        case ::ot_destroyed:
            return Kind::absent;
        // Types that are not ordinary document values, such as content stream operators and inline
        // images, exist but fit no accessor.
        default:
            return Kind::other;
        }
    } catch (...) {
        return Kind::absent;
    }
}

SecondObject SecondObject::get(std::string_view key) const noexcept
{
    try {
        const Kind k = kind();
        if (k != Kind::dictionary && k != Kind::stream)
            return {};
        QPDFObjectHandle dict = k == Kind::stream ? m_h->object.getDict() : m_h->object;
        const std::string slashed = "/" + std::string(key);
        // The parser's hasKey also says no for an entry whose value is null, so such an entry
        // reads as absent. With getKey alone, a missing key would come back as a null object and
        // exists() would be true for it.
        if (!dict.hasKey(slashed))
            return {};
        return makeSecondObject(dict.getKey(slashed));
    } catch (...) {
        return {};
    }
}

std::vector<std::pair<std::string, SecondObject>> SecondObject::entries() const noexcept
{
    std::vector<std::pair<std::string, SecondObject>> out;
    try {
        const Kind k = kind();
        if (k != Kind::dictionary && k != Kind::stream)
            return out;
        QPDFObjectHandle dict = k == Kind::stream ? m_h->object.getDict() : m_h->object;
        // The parser's keys carry their slash: "/Type" is listed as "Type". The empty test is
        // needed because substr(1) throws on an empty string, and that would discard the whole
        // list.
        for (auto& [key, value] : dict.ditems())
            out.emplace_back(key.empty() ? key : key.substr(1), makeSecondObject(value));
    } catch (...) {
        // Damage halfway drops the entries gathered so far: a caller gets the full list or an
        // empty one, not a part that looks complete.
        out.clear();
    }
    return out;
}

std::size_t SecondObject::size() const noexcept
{
    try {
        if (kind() != Kind::array)
            return 0;
        const int n = m_h->object.getArrayNItems();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    } catch (...) {
        return 0;
    }
}

SecondObject SecondObject::at(std::size_t index) const noexcept
{
    try {
        // An unreadable array has size 0, so each index into it is absent. The second test keeps
        // the cast to int below within range whatever size() returns.
        if (index >= size() || index > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return {};
        return makeSecondObject(m_h->object.getArrayItem(static_cast<int>(index)));
    } catch (...) {
        return {};
    }
}

std::vector<SecondObject> SecondObject::items() const noexcept
{
    std::vector<SecondObject> out;
    try {
        if (kind() != Kind::array)
            return out;
        for (auto& item : m_h->object.aitems())
            out.push_back(makeSecondObject(item));
    } catch (...) {
        out.clear();
    }
    return out;
}

std::optional<std::string> SecondObject::name() const noexcept
{
    try {
        if (kind() != Kind::name)
            return std::nullopt;
        std::string n = m_h->object.getName();
        return n.empty() ? n : n.substr(1);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> SecondObject::stringBytes() const noexcept
{
    try {
        if (kind() != Kind::string)
            return std::nullopt;
        const std::string s = m_h->object.getStringValue();
        return std::vector<std::uint8_t>(s.begin(), s.end());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<long long> SecondObject::integer() const noexcept
{
    try {
        if (kind() != Kind::integer)
            return std::nullopt;
        return m_h->object.getIntValue();
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<double> SecondObject::number() const noexcept
{
    try {
        const Kind k = kind();
        // An integer is widened to double, which is exact up to 2^53 in magnitude and rounded
        // beyond that.
        if (k == Kind::integer)
            return static_cast<double>(m_h->object.getIntValue());
        if (k != Kind::real)
            return std::nullopt;
        // Read from the text as written: the parser's own conversion follows the C locale of
        // the process, which a desktop application sets from the user's language.
        const std::string text = m_h->object.getRealValue();
        const char* from = text.data();
        const char* to = text.data() + text.size();
        // A PDF number may start with a plus sign, which from_chars does not accept: "+1.5" is
        // read from its "1".
        if (from != to && *from == '+')
            ++from;
        double value = 0;
        // from_chars uses the point as decimal separator in any locale. Text with no number at its
        // start, or a number beyond the range of double, gives none.
        if (std::from_chars(from, to, value).ec != std::errc())
            return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<bool> SecondObject::boolean() const noexcept
{
    try {
        if (kind() != Kind::boolean)
            return std::nullopt;
        return m_h->object.getBoolValue();
    } catch (...) {
        return std::nullopt;
    }
}

const void* SecondObject::identity() const noexcept
{
    // A default-constructed object has no handle at all, so this test must come before m_h is
    // followed.
    if (!exists())
        return nullptr;
    return m_h->object.getObjectPtr();
}

bool SecondObject::isIndirect() const noexcept
{
    try {
        return exists() && m_h->object.isIndirect();
    } catch (...) {
        return false;
    }
}

namespace {

// Thrown through the parser's decoding to end it at the cap.
struct CapReached : std::exception {
    const char* what() const noexcept override { return "decoded data past the cap"; }
};

// The end of the decoding pipeline: counts, forwards to the caller's sink, stops at the cap.
class CappedSink final : public Pipeline {
public:
    // The null next pipeline makes this the end of the chain. The sink is held by reference, so it
    // must outlive this object; pipeData keeps both within one call.
    CappedSink(std::uint64_t cap, const SecondObject::DataSink& sink)
        : Pipeline("capped sink", nullptr)
        , m_cap(cap)
        , m_sink(sink)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        // The part that still fits goes on, so that the sink sees the first `cap` bytes.
        const bool over = len > m_cap - m_size;
        const std::size_t fits = over ? static_cast<std::size_t>(m_cap - m_size) : len;
        m_size += fits;
        // An empty sink is allowed: the bytes are then only counted.
        if (fits > 0 && m_sink) {
            try {
                m_sink(std::span<const std::uint8_t>(data, fits));
            } catch (...) {
                // Noted before rethrowing, because the exception passes through the parser and
                // pipeData judges by this flag, not by what comes out at the other end. The piece
                // that failed is already counted in m_size.
                m_sinkFailed = true;
                throw;
            }
        }
        if (over) {
            m_over = true;
            throw CapReached();
        }
    }
    void finish() override { }

    std::uint64_t size() const { return m_size; }
    bool over() const { return m_over; }
    bool sinkFailed() const { return m_sinkFailed; }

private:
    std::uint64_t m_cap;
    const SecondObject::DataSink& m_sink;
    std::uint64_t m_size = 0;
    bool m_over = false;
    bool m_sinkFailed = false;
};

// Filters are listed in the order they are undone, so the last one names the encoding closest to
// the image itself: [/FlateDecode /DCTDecode] gives jpeg. An empty array becomes null, which is no
// name, and so gives raw.
SecondObject::DataFormat formatOfLastFilter(QPDFObjectHandle dict)
{
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray()) {
        const int n = filter.getArrayNItems();
        filter = n > 0 ? filter.getArrayItem(n - 1) : QPDFObjectHandle::newNull();
    }
    if (!filter.isName())
        return SecondObject::DataFormat::raw;
    const std::string name = filter.getName();
    if (name == "/DCTDecode" || name == "/DCT")
        return SecondObject::DataFormat::jpeg;
    if (name == "/JPXDecode")
        return SecondObject::DataFormat::jpeg2000;
    return SecondObject::DataFormat::raw;
}

}  // namespace

// Runs the parser's decoding into a CappedSink and then works out the outcome from the sink's
// flags and the parser's own verdict. A non-stream returns the defaults: unreadable, size 0.
SecondObject::StreamData SecondObject::pipeData(
    std::uint64_t cap, const DataSink& sink) const noexcept
{
    StreamData result;
    try {
        if (kind() != Kind::stream)
            return result;
        CappedSink end(cap, sink);
        bool filtered = false;
        bool success = false;
        try {
            // The specialized level undoes the general filters and the other lossless ones but
            // leaves lossy image data such as JPEG encoded. `filtered` tells afterwards whether
            // the chain was decoded or passed on as stored.
            success = m_h->object.pipeStreamData(&end, &filtered, 0, qpdf_dl_specialized, true);
        } catch (...) {
            success = false;
        }
        result.size = end.size();
        // The cap is asked about first, because stopping there also makes the parser's reading
        // fail. Data of 12 bytes under a cap of 10 is overCap with size 10, not unreadable.
        if (end.over()) {
            result.outcome = StreamData::Outcome::overCap;
        } else if (!success || end.sinkFailed()) {
            result.outcome = StreamData::Outcome::unreadable;
        } else {
            result.outcome = StreamData::Outcome::whole;
        }
        // Once the filters are undone the bytes are plain, whatever the dictionary names; only
        // data passed on as stored takes its format from the last filter.
        result.format = filtered ? DataFormat::raw : formatOfLastFilter(m_h->object.getDict());
        return result;
    } catch (...) {
        result.outcome = StreamData::Outcome::unreadable;
        return result;
    }
}

}  // namespace qw

namespace qw {

namespace {

// Keeps what it is given.
class KeepAll final : public Pipeline {
public:
    explicit KeepAll(std::string& out)
        : Pipeline("keep all", nullptr)
        , m_out(out)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        m_out.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override { }

private:
    std::string& m_out;
};

// Matches what it is given against bytes kept before, piece by piece.
class MatchAll final : public Pipeline {
public:
    explicit MatchAll(const std::string& against)
        : Pipeline("match all", nullptr)
        , m_against(against)
    {
    }
    // The first mismatch is final: later pieces are let through uncompared. Piece borders don't
    // matter: against "abcdef", "abc" moves m_at to 3 and "def" to 6. Testing len against what is
    // left comes first, so memcmp can't read past the kept bytes.
    void write(unsigned char const* data, size_t len) override
    {
        if (!m_same || len > m_against.size() - m_at
            || std::memcmp(m_against.data() + m_at, data, len) != 0)
            m_same = false;
        else
            m_at += len;
    }
    void finish() override { }
    // The position must have reached the end, or data that is merely a beginning of the kept bytes
    // would pass as equal.
    bool same() const { return m_same && m_at == m_against.size(); }

private:
    const std::string& m_against;
    std::size_t m_at = 0;
    bool m_same = true;
};

constexpr int kMaxDecodeEntryDepth = 16;

// Whether a decoding entry holds a reference anywhere below its top: two references alike in
// text may lead to different objects in two files.
bool holdsReference(QPDFObjectHandle value, int depth)
{
    // Nesting too deep to follow counts as holding a reference, which makes sameStoredData answer
    // false rather than guess.
    if (depth > kMaxDecodeEntryDepth)
        return true;
    if (value.isArray()) {
        for (auto& item : value.aitems())
            if (item.isIndirect() || holdsReference(item, depth + 1))
                return true;
    } else if (value.isDictionary()) {
        for (auto& [key, item] : value.ditems())
            if (item.isIndirect() || holdsReference(item, depth + 1))
                return true;
    }
    return false;
}

// An object that belongs to no document can't be asked, so it counts as encrypted and the
// comparison is refused.
bool encrypted(const QPDFObjectHandle& object)
{
    QPDF* owner = object.getOwningQPDF();
    return !owner || owner->isEncrypted();
}

}  // namespace

// Goes from the cheap tests to the costly one: kinds, encryption, the decoding entries, and only
// then the data. The first stream's stored bytes are held whole in memory, while the second's are
// matched as they arrive, so only one copy is needed.
bool SecondObject::sameStoredData(const SecondObject& a, const SecondObject& b) noexcept
{
    try {
        if (a.kind() != Kind::stream || b.kind() != Kind::stream)
            return false;
        QPDFObjectHandle s = a.m_h->object;
        QPDFObjectHandle t = b.m_h->object;
        if (encrypted(s) || encrypted(t))
            return false;
        QPDFObjectHandle ds = s.getDict();
        QPDFObjectHandle dt = t.getDict();
        // An entry missing from both dictionaries comes back as null twice and matches, while a
        // filter named on one side only differs in text and ends the comparison.
        for (const char* key : { "/Filter", "/DecodeParms", "/F", "/FFilter", "/FDecodeParms" }) {
            QPDFObjectHandle x = ds.getKey(key);
            QPDFObjectHandle y = dt.getKey(key);
            if (holdsReference(x, 0) || holdsReference(y, 0) || x.unparse() != y.unparse())
                return false;
        }
        std::string stored;
        KeepAll keep(stored);
        // At level none the parser undoes no filter. A failed read must end in false here, or two
        // streams broken at the same place could match on their readable beginnings.
        if (!s.pipeStreamData(&keep, nullptr, 0, qpdf_dl_none, true, false))
            return false;
        MatchAll match(stored);
        if (!t.pipeStreamData(&match, nullptr, 0, qpdf_dl_none, true, false))
            return false;
        return match.same();
    } catch (...) {
        return false;
    }
}

}  // namespace qw
