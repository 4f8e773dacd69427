// Stream filters and predictors: decoding a stream's data under a size cap.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFObj.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace qw {

// Filter names a caller accepts, searched without building strings.
using FilterSet = std::set<std::string, std::less<>>;

// The ten filter names the engine decodes (FlateDecode, ASCIIHexDecode, ASCII85Decode,
// RunLengthDecode, LZWDecode and their abbreviations). Built once; thread-safe.
const FilterSet& decodableFilters();

// Whether the stream could unpack to `limit` bytes or more, judged from its first filter as
// written (/Filter not resolved; a reference counts as Flate) without decoding it whole. A Flate
// stream that the ratio cannot rule out is inflated into a reused buffer until it reaches the
// limit. `data` holds the raw (still encrypted, if so) bytes, `length` of them.
bool streamMayExceed(
    const PDFDict& dict, const std::uint8_t* data, std::int64_t length, std::int64_t limit);
// streamMayExceed in its two steps. The first answers from the first filter alone, or gives none
// when the stream has to be inflated; the trial then inflates `data` and gives how many bytes
// came out before it ended, failed or reached `limit` (up to kTrialChunk past it). The trial's
// count depends on the bytes alone, and a count below the limit is the whole output, so one
// trial answers every lower limit too.
std::optional<bool> streamMayExceedByRatio(
    const PDFDict& dict, std::int64_t length, std::int64_t limit);
std::int64_t trialInflate(const std::uint8_t* data, std::int64_t length, std::int64_t limit);

// What the filter chain needs from the file it reads: following references and decrypting.
// PDFSource provides these; tests can give their own.
struct StreamAccess {
    // Follows references to a direct value (null and missing give none); may throw PDFError.
    std::function<std::optional<PDFObj>(const std::optional<PDFObj>&)> resolve;
    // The value of one object (one lookup, no further following); none when not listed.
    std::function<std::optional<PDFObj>(std::int64_t num, std::int64_t gen)> lookup;
    // Decrypts a stream's raw bytes; empty when nothing is to be decrypted.
    std::function<Bytes(std::span<const std::uint8_t>)> decrypt;
};

// Decodes a stream: resolves its /Filter chain and /DecodeParms, decrypts through
// `access.decrypt` when given, runs each filter and undoes PNG predictors. `cap` bounds the raw
// length and every decoder's output. None when a filter is not in `allowed` or has no decoder.
// Throws PDFError::damaged with the filters' phrases, PDFError::partTooLarge past the cap.
std::optional<Bytes> decodeStream(const PDFDict& dict, std::span<const std::uint8_t> raw,
    std::int64_t cap, const FilterSet& allowed, const StreamAccess& access);

// The decoders, exposed for tests and benchmarks. Each throws PDFError::damaged, and
// PDFError::partTooLarge past its cap.
namespace filters {

// Inflated output grows by this much at a time and is tested against the cap after each step.
constexpr std::int64_t kFlateChunk = 65536;
// Output buffer of the trial inflation of streamMayExceed, reused for the whole trial.
constexpr std::size_t kTrialChunk = 262144;
// Filter arrays longer than this are refused.
constexpr std::size_t kMaxFilters = 15;
// References followed for one filter name or parameter entry.
constexpr int kMaxLookups = 31;

Bytes flateDecode(std::span<const std::uint8_t> in, std::int64_t cap);
Bytes asciiHexDecode(std::span<const std::uint8_t> in);
Bytes ascii85Decode(std::span<const std::uint8_t> in, std::int64_t cap);
Bytes runLengthDecode(std::span<const std::uint8_t> in, std::int64_t cap);
Bytes lzwDecode(std::span<const std::uint8_t> in, std::int64_t earlyChange, std::int64_t cap);
// PNG predictors (one type byte before each row); rows × rowBytes is checked against `cap`
// before anything is allocated.
Bytes undoPredictor(std::span<const std::uint8_t> in, std::int64_t rowBytes,
    std::int64_t bytesPerPixel, std::int64_t cap);

}  // namespace filters

}  // namespace qw
