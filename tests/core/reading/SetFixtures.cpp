/*
 * Builds the pages of a made-up plan set as text placed in points from the bottom-left corner. A
 * fixed list supplies numbers and titles, and each sheet is laid out with its title block measured
 * from its own right edge, so other sheet sizes work too.
 */
#include "SetFixtures.h"

namespace fixtures {

std::vector<Sheet> standardSheets()
{
    // Tests cut this list to its first sheets and address them by index, so the order matters: the
    // first seven already span G, C, L and S.
    const std::pair<const char*, const char*> list[] = {
        { "G-001", "COVER SHEET" },
        { "G-002", "GENERAL NOTES" },
        { "C-101", "SITE PLAN" },
        { "C-102", "GRADING PLAN" },
        { "L-101", "LANDSCAPE PLAN" },
        { "S-101", "FOUNDATION PLAN" },
        { "S-201", "ROOF FRAMING PLAN" },
        { "S-301", "STRUCTURAL DETAILS" },
        { "A-101", "FIRST FLOOR PLAN" },
        { "A-102", "SECOND FLOOR PLAN" },
        { "A-103", "THIRD FLOOR PLAN" },
        { "A-104", "ROOF PLAN" },
        { "A-105", "REFLECTED CEILING PLAN" },
        { "A-106", "ENLARGED PLANS" },
        { "A-107", "STAIR DETAILS" },
        { "A-201", "EXTERIOR ELEVATIONS" },
        { "A-202", "INTERIOR ELEVATIONS" },
        { "A-301", "BUILDING SECTIONS" },
        { "A-401", "WALL SECTIONS" },
        { "A-501", "DOOR SCHEDULE" },
        { "I-101", "FINISH PLAN" },
        { "M-101", "MECHANICAL PLAN" },
        { "M-201", "DUCTWORK DETAILS" },
        { "P-101", "PLUMBING PLAN" },
        { "P-201", "RISER DIAGRAMS" },
        { "E-101", "LIGHTING PLAN" },
        { "E-201", "POWER PLAN" },
        { "FP-101", "FIRE PROTECTION PLAN" },
        { "FA-101", "FIRE ALARM PLAN" },
        { "T-101", "DATA PLAN" },
    };
    std::vector<Sheet> sheets;
    for (auto [number, title] : list)
        sheets.push_back({ number, title });
    return sheets;
}

Page sheetPage(const Sheet& sheet)
{
    Page page;
    page.width = sheet.width;
    page.height = sheet.height;
    page.rotation = sheet.rotation;
    page.cropX = sheet.cropX;
    page.cropY = sheet.cropY;
    // An offset on either axis is enough for the extra 100.
    page.mediaExtra = sheet.cropX > 0 || sheet.cropY > 0 ? 100 : 0;
    // On the default 1224 wide sheet the strip starts at 1074 and its text at 1082.
    const double x = sheet.width - kStripWidth + 8;
    const double top = sheet.height;
    // The decoys name sheets that exist in the standard set and start 102 points left of the
    // strip, so a read that strays that far picks up a plausible wrong number.
    page.texts = {
        // The drawing field.
        { "PARTIAL PLAN NORTH WING", 80, top - 80, 14 },
        { "SCALE 1/8 = 1-0", 80, top - 98, 8 },
        { "NOTE: VERIFY ALL DIMENSIONS IN FIELD", 80, 60, 8 },
        // Decoys close to the strip, outside it.
        { "SEE A-501", x - 110, top / 2, 8 },
        { "REF S-301", x - 110, 120, 8 },
        // The title block.
        { "ACME ARCHITECTS LLP", x, top - 30, 9 },
        { "1200 HARBOR ROAD", x, top - 42, 7 },
        { "PROJECT", x, top - 80, 6 },
        { "RIVERSIDE LIBRARY", x, top - 92, 9 },
        { "DATE", x, 220, 6 },
        { "03/15/2024", x, 210, 8 },
    };
    // Without a number the title and both labels go too, leaving firm, project and date.
    if (!sheet.number.empty()) {
        page.texts.push_back({ "SHEET TITLE", x, 160, 6 });
        page.texts.push_back({ sheet.title, x, 146, 9 });
        page.texts.push_back({ "SHEET NUMBER", x, 80, 6 });
        page.texts.push_back({ sheet.number, x, 50, 24 });
    }
    return page;
}

std::vector<Page> sheetPages(const std::vector<Sheet>& sheets)
{
    // Page i belongs to sheet i, which tests comparing by index need.
    std::vector<Page> pages;
    for (const Sheet& s : sheets)
        pages.push_back(sheetPage(s));
    return pages;
}

}  // namespace fixtures
