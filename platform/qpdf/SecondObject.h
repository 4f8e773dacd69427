// One value of a document opened by the second PDF parser, read through plain accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

// A read-only handle on one value. Handles are cheap to copy and never throw: the parser reads
// lazily, so damage can surface on any access, and every accessor turns it into "absent" or "not
// that kind" the way a missing entry would read. A handle stays readable while its SecondDocument
// lives; after that every accessor answers as for an absent value. One thread at a time per
// document, handles included.
class SecondObject {
public:
    enum class Kind {
        absent,
        null,
        boolean,
        integer,
        real,
        name,
        string,
        array,
        dictionary,
        stream,
        other
    };

    SecondObject();

    Kind kind() const noexcept;
    bool exists() const noexcept { return kind() != Kind::absent; }
    bool isDictionary() const noexcept { return kind() == Kind::dictionary; }
    bool isStream() const noexcept { return kind() == Kind::stream; }
    bool isArray() const noexcept { return kind() == Kind::array; }

    // Dictionaries and streams (a stream answers for its dictionary). The key is given without
    // its slash. Absent when the key is missing or this is neither a dictionary nor a stream.
    SecondObject get(std::string_view key) const noexcept;
    // A dictionary's (or stream's) entries, keys without the slash, in the parser's key order.
    std::vector<std::pair<std::string, SecondObject>> entries() const noexcept;

    // Arrays: element count (0 for anything else) and elements (absent outside the range).
    std::size_t size() const noexcept;
    SecondObject at(std::size_t index) const noexcept;
    std::vector<SecondObject> items() const noexcept;

    // Scalars, none when the value is of another kind. A name's bytes come without the slash,
    // its #xx escapes decoded; a string's bytes are as the parser gives them (decrypted).
    std::optional<std::string> name() const noexcept;
    std::optional<std::vector<std::uint8_t>> stringBytes() const noexcept;
    std::optional<long long> integer() const noexcept;
    std::optional<double> number() const noexcept;  // integers and reals
    std::optional<bool> boolean() const noexcept;

    // The identity of a dictionary, stream or array: the same object of an open document always
    // gives the same address, whether reached directly or through a reference. Null when absent.
    const void* identity() const noexcept;
    // Whether the value was reached through a reference (it is an object of its own in the file).
    bool isIndirect() const noexcept;

    // What a stream's decoded bytes are: plain bytes, or image data left in its own encoding.
    enum class DataFormat { raw, jpeg, jpeg2000 };
    struct StreamData {
        enum class Outcome {
            whole,  // every decoded byte went to the sink
            overCap,  // the data ran past the cap; the sink saw only a first part
            unreadable  // not a stream, or its data could not be read or decoded
        };
        Outcome outcome = Outcome::unreadable;
        DataFormat format = DataFormat::raw;
        std::uint64_t size = 0;  // bytes handed to the sink
    };
    using DataSink = std::function<void(std::span<const std::uint8_t>)>;

    // Streams: hands the decoded data to `sink` piece by piece as it is decoded, never holding it
    // whole, and stops once more than `cap` bytes came out. Lossless filters are undone (the
    // general ones and RunLength); a chain holding any other filter comes back as stored, its
    // format told by the last filter (DCTDecode: jpeg, JPXDecode: jpeg2000, else raw). A sink that
    // throws ends the reading as unreadable.
    StreamData pipeData(std::uint64_t cap, const DataSink& sink) const noexcept;

    // Whether two streams store the same data in the same way, so that pipeData gives both the
    // same outcome, format and bytes: neither document is encrypted, the stored bytes are equal,
    // and the entries that say how they decode (Filter, DecodeParms and their external-file
    // forms) are written alike and hold no reference. Reads the stored bytes only, never decodes;
    // false on any doubt (damage included).
    static bool sameStoredData(const SecondObject& a, const SecondObject& b) noexcept;

private:
    struct Handle;
    friend struct SecondObjectAccess;
    explicit SecondObject(std::shared_ptr<Handle> handle);

    std::shared_ptr<Handle> m_h;
};

}  // namespace qw
