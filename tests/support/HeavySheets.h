// A valid plan set whose sheets are heavy to copy: each page draws its sheet number and title in a
// title block at its lower right (inside the right-hand 170 points), then a second content stream of `padding` bytes of white space,
// stored as is (no filter). Twelve sheets of 40 MB make a 480 MB file that every copier reads
// and checks whole.
#pragma once

#include <cstddef>
#include <filesystem>

namespace qwtest {

// Writes the set to `path` (which must not exist); sheet k is numbered "A-1<k+1, two digits>" and
// titled "FLOOR PLAN <k+1>". Throws std::runtime_error when the file can't be written.
void writeHeavySheets(const std::filesystem::path& path, int sheets, std::size_t padding);

}  // namespace qwtest
