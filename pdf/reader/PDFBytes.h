// One PDF file's bytes, shared by every value and cursor that points into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qw {

using Bytes = std::vector<std::uint8_t>;

// Immutable after creation; copies share the same storage, so a PDFBytes is cheap to pass around
// and safe to read from several threads. Every offset counts from the first byte of the "%PDF-"
// header (`base()`), not from the start of the file.
class PDFBytes {
public:
    // An empty holder (count 0).
    PDFBytes();

    // Reads a file: memory-mapped above 96,000,000 bytes, read into memory below. The platform's
    // file errors (std::filesystem::filesystem_error) are thrown unchanged; they are not PDFErrors.
    static PDFBytes fromFile(const std::filesystem::path& path);

    // Bytes already in memory, kept alive by `holder` for as long as any copy lives; the header
    // is searched for in the first bytes. Never fails.
    static PDFBytes fromData(
        std::shared_ptr<const void> holder, const std::uint8_t* data, std::size_t size);
    static PDFBytes fromData(Bytes data);

    // A private copy of the bytes; offset 0 is the first byte (no header search). For decoded
    // object streams and tokens built in memory.
    static PDFBytes fromBytes(std::span<const std::uint8_t> bytes);
    static PDFBytes fromBytes(Bytes&& bytes);
    static PDFBytes fromBytes(std::string_view bytes);

    const std::uint8_t* base() const noexcept { return m_s->base; }
    std::int64_t count() const noexcept { return m_s->count; }
    // How many bytes of the file precede the header (0 for fromBytes).
    std::int64_t headerOffset() const noexcept { return m_s->headerOffset; }

    std::uint8_t operator[](std::int64_t at) const noexcept { return m_s->base[at]; }
    std::string_view view(std::int64_t from, std::int64_t to) const noexcept
    {
        return { reinterpret_cast<const char*>(m_s->base + from),
            static_cast<std::size_t>(to - from) };
    }

    // First occurrence of `pattern` lying wholly inside [from, min(to, count)); none when `from`
    // is negative or not below that end.
    std::optional<std::int64_t> find(std::string_view pattern, std::int64_t from,
        std::optional<std::int64_t> to = std::nullopt) const;
    // Last occurrence lying wholly inside [from, count); none when `from` is outside [0, count).
    std::optional<std::int64_t> findLast(std::string_view pattern, std::int64_t from) const;
    // Whether the bytes at `at` equal `pattern`; false when negative or running past the end.
    bool matches(std::string_view pattern, std::int64_t at) const noexcept;

    bool sameStorage(const PDFBytes& other) const noexcept { return m_s == other.m_s; }

private:
    struct Storage {
        std::shared_ptr<const void> holder;
        Bytes owned;
        const std::uint8_t* base = nullptr;
        std::int64_t count = 0;
        std::int64_t headerOffset = 0;
    };
    explicit PDFBytes(std::shared_ptr<const Storage> s)
        : m_s(std::move(s))
    {
    }
    static std::int64_t findHeader(const std::uint8_t* data, std::size_t size);

    std::shared_ptr<const Storage> m_s;
};

}  // namespace qw
