#include "platform/tesseract/Recognizer.h"

#include "platform/base/Cancelled.h"
#include "platform/tesseract/EnginePool.h"

#include <QFileInfo>
#include <QTransform>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace qw::recognizer {

namespace {

// Where Debian's language packages put the data when TESSDATA_PREFIX does not say otherwise.
constexpr const char* kSystemDataFolder = "/usr/share/tesseract-ocr/5/tessdata";

// More readings than this per line are never useful: each one changes a single glyph.
constexpr int kMaxCandidates = 16;

QRectF unite(const std::optional<QRectF>& a, const QRectF& b)
{
    if (!a)
        return b;
    const double minX = std::min(a->left(), b.left());
    const double minY = std::min(a->top(), b.top());
    const double maxX = std::max(a->right(), b.right());
    const double maxY = std::max(a->bottom(), b.bottom());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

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

// The caller's cancel probe as the engine asks it: through a plain function, after each line it
// reads. Once it has answered true it is not asked again.
class CancelWatch {
public:
    explicit CancelWatch(const CancelProbe& probe)
        : m_probe(probe)
    {
    }
    bool cancelled()
    {
        if (!m_fired && m_probe && m_probe())
            m_fired = true;
        return m_fired;
    }
    void check()
    {
        if (cancelled())
            throw qw::Cancelled();
    }
    static bool ask(void* watch, int /*words*/)
    {
        return static_cast<CancelWatch*>(watch)->cancelled();
    }

private:
    const CancelProbe& m_probe;
    bool m_fired = false;
};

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
    RecognizeTextRequest& request, CancelWatch& watch, bool layoutFound = false)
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
    watch.check();
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &CancelWatch::ask;
    monitor.cancel_this = &watch;
    const int failed = api.Recognize(&monitor);
    // A cancelled engine stops with the rest of the page unread: nothing of it is kept.
    watch.check();
    if (failed != 0)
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

QStringList languageCodes(const std::optional<QStringList>& tags)
{
    QStringList codes;
    if (!tags || tags->isEmpty())
        return { QStringLiteral("eng") };
    for (const QString& tag : *tags) {
        const QString code = languageCode(tag);
        if (code.isEmpty())
            throw RecognizerError("the language is not supported: " + tag.toStdString());
        if (!codes.contains(code))
            codes.push_back(code);
    }
    return codes;
}

EngineConfiguration configurationOf(const RecognizeTextRequest& request)
{
    return EngineConfiguration { languageCodes(request.recognitionLanguages).join(QLatin1Char('+')),
        request.usesLanguageCorrection, request.customWords };
}

}  // namespace

std::optional<QRectF> RecognizedText::boundingBox(qsizetype from, qsizetype to) const
{
    std::optional<QRectF> box;
    if (from >= to)
        return box;
    for (const Span& word : m_spans) {
        if (!word.word || word.to <= from || word.from >= to)
            continue;
        if (word.from >= from && word.to <= to) {
            box = unite(box, word.box);
            continue;
        }
        for (const Span& glyph : m_spans) {
            if (!glyph.word && glyph.from >= word.from && glyph.to <= word.to && glyph.to > from
                && glyph.from < to)
                box = unite(box, glyph.box);
        }
    }
    return box;
}

bool RecognizeTextRequest::sameSettings(const RecognizeTextRequest& other) const
{
    return revision == other.revision && recognitionLevel == other.recognitionLevel
        && recognitionLanguages == other.recognitionLanguages
        && automaticallyDetectsLanguage == other.automaticallyDetectsLanguage
        && usesLanguageCorrection == other.usesLanguageCorrection
        && minimumTextHeight == other.minimumTextHeight && customWords == other.customWords
        && regionOfInterest == other.regionOfInterest;
}

std::vector<RecognizedText> RecognizedTextObservation::topCandidates(int n) const
{
    const auto count = std::min<std::size_t>(std::max(1, n), candidates.size());
    return { candidates.begin(), candidates.begin() + qsizetype(count) };
}

