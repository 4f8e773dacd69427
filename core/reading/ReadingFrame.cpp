/*
 * Moves a box's lines into an upright frame measured from the box's corner. The direction holding
 * the most characters sets one turn for the whole box. Lines inside are turned and then sorted,
 * while nearby lines get the same turn but keep their given order.
 */
#include "core/reading/ReadingFrame.h"

#include "platform/text/UnicodeText.h"

namespace qw {

namespace ReadingFrame {

TextDirection dominantDirection(const std::vector<PageReader::LayerLine>& lines)
{
    qsizetype horizontal = 0, up = 0, down = 0;
    for (const auto& line : lines) {
        // Weighing by characters lets one long line outvote several short ones.
        const qsizetype n = UnicodeText::characterCount(line.text);
        switch (line.direction) {
        case TextDirection::horizontal:
            horizontal += n;
            break;
        case TextDirection::up:
            up += n;
            break;
        case TextDirection::down:
            down += n;
            break;
        }
    }
    if (horizontal >= up && horizontal >= down)
        return TextDirection::horizontal;
    // Up wins a tie with down.
    return up >= down ? TextDirection::up : TextDirection::down;
}

namespace {

TextLine inFrame(const PageReader::LayerLine& line, const QRectF& box, TextDirection dominant)
{
    // Normalised so that the sums below can rely on a top-left corner and positive sizes.
    const QRectF r = line.box.normalized();
    const double dx = r.x() - box.x();
    const double dy = r.y() - box.y();
    const double w = r.width();
    const double h = r.height();
    QRectF frame;
    switch (dominant) {
    case TextDirection::horizontal:
        frame = QRectF(dx, dy, w, h);
        break;
    case TextDirection::up:  // the box turned a quarter clockwise
        // In a box 200 high, a line at dx 10, dy 150, 12 wide and 40 high lands at x = 200 - 190 =
        // 10, y = 10, 40 wide and 12 high.
        frame = QRectF(box.height() - (dy + h), dx, h, w);
        break;
    case TextDirection::down:  // the box turned a quarter counter-clockwise
        frame = QRectF(dy, box.width() - (dx + w), h, w);
        break;
    }
    // The text size is measured across the line's own direction, not the dominant one, so a
    // horizontal line in a turned box still uses its height.
    const double size = line.direction == TextDirection::horizontal ? h : w;
    return TextLine(line.text, frame, size, line.direction, line.confidence);
}

}  // namespace

RegionText make(int page, const std::vector<PageReader::LayerLine>& inside, ReadSource source,
    const std::vector<PageReader::LayerLine>& near, const QRectF& boxRect)
{
    const QRectF box = boxRect.normalized();
    const TextDirection dominant = dominantDirection(inside);

    std::vector<TextLine> lines;
    lines.reserve(inside.size());
    for (const auto& line : inside)
        lines.push_back(inFrame(line, box, dominant));
    // Sorting has to follow the turn, because reading order compares positions in the frame.
    UnicodeText::stableSort(lines, PageReader::readingOrder);

    const QSizeF frame
        = dominant == TextDirection::horizontal ? box.size() : box.size().transposed();
    RegionText text(page, QList<TextLine>(lines.begin(), lines.end()), source, frame);
    for (const auto& line : near)
        text.near.append(inFrame(line, box, dominant));
    return text;
}

}  // namespace ReadingFrame

}  // namespace qw
