// What a finished export hands back: the folder under its final name and the files inside it.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace qw {

struct ExportResult {
    std::filesystem::path folder;  // the export folder under its final name
    std::vector<std::filesystem::path> files;  // one per plan item, in plan order, inside folder
    std::optional<std::filesystem::path> indexCSV;  // present when the CSV index was asked for
    std::optional<std::filesystem::path> indexPDF;  // present when the printable index was

    friend bool operator==(const ExportResult&, const ExportResult&) = default;
};

}  // namespace qw
