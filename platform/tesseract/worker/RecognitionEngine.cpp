#include "platform/tesseract/worker/RecognitionEngine.h"

#include "platform/tesseract/RecognitionProtocol.h"
#include "platform/tesseract/worker/EnginePool.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace qw::recognizer::engine {

namespace {

// More readings than this per line are never useful: each one changes a single glyph.
constexpr int kMaxCandidates = 16;

QString takeText(char* utf8)
{
    QString text = utf8 ? QString::fromUtf8(utf8) : QString();
    delete[] utf8;
    return text;
}

// Turns Tesseract's top-left pixel boxes into boxes normalised to a frame (the region of
// interest, in pixels of the upright image) with a bottom-left origin.
struct Frame {
    double x = 0, y = 0, width = 1, height = 1;  // y measured from the top, in pixels
    double imageHeight = 1;

    QRectF normalise(int left, int top, int right, int bottom) const
    {
        const double w = right - left;
        const double h = bottom - top;
        const double minYUp = imageHeight - bottom;  // bottom edge measured from the image bottom
        const double frameBottomUp = imageHeight - (y + height);
        return QRectF((left - x) / width, (minYUp - frameBottomUp) / height, w / width, h / height);
    }
};

struct Glyph {
    QString text;
    QRectF box;
    std::vector<std::pair<QString, float>> alternatives;  // other readings with their probability
    float probability = 0;
};

struct Word {
    QRectF box;
    std::vector<Glyph> glyphs;
};

// Builds one reading of a line from its words, with glyph `swapGlyph` of word `swapWord` read as
// `swapText` (no swap when swapWord < 0).
RecognizedText buildReading(const std::vector<Word>& words, float confidence, int swapWord,
    int swapGlyph, const QString& swapText)
{
    QString text;
    std::vector<RecognizedText::Span> spans;
    for (int w = 0; w < int(words.size()); ++w) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        const qsizetype wordStart = text.size();
        for (int g = 0; g < int(words[w].glyphs.size()); ++g) {
            const Glyph& glyph = words[w].glyphs[g];
            const qsizetype from = text.size();
            text += (w == swapWord && g == swapGlyph) ? swapText : glyph.text;
            spans.push_back({ from, text.size(), glyph.box, false });
        }
        spans.push_back({ wordStart, text.size(), words[w].box, true });
    }
    return RecognizedText(text, confidence, std::move(spans));
}

// The best reading first, then readings that change one glyph to its likeliest other reading,
// the smallest loss of probability first; a reading's confidence drops by that loss.
std::vector<RecognizedText> readings(const std::vector<Word>& words, float confidence)
{
    struct Swap {
        int word, glyph;
        QString text;
        float loss;
    };
    std::vector<Swap> swaps;
    for (int w = 0; w < int(words.size()); ++w) {
        for (int g = 0; g < int(words[w].glyphs.size()); ++g) {
            const Glyph& glyph = words[w].glyphs[g];
            for (const auto& [alt, p] : glyph.alternatives)
                swaps.push_back({ w, g, alt, glyph.probability - p });
        }
    }
    std::stable_sort(
        swaps.begin(), swaps.end(), [](const Swap& a, const Swap& b) { return a.loss < b.loss; });

    std::vector<RecognizedText> result;
    result.push_back(buildReading(words, confidence, -1, -1, {}));
    for (const Swap& s : swaps) {
        if (int(result.size()) >= kMaxCandidates)
            break;
        RecognizedText r = buildReading(
            words, std::clamp(confidence - s.loss, 0.0f, 1.0f), s.word, s.glyph, s.text);
        const bool repeat = std::any_of(result.begin(), result.end(),
            [&](const RecognizedText& e) { return e.string() == r.string(); });
        if (!repeat)
            result.push_back(std::move(r));
    }
    return result;
}

// The box of the iterator's element at `level`, normalised to the frame.
QRectF boxAt(
    const tesseract::PageIterator& iterator, tesseract::PageIteratorLevel level, const Frame& frame)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    iterator.BoundingBox(level, &left, &top, &right, &bottom);
    return frame.normalise(left, top, right, bottom);
}

