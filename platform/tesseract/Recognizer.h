// Text recognition and text-area detection over Tesseract (LSTM engine) and Leptonica.
//
// Shape: requests are configured, then run together on a handler that holds one image and its
// orientation (perform). Each request carries its results afterwards: a recognition request holds
// text observations with ranked candidates; a detection request holds text-line rectangles.
//
// Coordinates: every box is normalised (0..1) with the origin at the BOTTOM-left and y upwards,
// relative to the upright image (the image with its orientation applied). A recognition request's
// boxes are relative to its region of interest when it has one, and to the whole image otherwise;
// the region of interest itself is normalised to the whole upright image.
//
// Resolution: the pixels-per-inch of an image is read from its dots per metre (QImage); callers
// that render pages set it. Below kMinimumPpi the engine is told kDefaultPpi.
//
// Engines and workers: every recognition runs in a recognition worker process
// (quirewell-recognizer, RecognizerWorkers.h), never in this one. Tesseract's Init is slow, so a
// worker keeps its initialised engines per configuration (languages, language correction, custom
// words), and idle workers are kept for the next request. The layer itself does not limit how
// many recognitions run at once: callers do that (see recognition/RecognitionLimit.h). A worker
// runs one recognition at a time on one thread.
// A batch's detection and its first recognition, when that reads the whole image, share one
// engine: the recognition reuses the layout the detection found.
//
// Cancelling: perform takes a cancel probe, asked before the batch is sent and then every few
// tens of milliseconds while the worker works, whatever the engine is doing; once it answers
// true the worker is ended at once, perform throws qw::Cancelled and no request of the batch
// keeps results. Its memory and, when the caller gives one, the processor time the worker spends
// on the batch are bounded: a worker that holds more than a recognition may, spends its time, or
// dies, ends the batch with RecognitionLost, and the next request gets a fresh worker.
//
// Errors: RecognizerError for an unknown language, missing or unloadable language data, an image
// that cannot be read, a failed recognition, or a worker that can't be started; RecognitionLost
// (a RecognizerError) when the worker ran out of memory or time or died; qw::Cancelled when the cancel
// probe answered true. Nothing else is thrown except std::bad_alloc.
//
// Thread-safety: perform() may run on many threads at once; each call takes its own worker.
// A handler and its requests belong to one thread at a time.
#pragma once

#include "platform/base/CancelProbe.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <chrono>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace qw::recognizer {

class RecognizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A recognition that ended without an answer: what it read is unknown, which is not "no text".
class RecognitionLost : public RecognizerError {
public:
    enum class Why {
        outOfMemory,  // it needed more memory than a recognition may use
        crashed,  // the worker died, or answered what is no answer
        outOfTime,  // it spent the processor time it was given
    };
    explicit RecognitionLost(Why why);
    Why why() const { return m_why; }

private:
    Why m_why;
};

// Rendered title blocks are 300 ppi; an image that says less than this carries no real density.
inline constexpr int kMinimumPpi = 70;
inline constexpr int kDefaultPpi = 300;

enum class RecognitionLevel { accurate = 0, fast = 1 };

// One reading of a line: its text, its confidence (0..1) and where each part of the text lies.
class RecognizedText {
public:
    // A stretch of `string` in UTF-16 positions [from, to) with its box (normalised, bottom-left).
    // `word` marks a whole word; the other spans are single glyphs.
    struct Span {
        qsizetype from = 0;
        qsizetype to = 0;
        QRectF box;
        bool word = false;
    };

    RecognizedText() = default;
    RecognizedText(QString string, float confidence, std::vector<Span> spans)
        : m_string(std::move(string))
        , m_confidence(confidence)
        , m_spans(std::move(spans))
    {
    }

    const QString& string() const { return m_string; }
    float confidence() const { return m_confidence; }
    const std::vector<Span>& spans() const { return m_spans; }

