// Reading an image into lines: one recognition pass with text-area detection, then, when rereads
// are allowed, an optional upside-down pass and up to four rounds that reread the detected text
// areas no line covers, merged into the lines without duplicating what was read.
//
// Coordinates: "pixels" are pixels of the upright image (the image with its orientation applied)
// with a bottom-left origin and y upwards; OCRReader::read returns boxes normalised to 0..1,
// still bottom-left.
//
// Requests are never run here directly: every operation that reads takes a Perform, which runs
// a batch of requests on a handler (OCRReader::perform is the real one; tests pass fakes).
//
// Errors: read, readUpsideDown, rereadRegion, readRegion and textRectangles pass on whatever
// Perform throws (recognizer::RecognizerError for the real one); read throws only the first
// pass's error, and qw::Cancelled from any pass: a cancelled read ends at once. Nothing else
// throws.
//
// Thread-safety: no state is shared but the upside-down gate (ModelCache, which has its own
// lock); calls may run on several threads at once. Callers bound how many with RecognitionLimit.
#pragma once

#include "platform/base/CancelProbe.h"
#include "platform/tesseract/Recognizer.h"
#include "recognition/OCRLine.h"
#include "recognition/OCRSettings.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qw::OCRReader {

using Perform = std::function<void(const recognizer::ImageRequestHandler& handler,
    const std::vector<recognizer::Request>& requests)>;

// Whether the upside-down pass may run for these settings; empty = ModelCache::hasOwnCopy.
using OwnCopyProbe = std::function<bool(const OCRSettings& settings)>;

// Requests made after the first pass: counted just before each is made, shared by reference.
struct RereadBudget {
    int budget = 0;  // requests still allowed
    int rereads = 0;  // requests made so far
};

// A whole-region reread splits in halves at most twice, so one region costs at most 7 requests.
inline constexpr int kRegionRequestLimit = 7;
// Rounds of rereading uncovered areas.
inline constexpr int kMaxRounds = 4;

// --- Single pass ---

// W and H of the upright image (swapped for orientations 5 to 8).
QSizeF orientedSize(const QImage& image, int orientation);

// The real Perform: runs the requests through the recognizer layer.
void perform(const recognizer::ImageRequestHandler& handler,
    const std::vector<recognizer::Request>& requests);
// The real Perform, asking `cancel` while the recognizer works: throws qw::Cancelled once it
// answers true. Each batch may spend `budget` of its worker's processor time (RecognitionLost
// past it).
Perform performUntil(
    CancelProbe cancel, std::chrono::nanoseconds budget = std::chrono::nanoseconds::max());

// A Perform over `perform` that keeps the results of the last `keep` whole-image recognitions it
// ran and, asked for one of them again (the same upright pixels, resolution and settings), hands
// them out instead of recognizing a second time. A region read uses one: each of its quarter-turned
// reads recognizes the other's picture in its upside-down pass. Copies share what is kept.
Perform remembering(Perform perform, std::size_t keep = 2);

// A ran request's observations as lines (boxes in pixels of a W x H image), in its order.
std::vector<OCRLine> lines(const recognizer::RecognizeTextRequest& request,
    const std::optional<QRectF>& regionOfInterest, int candidates, double W, double H);
// One observation as a line; nothing when it has no reading or its best reading is blank.
std::optional<OCRLine> line(const recognizer::RecognizedTextObservation& observation,
    int candidates, const std::optional<QRectF>& regionOfInterest, double W, double H);
// As lines, with the boxes left normalised.
std::vector<OCRLine> normalizedLines(
    const recognizer::RecognizeTextRequest& request, int candidates);
// The normalised boxes of the detected text areas.
std::vector<QRectF> textRectangles(const QImage& image, int orientation, const Perform& perform);
// A pixel line with its line and word boxes divided by (W, H).
OCRLine normalized(OCRLine line, double W, double H);

// --- Multi-round reading ---

OCRResult read(const QImage& image, int orientation, const OCRSettings& settings, bool allowRereads,
    int rereadLimit, const Perform& perform, float minimumConfidence, double gapFactor,
    const OwnCopyProbe& ownCopy = {});

// The passes after the first; throws nothing but qw::Cancelled. Lines and rectangles in pixels.
OCRResult readPasses(std::vector<OCRLine> firstLines, std::vector<QRectF> textRects,
    const QImage& image, int orientation, const OCRSettings& settings, int rereadLimit, double W,
    double H, float minimumConfidence, double gapFactor, bool ownCopy, const Perform& perform);

// Lines read from the image turned half a turn, mapped back into the caller's W x H pixels.
std::vector<OCRLine> readUpsideDown(const QImage& image, int orientation,
    const OCRSettings& settings, double W, double H, const Perform& perform);

// Lines read inside a region (pixels of an image of the given size), splitting a long empty
// region in halves.
std::vector<OCRLine> rereadRegion(const QImage& image, int orientation, const OCRSettings& settings,
    int depth, bool splitFirst, RereadBudget& budget, const QRectF& region, double imageWidth,
    double imageHeight, const Perform& perform);

// Offers a reread line to the lines; true when they changed.
bool mergeLine(OCRLine reread, std::vector<OCRLine>& lines);

// A new line made of the words, left to right.
OCRLine joinWords(std::vector<OCRWord> words, float confidence);

// Improves an earlier first pass (normalised lines and rectangles) without running it again.
OCRResult improve(const std::vector<OCRLine>& lines, const std::vector<QRectF>& textRects,
    const QImage& image, int orientation, const OCRSettings& settings, int rereadLimit,
    float minimumConfidence, double gapFactor, const Perform& perform);

// Rereads one normalised region with a budget of kRegionRequestLimit; normalised lines.
std::vector<OCRLine> readRegion(const QImage& image, int orientation, const OCRSettings& settings,
    bool splitFirst, const Perform& perform, const QRectF& region);

// --- Uncovered text areas (pixels) ---

// The stretches of R, left to right, that no line on R's row covers; empty when they are
// too small to matter.
std::vector<QRectF> uncoveredSpans(
    const std::vector<QRectF>& lineBoxes, const QRectF& R, double gapFactor);
// Every text rectangle with an uncovered span, taken whole, grouped into lines.
std::vector<QRectF> uncoveredRects(
    const std::vector<QRectF>& textRects, const std::vector<OCRLine>& lines, double gapFactor);
// The uncovered spans of every text rectangle, grouped into lines.
std::vector<QRectF> uncoveredParts(
    const std::vector<QRectF>& textRects, const std::vector<OCRLine>& lines, double gapFactor);
// Rectangles joined into line-like groups, in the order the groups were started.
std::vector<QRectF> groupRects(
    const std::vector<QRectF>& rects, const std::vector<QRectF>& allTextRects);
// Whether C continues the group G on the same text line.
bool joinsGroup(const QRectF& G, const std::vector<QRectF>& allTextRects, const QRectF& C);

}  // namespace qw::OCRReader