QImage orientedImage(const QImage& image, int orientation)
{
    QTransform turn;
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:  // turn a quarter clockwise, then mirror left to right
        return image.transformed(turn.rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(turn.rotate(90));
    case 7:  // turn a quarter clockwise, then mirror top to bottom
        return image.transformed(turn.rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(turn.rotate(270));
    default:
        return image;
    }
}

ImageRequestHandler::ImageRequestHandler(const QImage& image, int orientation)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw RecognizerError("the image is empty");
    QImage gray = image.format() == QImage::Format_Grayscale8
        ? image
        : image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        throw RecognizerError("the image cannot be read");
    m_orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    m_upright = orientedImage(gray, m_orientation);
    if (m_upright.format() != QImage::Format_Grayscale8)
        m_upright = m_upright.convertToFormat(QImage::Format_Grayscale8);
    if (m_upright.isNull())
        throw RecognizerError("the image cannot be turned");
    const double ppi = image.dotsPerMeterY() * 0.0254;
    m_ppi = ppi >= kMinimumPpi && ppi < 100000 ? int(std::lround(ppi)) : kDefaultPpi;
}

void perform(const ImageRequestHandler& handler, const std::vector<Request>& requests,
    const CancelProbe& cancel)
{
    // Recognitions already run side by side; OpenMP threads inside each one only slow them
    // (badly, when the machine is busy: they spin). The OpenMP runtime reads OMP_THREAD_LIMIT
    // when it loads, before any code of ours runs, so parallel regions are switched off here
    // instead, for the calling thread (the setting belongs to each thread).
    omp_set_max_active_levels(0);
    CancelWatch watch(cancel);
    // Layout analysis needs no particular language: it reuses the batch's recognition engine
    // configuration so that no extra engine is initialised.
    EngineConfiguration config { QStringLiteral("eng"), false, {} };
    RecognizeTextRequest* first = nullptr;
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request);
            recognition && *recognition) {
            config = configurationOf(**recognition);
            first = *recognition;
            break;
        }
    }
    if (!first) {
        for (const Request& request : requests) {
            if (auto* const* detection = std::get_if<DetectTextRectanglesRequest*>(&request);
                detection && *detection && (*detection)->engineSettings) {
                config = configurationOf(*(*detection)->engineSettings);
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
            watch.check();  // before a new engine's slow start
            EnginePool::Lease engine = EnginePool::shared().take(configurationOf(**recognition));
            recognise(engine.api(), handler, **recognition, watch);
        } else if (auto* const* detection = std::get_if<DetectTextRectanglesRequest*>(&request)) {
            if (!*detection)
                continue;
            watch.check();
            EnginePool::Lease engine = EnginePool::shared().take(config);
            // Layout analysis takes no monitor: the probe is asked after it.
            detect(engine.api(), handler, **detection);
            watch.check();
            if (withDetection) {
                recognise(engine.api(), handler, *withDetection, watch, true);
                withDetection = nullptr;
            }
        }
    }
}

QString languageCode(const QString& tag)
{
    const QString primary = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (primary.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("eng");
    if (primary.compare(QLatin1String("es"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("spa");
    return {};
}

std::optional<QString> dataFolder()
{
    // Tesseract's own convention: TESSDATA_PREFIX names the folder when set.
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    const QString folder = prefix && *prefix ? QString::fromLocal8Bit(prefix)
                                             : QString::fromLatin1(kSystemDataFolder);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

bool languageDataPresent(const QString& folder, const std::optional<QStringList>& languages)
{
    try {
        for (const QString& code : languageCodes(languages)) {
            if (!QFileInfo(folder + QLatin1Char('/') + code + QLatin1String(".traineddata"))
                     .isFile())
                return false;
        }
        return true;
    } catch (const RecognizerError&) {
        return false;
    }
}

bool languageDataLoadable(const QString& folder, const std::optional<QStringList>& languages)
{
    try {
        const QString codes = languageCodes(languages).join(QLatin1Char('+'));
        return EnginePool::canInitialise(folder, codes);
    } catch (const RecognizerError&) {
        return false;
    }
}

}  // namespace qw::recognizer
