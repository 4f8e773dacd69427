/*
 * Holds a PDF's bytes behind one shared storage object and searches them. The factories fall in
 * two groups: fromFile and fromData look for the header and make it offset 0, while fromBytes
 * keeps offset 0 at the first byte. Storage is filled before it becomes const behind the shared
 * pointer, so copies need no locking. The searches return offsets from base(), and none when the
 * pattern isn't there.
 */
#include "pdf/reader/PDFBytes.h"

#include "platform/files/FileBytes.h"

#include <algorithm>
#include <cstring>

namespace qw {

namespace {

// A header may follow up to 1,024 bytes of junk (some writers prepend a MIME header or similar).
constexpr std::size_t kHeaderSearchSpan = 1029;
// Below this size the file is too small to bother looking for a late header.
constexpr std::size_t kHeaderSearchMinSize = 9;

constexpr std::string_view kHeader = "%PDF-";

// Files above this size are always memory-mapped: plan sets of several hundred MB are normal, and
// copying them would double the memory they take.
constexpr std::uint64_t kMapAbove = 96'000'000;

}  // namespace

PDFBytes::PDFBytes()
    : m_s(std::make_shared<const Storage>())
{
}

std::int64_t PDFBytes::findHeader(const std::uint8_t* data, std::size_t size)
{
    // The size test comes first, since memcmp needs five readable bytes. Without a header the
    // result is 0, so offsets then count from the start of the data.
    if (size < kHeaderSearchMinSize || std::memcmp(data, kHeader.data(), kHeader.size()) == 0)
        return 0;
    // The span is 1,024 bytes of junk plus the five of the header, so a header starting at offset
    // 1,024 is still found and one at 1,025 is not.
    const std::size_t span = std::min(size, kHeaderSearchSpan);
    const void* hit = memmem(data, span, kHeader.data(), kHeader.size());
    return hit ? static_cast<const std::uint8_t*>(hit) - data : 0;
}

PDFBytes PDFBytes::fromFile(const std::filesystem::path& path)
{
    std::shared_ptr<const files::FileBytes> file = files::FileBytes::read(path, kMapAbove);
    // Pointer and size are read before the move below, which leaves `file` empty.
    const std::uint8_t* data = file->data();
    const std::size_t size = file->size();
    return fromData(std::move(file), data, size);
}

PDFBytes PDFBytes::fromData(
    std::shared_ptr<const void> holder, const std::uint8_t* data, std::size_t size)
{
    auto s = std::make_shared<Storage>();
    s->holder = std::move(holder);
    const std::int64_t offset = data ? findHeader(data, size) : 0;
    s->base = data + offset;
    s->count = static_cast<std::int64_t>(size) - offset;
    s->headerOffset = offset;
    return PDFBytes(std::move(s));
}

PDFBytes PDFBytes::fromData(Bytes data)
{
    auto held = std::make_shared<const Bytes>(std::move(data));
    return fromData(held, held->data(), held->size());
}

PDFBytes PDFBytes::fromBytes(Bytes&& bytes)
{
    auto s = std::make_shared<Storage>();
    s->owned = std::move(bytes);
    // The pointer is taken after the move, from the vector that lives in the shared storage.
    s->base = s->owned.data();
    s->count = static_cast<std::int64_t>(s->owned.size());
    return PDFBytes(std::move(s));
}

PDFBytes PDFBytes::fromBytes(std::span<const std::uint8_t> bytes)
{
    return fromBytes(Bytes(bytes.begin(), bytes.end()));
}

PDFBytes PDFBytes::fromBytes(std::string_view bytes)
{
    return fromBytes(Bytes(bytes.begin(), bytes.end()));
}

std::optional<std::int64_t> PDFBytes::find(
    std::string_view pattern, std::int64_t from, std::optional<std::int64_t> to) const
{
    // An end past the data is cut to count(): with 10 bytes, a search from 8 to 50 covers bytes 8
    // and 9.
    const std::int64_t end = to ? std::min(*to, count()) : count();
    if (from < 0 || from >= end)
        return std::nullopt;
    const auto len = static_cast<std::int64_t>(pattern.size());
    if (len > end - from)
        return std::nullopt;
    const void* hit = memmem(
        base() + from, static_cast<std::size_t>(end - from), pattern.data(), pattern.size());
    if (!hit)
        return std::nullopt;
    return static_cast<const std::uint8_t*>(hit) - base();
}

std::optional<std::int64_t> PDFBytes::findLast(std::string_view pattern, std::int64_t from) const
{
    if (from < 0 || from >= count())
        return std::nullopt;
    const auto len = static_cast<std::int64_t>(pattern.size());
    // Starts at the last place the pattern fits; a pattern longer than the data starts below zero
    // and the loop doesn't run.
    for (std::int64_t at = count() - len; at >= from; --at) {
        if (std::memcmp(base() + at, pattern.data(), pattern.size()) == 0)
            return at;
    }
    return std::nullopt;
}

bool PDFBytes::matches(std::string_view pattern, std::int64_t at) const noexcept
{
    // Subtracting from count() rather than adding to `at` keeps a huge offset from overflowing.
    if (at < 0 || static_cast<std::int64_t>(pattern.size()) > count() - at)
        return false;
    return std::memcmp(base() + at, pattern.data(), pattern.size()) == 0;
}

}  // namespace qw
