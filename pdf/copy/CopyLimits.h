// How far the copier, its check and the bookmark reader walk a PDF's trees (a hostile file can
// nest or loop without end), and where page labels turn into plain numbers. One home for both
// sides, because the check must stop where the writer stops or it would see a difference that
// isn't there.
#pragma once

#include <cstddef>

namespace qw::CopyLimits {

// Name-tree nodes this deep or deeper are not read: real trees are two or three levels deep.
inline constexpr int kNameTreeDepth = 50;
// Number-tree (page label) nodes this deep or deeper are not read: real ones are one level deep.
inline constexpr int kNumberTreeDepth = 30;
// A tree walk stops once it has read more name-tree nodes, or number-tree ranges, than this:
// bounds the work on hostile files; real ones hold a few thousand.
inline constexpr std::size_t kTreeItems = 199'999;
// Bookmarks this deep or deeper are not read: outlines are a few levels deep in practice.
inline constexpr int kOutlineDepth = 40;
// A bookmark walk ends once this many items are read: bounds memory on hostile outlines.
inline constexpr std::size_t kOutlineItems = 200'000;
// Page labels past these are plain numbers: Roman numerals end at 3999, and letter labels this
// long are no longer readable.
inline constexpr long long kMaxRoman = 3999;
inline constexpr long long kMaxLetters = 499;

}  // namespace qw::CopyLimits
