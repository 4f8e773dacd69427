// Hand-written PDF pages for the text-layer tests. Text is placed in display space (the page as
// shown, origin bottom-left, y up, points); each page's content starts with the matrix that maps
// display space back to its own user space, so every rotation and crop shows the same drawing.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace fixtures {

enum class Run { horizontal, up, down };

struct Text {
    std::string text;  // ASCII
    double x = 0;  // baseline start, display space
    double y = 0;
    double size = 10;
    Run run = Run::horizontal;
    bool boxGlyphs = false;  // in the page's box-glyph font instead of Helvetica
};

// A Type 3 font whose every printable glyph is a filled box 0.5 wide and 0.7 high (in text
// space units), advancing 0.6 (a space 0.25). Its text boxes can be sized unlike its glyphs.
struct BoxGlyphFont {
    // The advance of 'm', which the text layout may take to guess the font's size.
    double mAdvance = 0.6;
    // A font descriptor's Ascent and Descent (thousandths) when both are non-zero.
    int ascent = 0;
    int descent = 0;
};

struct Page {
    double width = 792;  // displayed size
    double height = 612;
    int rotation = 0;  // /Rotate
    double cropX = 0;  // crop box origin inside the media box
    double cropY = 0;
    double mediaExtra = 0;  // how much larger the media box is on its right and top
    std::vector<Text> texts;
    std::string annotations;  // text of the /Annots array's entries (objects added by `extra`)
    std::string extra;  // further objects, numbered from 100
    BoxGlyphFont boxFont;  // used by texts with boxGlyphs
    std::string drawing;  // further content operators, display space, drawn after the texts
};

// A bookmark: the page it opens (from 0) and its title (ASCII).
using Bookmark = std::pair<int, std::string>;

// A whole PDF file of these pages (Helvetica text), with an outline of the bookmarks in order.
std::string makePdf(const std::vector<Page>& pages, const std::vector<Bookmark>& bookmarks = {});
// Writes it into `dir` under `name` and gives the path.
QString writePdf(const std::string& dir, const std::string& name, const std::vector<Page>& pages,
    const std::vector<Bookmark>& bookmarks = {});

}  // namespace fixtures
