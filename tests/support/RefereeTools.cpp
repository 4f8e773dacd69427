/*
 * Turns the text printed by pdfinfo and pdftotext into maps and structs that a test can compare.
 * One helper runs the tool and throws on a failed exit, so the parsers see just the output of a
 * run that succeeded. They go line by line and pass over lines they do not recognise. Page sizes
 * take two runs, as the second needs the page count found by the first.
 */
#include "tests/support/RefereeTools.h"

#include "tests/support/TestSupport.h"

#include <charconv>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace qwtest {

namespace {

std::string runChecked(const std::string& program, const std::vector<std::string>& args)
{
    RunResult r = run(program, args);
    if (r.exitCode != 0)
        throw std::runtime_error(program + " failed: " + r.err);
    return r.out;
}

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string unescapeXml(std::string s)
{
    // The ampersand comes last: "&amp;lt;" must end as the text "&lt;", and decoding "&amp;" first
    // would turn it into "<".
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"},
        {"&amp;", "&"}};
    for (const auto& [from, to] : kEntities) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::string(from).size(), to);
    }
    return s;
}

// Locale-independent: the Qt application under test may have set the C library's locale.
double toDouble(const std::string& s)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be used up, since the patterns below also let through text such as
    // "1.2.3".
    if (ec != std::errc() || end != s.data() + s.size())
        throw std::runtime_error("not a number: " + s);
    return v;
}

}  // namespace

std::map<std::string, std::string> pdfInfoFields(const std::filesystem::path& pdf)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(runChecked("pdfinfo", {pdf.string()}));
    for (std::string line; std::getline(in, line);) {
        // The first colon splits the line, so a value that holds colons, such as a time of day,
        // stays whole.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = trim(line.substr(colon + 1));
    }
    return fields;
}

std::vector<RefereePage> pdfPages(const std::filesystem::path& pdf)
{
    const int count = std::stoi(pdfInfoFields(pdf).at("Pages"));
    // Entries start zeroed and are filled by page number, so a page the tool does not report keeps
    // its zeros, and at() throws for a number outside the count.
    std::vector<RefereePage> pages(static_cast<size_t>(count));
    if (count == 0)
        return pages;
    std::istringstream in(
        runChecked("pdfinfo", {"-f", "1", "-l", std::to_string(count), pdf.string()}));
    static const std::regex sizeRe(R"(^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
    static const std::regex rotRe(R"(^Page\s+(\d+) rot:\s+(-?\d+))");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, sizeRe)) {
            auto& page = pages.at(std::stoul(m[1].str()) - 1);
            page.width = toDouble(m[2].str());
            page.height = toDouble(m[3].str());
        } else if (std::regex_search(line, m, rotRe)) {
            pages.at(std::stoul(m[1].str()) - 1).rotation = std::stoi(m[2].str());
        }
    }
    return pages;
}

std::vector<std::vector<RefereeWord>> pdfWords(const std::filesystem::path& pdf)
{
    std::vector<std::vector<RefereeWord>> pages;
    std::istringstream in(runChecked("pdftotext", {"-bbox", pdf.string(), "-"}));
    static const std::regex wordRe(R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" )re"
                                   R"re(xMax="([\d.-]+)" yMax="([\d.-]+)">(.*)</word>)re");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) {
            // The list opens at the page tag, not at the first word, so a page without words keeps
            // its place and index 0 stays page 1.
            pages.emplace_back();
        } else if (std::regex_search(line, m, wordRe) && !pages.empty()) {
            pages.back().push_back({unescapeXml(m[5].str()), toDouble(m[1].str()),
                                    toDouble(m[2].str()), toDouble(m[3].str()),
                                    toDouble(m[4].str())});
        }
    }
    return pages;
}

}  // namespace qwtest
