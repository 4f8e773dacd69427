// Reading a CSV file the way a spreadsheet-minded program does: with Python's csv module, the
// file opened as utf-8-sig (a leading byte-order mark is dropped).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qwtest {

// The rows of the file, each a list of UTF-8 cells. Throws std::runtime_error when python3 fails.
std::vector<std::vector<std::string>> readCsvWithPython(const std::filesystem::path& csv);

}  // namespace qwtest
