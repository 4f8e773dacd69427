// Follows the resource names a page's drawing uses into the streams that draw on its behalf:
// forms, tiling patterns, soft-mask groups and Type3 glyph procedures, under a budget of reads.
#pragma once

#include "pdf/reader/ContentWalk.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSource.h"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace qw {

// One thread at a time, like its PDFSource. Reuse an instance for further walks of the same file
// so that `known` spares re-reading shared streams.
class DrawingWalk final {
public:
    // Thrown when the walk would read more streams than `budget` allows.
    struct TooMuch : std::exception {
        const char* what() const noexcept override { return "too much drawing to follow"; }
    };

    // Streams nested this deep below the page are not followed: real drawings nest a few levels.
    static constexpr int kMaxDepth = 16;
    // One stream's decoded output is capped here: a bound on memory per read.
    static constexpr std::int64_t kStreamCap = 128'000'000;
    // References followed in a row for a graphics state, as the reader's own lookups allow.
    static constexpr int kMaxLookups = 31;

    explicit DrawingWalk(PDFSource& source)
        : src(source)
    {
    }

    PDFSource& src;
    std::map<std::int64_t, std::int64_t> known;  // stream number -> problems inside and below it
    std::int64_t budget = 0;  // streams that may still be read; with B, B - 1 can be read
    std::int64_t errors = 0;  // problems found: unknown operators, names the resources lack
    std::int64_t reads = 0;  // streams read

    // Follows the names of an already walked content stream into its resources (none when the
    // content has none); depth 0 and an empty visited set for a page. True when every stream
    // reached could be followed. Throws TooMuch, and passes on PDFErrors of object access and of
    // the time check (cancelled, "it takes too long to read", "references in a circle", ...).
    bool walkResources(const DrawingUse& use, const std::optional<PDFDict>& resources, int depth,
        const std::set<std::int64_t>& visited);

    // Follows one stream: walks its content and then its names. `fallback` is used as its
    // resources when it has none of its own; a glyph procedure never has its own.
    bool walkStream(std::int64_t num, std::int64_t gen, const PDFSource::Found& found, bool glyph,
        const std::optional<PDFDict>& fallback, int depth, const std::set<std::int64_t>& visited);

    // Uses of names that the resources do not define, summed over the categories of `counts`.
    std::int64_t missingUses(const std::map<std::string, std::map<std::string, int>>& counts,
        const std::optional<PDFDict>& resources);

private:
    std::optional<PDFDict> category(const std::optional<PDFDict>& resources, std::string_view key);
};

}  // namespace qw