    // The box of the text in UTF-16 positions [from, to): the words it covers whole, joined with
    // the glyphs of words it covers in part. Nothing when no glyph or word lies in the range.
    std::optional<QRectF> boundingBox(qsizetype from, qsizetype to) const;

private:
    QString m_string;
    float m_confidence = 0;
    std::vector<Span> m_spans;
};

// One recognised line: its box and its readings, best first.
struct RecognizedTextObservation {
    QRectF boundingBox;
    std::vector<RecognizedText> candidates;

    // At most n readings (at least one is asked for), best first.
    std::vector<RecognizedText> topCandidates(int n) const;
};

struct RecognizeTextRequest {
    // Settings. `revision` and `automaticallyDetectsLanguage` are accepted and have no effect:
    // there is one engine revision, and every configured language is read at once. `fast` runs
    // the same engine as `accurate`.
    std::optional<int> revision;
    RecognitionLevel recognitionLevel = RecognitionLevel::accurate;
    std::optional<QStringList> recognitionLanguages;  // language tags; absent = "en-US"
    std::optional<bool> automaticallyDetectsLanguage;
    bool usesLanguageCorrection = true;
    // Lines lower than this fraction of the image height are dropped; absent = keep all.
    std::optional<float> minimumTextHeight;
    QStringList customWords;
    std::optional<QRectF> regionOfInterest;

    // Whether the other request asks for the same reading: every setting above is equal.
    bool sameSettings(const RecognizeTextRequest& other) const;

    // Filled by perform, in reading order.
    std::vector<RecognizedTextObservation> results;
};

struct DetectTextRectanglesRequest {
    // Layout analysis needs no particular language but runs on an engine of some configuration:
    // that of the batch's first recognition request, else that of these settings (their results
    // are not used), else English without dictionaries.
    std::optional<RecognizeTextRequest> engineSettings;

    // Filled by perform: the text lines found by layout analysis, normalised to the whole image.
    std::vector<QRectF> results;
};

using Request = std::variant<RecognizeTextRequest*, DetectTextRectanglesRequest*>;

// One image with its orientation (the image-orientation values 1 to 8: 1 up, 2 up mirrored,
// 3 down, 4 down mirrored, 5 left mirrored, 6 right, 7 right mirrored, 8 left; any other value
// counts as 1). The pixels are turned upright, and made gray, when the handler is made.
class ImageRequestHandler {
public:
    ImageRequestHandler(const QImage& image, int orientation);

    const QImage& upright() const { return m_upright; }
    int orientation() const { return m_orientation; }
    int ppi() const { return m_ppi; }

private:
    QImage m_upright;  // Format_Grayscale8
    int m_orientation = 1;
    int m_ppi = kDefaultPpi;
};

// The image turned so that it stands upright for the given orientation.
QImage orientedImage(const QImage& image, int orientation);

// Runs the requests on the handler's image in a recognition worker, filling their results.
// Throws RecognizerError (RecognitionLost when the worker ran out of memory, spent more than
// `budget` of processor time on the batch, or died), and qw::Cancelled once `cancel` answers true
// (an empty probe never cancels). The probe is called on the calling thread.
void perform(const ImageRequestHandler& handler, const std::vector<Request>& requests,
    const CancelProbe& cancel = {},
    std::chrono::nanoseconds budget = std::chrono::nanoseconds::max());

// Ends and reaps the idle recognition workers kept for the next request (a process that quits
// calls it once its recognitions are done, so that none is left behind unreaped). Later requests
// start fresh workers.
void endIdleWorkers();

// The engine's code for a language tag ("en-US" -> "eng", "es-ES" -> "spa"); empty when unknown.
QString languageCode(const QString& tag);

// The folder that holds the language data; nothing when it does not exist.
std::optional<QString> dataFolder();

// True when every listed language's data file is in the folder (absent or empty list: English).
bool languageDataPresent(const QString& folder, const std::optional<QStringList>& languages);

// True when an engine can be initialised for the languages with the data in the folder (asked of
// a recognition worker; false when none can be started).
bool languageDataLoadable(const QString& folder, const std::optional<QStringList>& languages);

}  // namespace qw::recognizer
