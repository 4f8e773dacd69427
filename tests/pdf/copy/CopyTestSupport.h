// Small helpers shared by the copier's tests: hand-written sources and looking into copies.
#pragma once

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qwtest::copy {

// Writes fixupPdf(templ) to dir/name and returns the path.
inline std::filesystem::path writePdf(
    const TempDir& dir, const std::string& name, const std::string& templ)
{
    const auto path = dir / name;
    writeFile(path, fixupPdf(templ));
    return path;
}

// The body of object `number` in a copy the page writer made ("N 0 obj\n" ... "\nendobj").
inline std::optional<std::string> objectBody(const std::string& pdf, long number)
{
    const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
    const auto at = pdf.find(head);
    if (at == std::string::npos)
        return std::nullopt;
    const auto from = at + head.size();
    const auto to = pdf.find("\nendobj\n", from);
    return pdf.substr(from, to - from);
}

// `qpdf --check` passes with nothing on standard error and no warning in its report.
inline ::testing::AssertionResult qpdfChecks(const std::filesystem::path& path)
{
    auto r = run("qpdf", { "--check", path.string() });
    if (r.exitCode != 0 || !r.err.empty() || r.out.find("WARNING") != std::string::npos)
        return ::testing::AssertionFailure()
            << "qpdf --check " << path << " exit " << r.exitCode << "\n"
            << r.out << r.err;
    return ::testing::AssertionSuccess();
}

// Plain names of the files in a folder.
inline std::vector<std::string> filesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace qwtest::copy
