// What the referee tools (pdfinfo, pdftotext) say about a PDF file, parsed for tests. Each call
// runs the tool through qwtest::run and throws std::runtime_error when the tool fails.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qwtest {

// pdfinfo's document fields ("Creator", "Producer", "Pages", ...), values trimmed. A field the
// file does not have is absent.
std::map<std::string, std::string> pdfInfoFields(const std::filesystem::path& pdf);

struct RefereePage {
    double width = 0;   // points, as displayed before rotation (the media box)
    double height = 0;
    int rotation = 0;
};
std::vector<RefereePage> pdfPages(const std::filesystem::path& pdf);

// One word of pdftotext -bbox: points from the top-left corner of the displayed page, y down.
struct RefereeWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The words of each page, in pdftotext's order.
std::vector<std::vector<RefereeWord>> pdfWords(const std::filesystem::path& pdf);

}  // namespace qwtest
