/*
 * Turns a batch of requests and its image into the bytes of one message and back, and does the
 * same for the results of the reply. recognizeMessage and readBatch mirror each other field by
 * field, as do writeResults and readResults, so a field added, moved or retyped on one side needs
 * the same change on the other. Results carry neither kinds nor a number of requests: both ends
 * walk their own list of requests, which must have the same entries in the same order. The counts
 * of requests, lines, candidates, spans and rectangles are held against the bytes left before they
 * are used.
 */
#include "platform/tesseract/RecognitionProtocol.h"

#include "platform/worker/Framing.h"

#include <QIODevice>
#include <QList>

namespace qw::recognizer::protocol {

namespace {

// The byte in front of each request. `none` stands for a null pointer of either request type, so
// that the entries after it keep their places in the batch.
enum class Kind : quint8 { none, recognition, detection };

// A presence flag, then the value only if there is one; readOptional relies on the flag to know
// whether to read on.
template <typename T>
void writeOptional(QDataStream& out, const std::optional<T>& value)
{
    out << bool(value);
    if (value)
        out << *value;
}

template <typename T>
void readOptional(QDataStream& in, std::optional<T>& value)
{
    bool present = false;
    in >> present;
    // Cleared first, so that an absent value also replaces one the target held before.
    value.reset();
    if (present) {
        T read {};
        in >> read;
        value = std::move(read);
    }
}

// The order of the fields here is the format, and readSettings must follow it. The request's
// results are not sent with its settings.
void writeSettings(QDataStream& out, const RecognizeTextRequest& request)
{
    writeOptional(out, request.revision);
    out << qint32(request.recognitionLevel);
    writeOptional(out, request.recognitionLanguages);
    writeOptional(out, request.automaticallyDetectsLanguage);
    out << request.usesLanguageCorrection;
    writeOptional(out, request.minimumTextHeight);
    out << request.customWords;
    writeOptional(out, request.regionOfInterest);
}

void readSettings(QDataStream& in, RecognizeTextRequest& request)
{
    readOptional(in, request.revision);
    qint32 level = 0;
    in >> level;
    // Any number but that of `fast` reads as `accurate`, so no value outside the enumeration gets
    // into the request.
    request.recognitionLevel
        = level == qint32(RecognitionLevel::fast) ? RecognitionLevel::fast : RecognitionLevel::accurate;
    readOptional(in, request.recognitionLanguages);
    readOptional(in, request.automaticallyDetectsLanguage);
    in >> request.usesLanguageCorrection;
    readOptional(in, request.minimumTextHeight);
    in >> request.customWords;
    readOptional(in, request.regionOfInterest);
}

void writeText(QDataStream& out, const RecognizedText& text)
{
    // Positions go as 64-bit numbers whatever the width of qsizetype, which keeps a span at the
    // size kSpanBytes counts on.
    out << text.string() << text.confidence() << quint32(text.spans().size());
    for (const RecognizedText::Span& span : text.spans())
        out << qint64(span.from) << qint64(span.to) << span.box << span.word;
}

// How many bytes an item takes at least in a message: a span, a line's box and candidate count,
// a detected rectangle.
constexpr qint64 kSpanBytes = 2 * 8 + 4 * 8 + 1;
// A box of four 8-byte numbers and a 4-byte count make 36 bytes: with 360 bytes left, 10 lines
// pass and 11 are refused.
constexpr qint64 kLineBytes = 4 * 8 + 4;
constexpr qint64 kRectBytes = 4 * 8;

// Counts in a message are bounded by what the rest of it can hold, `bytes` a piece: checked
// before anything is allocated for them.
bool plausible(QDataStream& in, quint32 count, qint64 bytes = 1)
{
    // The division rounds down, so a partial item doesn't count: with 100 bytes left and 49 a
    // span, 2 spans pass and 3 don't. A stream that has already failed, or has no device, passes
    // no count at all.
    return in.status() == QDataStream::Ok && in.device()
        && qint64(count) <= in.device()->bytesAvailable() / bytes;
}

std::optional<RecognizedText> readText(QDataStream& in)
{
    QString string;
    float confidence = 0;
    quint32 count = 0;
    in >> string >> confidence >> count;
    if (!plausible(in, count, kSpanBytes))
        return std::nullopt;
    // Sized in one go, which only the check above allows: an unchecked 32-bit count could ask for
    // billions of spans.
    std::vector<RecognizedText::Span> spans(count);
    for (RecognizedText::Span& span : spans) {
        qint64 from = 0, to = 0;
        in >> from >> to >> span.box >> span.word;
        span.from = qsizetype(from);
        span.to = qsizetype(to);
    }
    // One check after the loop is enough, since a QDataStream keeps its first failure until it is
    // reset.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return RecognizedText(std::move(string), confidence, std::move(spans));
}

}  // namespace

// QImage's cacheKey goes with the shared pixel data: copies of one image have the same key, and
// changing the pixels gives a new one. No pixels are compared.
quint64 imageKey(const ImageRequestHandler& handler)
{
    return quint64(handler.upright().cacheKey());
}

QByteArray recognizeMessage(const QString& folder, const ImageRequestHandler& handler,
    bool withImage, const std::vector<Request>& requests)
{
    QByteArray message;
    const QImage& upright = handler.upright();
    // Room for the pixels and the fields around them, so that the message isn't reallocated and
    // copied while a large image is appended.
    if (withImage)
        message.reserve(upright.sizeInBytes() + 4096);
    QDataStream out(&message, QIODevice::WriteOnly);
    worker::prepared(out);
    out << quint8(Op::recognize) << folder << qint32(handler.ppi()) << imageKey(handler)
        << withImage;
    if (withImage)
        worker::writeImage(out, upright);
    out << quint32(requests.size());
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request)) {
            if (!*recognition) {
                out << quint8(Kind::none);
                continue;
            }
            out << quint8(Kind::recognition);
            writeSettings(out, **recognition);
        } else {
            DetectTextRectanglesRequest* detection = std::get<DetectTextRectanglesRequest*>(request);
            if (!detection) {
                out << quint8(Kind::none);
                continue;
            }
            // The flag has the same part as in writeOptional: settings follow only when it is
            // true.
            out << quint8(Kind::detection) << bool(detection->engineSettings);
            if (detection->engineSettings)
                writeSettings(out, *detection->engineSettings);
        }
    }
    return message;
}