// The glyph at the iterator with its probability and its likeliest other reading; none for a
// symbol without text.
std::optional<Glyph> glyphAt(const tesseract::ResultIterator& symbols, const Frame& frame)
{
    using namespace tesseract;
    Glyph glyph;
    glyph.text = takeText(symbols.GetUTF8Text(RIL_SYMBOL));
    if (glyph.text.isEmpty())
        return std::nullopt;
    glyph.box = boxAt(symbols, RIL_SYMBOL, frame);
    ChoiceIterator choices(symbols);
    bool first = true;
    do {
        const char* choice = choices.GetUTF8Text();
        if (!choice)
            break;
        const QString text = QString::fromUtf8(choice);
        const float probability = choices.Confidence();
        if (first) {
            glyph.probability = probability;
            first = false;
        }
        if (text == glyph.text) {
            glyph.probability = std::max(glyph.probability, probability);
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        glyph.alternatives.emplace_back(text, probability);
    } while (choices.Next());
    // Only the likeliest other reading of a glyph makes a candidate line.
    if (glyph.alternatives.size() > 1) {
        auto best = std::max_element(glyph.alternatives.begin(), glyph.alternatives.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
        glyph.alternatives = { *best };
    }
    return glyph;
}

std::vector<RecognizedTextObservation> collectLines(tesseract::TessBaseAPI& api, const Frame& frame)
{
    using namespace tesseract;
    std::vector<RecognizedTextObservation> lines;
    std::unique_ptr<ResultIterator> iterator(api.GetIterator());
    if (!iterator)
        return lines;

    std::vector<Word> words;
    QRectF lineBox;
    float lineConfidence = 0;
    auto finishLine = [&] {
        if (!words.empty())
            lines.push_back({ lineBox, readings(words, lineConfidence) });
        words.clear();
    };

    do {
        if (iterator->Empty(RIL_WORD))
            continue;
        if (iterator->IsAtBeginningOf(RIL_TEXTLINE)) {
            finishLine();
            lineBox = boxAt(*iterator, RIL_TEXTLINE, frame);
            lineConfidence = std::clamp(iterator->Confidence(RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
        }
        Word word;
        word.box = boxAt(*iterator, RIL_WORD, frame);

        ResultIterator symbols(*iterator);
        do {
            if (std::optional<Glyph> glyph = glyphAt(symbols, frame))
                word.glyphs.push_back(std::move(*glyph));
        } while (!symbols.IsAtFinalElement(RIL_WORD, RIL_SYMBOL) && symbols.Next(RIL_SYMBOL));

        if (!word.glyphs.empty())
            words.push_back(std::move(word));
    } while (iterator->Next(RIL_WORD));
    finishLine();
    return lines;
}

struct PixelRect {
    int left, top, width, height;
};

// The region of interest (normalised, bottom-left) in whole pixels, top-left, inside the image.
PixelRect pixelRegion(const QRectF& roi, int width, int height)
{
    const double x0 = roi.left() * width, x1 = (roi.left() + roi.width()) * width;
    const double y0 = (1.0 - roi.top() - roi.height()) * height;
    const double y1 = (1.0 - roi.top()) * height;
    const int left = std::clamp(int(std::floor(x0)), 0, width);
    const int top = std::clamp(int(std::floor(y0)), 0, height);
    const int right = std::clamp(int(std::ceil(x1)), 0, width);
    const int bottom = std::clamp(int(std::ceil(y1)), 0, height);
    return { left, top, right - left, bottom - top };
}

void setImage(tesseract::TessBaseAPI& api, const ImageRequestHandler& handler)
{
    const QImage& img = handler.upright();
    api.SetImage(img.constBits(), img.width(), img.height(), 1, int(img.bytesPerLine()));
    api.SetSourceResolution(handler.ppi());
}

// `layoutFound`: the engine already holds the handler's image and its layout (a detection just
// ran on it), which a whole-image recognition reuses instead of finding it again.
void recognise(tesseract::TessBaseAPI& api, const ImageRequestHandler& handler,
    RecognizeTextRequest& request, bool layoutFound = false)
{
    const QImage& img = handler.upright();
    const double W = img.width(), H = img.height();
    request.results.clear();
    if (!layoutFound)
        setImage(api, handler);

    Frame frame { 0, 0, W, H, H };
    if (request.regionOfInterest) {
        const QRectF& roi = *request.regionOfInterest;
        const PixelRect px = pixelRegion(roi, img.width(), img.height());
        if (px.width <= 0 || px.height <= 0)
            return;
        api.SetRectangle(px.left, px.top, px.width, px.height);
        // Boxes are relative to the region as given, not to its rounding to whole pixels.
        frame = Frame { roi.left() * W, (1.0 - roi.top() - roi.height()) * H, roi.width() * W,
            roi.height() * H, H };
        if (frame.width <= 0 || frame.height <= 0)
            return;
    }
    if (api.Recognize(nullptr) != 0)
        throw RecognizerError("the text could not be recognised");

    std::vector<RecognizedTextObservation> lines = collectLines(api, frame);
    if (request.minimumTextHeight) {
        const double minimum = double(*request.minimumTextHeight) * H;
        std::erase_if(lines, [&](const RecognizedTextObservation& o) {
            return o.boundingBox.height() * frame.height < minimum;
        });
    }
    request.results = std::move(lines);
}

void detect(tesseract::TessBaseAPI& api, const ImageRequestHandler& handler,
    DetectTextRectanglesRequest& request)
{
    using namespace tesseract;
    const QImage& img = handler.upright();
    request.results.clear();
    setImage(api, handler);
    const Frame frame { 0, 0, double(img.width()), double(img.height()), double(img.height()) };
    std::unique_ptr<PageIterator> it(api.AnalyseLayout());
    if (!it)
        return;
    do {
        if (it->Empty(RIL_TEXTLINE))
            continue;
        if (!PTIsTextType(it->BlockType()))
            continue;
        int l, t, r, b;
        if (it->BoundingBox(RIL_TEXTLINE, &l, &t, &r, &b) && r > l && b > t)
            request.results.push_back(frame.normalise(l, t, r, b));
    } while (it->Next(RIL_TEXTLINE));
}

EngineConfiguration configurationOf(const QString& folder, const RecognizeTextRequest& request)
{
    return EngineConfiguration { folder, protocol::languageCodes(request.recognitionLanguages).join(QLatin1Char('+')),
        request.usesLanguageCorrection, request.customWords };
}


}  // namespace

void run(const QString& folder, const ImageRequestHandler& handler,
    const std::vector<Request>& requests)
{
    // Layout analysis needs no particular language: it reuses the batch's recognition engine
    // configuration so that no extra engine is initialised.
    EngineConfiguration config { folder, QStringLiteral("eng"), false, {} };
    RecognizeTextRequest* first = nullptr;
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request);
            recognition && *recognition) {
            config = configurationOf(folder, **recognition);
            first = *recognition;
            break;
        }
    }
    if (!first) {
        for (const Request& request : requests) {
            if (auto* const* detection = std::get_if<DetectTextRectanglesRequest*>(&request);
                detection && *detection && (*detection)->engineSettings) {
                config = configurationOf(folder, *(*detection)->engineSettings);
                break;
            }
        }
    }
    // A whole-image recognition that runs with a detection goes on the detection's engine right
    // after it: the engine keeps the layout it found for the image, so the recognition does not
    // look for the text lines a second time.
    RecognizeTextRequest* withDetection = nullptr;
    if (first && !first->regionOfInterest
        && std::any_of(requests.begin(), requests.end(), [](const Request& r) {
               auto* const* d = std::get_if<DetectTextRectanglesRequest*>(&r);
               return d && *d;
           }))
        withDetection = first;
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request)) {
            if (!*recognition || *recognition == withDetection)
                continue;
            EnginePool::Lease engine = EnginePool::shared().take(configurationOf(folder, **recognition));
            recognise(engine.api(), handler, **recognition);
        } else if (auto* const* detection = std::get_if<DetectTextRectanglesRequest*>(&request)) {
            if (!*detection)
                continue;
            EnginePool::Lease engine = EnginePool::shared().take(config);
            detect(engine.api(), handler, **detection);
            if (withDetection) {
                recognise(engine.api(), handler, *withDetection, true);
                withDetection = nullptr;
            }
        }
    }
}
}  // namespace qw::recognizer::engine
