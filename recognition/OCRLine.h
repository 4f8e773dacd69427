// Recognised lines and words, and the result of reading one image.
//
// Boxes: inside the reader they are pixels of the upright image with a bottom-left origin; in an
// OCRResult returned by OCRReader::read they are normalised to 0..1, still bottom-left
// (topLeftBox flips one).
#pragma once

#include <QHashFunctions>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

namespace qw {

struct OCRWord {
    // Position in the line's text, counted in user-perceived characters: [lower, upper).
    struct Offsets {
        qsizetype lower = 0;
        qsizetype upper = 0;
        bool operator==(const Offsets&) const = default;
    };

    QString text;
    Offsets offsets;
    QRectF box;

    bool operator==(const OCRWord&) const = default;
};

struct OCRLine {
    QString text;
    QStringList candidates;  // best first; the first equals text
    float confidence = 0;  // 0..1
    QRectF box;
    std::vector<OCRWord> words;
    bool recovered = false;  // added by a reread rather than by the first pass

    bool operator==(const OCRLine&) const = default;

    // A normalised box flipped to a top-left origin.
    QRectF topLeftBox() const;
    // The box of a stretch of `text` given in UTF-16 positions [from, to): the union of the
    // boxes of the words it overlaps, or the line box when it overlaps none.
    QRectF boxFor(qsizetype from, qsizetype to) const;
};

struct OCRResult {
    std::vector<OCRLine> lines;
    std::vector<QRectF> unread;  // detected text areas no line covers after all passes
    int rereads = 0;  // recognition requests made after the first pass
    bool complete = true;  // false when a reread failed and the rounds stopped early

    // How many of the lines were added by rereads.
    static qsizetype recoveredCount(const std::vector<OCRLine>& lines);
};

// Kept for callers that stop a reading of their own; nothing in recognition raises it.
class OCRError : public std::exception {
public:
    enum class Kind { stopped };
    explicit OCRError(Kind kind = Kind::stopped)
        : m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override { return "the recognition was stopped"; }

private:
    Kind m_kind;
};

size_t qHash(const OCRWord& word, size_t seed = 0) noexcept;
size_t qHash(const OCRLine& line, size_t seed = 0) noexcept;

}  // namespace qw
