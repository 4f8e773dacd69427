/*
 * Compares and hashes text lines over the same fields, so a field added to one function belongs in
 * the other: equal lines must hash alike.
 */
#include "core/reading/TextLine.h"

#include "core/reading/NormRect.h"

namespace qw {

bool operator==(const TextLine& a, const TextLine& b)
{
    return a.text == b.text && sameRect(a.rect, b.rect) && a.size == b.size
        && a.direction == b.direction && a.confidence == b.confidence && a.read == b.read
        && a.ocrChanges == b.ocrChanges && a.ocrTies == b.ocrTies && a.sideways == b.sideways
        && a.cut == b.cut;
}

size_t qHash(const TextLine& line, size_t seed) noexcept
{
    seed = qHashMulti(seed, line.text);
    seed = qHashRect(line.rect, seed);
    // has_value goes in beside the text so that an absent reading and an empty one give different
    // input.
    seed = qHashMulti(seed, line.size, toString(line.direction), line.confidence,
        line.read.has_value(), line.read.value_or(QString()));
    seed = qHashRange(line.ocrChanges.begin(), line.ocrChanges.end(), seed);
    seed = qHashRange(line.ocrTies.begin(), line.ocrTies.end(), seed);
    return qHashMulti(seed, line.sideways, line.cut);
}

}  // namespace qw
