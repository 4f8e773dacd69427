/*
 * Reads the text of an image and then rereads places where text was detected but no line came out.
 * read() gets lines and text rectangles from one batch, scales them to pixels of the upright image
 * and hands them to readPasses; improve() enters there with earlier results. The passes may first
 * add a half-turned reading, then loop: uncovered areas become grouped and grown regions,
 * rereadRegion reads each, mergeLine folds the lines in, and the next round measures coverage
 * against the new set. A shared RereadBudget bounds the requests, and boxes go back to 0..1 at the
 * end.
 */
#include "recognition/OCRReader.h"

#include "platform/base/Cancelled.h"
#include "platform/text/UnicodeText.h"
#include "recognition/ModelCache.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>

namespace qw::OCRReader {

namespace {

// Boxes are y-up; QRectF's y() is the lower edge here.
double minX(const QRectF& r)
{
    return r.x();
}
double maxX(const QRectF& r)
{
    return r.x() + r.width();
}
double minY(const QRectF& r)
{
    return r.y();
}
double maxY(const QRectF& r)
{
    return r.y() + r.height();
}
double midX(const QRectF& r)
{
    return r.x() + r.width() / 2;
}
double midY(const QRectF& r)
{
    return r.y() + r.height() / 2;
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    const double x0 = std::min(minX(a), minX(b)), y0 = std::min(minY(a), minY(b));
    const double x1 = std::max(maxX(a), maxX(b)), y1 = std::max(maxY(a), maxY(b));
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// The common part of two rectangles; nothing when they do not overlap with a positive area.
std::optional<QRectF> intersect(const QRectF& a, const QRectF& b)
{
    const double x0 = std::max(minX(a), minX(b)), y0 = std::max(minY(a), minY(b));
    const double x1 = std::min(maxX(a), maxX(b)), y1 = std::min(maxY(a), maxY(b));
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF inset(const QRectF& r, double dx, double dy)
{
    return QRectF(r.x() + dx, r.y() + dy, r.width() - 2 * dx, r.height() - 2 * dy);
}

bool containsRect(const QRectF& outer, const QRectF& inner)
{
    return minX(inner) >= minX(outer) && maxX(inner) <= maxX(outer) && minY(inner) >= minY(outer)
        && maxY(inner) <= maxY(outer);
}

// Half-open, as a point on the far edge belongs to the next box.
bool containsPoint(const QRectF& r, double x, double y)
{
    return x >= minX(r) && x < maxX(r) && y >= minY(r) && y < maxY(r);
}

double verticalOverlap(const QRectF& a, const QRectF& b)
{
    return std::min(maxY(a), maxY(b)) - std::max(minY(a), minY(b));
}

QRectF scaled(const QRectF& r, double W, double H)
{
    return QRectF(r.x() * W, r.y() * H, r.width() * W, r.height() * H);
}

bool hasLetterOrNumber(const QString& text)
{
    return UnicodeText::letterCount(text) > 0 || UnicodeText::numberCount(text) > 0;
}

// Lower case, letters and numbers only: how two readings of one text are compared.
QString key(const QString& text)
{
    // "No. 12-B" becomes "no12b", so spacing and punctuation don't make two readings differ.
    QString out;
    for (const QString& ch : UnicodeText::characters(UnicodeText::lower(text))) {
        if (UnicodeText::isLetter(ch) || UnicodeText::isNumber(ch))
            out += ch;
    }
    return out;
}

std::vector<OCRLine> withLetterOrNumber(std::vector<OCRLine> lines)
{
    std::erase_if(lines, [](const OCRLine& l) { return !hasLetterOrNumber(l.text); });
    return lines;
}

// The orientation of the same picture turned half a turn.
int turnedHalf(int orientation)
{
    // The values pair up two apart within 1 to 4 and within 5 to 8, so turning twice gives back
    // the start, and width and height keep their roles. An unknown value is treated as 1.
    switch (orientation) {
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 7;
    case 6:
        return 8;
    case 7:
        return 5;
    case 8:
        return 6;
    default:
        return 3;
    }
}

OCRLine scaledLine(OCRLine line, double W, double H)
{
    line.box = scaled(line.box, W, H);
    for (OCRWord& word : line.words)
        word.box = scaled(word.box, W, H);
    return line;
}

// A misreading of upright text read upside down is rarely this much surer than the upright
// reading; a reading of upside-down text the first pass garbled usually is.
constexpr float kUpsideDownLead = 0.25f;

// Adds the upside-down pass's lines. A line goes in where nothing was read; it replaces
// first-pass lines it covers only when it is clearly the surer reading of the same place (the
// first pass turns upside-down text into confident-looking letters of its own).
void addUpsideDownLines(
    const std::vector<OCRLine>& turned, std::vector<OCRLine>& lines, float minimumConfidence)
{
    for (OCRLine candidate : turned) {
        const QRectF& b = candidate.box;
        if (candidate.confidence < minimumConfidence || !(b.width() * b.height() > 0))
            continue;
        std::vector<std::size_t> overlapping;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QRectF& e = lines[i].box;
            const auto common = intersect(e, b);
            const double smaller = std::min(e.width() * e.height(), b.width() * b.height());
            // Measured against the smaller of the two, so a short word inside a long line counts:
            // a box of 20 by 10 needs more than a third of its 200 square pixels in common.
            if (common && common->width() * common->height() > smaller / 3)
                overlapping.push_back(i);
        }
        candidate.recovered = true;
        if (overlapping.empty()) {
            lines.push_back(std::move(candidate));
            continue;
        }
        const double pad = std::max(2.0, 0.1 * b.height());
        const QRectF reach = inset(b, -pad, -pad);
        // Each overlapped line must give way, or the candidate is dropped. A first-pass line at
        // 0.5 yields to a candidate at 0.75 or more. Lines added in this pass are marked
        // recovered, so a later candidate can't replace them, and a line reaching beyond the
        // padded box stays because part of it lies elsewhere.
        const bool replaces
            = std::all_of(overlapping.begin(), overlapping.end(), [&](std::size_t i) {
                  return !lines[i].recovered && containsRect(reach, lines[i].box)
                      && candidate.confidence >= lines[i].confidence + kUpsideDownLead;
              });
        if (!replaces)
            continue;
        // The indices are in ascending order, so erasing from the back leaves the remaining ones
        // valid.
        for (auto it = overlapping.rbegin(); it != overlapping.rend(); ++it)
            lines.erase(lines.begin() + std::ptrdiff_t(*it));
        lines.push_back(std::move(candidate));
    }
}

// Grows an uncovered area into a region worth rereading; nothing when it is too small or a
// region already tried holds it.
std::optional<QRectF> grownRegion(
    const QRectF& G, double W, double H, const std::vector<QRectF>& tried)
{
    // An area of 100 by 20 gets 4 pixels at the left and right and 5 above and below, which makes
    // 108 by 30 before the cut to the picture.
    const double dx = std::max(4.0, 0.2 * G.height());
    const double dy = std::max(2.0, 0.25 * G.height());
    const auto grown = intersect(inset(G, -dx, -dy), QRectF(0, 0, W, H));
    if (!grown || grown->width() < 2 || grown->height() < 2)
        return std::nullopt;
    for (const QRectF& T : tried) {
        // A region inside a tried one, give or take 2 pixels, is refused only when it is at least
        // 0.7 times as wide. With a tried width of 100, a part 60 wide may still be read by
        // itself, while one of 80 is refused. This keeps the rounds from asking for the same place
        // over and over.
        if (containsRect(inset(T, -2, -2), *grown) && grown->width() >= 0.7 * T.width())
            return std::nullopt;
    }
    return grown;
}

std::vector<QRectF> grownRegions(
    const std::vector<QRectF>& areas, double W, double H, const std::vector<QRectF>& tried)
{
    std::vector<QRectF> regions;
    for (const QRectF& area : areas) {
        if (const auto g = grownRegion(area, W, H, tried))
            regions.push_back(*g);
    }
    return regions;
}

std::vector<QRectF> boxesOf(const std::vector<OCRLine>& lines)
{
    std::vector<QRectF> boxes;
    boxes.reserve(lines.size());
    for (const OCRLine& l : lines)
        boxes.push_back(l.box);
    return boxes;
}

}  // namespace

QSizeF orientedSize(const QImage& image, int orientation)
{
    const double w = image.width(), h = image.height();
    return orientation >= 5 && orientation <= 8 ? QSizeF(h, w) : QSizeF(w, h);
}

void perform(const recognizer::ImageRequestHandler& handler,
    const std::vector<recognizer::Request>& requests)
{
    recognizer::perform(handler, requests);
}

// The probe and the budget are captured once and handed over with each batch, so the budget given
// is the full one each time, not what earlier batches left of it.
Perform performUntil(CancelProbe cancel, std::chrono::nanoseconds budget)
{
    return [cancel = std::move(cancel), budget](const recognizer::ImageRequestHandler& handler,
               const std::vector<recognizer::Request>& requests) {
        recognizer::perform(handler, requests, cancel, budget);
    };
}

// Wraps inner so that a whole-picture recognition with the same pixels, ppi and settings is
// answered from memory; requests for a region pass through and are not kept. Copies of the
// returned function share one Memory. The lock is dropped while inner runs, so two threads may do
// the same work at once, and both results are then kept.
Perform remembering(Perform inner, std::size_t keep)
{
    struct Kept {
        QImage image;  // upright; shares its pixels with the handler's
        int ppi = 0;
        recognizer::RecognizeTextRequest request;
    };
    struct Memory {
        std::mutex lock;
        std::deque<Kept> kept;  // oldest first
    };
    auto memory = std::make_shared<Memory>();
    return [inner = std::move(inner), memory, keep](const recognizer::ImageRequestHandler& handler,
               const std::vector<recognizer::Request>& requests) {
        const QImage& image = handler.upright();
        std::vector<recognizer::Request> rest;
        std::vector<recognizer::RecognizeTextRequest*> fresh;
        std::optional<recognizer::RecognizeTextRequest> answered;  // settings of a kept one
        {
            std::lock_guard lock(memory->lock);
            for (const recognizer::Request& request : requests) {
                auto* const* r = std::get_if<recognizer::RecognizeTextRequest*>(&request);
                if (!r || !*r || (*r)->regionOfInterest) {
                    rest.push_back(request);
                    continue;
                }
                const auto hit
                    = std::find_if(memory->kept.begin(), memory->kept.end(), [&](const Kept& k) {
                          return k.ppi == handler.ppi() && k.request.sameSettings(**r)
                              && k.image == image;
                      });
                if (hit == memory->kept.end()) {
                    rest.push_back(request);
                    fresh.push_back(*r);
                } else {
                    (*r)->results = hit->request.results;
                    if (!answered) {
                        answered = **r;
                        answered->results.clear();
                    }
                }
            }
        }
        // A detection left alone in its batch still runs on the engine the recognition would
        // have used, so that no engine of another kind is made for it.
        std::vector<std::pair<recognizer::DetectTextRectanglesRequest*,
            recognizer::DetectTextRectanglesRequest>>
            detections;
        if (answered) {
            // The batch holds pointers to the elements, so a reallocation would leave them
            // dangling. rest.size() is enough, as each entry adds one detection at most.
            detections.reserve(rest.size());  // the batch points into it
            for (recognizer::Request& request : rest) {
                auto* const* d = std::get_if<recognizer::DetectTextRectanglesRequest*>(&request);
                if (!d || !*d || (*d)->engineSettings)
                    continue;
                auto& [original, own]
                    = detections.emplace_back(*d, recognizer::DetectTextRectanglesRequest {});
                own.engineSettings = answered;
                request = &own;
            }
        }
        if (!rest.empty())
            inner(handler, rest);  // a failure keeps nothing
        // The engine wrote to the copies, so their results go back to the caller's own objects.
        // When inner throws, this is not reached and those objects keep what they had.
        for (auto& [original, own] : detections)
            original->results = std::move(own.results);
        std::lock_guard lock(memory->lock);
        for (recognizer::RecognizeTextRequest* r : fresh) {
            // Pictures read with other settings too are kept once.
            QImage same = image;
            for (const Kept& k : memory->kept) {
                if (k.image == image) {
                    same = k.image;
                    break;
                }
            }
            memory->kept.push_back({ same, handler.ppi(), *r });
            while (memory->kept.size() > keep)
                memory->kept.pop_front();
        }
    };
}

// Makes a line from the best candidate, with one word for each run of non-blank characters. Boxes
// come out in pixels for W and H, or normalised when both are 1. An observation without
// candidates, or whose best one is blank, gives nothing.
std::optional<OCRLine> line(const recognizer::RecognizedTextObservation& observation,
    int candidates, const std::optional<QRectF>& regionOfInterest, double W, double H)
{
    const std::vector<recognizer::RecognizedText> top
        = observation.topCandidates(std::max(1, candidates));
    if (top.empty())
        return std::nullopt;
    const recognizer::RecognizedText& first = top.front();
    if (first.string().trimmed().isEmpty())
        return std::nullopt;

    const QRectF r = regionOfInterest.value_or(QRectF(0, 0, 1, 1));
    // Boxes arrive relative to the region read. With a region from 0.5 to 1 across and W at 1000,
    // a box at x 0.2 with width 0.4 lands at (0.5 + 0.5 * 0.2) * 1000 = 600 and is 200 wide.
    auto place = [&](const QRectF& b) {
        return QRectF((r.x() + r.width() * b.x()) * W, (r.y() + r.height() * b.y()) * H,
            b.width() * r.width() * W, b.height() * r.height() * H);
    };

    OCRLine out;
    out.text = first.string();
    out.box = place(observation.boundingBox);
    // One per thread: a pattern object is not for concurrent use.
    thread_local const QRegularExpression run = UnicodeText::regex(QStringLiteral("\\S+"));
    auto matches = run.globalMatch(out.text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        OCRWord word;
        word.text = m.captured();
        const auto box = first.boundingBox(m.capturedStart(), m.capturedEnd());
        // A word the engine gives no box for takes the whole line's, so its box may be far wider
        // than the word.
        word.box = box ? place(*box) : out.box;
        word.offsets.lower = UnicodeText::characterCount(out.text.left(m.capturedStart()));
        word.offsets.upper = word.offsets.lower + UnicodeText::characterCount(word.text);
        out.words.push_back(std::move(word));
    }
    for (const auto& candidate : top)
        out.candidates.push_back(candidate.string());
    out.confidence = first.confidence();
    out.recovered = false;
    return out;
}

std::vector<OCRLine> lines(const recognizer::RecognizeTextRequest& request,
    const std::optional<QRectF>& regionOfInterest, int candidates, double W, double H)
{
    std::vector<OCRLine> out;
    for (const auto& observation : request.results) {
        if (auto l = line(observation, candidates, regionOfInterest, W, H))
            out.push_back(std::move(*l));
    }
    return out;
}

std::vector<OCRLine> normalizedLines(
    const recognizer::RecognizeTextRequest& request, int candidates)
{
    return lines(request, std::nullopt, candidates, 1, 1);
}

std::vector<QRectF> textRectangles(const QImage& image, int orientation, const Perform& perform)
{
    recognizer::DetectTextRectanglesRequest detection;
    const recognizer::ImageRequestHandler handler(image, orientation);
    perform(handler, { &detection });
    return detection.results;
}

OCRLine normalized(OCRLine line, double W, double H)
{
    return scaledLine(std::move(line), 1.0 / W, 1.0 / H);
}

OCRResult read(const QImage& image, int orientation, const OCRSettings& settings, bool allowRereads,
    int rereadLimit, const Perform& perform, float minimumConfidence, double gapFactor,
    const OwnCopyProbe& ownCopy)
{
    const QSizeF size = orientedSize(image, orientation);
    const double W = size.width(), H = size.height();
    recognizer::RecognizeTextRequest recognition = settings.makeRequest(std::nullopt);
    recognizer::DetectTextRectanglesRequest detection;
    const recognizer::ImageRequestHandler handler(image, orientation);
    // Detection only feeds the rereads; without them one request is enough, and unread stays
    // empty.
    if (allowRereads)
        perform(handler, { &recognition, &detection });
    else
        perform(handler, { &recognition });

    std::vector<OCRLine> first = lines(recognition, std::nullopt, settings.candidates, W, H);
    if (!allowRereads) {
        OCRResult result;
        for (OCRLine& l : first)
            result.lines.push_back(normalized(std::move(l), W, H));
        return result;
    }
    std::vector<QRectF> rects;
    for (const QRectF& r : detection.results)
        rects.push_back(scaled(r, W, H));
    const bool own = ownCopy ? ownCopy(settings) : ModelCache::hasOwnCopy(settings.languages);
    return readPasses(std::move(first), std::move(rects), image, orientation, settings, rereadLimit,
        W, H, minimumConfidence, gapFactor, own, perform);
}

OCRResult readPasses(std::vector<OCRLine> firstLines, std::vector<QRectF> textRects,
    const QImage& image, int orientation, const OCRSettings& settings, int rereadLimit, double W,
    double H, float minimumConfidence, double gapFactor, bool ownCopy, const Perform& perform)
{
    // The floor is 0.8 of the height asked for: 0.02 of a picture 1000 high gives 16 pixels. Lower
    // rectangles neither cause rereads nor show up in unread.
    if (settings.minimumTextHeight) {
        const double least = double(*settings.minimumTextHeight) * H * 0.8;
        std::erase_if(textRects, [&](const QRectF& r) { return r.height() < least; });
    }
    RereadBudget budget { std::max(0, rereadLimit), 0 };
    std::vector<QRectF> tried;
    std::vector<OCRLine> lines = std::move(firstLines);
    bool complete = true;

    // Every exit of the passes goes on to the result; a failed reread only ends them early, a
    // cancelled one ends the read.
    [&] {
        if (ownCopy && rereadLimit > 0) {
            // Charged before the request, so an attempt that fails still counts as a reread. It
            // comes out of the same limit: with a limit of 1, no region is reread afterwards.
            budget.budget -= 1;
            budget.rereads = 1;
            try {
                addUpsideDownLines(readUpsideDown(image, orientation, settings, W, H, perform),
                    lines, minimumConfidence);
            } catch (const qw::Cancelled&) {
                throw;
            } catch (...) {
                complete = false;
                return;
            }
        }
        for (int round = 0;;) {
            // Whole rectangles with a gap come first; only when none of them gives a new region
            // are the gaps tried by themselves. A rectangle already read is refused through tried,
            // which is what moves the search on to its narrower parts.
            std::vector<QRectF> regions
                = grownRegions(uncoveredRects(textRects, lines, gapFactor), W, H, tried);
            if (regions.empty())
                regions = grownRegions(uncoveredParts(textRects, lines, gapFactor), W, H, tried);
            // Nothing left to try and no budget left both end as complete; only a failed request
            // makes the reading incomplete.
            if (regions.empty() || budget.budget <= 0) {
                complete = true;
                return;
            }
            ++round;
            for (const QRectF& region : regions) {
                if (budget.budget <= 0) {
                    complete = true;
                    return;
                }
                // Noted before the request, whatever comes of it, so a region that yields nothing
                // is not asked for again in the next round.
                tried.push_back(region);
                std::vector<OCRLine> reread;
                try {
                    reread = rereadRegion(
                        image, orientation, settings, 0, false, budget, region, W, H, perform);
                } catch (const qw::Cancelled&) {
                    throw;
                } catch (...) {
                    complete = false;
                    return;
                }
                // Weak lines are dropped before merging, so they can't replace a line or make
                // their place count as covered.
                for (OCRLine& line : reread) {
                    if (line.confidence >= minimumConfidence)
                        mergeLine(std::move(line), lines);
                }
            }
            complete = true;
            if (round >= kMaxRounds)
                return;
        }
    }();

    OCRResult result;
    // Must come before the loop below, which moves the lines out and so takes their pixel boxes
    // away.
    for (const QRectF& part : uncoveredParts(textRects, lines, gapFactor)) {
        if (part.width() >= 2 && part.height() >= 2)
            result.unread.push_back(scaled(part, 1.0 / W, 1.0 / H));
    }
    for (OCRLine& line : lines) {
        // Lines from the passes were filtered before they were added, so this concerns lines that
        // came in already marked recovered, as improve() may pass them. First-pass lines stay
        // whatever their confidence.
        if (line.recovered && line.confidence < minimumConfidence)
            continue;
        result.lines.push_back(normalized(std::move(line), W, H));
    }
    result.rereads = budget.rereads;
    result.complete = complete;
    return result;
}

std::vector<OCRLine> readUpsideDown(const QImage& image, int orientation,
    const OCRSettings& settings, double W, double H, const Perform& perform)
{
    const int turned = turnedHalf(orientation);
    const QSizeF size = orientedSize(image, turned);
    recognizer::RecognizeTextRequest request = settings.makeRequest(std::nullopt);
    const recognizer::ImageRequestHandler handler(image, turned);
    perform(handler, { &request });
    std::vector<OCRLine> out
        = lines(request, std::nullopt, settings.candidates, size.width(), size.height());
    // A half turn about the centre: with W at 1000, a box from 100 to 300 goes to 700 to 900. Text
    // and word order stay as read, so in upside-down text that runs left to right the first word
    // ends up with the rightmost box.
    auto back = [&](QRectF& r) { r = QRectF(W - maxX(r), H - maxY(r), r.width(), r.height()); };
    for (OCRLine& l : out) {
        back(l.box);
        for (OCRWord& w : l.words)
            back(w.box);
    }
    return withLetterOrNumber(std::move(out));
}

namespace {

// Whether a word overlaps, across more than half the narrower one's width, a word already
// combined.
bool clashesWithCombined(const OCRWord& word, const std::vector<OCRLine>& combined)
{
    // Only horizontal extents are compared, so a word counts whichever row it is on. Words 40 and
    // 60 wide clash when they share more than 20.
    for (const OCRLine& line : combined) {
        for (const OCRWord& other : line.words) {
            const double overlap = std::min(maxX(word.box), maxX(other.box))
                - std::max(minX(word.box), minX(other.box));
            if (overlap > 0.5 * std::min(word.box.width(), other.box.width()))
                return true;
        }
    }
    return false;
}

// Adds the words of one half's lines whose centre lies on that half's side of `mid` and that
// clash with none already combined, joining them to a combined line they share a row with.
void combineHalf(
    std::vector<OCRLine>& combined, const std::vector<OCRLine>& half, bool leftHalf, double mid)
{
    for (const OCRLine& line : half) {
        std::vector<OCRWord> kept;
        for (const OCRWord& word : line.words) {
            const double centre = midX(word.box);
            // A centre exactly on mid belongs to the right half, so the two sides share no
            // position. The overlap is read twice, though, and the two readings may put the same
            // word on different sides of mid; the clash test below then keeps the one taken first.
            if (leftHalf ? !(centre < mid) : !(centre >= mid))
                continue;
            if (!clashesWithCombined(word, combined))
                kept.push_back(word);
        }
        if (kept.empty())
            continue;
        QRectF keptBox = kept.front().box;
        for (const OCRWord& word : kept)
            keptBox = unite(keptBox, word.box);
        auto match = std::find_if(combined.begin(), combined.end(), [&](const OCRLine& other) {
            return verticalOverlap(other.box, keptBox)
                > 0.5 * std::min(other.box.height(), keptBox.height());
        });
        // A row read in two halves becomes one line again. joinWords sorts the words and rebuilds
        // text and offsets, and the lower of the two confidences is taken.
        if (match != combined.end()) {
            std::vector<OCRWord> words = match->words;
            words.insert(words.end(), kept.begin(), kept.end());
            *match = joinWords(std::move(words), std::min(match->confidence, line.confidence));
        } else {
            combined.push_back(joinWords(std::move(kept), line.confidence));
        }
    }
}

}  // namespace

// Reads a region and, when that gives nothing, its two overlapping halves, down to depth 2. One
// call can thus make 1 + 2 + 4 = 7 requests, or 6 with splitFirst, which skips the request for the
// whole region. Each request is charged to the shared budget before it runs; once that is used up,
// further calls return empty, so the left half may leave nothing for the right.
std::vector<OCRLine> rereadRegion(const QImage& image, int orientation, const OCRSettings& settings,
    int depth, bool splitFirst, RereadBudget& budget, const QRectF& region, double imageWidth,
    double imageHeight, const Perform& perform)
{
    std::vector<OCRLine> found;
    if (!splitFirst) {
        if (budget.budget <= 0)
            return {};
        budget.budget -= 1;
        budget.rereads += 1;
        const QRectF roi(region.x() / imageWidth, region.y() / imageHeight,
            region.width() / imageWidth, region.height() / imageHeight);
        recognizer::RecognizeTextRequest request = settings.makeRequest(roi);
        const recognizer::ImageRequestHandler handler(image, orientation);
        perform(handler, { &request });
        found
            = withLetterOrNumber(lines(request, roi, settings.candidates, imageWidth, imageHeight));
    }
    if (!found.empty() || depth >= 2)
        return found;
    // A region no wider than six times its height is not split. Each half has two thirds of the
    // width, so a second split needs a region more than nine times as wide as high.
    if (!(region.width() > 6 * region.height()))
        return {};

    // Two halves overlapping by a third of the region, so a word across the middle is whole in
    // one of them.
    const double mid = midX(region);
    // For a region from 0 to 600, mid is 300 and reach 100: left covers 0 to 400 and right 200 to
    // 600.
    const double reach = region.width() / 6;
    const QRectF left(minX(region), minY(region), mid + reach - minX(region), region.height());
    const QRectF right(mid - reach, minY(region), maxX(region) - mid + reach, region.height());
    const std::vector<OCRLine> leftLines = rereadRegion(image, orientation, settings, depth + 1,
        false, budget, left, imageWidth, imageHeight, perform);
    const std::vector<OCRLine> rightLines = rereadRegion(image, orientation, settings, depth + 1,
        false, budget, right, imageWidth, imageHeight, perform);

    std::vector<OCRLine> combined;
    combineHalf(combined, leftLines, true, mid);
    combineHalf(combined, rightLines, false, mid);
    return combined;
}

// Folds a reread line into lines in one of three ways: added whole when it overlaps nothing on its
// row, put in place of the lines it contains, or cut down to the words that lie outside them.
// Returns false, with lines unchanged, when no such word is left.
bool mergeLine(OCRLine L, std::vector<OCRLine>& lines)
{
    L.recovered = true;
    std::vector<std::size_t> overlapping;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QRectF& e = lines[i].box;
        if (verticalOverlap(e, L.box) > 0.5 * std::min(e.height(), L.box.height())
            && maxX(e) > minX(L.box) && maxX(L.box) > minX(e))
            overlapping.push_back(i);
    }
    if (overlapping.empty()) {
        lines.push_back(std::move(L));
        return true;
    }
    const double pad = std::max(2.0, 0.1 * L.box.height());
    bool spans = true;
    bool contained = true;
    double total = 0;
    const QString keyL = key(L.text);
    for (std::size_t i : overlapping) {
        const QRectF& e = lines[i].box;
        spans = spans && minX(e) >= minX(L.box) - pad && maxX(e) <= maxX(L.box) + pad;
        total += e.width();
        const QString keyE = key(lines[i].text);
        // An empty key is found in any text, so a line of punctuation alone would seem contained;
        // the check makes it block the replacement instead.
        contained = contained && !keyE.isEmpty() && keyL.contains(keyE);
    }
    if (contained && spans && L.box.width() > total + L.box.height()) {
        for (auto it = overlapping.rbegin(); it != overlapping.rend(); ++it)
            lines.erase(lines.begin() + std::ptrdiff_t(*it));
        lines.push_back(std::move(L));
        return true;
    }
    std::vector<OCRWord> fresh;
    // The centre decides, so a word that only brushes a padded line still counts as new, while one
    // lying within it is taken as read already.
    for (const OCRWord& w : L.words) {
        const bool inside = std::any_of(overlapping.begin(), overlapping.end(), [&](std::size_t i) {
            return containsPoint(inset(lines[i].box, -pad, -pad), midX(w.box), midY(w.box));
        });
        if (!inside)
            fresh.push_back(w);
    }
    if (fresh.empty())
        return false;
    OCRLine joined = joinWords(std::move(fresh), L.confidence);
    joined.recovered = true;
    lines.push_back(std::move(joined));
    return true;
}

// Orders words from left to right and rebuilds what depends on the order: "ab" and "cde" give "ab
// cde" with offsets [0, 2) and [3, 6). The joined text is the only candidate. No words give an
// empty line with an empty box.
OCRLine joinWords(std::vector<OCRWord> words, float confidence)
{
    std::stable_sort(words.begin(), words.end(),
        [](const OCRWord& a, const OCRWord& b) { return minX(a.box) < minX(b.box); });
    OCRLine out;
    qsizetype count = 0;
    for (OCRWord& w : words) {
        if (!out.text.isEmpty()) {
            out.text += QLatin1Char(' ');
            count += 1;
        }
        out.text += w.text;
        w.offsets.lower = count;
        count += UnicodeText::characterCount(w.text);
        w.offsets.upper = count;
    }
    if (!words.empty()) {
        out.box = words.front().box;
        for (const OCRWord& w : words)
            out.box = unite(out.box, w.box);
    }
    out.words = std::move(words);
    out.candidates = QStringList { out.text };
    out.confidence = confidence;
    out.recovered = false;
    return out;
}

// Runs the passes over an earlier result without repeating the upright reading of the whole
// picture. Lines and rectangles come in normalised and are scaled to pixels first, because the
// passes use margins counted in pixels.
OCRResult improve(const std::vector<OCRLine>& lines, const std::vector<QRectF>& textRects,
    const QImage& image, int orientation, const OCRSettings& settings, int rereadLimit,
    float minimumConfidence, double gapFactor, const Perform& perform)
{
    const QSizeF size = orientedSize(image, orientation);
    const double W = size.width(), H = size.height();
    std::vector<OCRLine> pixelLines;
    for (const OCRLine& l : lines)
        pixelLines.push_back(scaledLine(l, W, H));
    std::vector<QRectF> rects;
    for (const QRectF& r : textRects)
        rects.push_back(scaled(r, W, H));
    const bool own = ModelCache::hasOwnCopy(settings.languages);
    return readPasses(std::move(pixelLines), std::move(rects), image, orientation, settings,
        rereadLimit, W, H, minimumConfidence, gapFactor, own, perform);
}

// Takes a normalised region and returns normalised lines. It has a budget of its own and applies
// no confidence limit, so the caller gets weak lines too.
std::vector<OCRLine> readRegion(const QImage& image, int orientation, const OCRSettings& settings,
    bool splitFirst, const Perform& perform, const QRectF& region)
{
    const QSizeF size = orientedSize(image, orientation);
    const double W = size.width(), H = size.height();
    RereadBudget budget { kRegionRequestLimit, 0 };
    std::vector<OCRLine> out = rereadRegion(
        image, orientation, settings, 0, splitFirst, budget, scaled(region, W, H), W, H, perform);
    for (OCRLine& l : out)
        l = normalized(std::move(l), W, H);
    return out;
}

// Finds the parts of R, from left to right, that no line on its row covers. The padded lines are
// swept in order of their left edges, with a cursor marking how far the cover reaches. The result
// is all gaps or none: once their total or a single one is large enough, the narrow ones come
// along.
std::vector<QRectF> uncoveredSpans(
    const std::vector<QRectF>& lineBoxes, const QRectF& R, double gapFactor)
{
    const double pad = std::max(2.0, 0.1 * R.height());
    std::vector<std::pair<double, double>> covered;
    for (const QRectF& B : lineBoxes) {
        if (verticalOverlap(R, B) > 0.5 * std::min(R.height(), B.height()))
            covered.emplace_back(minX(B) - pad, maxX(B) + pad);
    }
    std::stable_sort(covered.begin(), covered.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::pair<double, double>> gaps;
    double cursor = minX(R);
    for (const auto& [s, e] : covered) {
        if (!(e > cursor))
            continue;
        if (s > cursor)
            gaps.emplace_back(cursor, std::min(s, maxX(R)));
        cursor = std::max(cursor, e);
        if (cursor >= maxX(R))
            break;
    }
    if (maxX(R) > cursor)
        gaps.emplace_back(cursor, maxX(R));
    std::erase_if(gaps, [](const auto& g) { return !(g.second > g.first); });

    double total = 0;
    bool wide = false;
    // For R from 0 to 200 and 20 high, pad is 2. A line from 0 to 100 covers up to 102 and leaves
    // 98, above the 30 that are 15 % of the width. A line up to 175 leaves 23, which counts only
    // when gapFactor is below 1.15.
    for (const auto& [s, e] : gaps) {
        total += e - s;
        wide = wide || e - s > gapFactor * R.height();
    }
    // One unit in the last place above 0.15, so a gap of exactly 15 % is not enough alone.
    if (!(total > 0.15000000000000002 * R.width()) && !wide)
        return {};
    std::vector<QRectF> spans;
    for (const auto& [s, e] : gaps)
        spans.emplace_back(s, minY(R), e - s, R.height());
    return spans;
}

std::vector<QRectF> uncoveredRects(
    const std::vector<QRectF>& textRects, const std::vector<OCRLine>& lines, double gapFactor)
{
    const std::vector<QRectF> boxes = boxesOf(lines);
    std::vector<QRectF> chosen;
    for (const QRectF& R : textRects) {
        if (!uncoveredSpans(boxes, R, gapFactor).empty())
            chosen.push_back(R);
    }
    return groupRects(chosen, textRects);
}

std::vector<QRectF> uncoveredParts(
    const std::vector<QRectF>& textRects, const std::vector<OCRLine>& lines, double gapFactor)
{
    const std::vector<QRectF> boxes = boxesOf(lines);
    std::vector<QRectF> spans;
    for (const QRectF& R : textRects) {
        const std::vector<QRectF> s = uncoveredSpans(boxes, R, gapFactor);
        spans.insert(spans.end(), s.begin(), s.end());
    }
    return groupRects(spans, textRects);
}

// Joins pieces of one row into single regions. Each rectangle, from left to right, goes to the
// first group that accepts it, and that group's box grows, so the next distance is measured from
// the new right edge. Groups are not joined with each other.
std::vector<QRectF> groupRects(
    const std::vector<QRectF>& rects, const std::vector<QRectF>& allTextRects)
{
    std::vector<QRectF> sorted = rects;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QRectF& a, const QRectF& b) { return minX(a) < minX(b); });
    std::vector<QRectF> groups;
    for (const QRectF& r : sorted) {
        auto g = std::find_if(groups.begin(), groups.end(),
            [&](const QRectF& G) { return joinsGroup(G, allTextRects, r); });
        if (g != groups.end())
            *g = unite(*g, r);
        else
            groups.push_back(r);
    }
    return groups;
}

bool joinsGroup(const QRectF& G, const std::vector<QRectF>& allTextRects, const QRectF& C)
{
    const double h = std::min(G.height(), C.height());
    if (!(verticalOverlap(G, C) > 0.5 * h))
        return false;
    if (!(minX(C) - maxX(G) < 4 * h))
        return false;
    // m is the middle of the gap, and rows with centres more than h and less than 5 * h away are
    // asked about it. For a gap from 100 to 140, m is 120, and a row from 50 to 200 crosses it.
    const double m = (maxX(G) + minX(C)) / 2;
    bool anyNeighbour = false;
    for (const QRectF& R : allTextRects) {
        const double d = std::abs(midY(R) - midY(C));
        if (!(d > h && d < 5 * h))
            continue;
        anyNeighbour = true;
        if (minX(R) < m && m < maxX(R))
            return true;  // text above or below runs across the gap: no column gutter
    }
    // When there are neighbouring rows and none crosses the gap, it is taken for the space between
    // columns and the pieces stay apart. Without neighbours nothing speaks for columns, and
    // closeness alone joins them.
    return !anyNeighbour;
}

}  // namespace qw::OCRReader
