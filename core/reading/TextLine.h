// One line of text inside a title-block box, in the box's reading frame.
#pragma once

#include "core/reading/OCRChange.h"
#include "core/reading/TextDirection.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace qw {

struct TextLine {
    // White space collapsed to single spaces, no leading or trailing space.
    QString text;
    // Points from the box's top-left corner, y down, in the box's reading frame.
    QRectF rect;
    // Glyph size in points: a layer line's height when horizontal, its width when up or down,
    // measured on the displayed page before turning into the frame.
    double size = 0;
    TextDirection direction = TextDirection::horizontal;
    // 1.0 for the text layer; the recognition confidence otherwise.
    double confidence = 1.0;
    // The text exactly as recognition read it, when cleanup changed it.
    std::optional<QString> read;
    QList<OCRChange> ocrChanges;
    QList<OCRTie> ocrTies;
    // A recognized line lying across the reading direction.
    bool sideways = false;
    // A recognized line that runs into the edge of the read image.
    bool cut = false;

    TextLine() = default;
    TextLine(QString text, QRectF rect, double size, TextDirection direction, double confidence)
        : text(std::move(text))
        , rect(rect)
        , size(size)
        , direction(direction)
        , confidence(confidence)
    {
    }

    // All fields; rectangles compared exactly after standardising.
    friend bool operator==(const TextLine& a, const TextLine& b);
};

size_t qHash(const TextLine& line, size_t seed = 0) noexcept;

}  // namespace qw
