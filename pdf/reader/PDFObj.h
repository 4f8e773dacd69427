// PDF values: PDFObj (one value) and PDFDict (an ordered dictionary).
#pragma once

#include "pdf/reader/PDFBytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qw {

class PDFDict;

// One PDF value, immutable and cheap to copy (composite payloads are shared). Scalars are kept as
// the bytes written in the file, so that they can be copied byte for byte; conversion happens only
// in the accessors. An absent value is an empty std::optional<PDFObj>, never a case of its own;
// the keyword null stays a raw token.
class PDFObj {
public:
    enum class Kind { raw, ref, array, dict };

    // An unparsed scalar token, the byte range [from, to) of `bytes`: a number, a name (first byte
    // '/'), a literal string "(...)", a hex string "<...>", true, false, null, or a keyword.
    static PDFObj raw(PDFBytes bytes, std::int64_t from, std::int64_t to);
    // A raw token over fresh bytes holding exactly `text`.
    static PDFObj rawText(std::string_view text);
    static PDFObj ref(std::int64_t num, std::int64_t gen);
    static PDFObj array(std::vector<PDFObj> elements);
    static PDFObj dict(PDFDict dict);

    Kind kind() const noexcept { return static_cast<Kind>(m_v.index()); }
    bool isRaw() const noexcept { return kind() == Kind::raw; }
    bool isRef() const noexcept { return kind() == Kind::ref; }
    bool isArray() const noexcept { return kind() == Kind::array; }
    bool isDict() const noexcept { return kind() == Kind::dict; }

    // Raw tokens: the bytes and range (valid only for Kind::raw).
    const PDFBytes& rawBytes() const { return std::get<Raw>(m_v).bytes; }
    std::int64_t from() const { return std::get<Raw>(m_v).from; }
    std::int64_t to() const { return std::get<Raw>(m_v).to; }
    std::string_view token() const;  // the raw bytes as written; empty for other kinds

    // References (valid only for Kind::ref).
    std::int64_t num() const { return std::get<Ref>(m_v).num; }
    std::int64_t gen() const { return std::get<Ref>(m_v).gen; }

    // Composites: null when the value is of another kind.
    const std::vector<PDFObj>* asArray() const noexcept;
    const PDFDict* asDict() const noexcept;

    // The decoded name of a raw token starting with '/' (without the slash); none otherwise.
    std::optional<std::string> name() const;
    // Whether this is a raw name token whose decoded text equals `text`.
    bool isName(std::string_view text) const;
    // A raw numeric token read as strtod does in the POSIX locale, truncated toward zero; none for
    // 40 or more characters, a magnitude of 1e15 or more, or anything that is not such a number.
    std::optional<std::int64_t> integer() const;
    bool isNull() const noexcept;
    // The decoded bytes of a literal or hex string token; none otherwise.
    std::optional<Bytes> stringBytes() const;
    // Same kind and content; raw tokens compare by bytes, dictionaries by decoded keys and values.
    bool isSame(const PDFObj& other) const;
    bool containsReference() const;

private:
    struct Raw {
        PDFBytes bytes;
        std::int64_t from;
        std::int64_t to;
    };
    struct Ref {
        std::int64_t num;
        std::int64_t gen;
    };
    using Array = std::shared_ptr<const std::vector<PDFObj>>;
    using Dict = std::shared_ptr<const PDFDict>;
    using Value = std::variant<Raw, Ref, Array, Dict>;

    explicit PDFObj(Value v)
        : m_v(std::move(v))
    {
    }
    Value m_v;
};

// An ordered list of entries in file order. Dictionaries built by the parser have unique keys;
// append can add a second entry with a key, and lookup then finds the first. A PDFDict is a value:
// set, append and remove change the caller's own copy.
class PDFDict {
public:
    struct Entry {
        std::string key;  // decoded, without '/' (UTF-8 of the ISO Latin-1 bytes)
        PDFObj raw;  // the key token as written, '/' included
        PDFObj value;
    };

    std::vector<Entry> entries;

    // The value of the first entry with that key, or none.
    std::optional<PDFObj> lookup(std::string_view key) const;
    // The same without a copy; null when absent. Valid while the dictionary is unchanged.
    const PDFObj* find(std::string_view key) const noexcept;
    // Replaces the first entry's value in place, or removes that entry when `value` is none;
    // without such an entry, appends one (key token "/" + key, unescaped) when a value is given.
    void set(std::string_view key, std::optional<PDFObj> value);
    // Appends an entry without looking for an existing one.
    void append(std::string_view key, PDFObj value);
    // Removes and returns the entry at `index` (which must be valid).
    Entry remove(std::size_t index);

    std::size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
};

}  // namespace qw