std::optional<Batch> readBatch(QDataStream& in, bool& outOfMemory)
{
    Batch batch;
    qint32 ppi = 0;
    bool withImage = false;
    in >> batch.folder >> ppi >> batch.key >> withImage;
    // ImageRequestHandler never gives a resolution below kMinimumPpi, so a smaller one means a
    // damaged message.
    if (in.status() != QDataStream::Ok || ppi < kMinimumPpi)
        return std::nullopt;
    batch.ppi = ppi;
    if (withImage) {
        batch.upright = worker::readImage(in, &outOfMemory);
        // The handler sends its image as Grayscale8 only; a picture in another format is refused
        // here, before any request is read.
        if (in.status() != QDataStream::Ok || batch.upright.isNull()
            || batch.upright.format() != QImage::Format_Grayscale8)
            return std::nullopt;
    }
    quint32 count = 0;
    in >> count;
    // Each request takes at least its kind byte, hence the bound of one byte apiece.
    if (!plausible(in, count))
        return std::nullopt;
    // Requests are pointers into the two vectors below, which move their elements as they grow.
    // The kinds are therefore kept in order first, and the pointers taken only when both vectors
    // are complete.
    std::vector<Kind> kinds;
    for (quint32 i = 0; i < count; ++i) {
        quint8 kind = 0;
        in >> kind;
        // The enumeration has a fixed underlying type, so any byte can be cast to it; an unknown
        // one ends in the last branch below.
        kinds.push_back(Kind(kind));
        if (Kind(kind) == Kind::recognition) {
            readSettings(in, batch.recognitions.emplace_back());
        } else if (Kind(kind) == Kind::detection) {
            DetectTextRectanglesRequest& detection = batch.detections.emplace_back();
            bool settings = false;
            in >> settings;
            if (settings)
                readSettings(in, detection.engineSettings.emplace());
        } else if (Kind(kind) != Kind::none) {
            return std::nullopt;
        }
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    // The vectors hold their places from here on.
    std::size_t r = 0, d = 0;
    // Kinds recognition, none, detection give &recognitions[0], a null pointer and &detections[0].
    // A null detection comes back as a null recognition, which makes no difference to the results,
    // as both are skipped there.
    for (Kind kind : kinds) {
        if (kind == Kind::recognition)
            batch.requests.emplace_back(&batch.recognitions[r++]);
        else if (kind == Kind::detection)
            batch.requests.emplace_back(&batch.detections[d++]);
        else
            batch.requests.emplace_back(static_cast<RecognizeTextRequest*>(nullptr));
    }
    // Moving a batch keeps the vectors' storage and so the pointers in `requests`; a copied batch
    // would point into the vectors of the one it was copied from.
    return batch;
}

// A null request writes nothing, not even a zero count, and readResults skips it likewise.
void writeResults(QDataStream& out, const std::vector<Request>& requests)
{
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request)) {
            if (!*recognition)
                continue;
            out << quint32((*recognition)->results.size());
            for (const RecognizedTextObservation& line : (*recognition)->results) {
                out << line.boundingBox << quint32(line.candidates.size());
                for (const RecognizedText& text : line.candidates)
                    writeText(out, text);
            }
        } else if (DetectTextRectanglesRequest* detection
                   = std::get<DetectTextRectanglesRequest*>(request)) {
            out << QList<QRectF>(detection->results.begin(), detection->results.end());
        }
    }
}

// Each request's results are replaced as soon as its own part is read, so after a false return
// earlier requests may already hold new results while later ones keep their old ones.
bool readResults(QDataStream& in, const std::vector<Request>& requests)
{
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request)) {
            if (!*recognition)
                continue;
            quint32 lines = 0;
            in >> lines;
            if (!plausible(in, lines, kLineBytes))
                return false;
            std::vector<RecognizedTextObservation> results(lines);
            for (RecognizedTextObservation& line : results) {
                quint32 candidates = 0;
                in >> line.boundingBox >> candidates;
                // A loose bound, as a candidate takes more than one byte. It suffices because
                // candidates are added one at a time, and readText stops at the first that is cut
                // short.
                if (!plausible(in, candidates))
                    return false;
                for (quint32 c = 0; c < candidates; ++c) {
                    std::optional<RecognizedText> text = readText(in);
                    if (!text)
                        return false;
                    line.candidates.push_back(std::move(*text));
                }
            }
            (*recognition)->results = std::move(results);
        } else if (DetectTextRectanglesRequest* detection
                   = std::get<DetectTextRectanglesRequest*>(request)) {
            // As QList<QRectF> writes them; its own reading would size the list from the count.
            quint32 count = 0;
            in >> count;
            if (!plausible(in, count, kRectBytes))
                return false;
            std::vector<QRectF> rects(count);
            for (QRectF& rect : rects)
                in >> rect;
            if (in.status() != QDataStream::Ok)
                return false;
            detection->results = std::move(rects);
        }
    }
    return in.status() == QDataStream::Ok;
}

}  // namespace qw::recognizer::protocol
