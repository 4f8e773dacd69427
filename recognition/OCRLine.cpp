/*
 * Tells where a line or a part of its text lies, and hashes lines and words from the fields they
 * are compared by. boxFor turns UTF-16 positions into character counts first, since word offsets
 * count characters.
 */
#include "recognition/OCRLine.h"

#include "platform/text/UnicodeText.h"

#include <algorithm>

namespace qw {

QRectF OCRLine::topLeftBox() const
{
    // A box with y 0.2 and height 0.1 has its top edge at 0.3, so it starts 0.7 down from the top.
    return QRectF(box.x(), 1.0 - (box.y() + box.height()), box.width(), box.height());
}

QRectF OCRLine::boxFor(qsizetype from, qsizetype to) const
{
    // Clamping from first, and to against it, makes a reversed stretch empty rather than negative.
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    const qsizetype start = UnicodeText::characterCount(text.left(from));
    const qsizetype end = UnicodeText::characterCount(text.left(to));
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const OCRWord& word : words) {
        // Both ranges are half-open: with words at [0, 2) and [3, 6), the stretch [2, 3) touches
        // neither and gets the line box.
        if (!(word.offsets.lower < end && start < word.offsets.upper))
            continue;
        const QRectF& b = word.box;
        if (!any) {
            minX = b.x(), minY = b.y(), maxX = b.x() + b.width(), maxY = b.y() + b.height();
            any = true;
        } else {
            minX = std::min(minX, b.x());
            minY = std::min(minY, b.y());
            maxX = std::max(maxX, b.x() + b.width());
            maxY = std::max(maxY, b.y() + b.height());
        }
    }
    return any ? QRectF(minX, minY, maxX - minX, maxY - minY) : box;
}

qsizetype OCRResult::recoveredCount(const std::vector<OCRLine>& lines)
{
    return std::count_if(lines.begin(), lines.end(), [](const OCRLine& l) { return l.recovered; });
}

size_t qHash(const OCRWord& word, size_t seed) noexcept
{
    const QRectF& b = word.box;
    return qHashMulti(seed, word.text, word.offsets.lower, word.offsets.upper, b.x(), b.y(),
        b.width(), b.height());
}

size_t qHash(const OCRLine& line, size_t seed) noexcept
{
    const QRectF& b = line.box;
    seed = qHashMulti(seed, line.text, line.candidates, line.confidence, b.x(), b.y(), b.width(),
        b.height(), line.recovered);
    for (const OCRWord& w : line.words)
        seed = qHashMulti(seed, qHash(w));
    return seed;
}

}  // namespace qw
