// Rendering part of a page into a bitmap and reading a bitmap by text recognition: the drawing
// step every page image and every recognized title block goes through, one recognition run
// under the process-wide limit of recognitions at once, the folding of Greek and Cyrillic
// look-alike letters, and the three ways of post-processing recognized titles (raw, a second
// pass biased to the title words, look-alike cleanup).
//
// Coordinates: regions are NormRects of the displayed page; recognized boxes are fractions of the
// image, origin top-left, y down.
//
// Nothing here throws but qw::Cancelled, when `perform` says a recognition was cancelled (see
// RecognitionWatch.h): a region that can't be drawn gives a null image, a failed recognition
// gives no lines. Callers treat an empty result as nothing read.
//
// Thread-safety: every function may run on any thread that owns its page. runOCR waits, without
// a time limit, while the process already runs as many recognitions as RecognitionLimit allows.
// The look-alike table is built once on first use and only read afterwards.
#pragma once

#include "core/reading/NormRect.h"
#include "core/reading/OCRChange.h"
#include "recognition/OCRLine.h"
#include "recognition/OCRReader.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qw::poppler {
class Page;
}

namespace qw {

namespace PageReader {

// One normalised recognition result.
struct Observation {
    QStringList
        candidates;  // best first, normalised and folded, no empties or repeats; never empty
    NormRect box;  // fractions of the image, top-left
    double confidence = 0;

    friend bool operator==(const Observation&, const Observation&) = default;
};

// One line after a recognize run.
struct RecognizedLine {
    QString text;  // after the vocabulary pass or cleanup
    QString read;  // the first candidate as normalised, before any replacement
    NormRect box;
    double confidence = 0;
    QList<OCRChange> changes;
    QList<OCRTie> ties;

    friend bool operator==(const RecognizedLine&, const RecognizedLine&) = default;
};

size_t qHash(const RecognizedLine& line, size_t seed = 0) noexcept;

// The first-candidate form of a recognition run (page edges, whole pages).
struct TextRead {
    QString text;
    NormRect box;
    double confidence = 0;

    friend bool operator==(const TextRead&, const TextRead&) = default;
};

// Recognition settings of every run: rereads stop after this many requests, lines below this
// confidence are not merged from rereads, and areas this many line heights apart stay apart.
inline constexpr int kRereadLimit = 40;
inline constexpr float kMinimumConfidence = 0.5f;
inline constexpr double kGapFactor = 1.5;
// Cleanup chooses among this many readings of each line, so it needs no second recognition.
inline constexpr int kCleanupCandidates = 5;
// Boxes of the two passes are the same line from this overlap ratio on.
inline constexpr double kSameLineOverlap = 0.5;

// `region` drawn at `scale` pixels per point (lowered so that neither side exceeds maxPixels),
// on white: 8-bit gray, or RGB without alpha. The image's density says its pixels per inch.
// A null image for a region of no pixels or a page that can't be drawn.
QImage renderRegion(
    const qw::poppler::Page& page, int maxPixels, bool gray, const NormRect& region, double scale);

// One recognition of the image (accurate unless `fast`; rereads only when accurate), keeping up
// to `candidates` readings per line; custom words switch to English alone with language
// correction. `perform` runs the recognizer's requests; empty = the real recognizer.
std::vector<Observation> runOCR(const QImage& image, bool fast, int candidates,
    const std::optional<QStringList>& customWords, const qw::OCRReader::Perform& perform = {});
// runOCR with one candidate and no custom words, each line as its first candidate.
std::vector<TextRead> runOCRText(
    const QImage& image, bool fast, const qw::OCRReader::Perform& perform = {});

// A recognizer line (box normalised, bottom-left) as an observation; nothing when no candidate
// survives normalising or the line's own text is blank.
std::optional<Observation> observation(const qw::OCRLine& line);

// Greek and Cyrillic letters that look like Latin ones become those Latin letters, but only in a
// text that holds a Greek or Cyrillic letter at all.
QString foldLookalikes(const QString& text);

// The image read in one of the three modes, lines in the recognizer's order.
std::vector<RecognizedLine> recognize(
    const QImage& image, OCRMode mode, const qw::OCRReader::Perform& perform = {});

// Intersection over union of two boxes; 0 when they don't overlap or have no area.
double overlapRatio(const NormRect& a, const NormRect& b);

}  // namespace PageReader

}  // namespace qw
