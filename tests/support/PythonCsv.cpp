/*
 * Has python3 run a short script that prints the csv module's rows as JSON, then turns that JSON
 * back into rows of cells, so quoting and line breaks follow Python's rules.
 */
#include "tests/support/PythonCsv.h"

#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <stdexcept>

namespace qwtest {

std::vector<std::vector<std::string>> readCsvWithPython(const std::filesystem::path& csv)
{
    static const char* kScript = "import csv, json, sys\n"
                                 "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                 "    json.dump(list(csv.reader(f)), sys.stdout)\n";
    const RunResult r = run("python3", { "-c", kScript, csv.string() });
    if (r.exitCode != 0)
        throw std::runtime_error("python3 csv failed: " + r.err);
    std::vector<std::vector<std::string>> rows;
    for (const Json& row : parseJson(r.out).array) {
        // csv.reader gives an empty list for a blank line, so such a line becomes a row without
        // cells.
        std::vector<std::string> cells;
        for (const Json& cell : row.array)
            cells.push_back(cell.string);
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace qwtest
