// PDF text strings (titles, labels, document information) as UTF-8. It lives here so that the
// second parser's worker decodes bookmark titles itself and the copier shares the same rules.
//
// Pure; safe on any thread. Nothing throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace qw::PDFTextString {

inline constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// UTF-16BE or UTF-16LE after their byte-order marks, UTF-8 after its mark (each invalid sequence
// becomes U+FFFD), otherwise PDFDocEncoding (codes it leaves undefined keep their Latin-1
// reading). UTF-16 that can't be converted (odd length, unpaired surrogate) gives the empty text.
// At most `maxCodePoints` code points are given, and the bytes past them are never looked at, so
// a cut text is empty only for damage before its cut.
std::string decode(std::span<const std::uint8_t> bytes, std::size_t maxCodePoints = kWhole);

}  // namespace qw::PDFTextString
